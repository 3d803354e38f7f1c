// The variable, equation and set information headers, read back by the project's own Header Array reader.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

// Every header of the file as "NAME long name: value,value,...", read by tools/header_array.
std::vector<std::string> headers_read_back(const std::string& file) {
  const std::string script = concat("import sys; sys.path.insert(0, '", source_path("tools"), "')\n",
                                    "from header_array import read_file\n",
                                    "for name, header in read_file('", file, "').items():\n",
                                    "    print(f\"{name} {header.long_name}: {','.join(map(str, header.values))}\")\n");
  const ProgramRun run = run_program("python3", {"-c", script});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return lines_of(run.output);
}

void write_information(ClosureRun& run, bool equations_file) {
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "info.har", "new", "header", run.status);
  const std::string_view ha = "ha";
  wrsts(unit, ha, true, equations_file, run.status);
  wrstel(unit, ha, true, equations_file, true, run.status);
  zgwcva(equations_file ? 'c' : 'b', unit, ha, equations_file, run.status);
  if (equations_file) zgwcei(unit, true, run.status);
  wrssmp(unit, ha, true, equations_file, run.status);
  close_and_free(unit, "keep", run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

TEST(ModelInformation, HeadersOfASolutionFileComeBackAsWritten) {
  ClosureRun run("cpu = yes ;");
  write_information(run, false);
  EXPECT_THAT(headers_read_back("info.har"),
              ElementsAre("STNM STNAM(NUMST) - names of the sets: REG,COM,SUB",
                          "SSZ SSZ(NUMST) - sizes of the sets: 2,3,2",
                          "STLB STLB(NUMST) - labelling information for the sets: Set REG,Set COM,Set SUB",
                          "ELST STELST(NUMST) - whether sets have known elements (k means known): k,k,k",
                          "STEL STEL array: r1,r2,c1,c2,c3,c1,c3", "ELAD ELAD array: 1,3,6",
                          "VCNA VCNIND - number of arguments for variables (condensed+backsolved): 2,2,1,1,0",
                          "VCAR VCSTN - arguments for variables (condensed+backsolved): 2,1,2,1,1,2",
                          "VCLB VCLB - labelling information for variables (condensed+backsolved): "
                          "Variable p,Variable q,Variable y,Variable t,Variable w",
                          "VCST VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]: c,c,c,c,c",
                          "STTP STTP(NUMST) - set types (n=nonintertemporal, i=intertemporal): n,n,n",
                          "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: 3",
                          "SSBS SSBGSN(NUMSS) - Subsets. Big set numbers: 2",
                          "SSIO SSIOS(NUMSS) - Subsets. Offsets when sets are intertemporal: 0",
                          "SSMS SSMPST(NUMSS) - Start position in SSMP of subset mappings: 1",
                          "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: 1,3"));
}

TEST(ModelInformation, AnEquationsFileLeavesOutPostSimulationSetsAndRenumbersTheRest) {
  ClosureRun run("cpu = yes ;");
  // REG becomes a post-simulation set, and the subset one: COM is then set 1 and SUB set 2.
  dqinc5::stpostsim(1) = 'y';
  dqinc5::sspostsim(1) = 'y';
  write_information(run, true);
  const std::vector<std::string> headers = headers_read_back("info.har");
  EXPECT_THAT(headers, testing::IsSupersetOf({
                           "STNM STNAM(NUMST) - names of the sets: COM,SUB",
                           "SSZ SSZ(NUMST) - sizes of the sets: 3,2",
                           "STEL STEL array: c1,c2,c3,c1,c3",
                           "ELAD ELAD array: 1,4",
                           "VCAR VCSTN - arguments for variables (condensed only): 1,0,1,0,0,1",
                           "EQNM Equation block names: E1,E2",
                           "EQSZ Number of equations in each block: 6,2",
                           "EQNA Number of all quantifiers in each equation block: 2,1",
                           "EQAR Set numbers equation block quantifiers range over: 1,0,0",
                           "EQLB Equation block labelling information: Equation E1,Equation E2",
                           "SSLS SSLTSN(NUMSS) - Subsets. Small set numbers: ",
                           "SSMP SSMP(NSSMP) - Values of subset mappings - starts at header SSMS: ",
                       }));
  EXPECT_THAT(headers, Not(testing::Contains(testing::StartsWith("VCST "))));
}

}  // namespace
}  // namespace yarv::test
