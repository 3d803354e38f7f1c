"""No file that a run reads is replaced by one that it writes, and a failed run leaves no result of its own."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from header_array import write_file
from header_array.headers import Matrix
from time_limits import RUN

PROGRAM = BUILD_DIRECTORY / "yarv"
FILES = "file SETS = sets.har ;\nfile DATA = data.har ;\nfile PARAMETERS = parameters.har ;\n"
STEPS = "method = gragg ;\nsteps = 2 4 6 ;\nverbal description = test ;\n"
SIMULATION = STEPS + "updated file DATA = <cmf>-updated.har ;\n"
SHOCK = 'shock t_import_src("good1","region1","region2") = -1 ;\n'


def closure():
    text = (Path(__file__).resolve().parents[2] / "examples" / "tariff_cut.cmf").read_text()
    return text[text.index("\nexogenous\n") + 1:text.index("\nshock ")]


# Each kind of input: the statements of a run that reads it, and the file.
INPUTS = {
    "Equations file": ("use equations file gen ;\n" + closure() + SIMULATION + SHOCK, "gen.eq4"),
    "base SLC file": ("use equations file gen ;\n" + closure() + SIMULATION + SHOCK, "gen.slc"),
    "LU file": (FILES + "use lu file gen ;\n" + SIMULATION + SHOCK, "gen.lu4"),
    "Environment file": (FILES + "use environment file gen ;\n" + SIMULATION + SHOCK, "gen.en4"),
    "Solution file of the closure": (FILES + "take closure from solution file gen ;\n" + SIMULATION + SHOCK,
                                     "gen.sl4"),
    "Header Array shock file": (FILES + closure() + SIMULATION + 'shock pop = file shocks.har header "POP" ;\n',
                                "shocks.har"),
    "text shock file": (FILES + closure() + SIMULATION + "shock pop = file shocks.txt ;\n", "shocks.txt"),
    "data file": (FILES + closure() + SIMULATION + SHOCK, "parameters.har"),
    "Command file": (FILES + closure() + SIMULATION + SHOCK, "run.cmf"),
}

EARLIER = ("gen.eq4", "gen.slc", "gen.en4", "gen.lu4", "gen.sl4")
RESULTS = ("tariff_cut.sl4", "tariff_cut.slc", "tariff_cut-updated.har")


class Directory:
    """A fresh copy of the tiny database, the examples, and the files of an earlier run "gen" that saved its
    Equations, SLC, Environment and LU files."""

    _earlier = None

    def __init__(self, test):
        example = ExampleRun(test)
        self.directory = example.directory
        if Directory._earlier is None:
            statements = (FILES + "equations file = gen ;\nsave environment file gen ;\nsave LU file gen ;\n"
                          + closure() + SIMULATION + SHOCK)
            (self.directory / "gen.cmf").write_text(statements)
            result = self.run("gen.cmf")
            test.assertEqual(result.returncode, 0, result.stdout[-3000:])
            earlier = Path(tempfile.mkdtemp(prefix="yarv-earlier-"))
            unittest.addModuleCleanup(shutil.rmtree, earlier, ignore_errors=True)
            for name in EARLIER:
                shutil.copy(self.directory / name, earlier)
            Directory._earlier = earlier
        else:
            shutil.copytree(Directory._earlier, self.directory, dirs_exist_ok=True)
        write_file(self.directory / "shocks.har", [Matrix("POP", (2, 1), [2.0, 0.0], "Population growth", "2R")])
        (self.directory / "shocks.txt").write_text("2 ;\n2.0 0.0\n")

    def run(self, command_file, options=(), **keywords):
        return subprocess.run([PROGRAM, "-cmf", command_file, *options], cwd=self.directory,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", timeout=RUN, **keywords)

    def contents(self, names):
        return {name: (self.directory / name).read_bytes() if (self.directory / name).exists() else None
                for name in names}


class LogIsNeverAnInput(unittest.TestCase):
    WAYS = {"-log": ("-log",), "-lon": ("-lon",), "-los": ("-los",), "log file =": ()}

    def test_every_kind_of_input_under_every_way_of_naming_the_log(self):
        for kind, (statements, name) in INPUTS.items():
            for way, option in self.WAYS.items():
                with self.subTest(kind, log=way):
                    files = Directory(self)
                    text = statements + (f"log file = {name} ;\n" if not option else "")
                    (files.directory / "run.cmf").write_text(text)
                    before = files.contents([name])
                    self.assertIsNotNone(before[name])
                    result = files.run("run.cmf", [*option, name] if option else [])
                    self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                    self.assertEqual(files.contents([name]), before)
                    # A LOG that goes to the LOG alone is refused in the temporary LOG.
                    said = result.stdout + "".join(p.read_text(errors="replace")
                                                   for p in files.directory.glob("qv*.log"))
                    self.assertIn(f"Will not create the file '{name}'", said)
                    self.assertIn("since it is", said)


class OutputNamedLikeAnInput(unittest.TestCase):
    def test_is_refused_before_anything_is_deleted(self):
        cases = {
            "Solution file of the closure": (
                FILES + "take closure from solution file gen ;\nsolution file = gen ;\n" + SIMULATION + SHOCK,
                ["gen.sl4", "gen.slc"], "gen.sl4"),
            "updated data over the shock file": (
                FILES + closure() + STEPS + 'shock pop = file shocks.har header "POP" ;\n'
                + "updated file DATA = shocks.har ;\n", ["shocks.har"], "shocks.har"),
            "updated data through another path": (
                FILES + closure() + STEPS + 'shock pop = file shocks.har header "POP" ;\n'
                + "updated file DATA = ./sub/../shocks.har ;\n", ["shocks.har"], "./sub/../shocks.har"),
        }
        for case, (statements, inputs, refused) in cases.items():
            with self.subTest(case):
                files = Directory(self)
                (files.directory / "sub").mkdir()
                (files.directory / "run.cmf").write_text(statements)
                before = files.contents(inputs)
                self.assertTrue(all(before.values()))
                result = files.run("run.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"Will not create the file '{refused}'", result.stdout)
                self.assertEqual(files.contents(inputs), before)
                self.assertEqual(list(files.directory.glob("*.incomplete*")), [])


class FailedSimulation(unittest.TestCase):
    """Whatever stops a simulation, no result file stands under a result's name unless it is the good one
    of an earlier run."""

    def break_data(self, files):
        shutil.copy(files.directory / "sets.har", files.directory / "parameters.har")

    def unknown_swap(self, files):
        with open(files.directory / "tariff_cut.cmf", "a") as command_file:
            command_file.write("swap no_such_variable = p_endw_world ;\n")

    def lu_file_without_equations_file(self, files):
        with open(files.directory / "tariff_cut.cmf", "a") as command_file:
            command_file.write("use lu file gen ;\n")

    def run_to_failure(self, files):
        result = files.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertNotIn("completed without error", result.stdout)

    def kill_part_way(self, files):
        process = subprocess.Popen([PROGRAM, "-cmf", "tariff_cut.cmf"], cwd=files.directory,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + RUN
            while not list(files.directory.glob("tariff_cut*.incomplete*")) and process.poll() is None:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.001)
            process.send_signal(signal.SIGKILL)
        finally:
            process.wait()
        return process.returncode

    def test_leaves_no_result_and_keeps_the_earlier_one(self):
        breaks = {"bad data": self.break_data, "unknown swap variable": self.unknown_swap,
                  "use lu file without an Equations file": self.lu_file_without_equations_file}
        for earlier in (False, True):
            for case, spoil in breaks.items():
                with self.subTest(case, earlier_run=earlier):
                    files = Directory(self)
                    if earlier:
                        self.assertEqual(files.run("tariff_cut.cmf").returncode, 0)
                    before = files.contents(RESULTS)
                    self.assertEqual(all(before.values()), earlier)
                    spoil(files)
                    self.run_to_failure(files)
                    self.assertEqual(files.contents(RESULTS), before)
                    self.assertEqual(list(files.directory.glob("*.incomplete*")), [])

    def test_a_killed_run_leaves_the_earlier_results_under_their_names(self):
        files = Directory(self)
        self.assertEqual(files.run("tariff_cut.cmf").returncode, 0)
        before = files.contents(RESULTS)
        self.assertEqual(self.kill_part_way(files), -signal.SIGKILL)
        self.assertEqual(files.contents(RESULTS), before)

    def test_a_good_run_replaces_the_earlier_results_and_leaves_no_temporary_file(self):
        files = Directory(self)
        for name in RESULTS:
            (files.directory / name).write_text("the file of an earlier run")
        result = files.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        for name, contents in files.contents(RESULTS).items():
            self.assertNotEqual(contents, b"the file of an earlier run", name)
            self.assertGreater(len(contents), 0, name)
        self.assertEqual(list(files.directory.glob("*.incomplete*")), [])


class LongNames(unittest.TestCase):
    def test_a_command_file_whose_full_name_is_too_long_ends_the_run_at_once(self):
        files = Directory(self)
        # The directory itself is known (a longer one would not be, and the run would go on without it).
        deep = files.directory
        while len(str(deep)) < 505:
            room = 505 - len(str(deep)) - 1
            deep = deep / ("d" * (min(99, room) - (room == 100)))  # never a room of one character left
        deep.mkdir(parents=True)
        self.assertEqual(len(str(deep)), 505)
        for name in ("sets.har", "data.har", "parameters.har", "coefficients.cmf"):
            shutil.copy(files.directory / name, deep)
        result = subprocess.run([PROGRAM, "-cmf", "coefficients.cmf"], cwd=deep, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=RUN)
        self.assertGreater(len(str(deep / "coefficients.cmf")), 512)
        self.assertEqual(result.returncode, 1)
        self.assertIn("(E-Output name too long)", result.stdout)
        self.assertIn("(The program terminated with an error.)", result.stdout)
        self.assertNotIn("completed without error", result.stdout)
        self.assertFalse((deep / "coefficients.cvl").exists())

    def test_a_name_that_the_system_refuses_is_explained(self):
        files = Directory(self)
        result = files.run("coefficients.cmf", ["-log", "x" * 300 + ".log"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("[IOSTAT value is 36.]", result.stdout)
        self.assertIn(os.strerror(36), result.stdout)
        self.assertLess(result.stdout.index(os.strerror(36)), result.stdout.index("[IOSTAT value is 36.]"))


class ExistingEquationsFile(unittest.TestCase):
    def test_says_once_that_the_data_files_are_not_read(self):
        warning = "%%WARNING. Data files not read, since the run uses an existing Equations file."
        for with_data_files in (True, False):
            with self.subTest(data_files_named=with_data_files):
                files = Directory(self)
                statements = (FILES if with_data_files else "") + INPUTS["Equations file"][0]
                (files.directory / "run.cmf").write_text(statements)
                result = files.run("run.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                self.assertEqual(result.stdout.count(warning), 1 if with_data_files else 0)
