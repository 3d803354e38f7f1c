"""The work files of a run: created afresh under names of the run's own, never over a file that exists, and gone
when the run ends, whether it succeeds or fails."""

import unittest

from example_run import ExampleRun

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


if __name__ == "__main__":
    unittest.main()
