"""The report file that the options screen opens names the LOG file once, whether the run ends well or not."""

import itertools
import subprocess
import unittest

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from time_limits import RUN


def drop_header(name):
    def damage(example):
        with example.editing("data.har") as headers:
            del headers[name]
    return damage


class ReportFile(unittest.TestCase):
    # What happens to the run, and its exit code. A header missing from the data is found by the reads of the
    # first pass, after the LOG is settled; a missing data file when the data files are opened, before it.
    CASES = {
        "a run that ends well": (lambda example: None, 0),
        "a failure during the reads": (drop_header("VDGA"), 1),
        "a failure before the LOG is settled": (lambda example: (example.directory / "data.har").unlink(), 1),
    }
    # The LOG named by the Command file, or on the command line (which asks whether the terminal shows the
    # output too, and which the Command file may then not name again).
    LOGS = {"Command file": ((), "", "coefficients.log"), "command line": (("-log", "run.log"), "b\n", "run.log")}

    def test_names_the_log_file_once(self):
        for (case, (arrange, exit_code)), (way, (options, answer, log)) in itertools.product(
                self.CASES.items(), self.LOGS.items()):
            with self.subTest(case, log=way):
                example = ExampleRun(self)
                arrange(example)
                command_file = example.directory / "coefficients.cmf"
                if options:
                    command_file.write_text(command_file.read_text().replace("log file = yes ;", ""))
                result = subprocess.run([BUILD_DIRECTORY / "yarv", *options], cwd=example.directory,
                                        input=f"rpt\nreport.txt\ncmf\n{answer}coefficients.cmf\n",
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        errors="replace", timeout=RUN)
                self.assertEqual(result.returncode, exit_code, result.stdout[-3000:])
                lines = (example.directory / "report.txt").read_text().splitlines()
                self.assertEqual([line for line in lines if line.startswith("Log file")], [f"Log file = {log}"])
                self.assertIn("Status = ok" if exit_code == 0 else "Status = error", lines)

    def test_a_simulation_reports_the_sizes_of_its_sparse_arrays_before_its_status(self):
        example = ExampleRun(self)
        result = subprocess.run([BUILD_DIRECTORY / "yarv"], cwd=example.directory,
                                input="rpt\nreport.txt\ncmf\ntariff_cut.cmf\n", stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace", timeout=RUN)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        lines = (example.directory / "report.txt").read_text().splitlines()
        names = [line.split(" = ")[0] for line in lines]
        sizes = ["MINNZ", "MINNZ1", "MINNZ2", "NUMNWALNZ", "MMNZUSE", "MMNZ1USE", "MMNZ2USE"]
        self.assertEqual([name for name in names if name in sizes], sizes, lines)
        self.assertLess(names.index("MMNZ2USE"), names.index("Status"), lines)
        # The program knows its processor times, so the seconds spent reallocating follow, as a whole number.
        self.assertEqual(names[names.index("MMNZ2USE") + 1], "TotalCPUForReallocatesMA48", lines)
        self.assertTrue(all(lines[names.index(name)].split(" = ")[1].isdigit()
                            for name in [*sizes, "TotalCPUForReallocatesMA48"]), lines)

    # A LOG named on the command line is opened once the run's input files are known; a run that stops before
    # then gives it the output as it stops, unless a file of that name that may be an input is in the way. The
    # report file names the LOG that holds the output in the end.
    EARLY_STOPS = {
        "after the input files are known": ("debug options = 0 ;", None, "E-integer debug options expected"),
        "before they are known, in place of a file that may be an input":
            ("nonsense statement here ;", "precious\n", "E-Error in command file input"),
    }

    def test_names_the_log_that_holds_the_output_of_a_run_that_stops_before_opening_its_log(self):
        for case, (statement, existing, status) in self.EARLY_STOPS.items():
            with self.subTest(case):
                example = ExampleRun(self)
                command_file = example.directory / "coefficients.cmf"
                command_file.write_text(command_file.read_text().replace("log file = yes ;", "") + statement + "\n")
                if existing is not None:
                    (example.directory / "run.log").write_text(existing)
                result = subprocess.run([BUILD_DIRECTORY / "yarv", "-log", "run.log"], cwd=example.directory,
                                        input="rpt\nreport.txt\ncmf\nb\ncoefficients.cmf\n",
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        errors="replace", timeout=RUN)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                lines = (example.directory / "report.txt").read_text().splitlines()
                named = [line.removeprefix("Log file = ") for line in lines if line.startswith("Log file")]
                self.assertEqual(len(named), 1, lines)
                self.assertIn(f"Error = {status}", lines)
                self.assertIn(f"({status})", (example.directory / named[0]).read_text(errors="replace"))
                if existing is None:
                    self.assertEqual(named[0], "run.log")
                else:
                    self.assertNotEqual(named[0], "run.log")
                    self.assertEqual((example.directory / "run.log").read_text(), existing)


if __name__ == "__main__":
    unittest.main()
