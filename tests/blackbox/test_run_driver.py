"""Paths of the main program that the finished program can reach."""

import unittest

from example_run import ExampleRun
from header_array import read_file


class RunDriver(unittest.TestCase):
    def test_a_faulty_extra_statement_leaves_no_work_file(self):
        example = ExampleRun(self)
        with open(example.directory / "coefficients.cmf", "a") as command_file:
            command_file.write("xwrite NO_SUCH_NAME to terminal ;\n")
        before = example.files()
        self.assertEqual(example.run().returncode, 1)
        self.assertEqual(example.files() - before, {"coefficients.log"})

    def test_the_time_after_the_first_factorisation_is_captioned_in_two_lines(self):
        example = ExampleRun(self)
        result = example.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        lines = result.stdout.splitlines()
        after = [lines[number + 1] for number, line in enumerate(lines)
                 if line == " Elapsed time to do after-first-LU-decomp part"]
        self.assertEqual([line.partition(" is: ")[0] for line in after],
                         [f"  of this {passes}-pass calculation" for passes in (3, 5, 7)])

    def test_the_times_that_show_what_servants_would_save_do_not_need_the_processor_times(self):
        # Without the report of processor times the run still says how long it took up to the first solve and
        # after the first factorisation of each calculation, and nothing else of its times.
        example = ExampleRun(self)
        with open(example.directory / "tariff_cut.cmf", "a") as command_file:
            command_file.write("CPU = no ;\n")
        result = example.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        lines = result.stdout.splitlines()
        self.assertIn("  (Not reporting CPU times.)", lines)
        self.assertEqual(lines.count(" Elapsed time to do after-first-LU-decomp part"), 3)
        self.assertEqual(lines.count(" Elapsed time to do up to first solve (this subinterval) is"), 1)
        self.assertFalse([line for line in lines if "CPU for" in line or "Elapsed time for" in line])

    def test_a_shock_given_in_levels_is_read_from_the_values_of_an_earlier_run(self):
        example = ExampleRun(self)
        saved = example.run("save_equations.cmf")
        self.assertEqual(saved.returncode, 0, saved.stdout[-3000:])
        reuse = (example.directory / "reuse_equations.cmf").read_text()
        self.assertIn('shock aoreg("region1") = 2 ;', reuse)
        (example.directory / "levels.cmf").write_text(
            reuse.replace('shock aoreg("region1") = 2 ;', "final_level p_endw_world = 1.05 ;"))
        # The model has no levels: the shock statement is refused with its own message, not as a fault of the
        # program.
        result = example.run("levels.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn('No levels values have been specified for variable "p_endw_world".', result.stdout)
        self.assertIn("(E-Values of coeff not available)", result.stdout)

    def test_the_older_layout_of_result_files_leaves_the_coefficient_file_readable(self):
        example = ExampleRun(self)
        self.assertEqual(example.run(options=["-deb=184"]).returncode, 0)
        self.assertIn("0379", read_file(example.directory / "coefficients.cvl"))


    def test_extra_statements_are_refused_with_an_existing_equations_file(self):
        example = ExampleRun(self)
        tariff_cut = (example.directory / "tariff_cut.cmf").read_text()
        (example.directory / "eqs.cmf").write_text(tariff_cut + "equations file = eqs ;\n")
        built = example.run("eqs.cmf", ["-nosim"])
        self.assertEqual(built.returncode, 0, built.stdout[-3000:])
        (example.directory / "sim.cmf").write_text(
            tariff_cut + "use equations file eqs ;\nuse slc file eqs ;\nxset EXTRA (e1, e2) ;\n")
        result = example.run("sim.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("Using existing BCV file is not compatible with", result.stdout)
        self.assertIn("(E-BCV and extra statements not compatible)", result.stdout)
        self.assertNotIn("sim.sl4", example.files())
