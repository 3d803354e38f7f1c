"""The records of the section "BEQS": one run per block with a routine, two records per generic block."""

import unittest

from auxiliary import Description, statement_file_records
from auxiliary.equation_records import _generic_records, _routine_records
from header_array.records import RecordStream, join_records
from yarvmodel import Negation, Number, Quantifier
from yarvmodel.block_parser import Column, Term

DESCRIPTION = Description()
SYSTEM = DESCRIPTION.system


def described_blocks():
    groups = SYSTEM.equation_groups()
    return [(equation, block) for number in SYSTEM.described_groups() for equation in groups[number]
            for block in equation.submatrices]


def generic_fields(stream):
    """The description of a generic block as zgcsm2 reads it."""
    assert stream.fields().text(2) == "sf"
    fields = stream.fields()
    sign, kind = fields.text(1), fields.text(2)
    length = fields.int()
    constant = fields.text(40)[:length]
    equation_loops, further, all_loops = fields.ints(3)
    loop_sets = fields.ints(all_loops)
    variable, name = fields.int(), fields.text(15)
    count = fields.int()
    variable_loops, variable_sets = fields.ints(count), fields.ints(count)
    count = fields.int()
    coefficient_loops, coefficient_sets = fields.ints(count), fields.ints(count)
    fields.finish()
    return (sign, kind, constant, equation_loops, further, loop_sets, variable, name, variable_loops, variable_sets,
            coefficient_loops, coefficient_sets)


class EquationRecords(unittest.TestCase):
    def test_each_block_has_its_records_in_driver_order_up_to_the_backsolves(self):
        records = list(statement_file_records(DESCRIPTION))
        stream = RecordStream(join_records(records[records.index(b"BEQS") + 1:]))
        found = {}
        for equation, block in described_blocks():
            if block.generic:
                found[block.number] = generic_fields(stream)
            else:
                expected = stream_strings(_routine_records(block, DESCRIPTION.index_names))
                self.assertEqual(stream.strings(4), expected, block.number)
        self.assertEqual(stream.raw(), b"BBSL")
        # TIURATIO, qfd: -DFTAX(i,j,r) over j in PRODUCERS, then i in GOODS, in each row r.
        self.assertEqual(found[421], ("-", "cf", "", 1, 2, [1, 7, 2], 18, "qfd", [3, 2, 1], [2, 7, 1], [3, 2, 1],
                                      [2, 7, 1]))
        # GHHLDDOM(GOODS,REGIONS), qgd: the constant 1; the row loops outermost first, so the goods run fastest.
        self.assertEqual(found[370], ("+", "co", "1", 2, 0, [1, 2], 4, "qgd", [2, 1], [2, 1], [], []))
        # PRICGDS has no row index and p_world_cgds no argument: no loop at all, one row and one column.
        self.assertEqual(found[524], ("+", "co", "1", 0, 0, [], 43, "p_world_cgds", [], [], [], []))

    def test_a_block_that_zgcsm2_cannot_build_is_refused(self):
        equation = next(e for e in SYSTEM.condensed_equations if e.name == "PCOMPRICE")
        block = next(b for b in equation.submatrices if b.number == 408)  # pp = generic 1 at pp(i,r)
        (term,) = block.terms
        extra = Quantifier("k", equation.rows[0].set)
        sharing = Term((extra,), Number("1"), term.column)  # every k in the same column
        goods, regions = equation.rows
        chain = DESCRIPTION.model.subset_chain(goods.set, DESCRIPTION.model.set("SUPPLIES"))
        pm = DESCRIPTION.model.variable("pm")
        mapped = Term((), Negation(Number("1")), Column(pm, ("i", "r"), (chain, ())))
        for fault, faulty in (("share a column", sharing), ("subset", mapped)):
            with self.subTest(fault), self.assertRaisesRegex(ValueError, fault):
                _generic_records(equation, type(block)(block.number, block.variable, (), (faulty,), True))


def stream_strings(records):
    return RecordStream(join_records(list(records))).strings(4)


if __name__ == "__main__":
    unittest.main()
