"""The expected Display files are those that make_display_golden.py works out from the tiny database."""

import tempfile
import unittest
from pathlib import Path

from database_files import built_database

from textio.golden import make_display_golden


class DisplayGolden(unittest.TestCase):
    def test_the_committed_files_are_up_to_date(self):
        directory = Path(self.enterContext(tempfile.TemporaryDirectory()))
        make_display_golden.main(built_database("tiny"), directory)
        committed = Path(make_display_golden.__file__).parent
        for k in range(1, 8):
            with self.subTest(dimensions=k):
                name = f"display_{k}d.txt"
                self.assertEqual((directory / name).read_text(), (committed / name).read_text())
