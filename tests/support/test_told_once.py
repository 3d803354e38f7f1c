"""The check that a failed run tells each fault once finds a trace line written twice and a message printed twice,
and passes a run that tells everything once."""

import subprocess
import unittest

from told_once import check_told_once, told_twice

ONCE = """
  %% The Auxiliary files are damaged.
  (Unit 12 is the file 'sim.axs'.)

  (ERROR RETURN FROM ROUTINE: ZGUDEX)
  (E-Unexpected RDFN or WRFN)
  (ERROR RETURN FROM ROUTINE: ZGPROG)
"""


class ToldOnce(unittest.TestCase):
    def test_what_is_told_twice_is_found(self):
        cases = {
            "a routine's trace line after its internal error": (
                ONCE.replace("(ERROR RETURN FROM ROUTINE: ZGPROG)",
                             "(ERROR RETURN FROM ROUTINE: ZGUDEX)\n  (ERROR RETURN FROM ROUTINE: ZGPROG)"),
                "ZGUDEX) follows an equal trace line"),
            "a message that two readers print in turn": (
                ONCE.replace("\n  (ERROR RETURN FROM ROUTINE: ZGUDEX)",
                             "  %% The Auxiliary files are damaged.\n  (Unit 12 is the file 'sim.axs'.)\n"
                             "\n  (ERROR RETURN FROM ROUTINE: ZGUDEX)"),
                "the message of line 2 again"),
        }
        self.assertEqual(told_twice(ONCE), [])
        for name, (output, found) in cases.items():
            with self.subTest(name):
                twice = told_twice(output)
                self.assertEqual(len(twice), 1, twice)
                self.assertIn(found, twice[0])

    def test_only_a_failed_run_is_checked(self):
        # Two equal messages of a run that ended well, such as a warning of each step, are not one fault.
        twice = ONCE + ONCE
        self.assertIs(check_told_once(subprocess.CompletedProcess([], 0, twice)).stdout, twice)
        with self.assertRaisesRegex(AssertionError, "told this twice"):
            check_told_once(subprocess.CompletedProcess([], 1, twice))


if __name__ == "__main__":
    unittest.main()
