"""Shock statements that the toy model's program refuses, and what it says: each message is written as one,
without blank lines inside it, a fault of the values is told before a fault of the words after them, and the
routine of the shock statements passes the error up with one trace line of its own."""

import re
import unittest

from header_array import Dimension, RealArray, write_file
from toy_run import ToyRun

CLOSURE = "method = johansen ;\nexogenous p f ;\nrest endogenous ;\n"

GOODS = Dimension("COM", ["food", "cloth"])

# Levels of p (ORIG_LEVEL constants), statements, status, what the run says (lines as they are written).
CASES = [
    ({}, "shock p = rate% 10 ;", "E-Values of coeff not available",
     '  %% No levels values have been specified for variable "p".\n'
     "   This linear variable is not associated with a\n"
     "     levels variable, and there is no ORIG_LEVEL\n"
     "      qualifier in its declaration.\n"
     '   Hence the corresponding "rate%" statement is not allowed.\n'),
    ({"p": "0"}, "shock p = rate% 10 ;", "E-Pre-sim value must be positive for Rate%",
     "  %% A pre-simulation value in this Rate% shock is zero or negative.\n"
     "   This is not allowed. [Pre-sim value is 0.0000000.]\n"),
    ({"p": "1.2"}, "shock p = rate% -600 ;", "E-Post-sim rate out of range in Rate% case",
     "  %% A post-simulation rate in this Rate% shock is negative\n"
     "   and larger than 100. This is not allowed.\n"
     "   [Pre-sim power is 1.2000000, Post-sim ad valorem rate would be -100.00002.]\n"),
    ({"p": "0"}, "final_level p = 0 5 ;", "E-LEVEL not possible via %-change shock",
     '  %% Coefficient "?" corresponding to linear variable "p".\n'
     "   Original levels value of ? is zero.\n"
     "   Cannot move to levels value 5.0000000 via a percentage-change shock.\n"),
    ({}, "shock p 2 1 = 1 2 ;", "E-Component numbers not in increasing order",
     "  %% When specifying non-uniform shocks of only some components,\n"
     "    the component numbers must be given in INCREASING order.\n"
     "    The components of 'p' are not in increasing order.\n"),
    ({}, 'shock p = file shocks.har header "NONE" ;', "E - Header not found on shock file",
     '  Header "NONE" not found on shock file\n  "shocks.har"\n'),
    # The slice is too large for the values expected: its size is told all the same.
    ({}, 'shock p = file shocks.har header "SLCS" slice "food" ;', "E-Error reading shocks",
     '  Expected 2 values in slice "food" at header "SLCS"\n     on file "shocks.har" but found 3.\n'),
    # The values are read and checked before the end of the statement.
    ({}, "shock p = file missing.txt more ;", "E-Shock file not opened",
     "  %% UNABLE TO OPEN EXISTING FILE 'missing.txt'.\n"),
    ({}, "shock p = file three.txt more ;", "E-Error reading shocks",
     '  Expected 2 values on shock file "three.txt" but found 3.\n'),
    ({}, "shock p = file two.txt more ;", "E-Error in Command file statement",
     "  Expected ';' but found 'more'.\n"),
    # The reader of the text file tells why it stopped.
    ({}, "shock p = file short.txt ;", "E-Unexpected input in non-recovery mode", "  Error reading from file.\n"),
]

# The routines that a refusal passes through up to the shock routine of the simulation: the shock statements'
# own, after the one that found the fault when that is another.
FOUND_ELSEWHERE = {"E-Error in Command file statement": ["CMEXWD"],
                   "E-Unexpected input in non-recovery mode": ["QVINC2", "QVINRA", "R7RVTX", "RWR7TX"]}


class RefusedShockStatements(unittest.TestCase):
    def run_case(self, levels, statements):
        run = ToyRun(self, levels=levels)
        write_file(run.directory / "shocks.har", [
            RealArray("SLCS", [2, 3], [1.0, 2.0, 3.0, 4.0, 5.0, 6.0], "Slices",
                      [GOODS, Dimension("TRI", ["a", "b", "c"])], "SLCS"),
        ])
        (run.directory / "three.txt").write_text("3 real ;\n1 2 3\n")
        (run.directory / "two.txt").write_text("2 real ;\n1 2\n")
        (run.directory / "short.txt").write_text("2 real ;\n1\n")
        return run.run(CLOSURE + statements)

    def test_say_why_in_whole_messages(self):
        for levels, statements, reason, said in CASES:
            with self.subTest(statements, levels=levels):
                result = self.run_case(levels, statements)
                output = result.stdout[result.stdout.find("  SHOCKS\n"):]
                self.assertEqual(result.returncode, 1, output[-3000:])
                self.assertIn(f"({reason})", output)
                self.assertIn(said, output)
                traced = re.findall(r"\(ERROR RETURN FROM ROUTINE: (\w+) *\)", output)
                self.assertEqual(traced, FOUND_ELSEWHERE.get(reason, []) + ["CMCHSH", "ZGSHK", "ZGPROG"])

    def test_a_zero_level_of_a_levels_coefficient_is_named_by_its_component(self):
        # q takes its levels from the coefficient XM_L, here 0 for food: a final level of 0 there is no move,
        # one of 5 cannot be reached by a percentage change.
        run = ToyRun(self)
        write_file(run.directory / "data.har", [
            RealArray("VALS", [2], [100.0, 40.0], "Value of sales at domestic prices", [GOODS], "V"),
            RealArray("QUAN", [2], [0.0, 40.0], "Quantities", [GOODS], "XM_L"),
            RealArray("CEXP", [2], [0.0, 0.0], "Minus the rent per unit of the world price", [GOODS], "EXPV"),
        ])
        closure = "method = johansen ;\nexogenous p q ;\nrest endogenous ;\n"
        result = run.run(closure + 'final_level q("food") = 0 ; change q("cloth") = 4 ;\n')
        self.assertIn(" Final Level values:\n   0.0000000\n Shock values (percent changes):\n   0.0000000\n",
                      result.stdout)
        self.assertIn(" Change values:\n   4.0000000\n Shock values (percent changes):\n   10.000000\n",
                      result.stdout)
        result = run.run(closure + 'final_level q("food") = 5 ;\n')
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn('  %% Coefficient "XM_L" corresponding to linear variable "q".\n'
                      '   Original levels value of XM_L("food") is zero.\n'
                      "   Cannot move to levels value 5.0000000 via a percentage-change shock.\n", result.stdout)
        self.assertIn("(E-LEVEL not possible via %-change shock)", result.stdout)

    def test_a_slice_that_fits_is_taken(self):
        result = self.run_case({}, 'shock p = file shocks.har header "SLCS" slice "b" ;')
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("   3.0000000       4.0000000\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
