"""What a failed run says of its cause and of the files it leaves is what happened, in the run's own words; a
result named by a link that leads nowhere is treated alike for every kind of result."""

import os
import resource
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from time_limits import RUN
from told_once import check_told_once


def without_log_statement(example, name):
    """The tariff cut without its "log file = yes ;", which a LOG named on the command line would contradict."""
    text = (example.directory / "tariff_cut.cmf").read_text().replace("log file = yes ;", "")
    (example.directory / name).write_text(text)
    return name


def with_statement(example, name, statement, start="tariff_cut.cmf"):
    (example.directory / name).write_text((example.directory / start).read_text() + statement + "\n")
    return name


def named_after_the_command_file(example, name):
    """The tariff cut with its LOG named after the Command file, in a Command file of another name."""
    text = (example.directory / "tariff_cut.cmf").read_text().replace("log file = yes ;", "log file = <cmf>.lg ;")
    (example.directory / name).write_text(text)
    return name


def with_updated_data(example, name, updated):
    """The tariff cut with its updated data file named as given."""
    text = (example.directory / "tariff_cut.cmf").read_text()
    (example.directory / name).write_text(text.replace("updated file DATA = <cmf>-updated.har ;",
                                                       f"updated file DATA = {updated} ;"))
    return name


class FailureMessages(unittest.TestCase):
    def run_limited(self, example, command_file, file_size):
        """A run whose files may grow to the size given, in bytes; its output goes through a pipe, which the limit
        does not touch."""
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        return check_told_once(subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", command_file], cwd=example.directory,
                                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                              stderr=subprocess.STDOUT, text=True, errors="replace", timeout=RUN,
                                              preexec_fn=limit))

    def test_each_cause_is_told(self):
        example = ExampleRun(self)
        cases = {
            "a LOG that would replace a data file, with -los": (
                without_log_statement(example, "silent.cmf"), ("-los", "data.har"),
                ["Will not create the file 'data.har'", "(E-Output file would replace an input file)",
                 "terminated with an error"]),
            "the same with -lon": (
                without_log_statement(example, "quiet.cmf"), ("-lon", "sets.har"),
                ["Will not create the file 'sets.har'", "(E-Output file would replace an input file)"]),
            "a Solution file in a folder that is not there": (
                with_statement(example, "nowhere.cmf", "solution file = nowhere/sol ;"), (),
                ["The folder 'nowhere' does not exist.", "(E-The folder of the file does not exist)"]),
            # Told once, by the reader of the LOG statement: the first look at the file names passes it over.
            '"<cmf>" in a name in a Command file whose name does not end in ".cmf"': (
                named_after_the_command_file(example, "sim.txt"), (),
                ['You are not allowed to use "<cmf>"', "(E-<cmf> replacement not allowed here)",
                 "(ERROR RETURN FROM ROUTINE: QVREPS)", "(ERROR RETURN FROM ROUTINE: ZGOPCF)"]),
            "a Solution file whose name a folder holds": (
                with_statement(example, "taken.cmf", "solution file = taken ;"), (),
                ["UNABLE TO CREATE NEW FILE 'taken.sl4'", "(E-Unable to create new file)"]),
            "updated data named as the LOG": (
                with_updated_data(example, "as_log.cmf", "./as_log.log"), (),
                ["Will not create the file './as_log.log'\n    since two outputs of this run would be that file:",
                 "(E-Two outputs of the run would be one file)"]),
            "updated data named as the Auxiliary Table file": (
                with_updated_data(example, "as_table.cmf", BUILD_DIRECTORY / "yarv.axt"), (),
                [f"Will not create the file '{BUILD_DIRECTORY / 'yarv.axt'}'\n"
                 "    since it is an Auxiliary file of the model.", "(E-Output file would replace an input file)"]),
            "Newton's method asked for in a run that builds no equations": (
                with_statement(example, "newton.cmf", "NWT = yes ;", start="coefficients.cmf"), (),
                ['The Newton variable "$del_Newton" is not in the model.', "(E-Newton variable not found)"]),
        }
        (example.directory / "taken.sl4").mkdir()
        table = (BUILD_DIRECTORY / "yarv.axt").read_bytes()
        for name, (command_file, options, told) in cases.items():
            with self.subTest(name):
                result = example.run(command_file, options)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                for text in told:
                    self.assertEqual(result.stdout.count(text), 1, text)
                self.assertNotIn("non-recovery mode", result.stdout)
                self.assertNotIn("File exists", result.stdout)
        self.assertFalse((example.directory / "nowhere").exists())
        self.assertTrue((example.directory / "taken.sl4").is_dir())
        self.assertEqual((BUILD_DIRECTORY / "yarv.axt").read_bytes(), table)

    def test_a_terminal_file_under_the_limit_keeps_the_last_lines_when_the_log_meets_it(self):
        # The terminal is a file that the limit holds too, and grows as the LOG does: without room kept for them,
        # the lines that say how the run ended would be cut off with it.
        for kilobytes in (20, 60):
            with self.subTest(kilobytes=kilobytes):
                example = ExampleRun(self)
                limit = kilobytes * 1024

                def limited():
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                terminal = example.directory / "terminal.txt"
                with open(terminal, "w") as output:
                    run = subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                         stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                         timeout=RUN, preexec_fn=limited)
                self.assertEqual(run.returncode, 1)
                self.assertEqual((example.directory / "tariff_cut.log").stat().st_size, limit)
                said = terminal.read_text(errors="replace")
                self.assertLessEqual(len(said.encode()), limit)
                self.assertIn(" (The terminal output is near the file size limit of this process: what\n"
                              "  follows is in the LOG file, and its last lines come at the end of the run.)", said)
                end = said[said.index(" (The last lines of the run:)"):]
                for text in ("   File is: tariff_cut.log",
                             "%% The file has reached the file size limit of this process (see ulimit -f).",
                             "(E-WRITE ERROR in QVTOW)", "(The program terminated with an error.)"):
                    self.assertIn(text, end)
                self.assertEqual(said.splitlines()[-1], " (Output has also been written to log file 'tariff_cut.log'.)")

    def test_a_file_size_limit_is_told_with_what_became_of_the_new_slc_file(self):
        # Limits at which different files of the run meet it first, all after the new SLC file is open.
        for kilobytes in (100, 200):
            for earlier in (False, True):
                with self.subTest(kilobytes=kilobytes, earlier_run=earlier):
                    example = ExampleRun(self)
                    slc = example.directory / "tariff_cut.slc"
                    if earlier:
                        self.assertEqual(example.run("tariff_cut.cmf").returncode, 0)
                        before = slc.read_bytes()
                    result = self.run_limited(example, "tariff_cut.cmf", kilobytes * 1024)
                    self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                    self.assertIn("The file has reached the file size limit of this process", result.stdout)
                    self.assertNotIn("internal program error", result.stdout)
                    if earlier:
                        self.assertIn("(Incomplete new SLC file has been discarded: the earlier 'tariff_cut.slc' "
                                      "is kept.)", result.stdout)
                        self.assertEqual(slc.read_bytes(), before)
                    else:
                        self.assertIn("(Incomplete new SLC file 'tariff_cut.slc' has been deleted.)", result.stdout)
                        self.assertFalse(slc.exists())

    def test_a_new_slc_file_that_cannot_be_closed_is_traced_by_the_routine_that_closes_it(self):
        # The run that only writes the files for a study of its closure closes its SLC file last; a limit just
        # under that file's size makes the close fail, and the trace goes from the close to the run's routine.
        example = ExampleRun(self)
        command_file = with_statement(example, "analyse.cmf", "simulation = analyse-closure ;")
        whole = example.run(command_file)
        self.assertIn("(E-Solution contains closure and zero endogenous values)", whole.stdout)
        before = (example.directory / "analyse.slc").read_bytes()
        result = self.run_limited(example, command_file, len(before) - 1)
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("The file has reached the file size limit of this process", result.stdout)
        trace = [line.strip() for line in result.stdout.splitlines() if "ERROR RETURN FROM ROUTINE" in line]
        self.assertEqual(trace[-3:], ["(ERROR RETURN FROM ROUTINE: CLNWHF)", "(ERROR RETURN FROM ROUTINE: ZGSSIM)",
                                      "(ERROR RETURN FROM ROUTINE: ZGPROG)"])
        self.assertIn("(Incomplete new SLC file has been discarded: the earlier 'analyse.slc' is kept.)",
                      result.stdout)
        self.assertEqual((example.directory / "analyse.slc").read_bytes(), before)

    def test_a_full_device_is_told(self):
        """A small file system of its own, where the machine allows one to be mounted; else a limit on the size of
        files stands in for it (test_a_file_size_limit_is_told)."""
        mount = shutil.which("mount")
        if os.geteuid() != 0 or mount is None:
            self.skipTest("mounting a small file system needs root")
        device = Path(self.enterContext(tempfile.TemporaryDirectory()))
        mounted = subprocess.run([mount, "-t", "tmpfs", "-o", "size=300k", "tmpfs", device], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest(f"no tmpfs here: {mounted.stderr!r}")
        self.addCleanup(subprocess.run, ["umount", device], capture_output=True)
        example = ExampleRun(self)
        for name in ("data.har", "sets.har", "parameters.har", "tariff_cut.cmf"):
            shutil.copy(example.directory / name, device)
        result = subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=device,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace", timeout=RUN)
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("There is no space left on the device that holds the file.", result.stdout)

    def test_a_link_that_leads_nowhere_is_replaced_by_any_result(self):
        cases = {
            "the Solution file": ("solution file = linked ;", "linked.sl4", "cut-updated.har"),
            "the updated data": ("updated file DATA = linked.har ;", "linked.har", "cut.sl4"),
        }
        for name, (statement, linked, other) in cases.items():
            with self.subTest(name):
                example = ExampleRun(self)
                target = example.directory / "elsewhere" / "target"
                (example.directory / linked).symlink_to(target)
                text = (example.directory / "tariff_cut.cmf").read_text()
                text = text.replace("updated file DATA = <cmf>-updated.har ;", "updated file DATA = <cmf>-updated.har ;"
                                    if "DATA" not in statement else "")
                (example.directory / "cut.cmf").write_text(text + statement + "\n")
                result = example.run("cut.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                self.assertFalse((example.directory / linked).is_symlink())
                self.assertTrue((example.directory / linked).is_file())
                self.assertTrue((example.directory / other).is_file())
                self.assertFalse(target.parent.exists())
