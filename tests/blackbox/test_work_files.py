"""The work files of a run: created afresh under names of the run's own, never over a file that exists, and gone
when the run ends, whether it succeeds or fails."""

import subprocess
import unittest
from concurrent.futures import ThreadPoolExecutor

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from servant_runs import values
from time_limits import RUN

MORE_WORK = """
extrapolation accuracy file = yes ;
automatic accuracy = yes ;
"""

WORK_SUFFIXES = (".pwk", ".e2k", ".swk", ".ewk", ".dwk", ".iwk", ".uwk", ".w5k", ".lht", ".cdk")


class WorkFiles(unittest.TestCase):
    def run_tariff_cut(self, example, statements):
        command_file = example.directory / "tariff_cut.cmf"
        command_file.write_text(command_file.read_text() + statements)
        return example.run(command_file.name)

    def left_behind(self, example, before):
        return sorted(name for name in example.files() - before
                      if name.endswith(WORK_SUFFIXES) or name.lower().startswith("qvx"))

    def test_files_of_other_runs_under_the_work_files_names_are_left_alone(self):
        example = ExampleRun(self)
        foreign = {f"tariff_cut{suffix}": f"not this run's {suffix}\n" for suffix in WORK_SUFFIXES[:6]}
        for name, text in foreign.items():
            (example.directory / name).write_text(text)
        before = example.files()
        result = self.run_tariff_cut(example, MORE_WORK)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        for name, text in foreign.items():
            self.assertEqual((example.directory / name).read_text(), text, name)
        self.assertNotIn("has been deleted", result.stdout)
        self.assertNotIn("UNABLE TO CREATE", result.stdout)
        self.assertEqual(self.left_behind(example, before), [])

    def test_no_work_file_is_left_after_a_run_or_a_fatal_error(self):
        for ending, code in (("", 0), ("verbal description", 1)):
            with self.subTest(fails=bool(ending)):
                example = ExampleRun(self)
                before = example.files()
                if ending:
                    command_file = example.directory / "tariff_cut.cmf"
                    lines = command_file.read_text().splitlines(keepends=True)
                    command_file.write_text("".join(line for line in lines if ending not in line))
                result = self.run_tariff_cut(example, MORE_WORK)
                self.assertEqual(result.returncode, code, result.stdout[-3000:])
                self.assertEqual(self.left_behind(example, before), [])


class DataFileVersions(unittest.TestCase):
    """The versions of the updated data between steps and subintervals go as soon as nothing can need them; debug
    option 6 keeps those that each subinterval starts from."""

    def test_the_versions_between_subintervals_go_unless_kept(self):
        for statements, kept in (("", []),
                                 ("debug options = 6 ;\n", ["tariff_cut-QVXXX4.ud8", "tariff_cut-QVXXX4.ud9",
                                                            "tariff_cut-updated.ud8", "tariff_cut-updated.ud9"])):
            with self.subTest(statements=statements):
                example = ExampleRun(self)
                before = example.files()
                command_file = example.directory / "tariff_cut.cmf"
                command_file.write_text(command_file.read_text() + "subintervals = 3 ;\n" + statements)
                result = example.run(command_file.name)
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                versions = sorted(name for name in example.files() - before if ".ud" in name)
                self.assertEqual(versions, kept)
                self.assertIn("tariff_cut-updated.har", example.files())


class RunsInOneFolder(unittest.TestCase):
    """Runs of different Command files side by side in one folder, each growing its LU store from a small
    start: each keeps the store's contents in a work file of its own while it grows, and gives the results
    that it gives alone."""

    SHOCKS = [("good1", -1), ("good2", -1), ("good1", -2), ("good3", -1)]
    # The LU work file's name before each run had its own, as a file of another run there may hold it.
    SHARED_NAME = "qvxxx.w5k"

    def command_files(self, example, count):
        base = (example.directory / "tariff_cut.cmf").read_text()
        base = base.replace("steps = 2 4 6 ;", "steps = 2 4 6 ;\nstart with MMNZ = 300 ;")
        names = []
        for k, (good, change) in enumerate(self.SHOCKS[:count], 1):
            name = f"run{k}.cmf"
            shock = f'shock t_import_src("{good}","region1","region2") = {change} ;'
            (example.directory / name).write_text(
                base.replace('shock t_import_src("good1","region1","region2") = -1 ;', shock))
            names.append(name)
        return names

    def start(self, example, command_file):
        output = self.enterContext(open(example.directory / f"{command_file}.txt", "w+"))
        run = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", command_file], cwd=example.directory,
                               stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        self.addCleanup(run.wait)
        self.addCleanup(run.kill)
        return run, output

    def test_the_lu_work_file_is_opened_with_the_echo_of_the_other_files(self):
        example = ExampleRun(self, "medium")
        name = self.command_files(example, 1)[0]
        result = example.run(name)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        log = (example.directory / "run1.log").read_text()
        grown = log.count("[ZGSVRAMNZ. Reallocated MMNZ=")
        self.assertGreater(grown, 0)
        # Each growth of the first pass opens the work file afresh, echoed in the LOG as the other openings are.
        self.assertEqual(log.count("(Opened new binary file 'run1.w5k'.)"), grown)

    def test_runs_at_once_grow_their_stores_apart(self):
        # Each Command file alone in a folder of its own; the folders side by side.
        alones = {}
        for k in range(len(self.SHOCKS)):
            alone = ExampleRun(self, "medium")
            alones[self.command_files(alone, len(self.SHOCKS))[k]] = alone
        with ThreadPoolExecutor(len(alones)) as pool:
            results = {name: pool.submit(alone.run, name) for name, alone in alones.items()}
        expected = {}
        for name, alone in alones.items():
            result = results[name].result()
            self.assertEqual(result.returncode, 0, result.stdout[-3000:])
            stem = name.removesuffix(".cmf")
            expected[stem] = {result: values(alone.directory / f"{stem}{result}") for result in
                              (".sl4", "-updated.har")}
        for count in (2, 4):
            with self.subTest(runs=count):
                together = ExampleRun(self, "medium")
                (together.directory / self.SHARED_NAME).write_text("another run's\n")
                before = together.files()
                runs = {name: self.start(together, name) for name in self.command_files(together, count)}
                for name, (run, output) in runs.items():
                    run.wait(timeout=RUN)
                    output.seek(0)
                    text = output.read()
                    self.assertEqual(run.returncode, 0, text[-3000:])
                    self.assertIn("[ZGSVRAMNZ. Reallocated MMNZ=", text)
                    failures = [line for line in text.splitlines()
                                if any(failure in line for failure in ("UNABLE TO CREATE", "File exists", "IOSTAT"))]
                    self.assertEqual(failures, [], name)
                    stem = name.removesuffix(".cmf")
                    for result, wanted in expected[stem].items():
                        self.assertEqual(values(together.directory / f"{stem}{result}"), wanted, f"{stem}{result}")
                self.assertEqual((together.directory / self.SHARED_NAME).read_text(), "another run's\n")
                left = sorted(name for name in together.files() - before
                              if name.endswith(WORK_SUFFIXES) or name.lower().startswith("qvx"))
                self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()
