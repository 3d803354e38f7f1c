"""The time factor of the tests scales every limit, is 1 when it is not set, and a value that is not a number above
0 is refused rather than taken for a limit of no time or of a wrong one."""

import os
import subprocess
import sys
import unittest
from pathlib import Path

from time_limits import RUN

SUPPORT = Path(__file__).resolve().parent


def limits_under(factor):
    """The limit of a run and a scaled limit of 7 seconds, as the tests see them under the factor (None: not
    set); or the error that refuses the factor."""
    environment = {name: value for name, value in os.environ.items() if name != "YARV_TEST_TIME_FACTOR"}
    if factor is not None:
        environment["YARV_TEST_TIME_FACTOR"] = factor
    result = subprocess.run([sys.executable, "-B", "-c", "import time_limits; print(time_limits.RUN, "
                             "time_limits.scaled(7))"], cwd=SUPPORT, env=environment, capture_output=True, text=True,
                            timeout=RUN)
    if result.returncode != 0:
        return result.stderr.strip().splitlines()[-1]
    return tuple(float(value) for value in result.stdout.split())


class TimeFactor(unittest.TestCase):
    def test_the_factor_scales_every_limit(self):
        cases = ((None, (600.0, 7.0)), ("", (600.0, 7.0)), ("1", (600.0, 7.0)), ("3", (1800.0, 21.0)),
                 ("2.5", (1500.0, 17.5)), (" 4 ", (2400.0, 28.0)))
        for factor, limits in cases:
            with self.subTest(factor=factor):
                self.assertEqual(limits_under(factor), limits)

    def test_a_factor_that_is_not_a_number_above_0_is_refused(self):
        for factor in ("three", "0", "-2", "nan"):
            with self.subTest(factor=factor):
                error = limits_under(factor)
                self.assertIsInstance(error, str)
                self.assertIn("YARV_TEST_TIME_FACTOR", error)
                self.assertIn(repr(factor), error)


if __name__ == "__main__":
    unittest.main()
