"""The standard closure and shocks read by the finished program on the databases of the build."""

import re
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import Dimension, RealArray, write_file
from header_array.headers import Matrix

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
"""


def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


class StandardClosure(unittest.TestCase):
    def test_the_tariff_cut_uses_it_as_it_stands(self):
        fragment = standard_closure()
        statements = fragment[fragment.index("\nexogenous\n") + 1:]
        self.assertIn(statements, (REPOSITORY / "examples" / "tariff_cut.cmf").read_text())

    def run_with(self, statements, size="tiny"):
        example = ExampleRun(self, size)
        (example.directory / "sim.cmf").write_text(FILES + standard_closure() + statements)
        write_file(example.directory / "shocks.har", [Matrix("POP", (2, 1), [2.0, 0.0], "Population growth", "2R")])
        before = example.files()
        result = example.run("sim.cmf", ["-nosim"])
        return result, example.files() - before

    def test_is_square_and_lists_the_exogenous_and_shocked_components(self):
        for size in ("tiny", "small", "medium"):
            with self.subTest(size):
                result, _ = self.run_with('shock t_import_src("good1","region1","region2") = -1 ;', size)
                output = result.stdout
                self.assertIn("[ Current closure is valid, namely,", output)
                self.assertIn("(All components of 'p_endw_world' chosen to be exogenous.)", output)
                self.assertIn("(The following components of 'qo' have been chosen to be exogenous :", output)
                self.assertIn("(The following components of 't_import_src' have been chosen to be shocked :", output)
                self.assertIn("(Total number of nonzero shocks is 1.)", output)
                # Without a simulation the run goes on through the equations to its end.
                self.assertEqual(result.returncode, 0, output[-3000:])

    def test_a_harwell_parameter_out_of_range_is_moved_into_it_with_a_warning(self):
        result, _ = self.run_with("harwell parameter = 2 ;\nshock pop = uniform 1 ;\n")
        output = result.stdout
        self.assertEqual(result.returncode, 0, output[-3000:])
        self.assertIn("%%WARNING:  value of U must be between 0.01 and one.", output)
        self.assertIn("(Value of Harwell parameter U to be used is  1.0000000.)", output)
        self.assertRegex(output, r"\(The last was:\n +'U must be between 0.01 and one'\)")

    def test_a_swap_keeps_the_closure_square(self):
        result, _ = self.run_with("swap pop = y ;\nshock y = uniform 1 ;\n", "small")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("(Swapped 3 component(s) of 'pop' and 'y'.)", result.stdout)
        self.assertIn("[ Current closure is valid, namely,", result.stdout)
        self.assertIn("(All components of 'y' chosen to be shocked.)", result.stdout)

    def test_takes_shocks_from_a_header_array_file_and_drops_the_zero_ones(self):
        result, _ = self.run_with('shock pop = file shocks.har header "POP" ;\n'
                                  'ashock pop("region1") = 1 ;\n')
        output = result.stdout
        self.assertEqual(result.returncode, 0, output[-3000:])
        self.assertIn("(All components of 'pop' chosen to be shocked.)", output)
        self.assertRegex(output, r"2\.0+ +0\.0+")
        self.assertIn('(Accumulated shock for component number 1 of\n  variable "pop" is 3.0200000.)',
                      re.sub(r"\n +", "\n  ", output))
        self.assertIn("(Total number of nonzero shocks is 1.)", output)

    def test_reads_shocks_from_a_text_file_or_says_where_its_first_line_is_wrong(self):
        seven = " ".join(["2147483647"] * 7)
        cases = [
            # the file, the status of a refusal (None: the shocks are taken), what the run says
            ("2 ;\n2.0 0.0\n", None, "2.0000000       0.0000000"),
            # After the name of a coefficient the words are still split at a comma, so that none is passed over.
            ("2 coefficient POP ,integer ;\n2.0 0.0\n", "E-Unexpected input in non-recovery mode",
             "Expected real data but found integer data on the file.\n Line: 2 coefficient POP ,integer ;"),
            ("2 coefficient POP (REGIONS) ;\n2.0 0.0\n", None, "Coefficient = POP (REGIONS)."),
            ("2 reel ;\n2.0 0.0\n", "E-Unexpected input in non-recovery mode",
             "text file,\n   encoutered unexpected word 'reel'.\n Line: 2 reel ;"),
            ("2 integer ;\n2 0\n", "E-Unexpected input in non-recovery mode",
             "Expected real data but found integer data on the file.\n Line: 2 integer ;"),
            ("2 real\n", "E-Unexpected input in non-recovery mode",
             "End of file reached unexpectedly while reading data from a text file.\n Line: 2 real"),
            ("! no line\n\n", "E-Error reading how much data is on text file", "(ERROR RETURN FROM ROUTINE: TXHMD2)"),
            # Sizes whose product no integer holds are too many values, not a few.
            ("65536 65536 65536 65536 ;\n2.0 0.0\n", "E-Error reading shocks",
             'Expected 2 values on shock file "shocks.txt" but found'),
            (seven + " ;\n2.0 0.0\n", "E-Error reading shocks",
             'Expected 2 values on shock file "shocks.txt" but found'),
            # Too few values: the line reader meets the end of the file; a batch run stops there, and the trace
            # says that the array of the shock statement was being read.
            ("2 ;\n2.0\n", "E-Unexpected input in non-recovery mode", "Error reading from file."),
            # The free-form read of a spreadsheet leaves the refusal to the shock statement.
            ("2 spreadsheet ;\n2.0\n", "E-Error reading shocks (text file case)",
             "End of file reached unexpectedly while reading data from a text file."),
        ]
        for text, reason, said in cases:
            with self.subTest(text):
                example = ExampleRun(self)
                (example.directory / "sim.cmf").write_text(FILES + standard_closure() + "shock pop = file shocks.txt ;\n")
                (example.directory / "shocks.txt").write_text(text)
                result = example.run("sim.cmf", ["-nosim"])
                output = result.stdout[result.stdout.index("(All components of 'pop' chosen to be shocked.)"):]
                self.assertIn(said, output)
                if reason is None:
                    self.assertEqual(result.returncode, 0, output[:3000])
                    self.assertIn("(Total number of nonzero shocks is 1.)", output)
                else:
                    self.assertEqual(result.returncode, 1, output[:3000])
                    self.assertIn(f"({reason})", output)
                    self.assertNotIn("internal program error", output)
                    if "Error reading from file." in said:
                        # Between the two, the line at which the file ends.
                        self.assertRegex(output, r"RWR7TX\)\n +\(The file \"shocks.txt\" ends at its line 2, "
                                                 r"before the 2 values\n +of its array of sizes 2\.\)\n"
                                                 r" +\(ERROR RETURN FROM ROUTINE: CMCHSH\)")

    def test_chooses_exogenous_components_from_a_text_file_of_values(self):
        seven = " ".join(["2147483647"] * 7)
        cases = [
            # the file, the status of a refusal (None: the closure is taken), what the run says
            ("2 ;\n1.0 3.0\n", None, "(Opened, as text, existing file 'values.txt'.)\n"
                                     "  (All components of 'pop' chosen to be exogenous.)"),
            # Sizes whose product no integer holds are too many values, not a few.
            (seven + " ;\n1.0 0.0\n", "E-Unexpected amount of data on closure values file",
             "Expected 2 values but found"),
            # values the reader does not take are warned of, as on a shock file
            ("2 real spreadsheet ;\n1.0,3.0,5.0\n", None,
             '  %%WARNING. Closure values file\n  "values.txt" has values that were not read: a spreadsheet row\n'
             "   ends with its last value, and its line 2 holds more after it."),
            ("2 ;\n1.0 3.0\n4.0\n", None,
             '  %%WARNING. Closure values file\n  "values.txt" holds more than the one array read from it:\n'
             "   its line 3 and any after it were not read."),
        ]
        for text, reason, said in cases:
            with self.subTest(text):
                example = ExampleRun(self)
                closure = standard_closure().replace("pop qo(ENDOWMENTS,REGIONS)", "qo(ENDOWMENTS,REGIONS)")
                closure = closure.replace("\nexogenous\n", "\nexogenous pop = nonzero value on file values.txt ;\nexogenous\n")
                (example.directory / "sim.cmf").write_text(FILES + closure + "shock qo = uniform 1 ;\n")
                (example.directory / "values.txt").write_text(text)
                result = example.run("sim.cmf", ["-nosim"])
                output = result.stdout[result.stdout.index("CHOICE OF ECONOMIC ENVIRONMENT"):]
                self.assertIn(said, output)
                if reason is None:
                    self.assertEqual(result.returncode, 0, output[:3000])
                else:
                    self.assertEqual(result.returncode, 1, output[:3000])
                    self.assertIn(f"({reason})", output)
                    self.assertNotIn("internal program error", output)

    def test_takes_shocks_from_the_values_of_a_coefficient(self):
        result, _ = self.run_with("shock pop = coefficient VKB ;\nshock aoreg = select from coefficient VKB ;\n")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        values = re.findall(r"\(All components of '(?:pop|aoreg)' chosen to be shocked.\)\n +(.*)", result.stdout)
        self.assertEqual(len(values), 2, result.stdout[-3000:])
        self.assertEqual(values[0], values[1])
        self.assertIn("(Total number of nonzero shocks is 4.)", result.stdout)

    def test_the_exogenous_components_of_a_variable_take_their_own_values_of_a_coefficient(self):
        # Only some components of qo are exogenous: without "select from" each takes its own value of VOM
        # all the same, as with it.
        echoed = []
        for statement in ("shock qo = coefficient VOM ;", "shock qo = select from coefficient VOM ;"):
            result, _ = self.run_with(statement)
            self.assertEqual(result.returncode, 0, result.stdout[-3000:])
            shocks = re.search(r"chosen to be shocked :\n +1-3, 8-10\n((?: +[-\d.E+]+)+\n)+", result.stdout)
            self.assertIsNotNone(shocks, result.stdout[-3000:])
            echoed.append(shocks.group(0))
            self.assertIn("(Total number of nonzero shocks is 6.)", result.stdout)
        self.assertEqual(echoed[0], echoed[1])

    def test_refuses_shocks_that_do_not_fit_their_variable(self):
        cases = [
            # statements, status, what the run says
            ('shock pop = file shocks.har header "NONE" ;\n', "E - Header not found on shock file",
             'Header "NONE" not found on shock file'),
            ('shock pop = coefficient VKB("nowhere") ;\n', "E-Element not in expected set", "nowhere"),
            ("shock pop = coefficient VDGA ;\n", "E-Var and coeff args do not match", "pop"),
            ('shock pop = coefficient VKB("region1", "region2") ;\n', "E-Wrong number of arguments for coeff",
             "VKB"),
        ]
        for statements, reason, said in cases:
            with self.subTest(reason):
                result, _ = self.run_with(statements)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"({reason})", result.stdout)
                self.assertIn(said, result.stdout)

    def test_refuses_closures_and_shocks_that_the_run_cannot_take(self):
        cases = [
            # statements, status, what the run says
            ("statements to shock variable with none exogenous are ok = yes ;\nshock slack_walras = uniform 1 ;\n",
             "E-Invalid shock statement", "No components of 'slack_walras' are exogenous."),
            ("save LU file saved ;\nLU decompose transpose = yes ;\nshock pop = uniform 1 ;\n",
             "E-Cannot save LU file when LU decompose transpose",
             "Cannot save an LU file when are LU decomposing transpose of LHS Matrix."),
        ]
        for statements, reason, said in cases:
            with self.subTest(reason):
                example = ExampleRun(self)
                (example.directory / "sim.cmf").write_text(
                    FILES + standard_closure() + "method = johansen ;\nupdated file DATA = up.har ;\n" + statements)
                result = example.run("sim.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"({reason})", result.stdout)
                self.assertIn(said, result.stdout)
                self.assertNotIn("sim.sl4", example.files())

    def test_refuses_levels_that_the_model_does_not_have(self):
        result, _ = self.run_with("final_level p_endw_world = 1.05 ;")
        self.assertEqual(result.returncode, 1)
        self.assertIn("(E-Values of coeff not available)", result.stdout)

    def test_shows_every_mistake_of_an_argument_list_in_the_word_where_they_stand(self):
        # An argument list is read a word at a time. Each mistake is shown as the word, a line with "?" under
        # the mistake and the message; after an unknown set, an element name too long or an argument too many
        # the word is read on, and the statement ends after the word that held a mistake.
        cases = [
            # the item in the closure, the words shown with the place of each mistake, and the messages
            ("qo(NOSET,REGIONS)", [("(NOSET,REGIONS)", 1, "Unknown set name 'NOSET'.")]),
            ('qo(NOSET,"region1234567x")', [('(NOSET,"region1234567x")', 1, "Unknown set name 'NOSET'."),
                                            ('(NOSET,"region1234567x")', 7,
                                             "Element names are restricted to 12 characters.")]),
            ("qo(NOSET,REGIONS,NOREG)", [("(NOSET,REGIONS,NOREG)", 1, "Unknown set name 'NOSET'."),
                                         ("(NOSET,REGIONS,NOREG)", 15, "Unknown set name 'NOREG'.")]),
            # A mistake that stops the reading ends the word too.
            ("qo(NOSET,(REGIONS),NOREG)", [("(NOSET,(REGIONS),NOREG)", 1, "Unknown set name 'NOSET'."),
                                           ("(NOSET,(REGIONS),NOREG)", 7, "Expecting a set name")]),
            # Without its ")" the list takes the next item of the statement as its next word.
            ("qo(ENDOWMENTS,REGIONS", [("to", 0, "Expected ',' or ')'.")]),
            ("qo( NOSET , NOREG )", [("NOSET", 0, "Unknown set name 'NOSET'.")]),
        ]
        for item, mistakes in cases:
            with self.subTest(item):
                example = ExampleRun(self)
                closure = standard_closure().replace("qo(ENDOWMENTS,REGIONS)", item)
                (example.directory / "sim.cmf").write_text(FILES + closure)
                result = example.run("sim.cmf", ["-nosim"])
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                output = result.stdout[result.stdout.index("CHOICE OF ECONOMIC ENVIRONMENT"):]
                shown = "".join(f"\n {word}\n {' ' * place}?\n {message}" for word, place, message in mistakes)
                self.assertIn("(All components of 'pop' chosen to be exogenous.)" + shown + "\n  \n", output)
                self.assertIn("(E-Error reading set arguments)", output)
                # The reader of the list names itself, and the closure reader follows it.
                self.assertIn("   (ERROR RETURN FROM ROUTINE: CMGAS)\n   (E-Error reading set arguments)\n"
                              "   (ERROR RETURN FROM ROUTINE: ENINCF)\n", output)
                self.assertEqual(output.count("?\n"), len(mistakes), output)
                self.assertNotIn("%% Semantic error in Command file statement", output)

    def closure_run(self, item):
        example = ExampleRun(self)
        closure = standard_closure().replace("qo(ENDOWMENTS,REGIONS)", item)
        (example.directory / "sim.cmf").write_text(FILES + closure)
        result = example.run("sim.cmf", ["-nosim"])
        return result, result.stdout[result.stdout.index("CHOICE OF ECONOMIC ENVIRONMENT"):]

    def test_shows_a_mistake_of_component_numbers_in_the_word_where_it_stands(self):
        # Component numbers are read a word at a time: a mistake is shown as the word, a line with "?" under
        # the piece being read and the message. A number waiting for what follows it is taken when the next
        # piece comes, so a number named twice is found there.
        cases = [
            # the item in the closure; the word shown, the place of the "?" and the message
            ("qo 1 3-2", "3-2", 2, "Input of the form M - N is only accepted if M is less than or equal to N."),
            ("qo 3 1-4", "1-4", 2, "Number 3 is duplicated."),
            ("qo 1-3,,4", "1-3,,4", 4, "Expecting an integer."),
            ("qo 1 -", "to", 0, "Expecting an integer."),
            ("qo 5 5", "to", 0, "Number 5 is duplicated."),
        ]
        for item, word, place, message in cases:
            with self.subTest(item):
                result, output = self.closure_run(item)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                shown = f"(All components of 'pop' chosen to be exogenous.)\n {word}\n {' ' * place}?\n  {message}\n  \n"
                self.assertIn(shown, output)
                self.assertIn("(E- can not find components.)", output)
                self.assertEqual(output.count("?\n"), 1, output)
                self.assertNotIn("%% Semantic error in Command file statement", output)

    def test_a_list_longer_than_its_variable_is_refused_without_the_statement(self):
        result, output = self.closure_run("qo 1 - 9999")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertRegex(output, r"\(All components of 'pop' chosen to be exogenous.\)\n  \n"
                                 r"  You have specified at least 9999 components of\n"
                                 r"  variable 'qo' but this only has \d+ components.\n")
        self.assertIn("(E-Too many components specified)", output)
        self.assertNotIn("exogenous p_endw_world pop qo", output)
        self.assertNotIn("?\n", output)

    def test_component_numbers_end_at_the_first_piece_that_is_not_a_number(self):
        # The piece that ends the list, also inside a word, begins the next item; a number beyond the largest
        # integer is no number.
        standard, _ = self.closure_run("qo(ENDOWMENTS,REGIONS)")
        numbers = re.search(r"components of 'qo' have been chosen to be exogenous :\n +(.*)\n", standard.stdout)
        listed = numbers.group(1).replace(" ", "")
        result, output = self.closure_run(f"qo {listed},slack_walras")
        self.assertIn(f"components of 'qo' have been chosen to be exogenous :\n  {numbers.group(1)}\n"
                      "  (All components of 'slack_walras' chosen to be exogenous.)", output)
        self.assertEqual(result.returncode, 1, output)
        self.assertIn("(You require 1 more endogenous.)", output)
        result, output = self.closure_run("qo 1 3000000000")
        self.assertEqual(result.returncode, 1, output)
        self.assertIn("components of 'qo' have been chosen to be exogenous :\n  1\n", output)
        self.assertIn("'3000000000' is not one of the variables (linear or levels).", output)
        self.assertIn("(E-Unknown variable)", output)
        # A first word that begins with a digit but is no number chooses none of the components.
        result, output = self.closure_run("qo 3000000000")
        self.assertEqual(result.returncode, 1, output)
        self.assertIn("(All components of 'pop' chosen to be exogenous.)\n"
                      "  (Zero components of 'qo' have been chosen to be exogenous.)\n", output)
        self.assertNotIn("All components of 'qo'", output)
        self.assertIn("'3000000000' is not one of the variables (linear or levels).", output)

    def test_a_faulty_statement_ends_the_run_before_any_output_file(self):
        # A file that does not open is told by the opener; the statement is not shown again.
        cases = [('shock pop = uniform 1 ; shock pop("region2") = 2 ;', "E-NOTNEW > 0 after CHAI1V called.", True),
                 ("shock qo 4 = 1 ;", "E-Unexpected input in non-recovery mode", True),
                 ("shock pop = 1 2 3 ;", "E-Too many shock values", True),
                 ('shock pop = file missing.har header "POP" ;', "E-Shock file not opened", False),
                 ("swap pop = qo 1 ;", "E-Swap failed", True),
                 ("exogenous pop ;", "E-NOTNEW > 0 after CHAI1V called.", True)]
        for statements, reason, shown in cases:
            with self.subTest(statements):
                result, created = self.run_with(statements)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"({reason})", result.stdout[-3000:])
                marker = "%% Semantic error in Command file statement"
                if shown:
                    self.assertIn(marker, result.stdout[-3000:])
                else:
                    self.assertNotIn(marker, result.stdout)
                    self.assertIn("UNABLE TO OPEN EXISTING FILE 'missing.har'", result.stdout)
                self.assertEqual(created, set())

    def test_each_shock_statement_reads_the_file_that_it_names(self):
        # Two files with the same header: the shock file kept open for the next statement must not stand in for
        # another file, however alike the statements are.
        example = ExampleRun(self)
        write_file(example.directory / "shocks.har", [Matrix("POP", (2, 1), [2.0, 0.0], "Population growth", "2R")])
        write_file(example.directory / "other.har", [Matrix("POP", (2, 1), [0.5, 3.0], "Other shocks", "2R")])
        (example.directory / "sim.cmf").write_text(FILES + standard_closure() +
                                                   'shock pop = file shocks.har header "POP" ;\n'
                                                   'shock aoreg = file other.har header "POP" ;\n')
        result = example.run("sim.cmf", ["-nosim"])
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        output = result.stdout[result.stdout.index("SHOCKS\n"):][:1000]
        self.assertRegex(output, r"of 'pop' chosen to be shocked\.\)\n.*'shocks\.har'\.\)\n +2\.0+ +0\.0+\n")
        self.assertRegex(output, r"of 'aoreg' chosen to be shocked\.\)\n.*'other\.har'\.\)\n +0\.50+ +3\.0+\n")
        self.assertIn("(Total number of nonzero shocks is 3.)", output)

    def test_a_slice_of_a_header_gives_the_values_at_its_element(self):
        # SHK2(GOODS,REGIONS), the first argument varying fastest: the slice at a good is that good's row.
        goods, regions = ["good1", "transport1", "good2"], ["region1", "region2"]
        values = [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]
        for element, expected in (("good1", (1.0, 4.0)), ("good2", (3.0, 6.0)), ("transport1", (2.0, 5.0))):
            with self.subTest(element):
                example = ExampleRun(self)
                write_file(example.directory / "slices.har",
                           [RealArray("SHK2", (3, 2), values, "Shocks by good and region",
                                      [Dimension("GOODS", goods), Dimension("REGIONS", regions)], "SHK2")])
                (example.directory / "sim.cmf").write_text(
                    FILES + standard_closure() + f'shock aoreg = file slices.har header "SHK2" slice "{element}" ;\n')
                result = example.run("sim.cmf", ["-nosim"])
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                shocks = result.stdout[result.stdout.index("(All components of 'aoreg' chosen to be shocked.)"):][:500]
                self.assertRegex(shocks, r"\(Read real array, size 3x2, header \"SHK2\"\.\)\n"
                                         rf" +{expected[0]:.7f} +{expected[1]:.7f}\n")


if __name__ == "__main__":
    unittest.main()
