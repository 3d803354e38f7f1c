"""Runs that describe a closure instead of simulating: the Solution and SLC files they leave, and the marked
differences between a policy closure and its base."""

import shutil
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import Strings, read_4b_solution, read_file


def shocks_by_component(solution):
    """{(variable, component from 1): shock} from the closure headers of a Solution file."""
    headers = read_file(solution)
    names = [name.strip() for name in headers["VARS"].values]
    sizes = list(headers["VNCP"].values)
    counts = list(headers["SHCK"].values)
    listed = iter(headers["SHCL"].values)
    values = iter(headers["SHOC"].values)
    shocks = {}
    for name, size, count in zip(names, sizes, counts):
        components = range(1, size + 1) if count == size else [next(listed) for _ in range(count)]
        for component in components:
            shocks[(name, component)] = next(values)
    return shocks


class ClosureAnalysis(unittest.TestCase):
    def command_file(self, example, name, simulation, *statements):
        text = (example.directory / "tariff_cut.cmf").read_text()
        text = text.replace("steps = 2 4 6 ;", f"steps = 2 4 6 ;\nsimulation = {simulation} ;")
        (example.directory / name).write_text(text + "".join(f"{s}\n" for s in statements))

    def test_a_closure_run_ends_with_zero_results_on_files_that_are_kept(self):
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure", "shock aoreg = uniform 1 ;")
        result = example.run("base.cmf")
        self.assertEqual(result.returncode, 1)
        self.assertIn('%% Have now completed the "simulation = analyse-closure ;" case.', result.stdout)
        self.assertIn("(E-Solution contains closure and zero endogenous values)", result.stdout)
        self.assertTrue((example.directory / "base.slc").exists())
        # README.md's words on exit codes, in the program's own.
        readme = " ".join((REPOSITORY / "README.md").read_text().split())
        self.assertIn("A run with `simulation = analyse-closure ;` ends with exit code 1 by design", readme)
        for line in ('Have now completed the "simulation = analyse-closure ;" case.',
                     "(E-Solution contains closure and zero endogenous values)"):
            self.assertIn(line, result.stdout)
            self.assertIn(f'"{line}"', readme)
        headers = read_file(example.directory / "base.sl4")
        self.assertEqual(headers["ANCL"].values, ["y"])
        retained = sum(headers["CMND"].values)
        self.assertEqual(list(headers["CUMS"].values), [0.0] * retained)
        self.assertNotIn("VCTP", headers)  # nothing of the results that a simulation writes at its end
        self.assertEqual(shocks_by_component(example.directory / "base.sl4")[("aoreg", 1)], 1.0)

    def test_a_closure_run_without_shock_statements_has_one_shock_of_zero(self):
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure")
        text = (example.directory / "base.cmf").read_text()
        (example.directory / "base.cmf").write_text(
            "".join(line for line in text.splitlines(keepends=True) if not line.startswith("shock")))
        result = example.run("base.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("(E-Solution contains closure and zero endogenous values)", result.stdout)
        # The end of the shocks, as after shock statements, is a line of its own.
        self.assertIn("  SHOCKS\n  ------\n  \n  [No shock statements so put in one shock of zero.]\n  \n",
                      result.stdout)
        headers = read_file(example.directory / "base.sl4")
        # On the first variable with exogenous components, its first exogenous one.
        names = [name.strip() for name in headers["VARS"].values]
        exogenous, sizes = list(headers["OREX"].values), list(headers["VNCP"].values)
        first = next(v for v, count in enumerate(exogenous) if count > 0)
        component = 1 if exogenous[first] == sizes[first] else list(headers["OREL"].values)[0]
        self.assertEqual(shocks_by_component(example.directory / "base.sl4"), {(names[first], component): 0.0})

    def test_a_closure_with_errors_is_kept_as_far_as_it_got(self):
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure")
        self.assertEqual(example.run("base.cmf").returncode, 1)
        text = (example.directory / "base.cmf").read_text()
        # An unknown variable at the end of the exogenous statement, or no statement for the rest: every
        # exogenous component was given all the same.
        cases = [("tradslack ;", "tradslack nosuchvar ;", "'nosuchvar' is not one of the variables"),
                 ("rest endogenous ;", "", "(E-not all variables specified exogenous or endogenous)")]
        for statement, replacement, error in cases:
            with self.subTest(error):
                (example.directory / "broken.cmf").write_text(text.replace(statement, replacement))
                result = example.run("broken.cmf")
                self.assertIn(error, result.stdout)
                self.assertIn('%% Since you have "simulation = analyse-closure ;" in your Command file,\n'
                              "    will ignore the above errors and continue to write\n"
                              "  out SLC and Solution files you can load into Cordane..\n", result.stdout)
                self.assertFalse("internal program error" in result.stdout, result.stdout[-3000:])
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn("(E-Solution contains closure and zero endogenous values)", result.stdout)
                self.assertTrue((example.directory / "broken.slc").exists())
                base = read_file(example.directory / "base.sl4")
                broken = read_file(example.directory / "broken.sl4")
                self.assertIn("OREL", broken)
                for header in ("OREX", "OREL"):
                    self.assertEqual(list(broken[header].values), list(base[header].values), header)
                self.assertEqual(shocks_by_component(example.directory / "broken.sl4"),
                                 shocks_by_component(example.directory / "base.sl4"))

    def test_a_policy_closure_shows_its_differences_from_the_base_as_marker_shocks(self):
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure", "shock aoreg = uniform 1 ;")
        self.assertEqual(example.run("base.cmf").returncode, 1)
        self.command_file(example, "policy.cmf", "policy-closure-analyse", "base analyse-closure file = base ;",
                          "swap pop = y ;", 'shock y("region1") = 3 ;')
        result = example.run("policy.cmf")
        self.assertIn('%% Have now completed the "simulation = policy-closure-analyse ;" case.', result.stdout)
        self.assertEqual(result.returncode, 1)
        shocks = shocks_by_component(example.directory / "policy.sl4")
        tariff = [value for (name, _), value in shocks.items() if name == "t_import_src"]
        self.assertEqual(tariff, [333.0])  # shocked in both
        self.assertEqual(shocks[("y", 1)], 222.0)  # shocked, endogenous in the base
        self.assertEqual(shocks[("y", 2)], 111.0)  # exogenous, endogenous in the base
        self.assertEqual(shocks[("aoreg", 1)], 1.0)  # exogenous, with the base's shock
        self.assertFalse(any(name == "pop" for name, _ in shocks))  # endogenous now
        self.assertEqual(len(shocks), 3 + len([k for k in shocks if k[0] == "aoreg"]))
        # The base file is read as a binary file; y, now shocked in all its components, has no list entries.
        self.assertIn("(Opened, as binary, existing file 'base.sl4'.)", result.stdout)
        headers = read_file(example.directory / "policy.sl4")
        names = [name.strip() for name in headers["VARS"].values]
        sizes, counts = list(headers["VNCP"].values), list(headers["SHCK"].values)
        self.assertEqual(counts[names.index("y")], sizes[names.index("y")])
        self.assertEqual(len(headers["SHCL"].values), sum(c for c, n in zip(counts, sizes) if 0 < c < n))

    def test_a_policy_closure_equal_to_its_base_marks_only_the_components_shocked_in_both(self):
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure", "shock aoreg = uniform 1 ;")
        self.assertEqual(example.run("base.cmf").returncode, 1)
        self.command_file(example, "policy.cmf", "policy-closure-analyse", "base analyse-closure file = base ;",
                          "shock aoreg = uniform 1 ;")
        result = example.run("policy.cmf")
        self.assertIn("(E-Solution contains closure and zero endogenous values)", result.stdout)
        # The same components are shocked, each with the marker of a component shocked in both closures.
        base = shocks_by_component(example.directory / "base.sl4")
        self.assertEqual(shocks_by_component(example.directory / "policy.sl4"), dict.fromkeys(base, 333.0))
        for header in ("SHCK", "SHCL"):
            self.assertEqual(list(read_file(example.directory / "policy.sl4")[header].values),
                             list(read_file(example.directory / "base.sl4")[header].values), header)

    def test_a_base_file_of_other_variables_is_refused_as_the_files_fault(self):
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure", "shock aoreg = uniform 1 ;")
        self.assertEqual(example.run("base.cmf").returncode, 1)

        def without_last_variable(headers):
            for name in ("VARS", "VNCP", "OREX", "ORND", "SHCK", "VCNM", "VCS0", "VCNI", "VCSP", "VCT0", "VCL0",
                         "CMND", "PCUM"):
                header = headers[name]
                header.values = header.values[:-1]
                if not isinstance(header, Strings):
                    header.sizes = (len(header.values), 1)

        def wider(headers):
            # A wholly exogenous variable with more components than the model gives it.
            names = [name.strip() for name in headers["VARS"].values]
            v = names.index("pop")
            for name in ("VNCP", "OREX"):
                headers[name].values[v] += 5

        cases = [(without_last_variable, "It has 173 condensed variables, the model 174."),
                 (wider, "Its variable 'pop' has 7 components, the model's 2.")]
        for change, reason in cases:
            with self.subTest(reason):
                shutil.copy(example.directory / "base.sl4", example.directory / "other.sl4")
                with example.editing("other.sl4") as headers:
                    change(headers)
                self.command_file(example, "policy.cmf", "policy-closure-analyse",
                                  "base analyse-closure file = other ;")
                result = example.run("policy.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn("%% The file 'other.sl4' is damaged.", result.stdout)
                self.assertIn(reason, result.stdout)
                self.assertIn("(E-KCVC/NUMCVC problem)", result.stdout)
                self.assertNotIn("internal program error", result.stdout)

    def test_the_zero_results_and_the_mark_follow_the_write_type_of_the_file(self):
        # Under "4b" (debug option 184) an array is its name and its data records, with no description record:
        # the zeros and the mark of a closure run too, the zeros as the cumulative solution of a simulation.
        example = ExampleRun(self)
        for write_type, extra in (("ha", ()), ("4b", ("debug options = 184 ;",))):
            with self.subTest(write_type):
                name = f"closure_{write_type}"
                self.command_file(example, f"{name}.cmf", "analyse-closure", "shock aoreg = uniform 1 ;", *extra)
                result = example.run(f"{name}.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn("(E-Solution contains closure and zero endogenous values)", result.stdout)
                path = example.directory / f"{name}.sl4"
                headers = read_file(path) if write_type == "ha" else read_4b_solution(path)
                retained = sum(headers["CMND"].values)
                self.assertGreater(retained, 0)
                self.assertEqual(list(headers["CUMS"].values), [0.0] * retained)
                self.assertEqual(headers["ANCL"].values, ["y"])
                described = write_type == "ha"
                self.assertEqual(headers["CUMS"].long_name.strip() != "", described)
                self.assertEqual(headers["ANCL"].long_name.strip() != "", described)

    def test_a_base_file_written_as_4b_is_refused_as_the_users_choice(self):
        # The base run writes its Solution file as "4b" (debug option 184), a sound file whose closure the
        # policy run cannot read.
        example = ExampleRun(self)
        self.command_file(example, "base.cmf", "analyse-closure", "shock aoreg = uniform 1 ;",
                          "debug options = 184 ;")
        self.assertEqual(example.run("base.cmf").returncode, 1)
        self.command_file(example, "policy.cmf", "policy-closure-analyse", "base analyse-closure file = base ;",
                          "swap pop = y ;", 'shock y("region1") = 3 ;')
        result = example.run("policy.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("The base analyse-closure file 'base.sl4' was written as '4b':\n"
                      "  only a Solution file written as 'ha' gives the closure of its run.", result.stdout)
        self.assertIn("(E-Can only read HA Solution file)", result.stdout)
        self.assertNotIn("internal program error", result.stdout)
        self.assertFalse((example.directory / "policy.sl4").exists())

    def test_a_policy_closure_needs_its_base_file(self):
        example = ExampleRun(self)
        self.command_file(example, "policy.cmf", "policy-closure-analyse")
        result = example.run("policy.cmf")
        self.assertIn('Expect statement of the form "base analyse-closure file = * ;"', result.stdout)
        self.assertIn("(E-Base analyse-closure file not specified)", result.stdout)
        # The rebuilding of the shocks is a step of the routine that writes the top of the Solution file.
        trace = [line.strip() for line in result.stdout.splitlines() if "ERROR RETURN FROM ROUTINE" in line]
        self.assertEqual(trace[0], "(ERROR RETURN FROM ROUTINE: ZGSSIM)", result.stdout[-2000:])
        self.command_file(example, "policy.cmf", "policy-closure-analyse", "base analyse-closure file = none ;")
        result = example.run("policy.cmf")
        self.assertEqual(result.returncode, 1)
        self.assertIn("UNABLE TO OPEN EXISTING FILE 'none.sl4'", result.stdout)


if __name__ == "__main__":
    unittest.main()
