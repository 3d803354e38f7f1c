"""The formulas in a real run: their order, the defaults of divisions, and what a failing one reports."""

import re
import unittest

from database_files import CHOICES, MODEL, Database
from example_run import ExampleRun
from header_array import read_file
from yarvmodel import Formula


def overwrite(example, names, value, *where):
    """Sets the data whose leading indices (from 0) are as given; None stands for every index."""
    for name in names.split():
        place = CHOICES.reads[MODEL.coefficient(name)]
        with example.editing(f"{place.file.lower()}.har") as headers:
            array = headers[place.header]
            for position in range(len(array.values)):
                indices, rest = [], position
                for size in array.sizes:
                    rest, index = divmod(rest, size)
                    indices.append(index)
                if all(wanted in (None, index) for wanted, index in zip(where, indices)):
                    array.values[position] = value


class FormulaPasses(unittest.TestCase):
    def output_of(self, example, exit_code, more_statements=""):
        """With its lines joined and runs of blanks reduced to one."""
        with open(example.directory / "coefficients.cmf", "a") as command_file:
            print(more_statements, file=command_file)
        result = example.run()
        self.assertEqual(result.returncode, exit_code, result.stdout[-3000:])
        return " ".join(result.stdout.split())

    def assert_in_order(self, output, *texts):
        for text in texts:
            self.assertIn(text, output)
            output = output.partition(text)[2]

    def test_the_pass_carries_out_every_formula_in_the_order_of_the_description(self):
        echoed = re.findall(r"Formula for '(\w+)'", self.output_of(ExampleRun(self), 0, "EAA = yes ;"))
        targets = [formula.target.coefficient.name for formula in MODEL.statements(Formula)]
        self.assertEqual(echoed[-len(targets):], targets)

    def test_empty_cells_take_the_defaults_and_the_world_shares(self):
        example = ExampleRun(self, "small")
        overwrite(example, "VDGA VIGA", 0, 0, 1)
        overwrite(example, "VDPA VDPM", 0, 1, 0)
        overwrite(example, "VTMFSD VST", 0, 1)  # a margin that nobody supplies or uses
        overwrite(example, "IS_SLUGGISH", 1)  # and no mobile endowment
        self.output_of(example, 0)
        expected, written = Database(example.directory).evaluate(), read_file(example.directory / "coefficients.cvl")
        for coefficient in MODEL.coefficients:
            self.assertEqual(written[f"{coefficient.number:04}"].values, expected.in_storage_order(coefficient),
                             coefficient.name)
        self.assertEqual(expected.values["GMSHR"]["good1", "region2"], 0)
        self.assertEqual(expected.values["LevTPD"]["transport1", "region1"], 1)
        self.assertEqual(expected.values["SHREM"], {})

    def test_a_failing_formula_stops_the_run_with_the_arithmetic_error_report(self):
        cases = [
            (("VDFA VIFA", 0, 2, 1, 1),
             ['Error doing formula for coefficient "FMSHR", at line 1344 in the ZUV file.',
              "Division by zero when this is not allowed.", "(There are 3 active indices)",
              'index "i" from set "GOODS", value "good2" (element 3)',
              'index "j" from set "PRODUCERS", value "transport1" (element 2)',
              'index "s" from set "REGIONS", value "region2" (element 2)',
              "Expression for numerator is: VIFA(i,j,s)", "Expression for the denominator is: VFA(i,j,s)",
              "Expression being evaluated is: (ALL,i,GOODS) (ALL,j,PRODUCERS) (ALL,s,REGIONS) FMSHR(i,j,s) ="
              " VIFA(i,j,s) / VFA(i,j,s)",
              "E-Division by zero", "ROUTINE: S00055", "ROUTINE: M00003"]),
            (("VDPM", 0, 0, 1),
             ['formula for coefficient "LevTPD"', "Division of a nonzero by zero when this is not allowed.",
              "Expression for numerator is: VDPA(i,r)", "Expression for the denominator is: VDPM(i,r)",
              "LevTPD(i,r) = VDPA(i,r) / VDPM(i,r)", "E-Unexpected division of nonzero by zero", "ROUTINE: S00053"]),
            (("VDGA VIGA", 0, None, 1),
             ['"C00172", introduced during condensation.', 'index "r" from set "REGIONS", value "region2"',
              'index "XX01" from set "GOODS"', "Expression for numerator is: VGA(i,r) * VGA(XX01,r)",
              "Expression for the denominator is:", "ROUTINE: S00157", "ROUTINE: M00006"]),
            (("VDFA VIFA", 3e38, 0, 0, 0),
             ["arithmetic overflow", 'formula for coefficient "VFA", at line 656 in the ZUV file', "ROUTINE: S00010"]),
        ]
        for change, texts in cases:
            with self.subTest(texts[0]):
                example = ExampleRun(self)
                overwrite(example, *change)
                self.assert_in_order(self.output_of(example, 1), "Arithmetic error report", *texts)

    def test_a_share_whose_total_is_zero_stops_the_run_at_its_first_nonzero_element(self):
        # Values of opposite signs that cancel: the total is 0 while one of its terms is not. The margin
        # transport1 is the second good, and the first element of its own set.
        cases = [
            ([("VDPA VIPA", 0, None, 0), ("VDPA", 1, 0, 0), ("VDPA", -1, 1, 0)],
             ['formula for coefficient "CONSHR", at line 851 in the ZUV file.',
              "Division of a nonzero by zero when this is not allowed.", "(There are 2 active indices)",
              'index "i" from set "GOODS", value "good1" (element 1)',
              'index "r" from set "REGIONS", value "region1" (element 1)',
              "E-Unexpected division of nonzero by zero", "ROUTINE: S00043", "ROUTINE: M00002"]),
            ([("VXWD", 0, 1, 0, None), ("VXWD", 1, 1, 0, 0), ("VXWD", -1, 1, 0, 1), ("VST", 0, 0, 0)],
             ['formula for coefficient "SX_IRS", at line 3936 in the ZUV file.',
              "Division of a nonzero by zero when this is not allowed.", "(There are 3 active indices)",
              'index "m" from set "MARGINS", value "transport1" (element 1)',
              'index "r" from set "REGIONS", value "region1" (element 1)',
              'index "s" from set "REGIONS", value "region1" (element 1)',
              "E-Unexpected division of nonzero by zero", "ROUTINE: S00147", "ROUTINE: M00005"]),
        ]
        for changes, texts in cases:
            with self.subTest(texts[0]):
                example = ExampleRun(self)
                for change in changes:
                    overwrite(example, *change)
                self.assert_in_order(self.output_of(example, 1), "Arithmetic error report", *texts)

    def test_the_report_names_the_model_indices_after_extra_statements_with_indices_of_their_own(self):
        # The extra statements enter their index names in the table of index names, which holds the model's
        # own: more of them than the model has, one of them a name of the model's ("i") written otherwise.
        example = ExampleRun(self)
        overwrite(example, "VDFA VIFA", 0, 2, 1, 1)
        extra = 'xdisplay (ALL,I,GOODS) VDGA(I,"region1") ;\n' + "".join(
            f'xdisplay (ALL,zz{k},GOODS)(ALL,yy{k},REGIONS) VDGA(zz{k},yy{k}) ;\n' for k in range(100))
        output = self.output_of(example, 1, extra)
        self.assertIn('[Finished checking "extra" statements on the Command file.]', output)
        report = output.partition("Arithmetic error report")[2]
        self.assert_in_order(report, 'index "i" from set "GOODS", value "good2" (element 3)',
                             "Expression for numerator is: VIFA(i,j,s)",
                             "Expression being evaluated is: (ALL,i,GOODS) (ALL,j,PRODUCERS) (ALL,s,REGIONS)"
                             " FMSHR(i,j,s) = VIFA(i,j,s) / VFA(i,j,s)")
        self.assertNotIn("zz", report)

    def test_each_range_check_sees_the_values_of_its_own_coefficient(self):
        example = ExampleRun(self)
        overwrite(example, "VIGM", -0.001, 2, 0)
        output = self.output_of(example, 1, "range test initial values = yes ;")
        self.assert_in_order(output, "initial values of VIGM GE 0 fails", 'VIGM("good2","region1")',
                             "E-Coeff out of range")
        self.assertEqual(output.count("Test that initial values of"), 1)

    def test_the_coefficient_file_is_written_before_the_range_check_stops_the_run(self):
        example = ExampleRun(self)
        overwrite(example, "VIGM", -0.001, 2, 0)
        output = self.output_of(example, 1, "range test initial values = yes ;")
        self.assert_in_order(output, "[CPU for reads, formulas etc is", "Elapsed time for reads, formulas etc is:",
                             "(Writing the Coefficient Values (CVL) file.)",
                             "Values of at least one coefficient are not in the required range. (See the earlier"
                             " message.)", "E-Coeff out of range")
