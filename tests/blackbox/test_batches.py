"""The recipe of docs/recipes.md for batches of simulations, run as it is written on the tiny database: the batch
made, run with GNU parallel, and the Slurm array script of examples/ run once for each task number set by hand;
every run gives the results that its Command file gives alone, and the gathered CSV holds each run's results under
its name."""

import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, built_database
from example_run import ExampleRun, ForTheClass
from servant_runs import values
from time_limits import RUN

PAGE = REPOSITORY / "docs" / "recipes.md"
SCRIPT = REPOSITORY / "examples" / "batch_task.sh"
TOOL = REPOSITORY / "tools" / "solution_results.py"
RUNS = ["cut1", "cut2", "cut5", "cut10"]
RESULTS = (".sl4", "-updated.har")


def recipe_blocks():
    """The commands of the recipe, block by block: the indented lines of its section."""
    text = PAGE.read_text()
    section = text[text.index("\n## Batches of simulations\n"):]
    following = section.find("\n## ", 1)
    section = section if following < 0 else section[:following]
    blocks, block = [], []
    for line in section.splitlines():
        if line.startswith("    "):
            block.append(line[4:])
        elif block and line.strip() == "":
            continue
        elif block:
            blocks.append("\n".join(block) + "\n")
            block = []
    if block:
        blocks.append("\n".join(block) + "\n")
    return blocks


