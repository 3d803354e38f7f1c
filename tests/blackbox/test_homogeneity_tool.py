"""tools/homogeneity.py: the numeraire and scale simulations through the finished program, checked against the
moves of model/variables.txt, on the model as it is and on a copy whose facts were edited."""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, built_database
from time_limits import RUN

TOOL = REPOSITORY / "tools" / "homogeneity.py"


def homogeneity(*arguments):
    return subprocess.run([sys.executable, "-B", TOOL, *map(str, arguments), "--program", BUILD_DIRECTORY / "yarv"],
                          capture_output=True, text=True, timeout=RUN)


class HomogeneityTool(unittest.TestCase):
    def test_the_model_as_it_is_departs_nowhere(self):
        result = homogeneity(built_database("tiny"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        counts = re.findall(r"^(numeraire|scale): (\d+) components checked, 0 depart", result.stdout, re.MULTILINE)
        self.assertEqual([name for name, _ in counts], ["numeraire", "scale"])
        self.assertTrue(all(int(checked) > 500 for _, checked in counts))

    def test_an_edited_fact_is_listed_component_by_component(self):
        model = Path(self.enterContext(tempfile.TemporaryDirectory())) / "model"
        shutil.copytree(REPOSITORY / "model", model)
        variables = model / "variables.txt"
        text, count = re.subn(r"^(\d+\s+psave\(REGIONS\)\s+\"[^\"]*\"\s+moves) 1 ", r"\1 0 ", variables.read_text(),
                              flags=re.MULTILINE)
        self.assertEqual(count, 1)
        variables.write_text(text)
        result = homogeneity(built_database("tiny"), "--model", model)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("numeraire: ", result.stdout)
        self.assertRegex(result.stdout, r"psave\(region1\): moves 0, so 0, but changed by 10\b")
        self.assertRegex(result.stdout, r"scale: \d+ components checked, 0 depart")

    def test_a_fixed_nominal_wage_is_not_homogeneous_and_a_fixed_real_wage_is(self):
        """The two wage closures of docs/command_file.md's row of `endogenous`, by the tool's --closure."""
        page = (REPOSITORY / "docs" / "command_file.md").read_text()
        example = 'endogenous qo("labour",REGIONS) ;'
        row = next(line for line in page.splitlines() if line.startswith("| `endogenous"))
        self.assertIn(f"`{example}`", row)
        folder = Path(self.enterContext(tempfile.TemporaryDirectory()))
        cases = {'exogenous pm("labour",REGIONS) ;': 1, 'exogenous p_endw_real("labour",REGIONS) ;': 0}
        for fixed, departs in cases.items():
            with self.subTest(fixed):
                self.assertIn(f"`{fixed}`", row)
                closure = folder / "closure.txt"
                closure.write_text(f"{fixed}\n{example}\n")
                result = homogeneity(built_database("small"), "--closure", closure, "--only", "numeraire")
                self.assertEqual(result.returncode, departs, result.stdout[-3000:] + result.stderr)
                self.assertNotIn("scale:", result.stdout)
                if departs:
                    self.assertIn("numeraire: 1685 components checked, 1390 depart", result.stdout)
                    moved = re.search(r"qo\(labour,region1\): moves 0, so 0, but changed by ([\d.]+)", result.stdout)
                    self.assertAlmostEqual(float(moved.group(1)), 12.0, delta=0.05)
                    self.assertIn("by 12.0 percent on the small database", row)
                    self.assertIn("lists 1,390 results that departed", row)
                else:
                    self.assertIn("numeraire: 1685 components checked, 0 depart", result.stdout)

    def test_a_folder_without_data_is_one_line(self):
        result = homogeneity(Path(self.enterContext(tempfile.TemporaryDirectory())))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("has no sets.har, data.har, parameters.har", result.stderr)


if __name__ == "__main__":
    unittest.main()
