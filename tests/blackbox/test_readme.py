"""What README.md says of a run without a Command file and of the LOG's references to a manual, against runs of the
finished program."""

import re
import subprocess
import unittest

from database_files import BUILD_DIRECTORY, REPOSITORY
from example_run import ExampleRun
from time_limits import RUN

README = REPOSITORY / "README.md"


def without_command_file(directory, answers):
    return subprocess.run([BUILD_DIRECTORY / "yarv"], cwd=directory, input=answers, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace", timeout=RUN)


class Readme(unittest.TestCase):
    def test_a_run_without_a_command_file_shows_the_menu_then_stops(self):
        example = ExampleRun(self)
        page = " ".join(README.read_text().split())
        cases = [("", "E--END OF FILE DURING READ", "qvxx1.log"), ("\n", "E-Must use Command file", "qvxx2.log")]
        for answers, message, log in cases:
            with self.subTest(message):
                result = without_command_file(example.directory, answers)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                menu = result.stdout.index("Select an option")
                self.assertGreater(result.stdout.index(f"({message})"), menu)
                self.assertNotIn("verbal description", result.stdout.lower())
                self.assertTrue((example.directory / log).is_file(), sorted(example.files()))
                self.assertIn(f'"{message}"', page)
                self.assertIn(f"`{log}`", page)
        # Only the answer that ends the selection reaches the refusal.
        self.assertNotIn("E-Must use Command file", (example.directory / "qvxx1.log").read_text())

    def test_a_structurally_singular_matrix_cites_the_manual_four_times(self):
        example = ExampleRun(self, "small")
        text = (example.directory / "swap_trade_balance.cmf").read_text()
        (example.directory / "swap_all.cmf").write_text(text.replace(
            'swap slack_invest("region3")', 'swap slack_invest("region1") = del_balance("region1") ;\n'
            'swap slack_invest("region3")'))
        result = example.run("swap_all.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("Left-hand-side matrix is STRUCTURALLY singular", result.stdout)
        citations = re.findall(r"\[See Section [\d.]+ of the Morvane Manual, \"[^\"]+\"\.\]", result.stdout)
        self.assertEqual(len(citations), 4, citations)
        self.assertEqual(result.stdout.count("A local copy of QVMANUAL.HTM was not found."), 4)
        page = " ".join(README.read_text().split())
        self.assertIn(citations[-1], page)
        self.assertIn("a structurally singular left-hand side prints such a block four times", page)


if __name__ == "__main__":
    unittest.main()
