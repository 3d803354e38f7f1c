// The names of the servant directories and of every file in them.
#include <algorithm>

#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgdebg.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

constexpr std::string_view kOutputStem = "servant-output";

// The directory of calculation k: the Solution file's name without its directory and its last characters (as
// many as its default suffix has), "-ms" and k. Blanks become at-signs, so that the name is one word.
std::string directory_name(std::string_view solution_file, int kmstsl, Status& status) {
  const std::string suffix = qvsuf("sln", status);
  std::string stem(trimmed(solution_file));
  if (const std::size_t slash = stem.find_last_of('/'); slash != std::string::npos) stem.erase(0, slash + 1);
  stem.resize(stem.size() > suffix.size() ? stem.size() - suffix.size() : 0);
  std::string name = concat(stem, "-ms", qvaitc(kmstsl));
  std::ranges::replace(name, ' ', '@');
  return name;
}

}  // namespace

mslave::ShortNames mslave::slaveshortnames(Status& status) {
  const Routine routine("SLAVESHORTNAMES", status);
  ShortNames names;
  // The names are texts made on the heap: a lack of memory for them is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    const auto named = [&](std::string_view kind) { return concat(kOutputStem, qvsuf(kind, status)); };
    names.swk = named("swk");
    names.pwk = named("pwk");
    names.sbt = named("sbt");
    names.iwk = named("iwk");
    names.ens = concat(kOutputStem, ".en0");
    names.pns = concat(kOutputStem, ".pn0");
    names.zgmnz_work = "qvxxx.w5k";
  });
  routine.trace();
  return names;
}

namespace {

void form_file_names(std::string_view solution_file, const Routine& routine) {
  using namespace mslave;
  Status& status = routine.status();
  // This program can ask the operating system whether a servant's process has ended, so the test stays on
  // under Linux too, unless debug switch 204 turns it off: a servant that dies without its Finished file is
  // seen at once instead of leaving its master waiting.
  if (zgdebg::debg(204)) masterusesqvisjobdone = false;
  const ShortNames short_names = slaveshortnames(status);
  // The servant's Solution file takes its name from its Slave Output file, as any other's from its stem.
  const std::string solution = concat(kOutputStem, qvsuf("sln", status));
  if (routine.failed()) return;
  for (int k = 1; k <= 3; ++k) {
    const std::string directory = directory_name(solution_file, k, status);
    if (routine.failed()) return;
    slaveworkdir[k] = directory;
    ServantFiles& files = slavefiles[k];
    const std::pair<std::string*, std::string_view> table[] = {
        {&files.set, "servant-set.ms0"},      {&files.slc, "servant-slc.ms0"},
        {&files.output, kOutputStem},         {&files.job, "servant-job.ms0"},
        {&files.log, "servant-log.ms0"},      {&files.cmf, "servant-cmf.cmf"},
        // The copies of the Auxiliary files are named without their suffixes, as the Auxiliary files always are:
        // their suffixes are added where they are copied and opened, so the files are "servant-xs" and
        // "servant-xt" with the Auxiliary suffixes all the same.
        {&files.xs, "servant-xs"},            {&files.xt, "servant-xt"},
        {&files.swk, short_names.swk},        {&files.pwk, short_names.pwk},
        {&files.sbt, short_names.sbt},        {&files.iwk, short_names.iwk},
        {&files.pns, short_names.pns},        {&files.en0, short_names.ens},
        {&files.slavestop, "servant-stop"},   {&files.masterstop, "master-stop"},
        {&files.finished, "servant-finished.ms0"}, {&files.running, "servant-running.ms0"},
        // Three names more than the exchange itself needs: the servant's Solution file, whose results the
        // master reads, and the Checksums and Inputs files, by which each side refuses a file of the other
        // that is not as it was written (servant_checksums.cpp).
        {&files.solution, solution},          {&files.checksums, "servant-checksums.ms0"},
        {&files.inputs, "servant-inputs.ms0"},
    };
    for (const auto& [name, relative] : table) {
      *name = qvflfn(directory, relative, status);
      if (routine.failed()) return;
    }
  }
}

}  // namespace

void mslave::masterslavefilenames(std::string_view solution_file, Status& status) {
  const Routine routine("MASTERSLAVEFILENAMES", status);
  // The names are texts made on the heap: a lack of memory for them is this routine's allocation failure.
  with_work_arrays(routine, [&] { form_file_names(solution_file, routine); });
}

void mslave::slavefilenames(int kmstsl) {
  const ServantFiles& files = slavefiles.at(static_cast<std::size_t>(kmstsl));
  thisslaveworkdir = slaveworkdir.at(static_cast<std::size_t>(kmstsl));
  thisslavesetinfofile = files.set;
  thisslaveslcinfofile = files.slc;
  thisslaveoutputfile = files.output;
  thisslavejobfile = files.job;
  thisslavelogfile = files.log;
  thisslavecmffile = files.cmf;
  thisslavexsfile = files.xs;
  thisslavextfile = files.xt;
  thisslaveswkfile = files.swk;
  thisslavepwkfile = files.pwk;
  thisslavesbtfile = files.sbt;
  thisslaveiwkfile = files.iwk;
  thisslavepnsfile = files.pns;
  thisslaveensfile = files.en0;
  thisslavestopfile = files.slavestop;
  thisslavemasterstopfile = files.masterstop;
  thisslavefinishedfile = files.finished;
  thisslaverunningfile = files.running;
  thisslavechecksumsfile = files.checksums;
  thisslaveinputsfile = files.inputs;
}

}  // namespace yarv
