"""A file of a run, or the run's folder, removed while the run goes on: the run ends with exit code 1 and names
what is gone, never with the internal-error report. The program's test-only setting YARV_TEST_HOLD_ANALYSE_UNTIL
holds the run as its first analyse begins until the test has removed what it removes."""

import shutil
import unittest

from example_run import ExampleRun, output_of, wait_for
from time_limits import RUN

INTERNAL_ERROR = "probably the result of an internal program error"


class FilesGoneUnderARun(unittest.TestCase):
    def run_and_remove(self, remove):
        example = ExampleRun(self)
        release = example.directory.parent / f"{example.directory.name}.release"
        self.addCleanup(release.unlink, missing_ok=True)
        # The run's output is a file of the folder; its open file keeps it readable once the folder is gone.
        run, output = example.start(environment={"YARV_TEST_HOLD_ANALYSE_UNTIL": str(release)})
        self.addCleanup(output.close)
        self.addCleanup(run.wait)
        self.addCleanup(run.kill)
        wait_for(example.log_holds("[Calling MA48AG"), run, "the first analyse began")
        remove(example)
        release.touch()
        return example, run.wait(timeout=RUN), output_of(run, output)

    def test_the_run_ends_as_the_users_error_and_names_what_is_gone(self):
        def slc_file(example):
            # The SLC file is a result: while the run writes it, it has a temporary name of its own.
            (written,) = example.directory.glob("tariff_cut.slc?*")
            written.unlink()

        def folder(example):
            shutil.rmtree(example.directory)

        cases = [  # what is removed, how, what the run says
            ("the SLC file", slc_file, ["This run wrote the file 'tariff_cut.slc',",
                                        "and it is gone: it was removed while the run used it.",
                                        "(E-Unable to re-open current SLC file)"]),
            ("the run's folder", folder, ["UNABLE TO CREATE NEW FILE 'tariff_cut-updated.ud5'.",
                                          "The folder of the file 'tariff_cut-updated.ud5'",
                                          "is gone: it was removed while the run used it.",
                                          "(E-Unable to open a header update file)"]),
        ]
        for what, remove, said in cases:
            with self.subTest(removed=what):
                example, code, text = self.run_and_remove(remove)
                # The temporary folder is removed at the end of the test, so it must be there again.
                example.directory.mkdir(exist_ok=True)
                self.assertEqual(code, 1, text[-3000:])
                for line in said:
                    self.assertIn(line, text)
                self.assertNotIn(INTERNAL_ERROR, text)
                self.assertIn("(The program terminated with an error.)", text)


if __name__ == "__main__":
    unittest.main()
