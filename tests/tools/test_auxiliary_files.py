"""What the Auxiliary files say of the statements. That the program accepts them is tested in tests/blackbox."""

import unittest

from auxiliary import Description, statement_file_records, table_file_headers
from auxiliary.stored_form import character_token, integer_token, stored_form
from header_array.records import RecordStream, join_records
from yarvmodel import Assertion, Formula, RangeCheck, Read, SetFormula, SetStatement, SubsetStatement

DESCRIPTION = Description()
STATEMENTS = {statement.number: statement for statement in DESCRIPTION.formulas}


class StoredForms(unittest.TestCase):
    def test_statements(self):
        cases = {
            # SIZE_TRAD + SIZE_ENDW = SIZE_DEMD
            32: "OBFM C0 O:= C2 OR+ C3 OEQ C4 OEFM",
            # ENDWS_COMM = i in ENDOWMENTS where IS_SLUGGISH(i) > 0
            41: "OBFM OALL I1 S6 C-1 I1 O:= C7 I1 OGT R0 XEAL OEFM",
            # INVKERATIO(r) = REGINV(r) / (VKB(r) + NETINV(r))
            367: "OBFM OALL I2 S1 C80 I2 O:= C57 I2 O/ O( C79 I2 OR+ C58 I2 O) XEAL OEFM",
            # where VTMPROV(m) <> 0: VTSUPPSHR(m,r) = VST(m,r) / VTMPROV(m)
            432: "OBFM OALL I3 S3 OALL I2 S1 XBCO C89 I3 ONE R0 XECO "
                 "C93 I3 I2 O:= C29 I3 I2 O/ C89 I3 XEAL XEAL OEFM",
            # C00171(i) = -sum(p in GOODS: VGA(p,i))
            899: "OBFM OALL I1 S1 C171 I1 O:= ORN XRSU I4 S2 C34 I4 I1 XESU XEAL OEFM",
        }
        for number, expected in cases.items():
            with self.subTest(number):
                self.assertEqual(stored_form(STATEMENTS[number], ["i", "r", "m", "p"]), expected.split())

    def test_tokens_of_several_records(self):
        self.assertEqual(integer_token("S", 1234), ["S12*", "34"])
        self.assertEqual(character_token("R", "0.01"), ["R0.0", "*1"])
        self.assertRaises(ValueError, integer_token, "C", 1000000)


class StatementFile(unittest.TestCase):
    def test_the_records_follow_the_drivers_calls_and_end_at_the_next_marker(self):
        records = list(statement_file_records(DESCRIPTION))
        self.assertEqual([record for record in records if record[:4].strip()],
                         b"XSVN BENF DQEN BPNF BCBC BEQS BBSL BUPD BUDX".split())
        stream = RecordStream(join_records(records[records.index(b"BCBC") + 1 :]))
        keys = {SetStatement: "st", SubsetStatement: "ss", Read: "rd", RangeCheck: "cv"}
        for statement in DESCRIPTION.model.statements((*keys, Formula, Assertion, SetFormula)):
            if type(statement) in keys:
                self.assertEqual(stream.fields().text(2), keys[type(statement)], statement)
                stream.fields()
            else:
                self.assertEqual(stream.strings(4), stored_form(statement, DESCRIPTION.index_names))
        self.assertEqual(stream.raw(), b"BEQS")


class TableFile(unittest.TestCase):
    TABLE = {header.name: header.values for header in table_file_headers(DESCRIPTION)}

    def row(self, number):
        start = sum(self.TABLE["NCSR"][: number - 1])
        coefficients = self.TABLE["CSRI"][start : start + self.TABLE["NCSR"][number - 1]]
        return *(self.TABLE[header][number - 1] for header in ("IGTP", "IGTN", "IGLN")), coefficients

    def test_statement_rows(self):
        self.assertEqual(self.row(32), ("fm", 4, 208, [-100, 2, 3, 4]))
        self.assertEqual(self.row(39), ("rd", 2, 0, [7]))
        self.assertEqual(self.row(41), ("fm", 8, 233, [-1, 7]))
        self.assertEqual(self.row(50), ("ud", 2, 295, [8]))
        # The coefficient of the condition, VVA, must be calculated although the expression does not use it.
        self.assertEqual(self.row(340), ("fm", 59, 1407, [76, 74, 75]))

    def test_what_a_simulation_needs(self):
        self.assertEqual(self.TABLE["NUCS"], [170])
        self.assertEqual([self.TABLE["VCST"].count(status) for status in "cbo"], [174, 60, 9])
        self.assertEqual([len(self.TABLE[header]) for header in ("CVTP", "BVTP")], [174, 234])
        self.assertEqual(self.TABLE["FLUS"], ["n", "y", "n", "n"])
        self.assertEqual(self.TABLE["UDCV"][:4], [1, 8, -1, -2])
        self.assertEqual(self.TABLE["UDCP"][:3], [1, 2, 5])
