"""Data that no run can use soundly is the user's error, named, and never passes as a good run."""

import unittest
from concurrent.futures import ThreadPoolExecutor

from example_run import ExampleRun
from header_array import read_file, write_file


class BadDataValues(unittest.TestCase):
    def test_a_value_that_is_not_a_finite_number(self):
        for file, header, position in (("data.har", "VDFA", 3), ("parameters.har", "SHOM", 0)):
            for value, wording in ((float("nan"), "is not a number (NaN)"), (float("inf"), "is infinite"),
                                   (float("-inf"), "is infinite")):
                with self.subTest(file=file, value=value):
                    example = ExampleRun(self)
                    with example.editing(file) as headers:
                        headers[header].values[position] = value
                    result = example.run()
                    self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                    self.assertRegex(result.stdout, rf"%% The value of \w+(\(\S+\))? read from header '{header}'\n"
                                                    rf"\s+of the file '{file}' {wording.replace('(', '.').replace(')', '.')}")
                    self.assertIn("(E-Value read is not a finite number)", result.stdout)
                    self.assertNotIn("coefficients.cvl", example.files())

    def test_parameters_outside_the_range_of_their_role(self):
        cases = (("TRAN", 0, 2.0, 'TRANSFORM("land")=2.0000000', "TRANSFORM LE 0"),
                 ("SHOM", 1, -1.0, "SIGMA_HOME(", "SIGMA_HOME GE 0"),
                 ("RETF", 0, 0.0, "RETURN_FLEX(", "RETURN_FLEX GT 0"),
                 # roles marked 1 or 0: a sluggish or mobile endowment, and the two rules of investment
                 ("SLUG", 1, -1, 'IS_SLUGGISH("labour")=-1.0000000', "IS_SLUGGISH GE 0"),
                 ("SLUG", 0, 2, 'IS_SLUGGISH("land")=2.0000000', "IS_SLUGGISH LE 1"),
                 ("RULE", 0, 2, "INVEST_RULE=2.0000000", "INVEST_RULE LE 1"),
                 ("RULE", 0, -1, "INVEST_RULE=-1.0000000", "INVEST_RULE GE 0"))
        for header, position, value, element, test in cases:
            for fatal in (False, True):
                with self.subTest(header=header, fatal=fatal):
                    example = ExampleRun(self)
                    with example.editing("parameters.har") as headers:
                        headers[header].values[position] = value
                    if fatal:
                        command_file = example.directory / "coefficients.cmf"
                        command_file.write_text(command_file.read_text() + "range test initial values = yes ;\n")
                    result = example.run()
                    self.assertIn(f"%% Test that initial values of {test} fails since\n    {element}", result.stdout)
                    self.assertEqual(result.returncode, 1 if fatal else 0, result.stdout[-1500:])

    def test_an_overflow_in_a_condensation_formula_is_its_own_and_fatal_ends_the_group_there(self):
        # Government purchases of 1e20 of good 1 in region 2 pass the model's own formulas; their square in
        # C00172, the second formula of the condensation, overflows. Fatal, the formula's Arithmetic error report
        # ends the run with the report's status, traced through the formula routine and its group; as a warning,
        # the group goes on with the next formula.
        trace = ["(ERROR RETURN FROM ROUTINE: ZGIER)", "(E-Arithmetic error)", "(ERROR RETURN FROM ROUTINE: QVAPW3)",
                 "(ERROR RETURN FROM ROUTINE: QVAPRW2)", "(ERROR RETURN FROM ROUTINE: S00157)",
                 "(ERROR RETURN FROM ROUTINE: M00006)"]
        for statement, fatal in (("", True), ("arithmetic problems = warn ;\n", False)):
            with self.subTest(fatal=fatal):
                example = ExampleRun(self)
                with example.editing("data.har") as headers:
                    headers["VDGA"].values[3] = 1e20  # good 1, region 2
                text = (example.directory / "coefficients.cmf").read_text()
                (example.directory / "huge.cmf").write_text(text + statement)
                result = example.run("huge.cmf")
                self.assertEqual(result.returncode, 1 if fatal else 0, result.stdout[-3000:])
                after = result.stdout[result.stdout.index("Formula for 'C00172'\n"):]
                self.assertEqual(after.startswith("Formula for 'C00172'\n  \n  %%WARNING. Have encountered the "
                                                  "following arithmetic problem(s)\n     arithmetic overflow\n"
                                                  "  Formula for 'C00173'\n"), not fatal, after[:600])
                if fatal:
                    self.assertIn("%% Have encountered the following arithmetic problem(s)\n     arithmetic overflow\n",
                                  after)
                    self.assertIn('This occurred doing formula for coefficient "C00172",\n'
                                  "     introduced during condensation.", after)
                    self.assertNotIn("Formula for 'C00173'", after)
                    shown = [line.strip() for line in after.splitlines() if line.strip().startswith("(E")]
                    self.assertEqual(shown[:len(trace)], trace, after[-2000:])
                    self.assertNotIn("coefficients.cvl", example.files())

    def test_damage_found_on_opening_names_the_file_the_place_and_the_fault(self):
        example = ExampleRun(self)
        path = example.directory / "sets.har"
        damaged = bytearray(path.read_bytes())
        damaged[0] = 0xFF  # the length that begins the first record
        path.write_bytes(damaged)
        result = example.run()
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stdout, r"The file 'sets.har' could not be read near byte \d+: Read error.")
        self.assertIn("The lengths that begin and end a record differ", result.stdout)
        self.assertIn("The file is not opened.", result.stdout)
        self.assertNotIn("continue executing", result.stdout)

    def test_a_header_that_occurs_twice(self):
        example = ExampleRun(self)
        path = example.directory / "parameters.har"
        headers = list(read_file(path).values())
        write_file(path, headers + [headers[1]])
        result = example.run()
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"%% The header '{headers[1].name}' occurs 2 times (at positions 2 and {len(headers) + 1})\n"
                      "    on the file 'parameters.har'.", result.stdout)
        self.assertIn("(E-Header repeated on input file)", result.stdout)


    def test_a_damaged_data_file_is_never_an_internal_error(self):
        """Single bytes changed all through the file: the run ends well or with the user's error, exit code 1."""
        sound = ExampleRun(self).directory.joinpath("parameters.har").read_bytes()

        def run(damage):
            place, value = damage
            example = ExampleRun(self)
            damaged = bytearray(sound)
            damaged[place] = value
            (example.directory / "parameters.har").write_bytes(damaged)
            return damage, example.run()

        damages = [(place, 0xFF if place % 2 else sound[place] ^ 1) for place in range(0, len(sound), 23)]
        with ThreadPoolExecutor(4) as pool:
            for (place, value), result in pool.map(run, damages):
                with self.subTest(place=place, value=value):
                    self.assertIn(result.returncode, (0, 1), result.stdout[-1500:])
                    self.assertNotIn("internal program error", result.stdout)

    def test_an_element_name_outside_the_rules_is_taken_only_in_the_flexible_style(self):
        # "region-1" breaks the rules of names: the strict style, the default, refuses it where the set is read; the
        # flexible style takes it, and the run goes on to the data, whose labels still say "region1".
        cases = (("", 'Element number 1 "region-1" contains character "-".', "E-Illegal element name (Zuvel style)"),
                 ("set elements read style = flexible ;\n", "is 'region1' but expected 'region-1'.",
                  "E:Check-on-read fatal error"))
        for statement, said, reason in cases:
            with self.subTest(statement=statement):
                example = ExampleRun(self)
                with example.editing("sets.har") as headers:
                    headers["REGS"].values[0] = "region-1"
                text = (example.directory / "coefficients.cmf").read_text()
                (example.directory / "style.cmf").write_text(text + statement)
                result = example.run("style.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                self.assertIn(said, result.stdout)
                self.assertIn(f"({reason})", result.stdout)


if __name__ == "__main__":
    unittest.main()
