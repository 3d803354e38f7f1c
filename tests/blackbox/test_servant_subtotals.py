"""Subtotals with servants: the Solution file, the updated data and the SLC file of a run with servants against
those of the same run alone, header by header and value by value.

A run alone that reuses pivots (the default) starts each later calculation from the pivots as the calculation before
it left them, with the entries added on its way; a servant starts once the first step is done, from the first
step's pivots. Both runs then give the same results to the last bit when they start from the same pivots: pivots
not reused (NRP), or the run alone started as its servants start (-likeserv1, -likeserv2). Otherwise a few results
of the Solution file differ in their last bits, never by more than a millionth of the largest result of their
header (docs/recipes.md, "Servants")."""

import shutil
import unittest
from concurrent.futures import ThreadPoolExecutor

from example_run import ExampleRun
from header_array import read_file

# The headers that legitimately differ between the two runs: when each file was written, and the Command file's
# text, which has the servants statement. The command line differs only where the run alone has an option more.
# A file's checksums of its headers (XXCS, one entry "<header><checksum>" each) may differ only in the entries of
# those headers.
WHEN = {"XXTD", "XXHS", "XXCD"}
COMMAND_FILE_TEXT = "CMDF"
COMMAND_LINE = "CMDL"
CHECKSUMS = "XXCS"

RESULTS = ("subtotals.sl4", "subtotals-updated.har", "subtotals.slc")

# The bound of a difference, as a part of the largest absolute value of the header.
BOUND = 1e-6


class ServantsWithSubtotals(unittest.TestCase):
    CASES = [
        # what, statements, servants, options of both runs, options of the run alone, bit for bit
        ("the run alone starts as its servants do", "", 2, [], ["-likeserv2"], True),
        ("one servant", "", 1, [], ["-likeserv1"], True),
        ("pivots not reused", "NRP = yes ;\n", 2, [], [], True),
        ("automatic accuracy, the first subinterval rejected", "NRP = yes ;\nautomatic accuracy = yes ;\n", 2,
         ["-aaflsi=1"], [], True),
        ("subintervals", "NRP = yes ;\nsubintervals = 2 ;\n", 2, [], [], True),
        ("the example as it is", "", 2, [], [], False),
    ]

    def pair(self, statements, servants, options, alone_options):
        """The results of the run alone and of the run with servants, both in one directory under one name."""
        example = ExampleRun(self, "small")
        command_file = example.directory / "subtotals.cmf"
        text = command_file.read_text().replace("steps = 2 4 6 ;", "steps = 2 4 6 ;\n" + statements)
        command_file.write_text(text)
        alone = example.run("subtotals.cmf", [*options, *alone_options])
        (example.directory / "alone").mkdir()
        for name in RESULTS:
            shutil.move(example.directory / name, example.directory / "alone" / name)
        command_file.write_text(text + f"servants = {servants} ;\n")
        with_them = example.run("subtotals.cmf", options)
        return example.directory, alone, with_them

    def test_servants_give_the_results_of_the_run_alone(self):
        with ThreadPoolExecutor(len(self.CASES)) as pool:
            pairs = {what: pool.submit(self.pair, statements, servants, options, alone_options)
                     for what, statements, servants, options, alone_options, _ in self.CASES}
        for what, statements, servants, options, alone_options, bit_for_bit in self.CASES:
            with self.subTest(what):
                directory, alone, with_them = pairs[what].result()
                self.assertEqual(alone.returncode, 0, alone.stdout[-3000:])
                self.assertEqual(with_them.returncode, 0, with_them.stdout[-3000:])
                started = with_them.stdout.count("[Servant to do multi-step calculation 3 started")
                self.assertGreaterEqual(started, 3 if "-aaflsi=1" in options else 1, "no servant did the work")
                self.assertNotIn("[Servant to do", alone.stdout)
                legitimate = WHEN | {COMMAND_FILE_TEXT} | ({COMMAND_LINE} if alone_options else set())
                for name in RESULTS:
                    before, after = read_file(directory / "alone" / name), read_file(directory / name)
                    self.assertEqual(list(before), list(after), name)
                    differing = [header for header in before if before[header].values != after[header].values]
                    if name == "subtotals.sl4":
                        # The Command file's text always differs: the test would be hollow if it did not.
                        self.assertIn(COMMAND_FILE_TEXT, differing)
                    for header in differing:
                        if header in legitimate:
                            continue
                        if header == CHECKSUMS:
                            entries = zip(before[header].values, after[header].values)
                            self.assertEqual({a[:4] for a, b in entries if a != b} - legitimate, set(), name)
                            continue
                        self.assertFalse(bit_for_bit, f"{name} {header} differs")
                        self.within_bound(name, header, before[header].values, after[header].values)

    def within_bound(self, name, header, before, after):
        self.assertEqual(len(before), len(after), f"{name} {header}")
        self.assertTrue(all(isinstance(value, float) for value in before), f"{name} {header} is not results")
        largest = max(abs(value) for value in before)
        for position, (a, b) in enumerate(zip(before, after)):
            self.assertLessEqual(abs(a - b), BOUND * largest, f"{name} {header} at {position}: {a} and {b}")


if __name__ == "__main__":
    unittest.main()