class BatchRecipe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.blocks = recipe_blocks()
        # The repository as the recipes see it from build/try: the program in ../, the tools and the examples
        # in ../../.
        cls.root = Path(cls.enterClassContext(tempfile.TemporaryDirectory()))
        for name in ("tools", "examples"):
            (cls.root / name).symlink_to(REPOSITORY / name)
        (cls.root / "build").mkdir()
        (cls.root / "build" / "yarv").symlink_to(BUILD_DIRECTORY / "yarv")
        cls.batch = cls.folder("try")
        cls.make = cls.shell(cls.block_with("done > batch.txt"), cls.batch)
        cls.parallel = cls.shell(cls.block_with("parallel "), cls.batch)
        # The runs alone, each of its own, one after the other.
        cls.alone = ExampleRun(ForTheClass(cls))
        for run in RUNS:
            shutil.copy(cls.batch / f"{run}.cmf", cls.alone.directory)
            result = cls.alone.run(f"{run}.cmf")
            assert result.returncode == 0, result.stdout[-3000:]

    @classmethod
    def folder(cls, name):
        """A folder beside build/try, as the recipes make it: the database and the examples' Command files."""
        folder = cls.root / "build" / name
        folder.mkdir()
        for file in built_database("tiny").glob("*.har"):
            shutil.copy(file, folder)
        for file in (REPOSITORY / "examples").glob("*.cmf"):
            shutil.copy(file, folder)
        return folder

    @classmethod
    def block_with(cls, text):
        found = [block for block in cls.blocks if text in block]
        assert len(found) == 1, (text, cls.blocks)
        return found[0]

    @staticmethod
    def shell(commands, folder, environment=None):
        return subprocess.run(["bash", "-e", "-u", "-o", "pipefail", "-c", commands], cwd=folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                              env={**os.environ, **(environment or {})}, timeout=RUN)

    def assert_results_as_alone(self, folder):
        for run in RUNS:
            for result in RESULTS:
                with self.subTest(run=run, result=result):
                    self.assertEqual(values(folder / f"{run}{result}"), values(self.alone.directory / f"{run}{result}"))
            output = (folder / f"{run}.out").read_text(errors="replace")
            self.assertIn("SUMMARY OF CONVERGENCE RESULTS", output, run)
            self.assertFalse((folder / f"{run}.lock").exists(), run)

    def test_the_batch_is_a_command_file_for_each_depth_of_the_cut(self):
        self.assertEqual(self.make.returncode, 0, self.make.stderr)
        self.assertEqual((self.batch / "batch.txt").read_text().split(), [f"{run}.cmf" for run in RUNS])
        base = (self.batch / "tariff_cut.cmf").read_text()
        for run in RUNS:
            depth = run.removeprefix("cut")
            text = (self.batch / f"{run}.cmf").read_text()
            self.assertIn(f'shock t_import_src("good1","region1","region2") = -{depth} ;', text)
            self.assertIn(f"cuts its tariff by {depth}% on good 1", text)
            self.assertEqual(len(text.splitlines()), len(base.splitlines()))

    def test_gnu_parallel_runs_each_simulation_as_it_runs_alone(self):
        self.assertEqual(self.parallel.returncode, 0, self.parallel.stdout + self.parallel.stderr)
        rows = list(csv.DictReader((self.batch / "batch.joblog").open(), delimiter="\t"))
        self.assertEqual(sorted(row["Command"].split(" -cmf ")[1].split()[0] for row in rows),
                         sorted(f"{run}.cmf" for run in RUNS))
        for row in rows:
            self.assertEqual(row["Exitval"], "0", row)
            self.assertRegex(row["Command"], rf"^OMP_NUM_THREADS={max(1, len(os.sched_getaffinity(0)) // 2)} ")
        self.assert_results_as_alone(self.batch)

    def test_the_array_script_runs_the_command_file_of_each_task(self):
        folder = self.folder("array")
        shutil.copy(self.batch / "batch.txt", folder)
        for run in RUNS:
            shutil.copy(self.batch / f"{run}.cmf", folder)
        by_hand = self.block_with("SLURM_ARRAY_TASK_ID=2 ")
        self.assertEqual(by_hand.strip(), "SLURM_ARRAY_TASK_ID=2 ../../examples/batch_task.sh batch.txt ../yarv")
        # Each task with another number of cores: the results do not depend on it.
        for task, run in enumerate(RUNS, 1):
            result = subprocess.run([REPOSITORY / "examples" / "batch_task.sh", "batch.txt", "../yarv"], cwd=folder,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                                    env={**os.environ, "SLURM_ARRAY_TASK_ID": str(task),
                                         "SLURM_CPUS_PER_TASK": str(task)}, timeout=RUN)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertTrue((folder / f"{run}.sl4").exists(), run)
            # Only its own: the next task's results are not there yet.
            if task < len(RUNS):
                self.assertFalse((folder / f"{RUNS[task]}.sl4").exists())
        self.assert_results_as_alone(folder)

    def test_the_array_script_refuses_a_task_that_is_not_on_the_list(self):
        folder = self.folder("refused")
        (folder / "batch.txt").write_text("tariff_cut.cmf\n")
        before = sorted(path.name for path in folder.iterdir())
        # the task's number (None: not set), what the script says
        cases = ((None, 'SLURM_ARRAY_TASK_ID must be the task\'s number from 1 up, not ""'),
                 ("0", 'not "0"'), ("first", 'not "first"'), ("2", "batch.txt has no line 2"))
        for task, said in cases:
            with self.subTest(task=task):
                environment = {name: value for name, value in os.environ.items() if name != "SLURM_ARRAY_TASK_ID"}
                if task is not None:
                    environment["SLURM_ARRAY_TASK_ID"] = task
                result = subprocess.run([SCRIPT, "batch.txt", "../yarv"], cwd=folder, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, env=environment, timeout=RUN)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(said, result.stderr)
                self.assertEqual(sorted(path.name for path in folder.iterdir()), before)

    def test_the_gathered_table_holds_each_run_under_its_name(self):
        self.assertEqual(self.parallel.returncode, 0, self.parallel.stderr)
        gather = self.block_with("batch.csv")
        result = self.shell(gather, self.batch)
        self.assertEqual(result.returncode, 0, result.stderr)
        table = list(csv.reader((self.batch / "batch.csv").open()))
        variables = re.search(r"\.sl4 (.*) --csv", gather)[1].split()
        alone = {}
        for run in RUNS:
            tool = subprocess.run([sys.executable, "-B", TOOL, self.alone.directory / f"{run}.sl4", *variables,
                                   "--csv"], capture_output=True, text=True, timeout=RUN)
            self.assertEqual(tool.returncode, 0, tool.stderr)
            heading, *rows = list(csv.reader(io.StringIO(tool.stdout)))
            alone[run] = rows
        self.assertEqual(table[0], ["run", *heading])
        self.assertEqual([row[0] for row in table[1:]], [run for run in RUNS for _ in alone[run]])
        for run in RUNS:
            self.assertEqual([row[1:] for row in table[1:] if row[0] == run], alone[run], run)
        # Each depth of the cut moves welfare differently: a run's rows under another's name would show.
        self.assertEqual(len({tuple(map(tuple, rows)) for rows in alone.values()}), len(RUNS))


if __name__ == "__main__":
    unittest.main()
