"""The "how much data" line of a text shock file, written as a modeller writes it from the page's rules: every line
the rules allow gives the values that follow it, each on its own component, and every line they refuse stops the
run with the rule it broke and the line, before anything is computed."""

import re
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
"""

# pop has a component for each of the tiny database's two regions; each value codes its component.
VALUES = "1.25 2.5\n"
READ_BACK = re.compile(r"\n +1\.2500000 +2\.5000000\n")


def shock_run(test, text):
    example = ExampleRun(test)
    closure = (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
    (example.directory / "sim.cmf").write_text(FILES + closure + "shock pop = file s.txt ;\n")
    (example.directory / "s.txt").write_text(text)
    result = example.run("sim.cmf", ["-nosim"])
    return result, result.stdout[result.stdout.index("(All components of 'pop' chosen to be shocked.)"):]


class HowMuchDataLines(unittest.TestCase):
    def test_each_line_the_rules_allow_gives_the_values_that_follow_it(self):
        cases = [
            # the file, what the run says of it besides the values
            # comments, blank lines, and the line over several lines up to its ";"
            ("\n! pop, by region\n   \n 2 ! one size\n\n Real ! its kind\n ; ! the end\n" + VALUES, None),
            ("2 REAL Row_Order;\n" + VALUES, None),
            # "," and ";" are words by themselves, and a "," is passed over
            ("2,real,;\n" + VALUES, None),
            ("2 , , real ;\n" + VALUES, None),
            # sizes of one, up to seven sizes in all: a matrix of one column, a row per element of the first size
            ("2 1 1 1 1 1 1 real row_order ;\n1.25\n2.5\n", None),
            ("1 2 real ;\n" + VALUES, None),
            ("0002 real ;\n" + VALUES, None),
            # quoted values hold blanks, commas and semicolons; "!!" stands for one "!"; the quoted value of
            # header may stand on the next line
            ('2 real header "P;,O" longname "Pop, by region; !! not a comment" ;\n' + VALUES, None),
            ('2 real header\n"POP" longname\n"Pop" ;\n' + VALUES, None),
            ('2 real longname "' + "x" * 70 + '" ;\n' + VALUES, None),
            # what follows the name of a coefficient is passed over, up to its sets
            ("2 real coefficient POP any words (REG) more ;\n" + VALUES, "Coefficient = POP (REG)."),
            ("2 coefficient pop ;\n" + VALUES, None),
            # a line of 500 characters, and one longer only in its comment or beyond its 512th character
            (" " * 492 + "2 real ;\n" + VALUES, None),
            ("2 real ; !" + "c" * 600 + "\n" + VALUES, None),
            ("2 real ;" + " " * 600 + "not seen\n" + VALUES, None),
            # what follows ";" on its line is not read, and the values begin on the next line
            ("2 real ; 7 8\n" + VALUES, None),
            # tabs separate words; a line that holds them is warned of
            ("2\treal\t;\n" + VALUES,
             ' ?? The "how much data" line contains 2 control characters.\n'
             "  %%WARNING. Is this really a text file (or perhaps a binary file)?"),
        ]
        for text, said in cases:
            with self.subTest(text[:80]):
                result, output = shock_run(self, text)
                self.assertEqual(result.returncode, 0, output[:3000])
                self.assertRegex(output, READ_BACK)
                self.assertIn("(Total number of nonzero shocks is 2.)", output)
                if said is None:
                    self.assertNotIn("WARNING", result.stdout)
                else:
                    self.assertIn(said, output)

    def test_each_line_the_rules_refuse_stops_the_run_with_the_rule_and_the_line(self):
        # A fault of the line's words is told after the help text on the form of the line, and with the line.
        faults_of_words = [
            # the file, the rule it breaks
            ("real ;\n", "no sizes were specified"),
            ("1 1 1 1 1 1 1 2 ;\n", "found more than 7 sizes"),
            ("real 2 ;\n", "found an integer after one of order, type etc was specified"),
            ("2 row_order 2 ;\n", "found an integer after one of order, type etc was specified"),
            ('2 header "POP" 2 ;\n', "found an integer after one of order, type etc was specified"),
            ("2 real real ;\n", "type was specified twice"),
            ("2 row_order col_order ;\n", "order found specified twice"),
            # keywords are whole words; a size is digits only, and no larger than the largest integer
            ("2 re ;\n", "encoutered unexpected word 're'"),
            ("2 row ;\n", "encoutered unexpected word 'row'"),
            ("2 reals ;\n", "encoutered unexpected word 'reals'"),
            ("-2 real ;\n", "encoutered unexpected word '-2'"),
            ("+2 real ;\n", "encoutered unexpected word '+2'"),
            ("2.0 real ;\n", "encoutered unexpected word '2.0'"),
            ("2147483648 real ;\n", "encoutered unexpected word '2147483648'"),
            # without its ";" the line runs on into the values, and the line shown is the one read last
            ("2 real\n", "encoutered unexpected word '1.25'", "1.25 2.5"),
            ("2 real header POP ;\n", 'was expecting "'),
            ('2 real header "POP ;\n', 'was expecting closing "'),
            ('2 real header "POP\n" ;\n', 'was expecting closing "', '2 real header "POP'),
            # what follows a single "!" is a comment, there as anywhere
            ('2 real longname "cut! here" ;\n', 'was expecting closing "', '2 real longname "cut'),
            ('2 real header "" ;\n', 'did not expect two adjacent "'),
            ('2 real header "ABCDE" ;\n', "found header name with more than 4 characters"),
            ('2 real longname "' + "x" * 71 + '" ;\n', "found a long name with more than 70 characters", None),
            ("2 real coefficient ;\n", "no coefficient name was specified"),
        ]
        for line, rule, *shown in faults_of_words:
            shown = shown[0] if shown else line.rstrip("\n")
            with self.subTest(line[:80]):
                result, output = shock_run(self, line + VALUES)
                self.assertEqual(result.returncode, 1, output[:3000])
                self.assertIn("(E-Unexpected input in non-recovery mode)", output)
                help_text = output.index(" For real or integer data, the expected format is")
                told = output.index(f'When reading "amount of data" information from a text file,\n   {rule}.\n Line:')
                self.assertLess(help_text, told)
                if shown is not None:
                    self.assertIn(f"\n Line: {shown}\n", output)
                self.assertNotIn("For character string data", output)
                self.assertNotIn("internal program error", output)

        unexpected = "E-Unexpected input in non-recovery mode"
        other_faults = [
            # the file, the status, what the run says
            ("2 strings length 4 ;\nabcd\nefgh\n", unexpected,
             "Expected real data but found character data on the file.\n Line: 2 strings length 4 ;"),
            ("2 real coefficient POP(REG ;\n" + VALUES, unexpected, " Expecting closing )\n Line: 2 real coeff"),
            ("2 real coefficient POP() ;\n" + VALUES, unexpected,
             " Did not expect adjacent brackets ()\n Line: 2 real coeff"),
            # a line of 501 characters, and one whose 509th character is not blank
            (" " * 493 + "2 real ;\n" + VALUES, unexpected,
             "above line from the file has more than 500 characters."),
            ("2 real ;" + " " * 500 + "x\n" + VALUES, unexpected,
             "above line from the file has more than 500 characters."),
            ("\n2\nreal\n", unexpected,
             "End of file reached unexpectedly while reading data from a text file.\n Line: real\n"),
            ("! no line at all\n\n   \n", "E-Error reading how much data is on text file",
             "(ERROR RETURN FROM ROUTINE: TXHMD2)"),
            # counts that are not those of the line, or not those of the shock
            ("3 real ;\n1.25 2.5 3.75\n", "E-Error reading shocks",
             'Expected 2 values on shock file "s.txt" but found 3.'),
            ("2 real ;\n1.25 2.5 3.75\n", unexpected, "Expecting 2 real numbers but found (at least) 3."),
            ("2 real ; 1.25 2.5\n", unexpected, 'The file "s.txt" ends at its line 1, before the 2 values'),
        ]
        for text, reason, said in other_faults:
            with self.subTest(text[:80]):
                result, output = shock_run(self, text)
                self.assertEqual(result.returncode, 1, output[:3000])
                self.assertIn(f"({reason})", output)
                self.assertIn(said, output)
                self.assertNotIn("expected format", output)
                self.assertNotIn("internal program error", output)

    def test_values_refused_are_told_by_the_line_where_the_reading_stopped(self):
        ends = 'The file "s.txt" ends at its line'
        cases = [
            # the file, what the run says after the reader's refusal, what it does not say
            ("2 real ;\n1.25 2.5 3.75\n",
             ' (Line 2 of the file "s.txt" is not as expected:\n   its 2 values are one list.)', ends),
            ("2 real ;\n1.25\n", ' (The file "s.txt" ends at its line 2, before the 2 values\n'
                                 "   of its array of sizes 2.)", "is not as expected"),
            # a size of 1 makes a matrix as the line states it: here, a row of one value per region
            ("2 1 real row_order ;\n" + VALUES,
             ' (Line 2 of the file "s.txt" is not as expected. In row_order, sizes 2 1\n'
             "   have, matrix by matrix, a row per element of the first size:\n"
             "   its 1 values, along the second size, start on a line of their own.)", ends),
            # the line itself refused by the reader of the values: what it says is all
            ('2 real header "ABCDE" ;\n' + VALUES, "found header name with more than 4 characters.",
             '(Line 1 of the file "s.txt"'),
        ]
        for text, said, not_said in cases:
            with self.subTest(text[:80]):
                result, output = shock_run(self, text)
                self.assertEqual(result.returncode, 1, output[:3000])
                self.assertIn(said, output)
                self.assertNotIn(not_said, output)


if __name__ == "__main__":
    unittest.main()
