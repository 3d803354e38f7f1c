"""The tariff-cut example under automatic accuracy, with a rejection forced from the command line."""

import re
import unittest

from example_run import ExampleRun


class AutomaticAccuracy(unittest.TestCase):
    def run_automatic(self, *options):
        example = ExampleRun(self)
        command_file = example.directory / "tariff_cut.cmf"
        text = command_file.read_text()
        command_file.write_text(text.replace("steps = 2 4 6 ;", "steps = 2 4 6 ;\nautomatic accuracy = yes ;\n"
                                             "subintervals = 2 ;\nextrapolation accuracy file = yes ;"))
        return example, example.run("tariff_cut.cmf", options)

    def test_a_rejected_subinterval_is_redone_shorter_and_the_next_is_longer(self):
        example, result = self.run_automatic("-aaflsi=1")
        output = result.stdout
        self.assertNotIn("is not built yet", output)
        rejected = output.index("[This subinterval deemed not sufficiently accurate (command line).]")
        redone = output.index("+++>  Redoing subinterval number 1.", rejected)
        self.assertIn("Reducing subinterval length from 0.50000000 to 0.41666666.", output[rejected:redone])
        self.assertIn("Increasing subinterval length from 0.41666666 to 0.50000000.", output[redone:])
        self.assertIn("(Now have completed the whole simulation.)", output)
        self.assertIn("ACCURACY SUMMARY FOR OVERALL RESULTS", output)
        self.assertRegex(output, r'END OF ACCURACY SUMMARY FOR OVERALL RESULTS')
        self.assertNotIn("There was a problem accumulating the results", output)
        # One line per accepted subinterval, the last at 100 percent.
        log = (example.directory / "tariff_cut.aal").read_text().splitlines()
        self.assertEqual([re.match(r" Subinterval (\d+)\.", line)[1] for line in log], ["1", "2", "3"])
        self.assertIn("Completed 100.00000 percent.", log[-1])
        # The report of the rejected attempt was cut back: subinterval 1 is reported once, after the note.
        report = (example.directory / "tariff_cut.xac").read_text()
        self.assertEqual(report.count("Gragg's Method."), 1)
        self.assertLess(report.index("[Next subinterval was redone. Subinterval length reduced to 0.41666666.]"),
                        report.index("Gragg's Method."))


if __name__ == "__main__":
    unittest.main()
