"""The sections of the Auxiliary Statement file that the backsolve and update groups consume."""

import unittest

from auxiliary import Description, statement_file_records
from auxiliary.solution_sections import _SolutionTokens
from header_array.records import RecordStream, join_records

DESCRIPTION = Description()


def by_routine(items, routine):
    return [item for item in items if item.routine == routine]


class StoredForms(unittest.TestCase):
    def test_a_backsolve_is_stored_as_its_equation_and_an_update_as_an_update(self):
        names = ["a", "b", "i", "r"]
        (ao,) = by_routine(DESCRIPTION.system.backsolves, "s01198")
        (vdgm,) = by_routine(DESCRIPTION.system.updates, "s01213")
        # ao(a,b) = aosec(a) + aoreg(b) + aoall(a,b)
        self.assertEqual(_SolutionTokens(names, "BEQ", "EEQ").statement(ao.formula),
                         "OBEQ OALL I1 S7 OALL I2 S1 V67 I1 I2 O:= V72 I1 OR+ V73 I2 OR+ V74 I1 I2 XEAL XEAL OEEQ"
                         .split())
        # VDGM(i,r) = qgd(i,r) * pm(i,r)
        self.assertEqual(_SolutionTokens(names, "BUD", "EUD").statement(vdgm.formula),
                         "OBUD OALL I3 S2 OALL I4 S1 C10 I3 I4 O:= V4 I3 I4 O* V5 I3 I4 XEAL XEAL OEUD".split())


class Sections(unittest.TestCase):
    def test_each_update_is_followed_by_its_write_and_the_range_check_of_a_bounded_coefficient(self):
        records = list(statement_file_records(DESCRIPTION))
        start, end = records.index(b"BUPD") + 1, records.index(b"BUDX")
        stream = RecordStream(join_records(records[start:end]))
        routines = list(dict.fromkeys(update.routine for update in DESCRIPTION.system.updates))
        for routine in routines:
            statements = by_routine(DESCRIPTION.system.updates, routine)
            for _ in statements:
                self.assertEqual(stream.strings(4)[0], "OBUD")
            key = stream.fields()
            self.assertEqual((key.text(2), key.int()), ("wr", statements[0].number))
            description = stream.fields()
            self.assertEqual(description.text(1), "s")
            self.assertEqual(description.int(), statements[0].coefficient.number)
            stream.fields()  # the long name
            if statements[0].coefficient in DESCRIPTION.choices.bounds:
                self.assertEqual(stream.fields().text(2), "cv")
                self.assertEqual(stream.fields().text(1), "u")
        self.assertEqual(len(routines), 38)
        self.assertTrue(stream.at_end())

    def test_the_update_after_extrapolation_writes_each_data_file_and_then_the_extra_file(self):
        records = list(statement_file_records(DESCRIPTION))
        stream = RecordStream(join_records(records[records.index(b"BUDX") + 1 :]))
        walk, range_checks, pending = [], 0, None
        while not stream.at_end():
            key = stream.fields()
            kind = key.text(2)
            if kind == "sf":
                walk.append(("sf", *key.ints(2), key.text(1)))
            elif kind == "cv":
                pending = key.text(2), key.text(20)
            elif kind == "wr":
                description = stream.fields()
                description.text(1)
                coefficient = DESCRIPTION.model.coefficients[description.int() - 1]
                walk.append(("wr", coefficient.name))
                stream.fields()  # the long name
                bound = DESCRIPTION.choices.bounds.get(coefficient)
                self.assertEqual(pending, bound and (bound.relation, bound.value), coefficient.name)
                range_checks += pending is not None
                pending = None
            else:
                walk.append((kind,))
        updated = list(dict.fromkeys(update.coefficient.name for update in DESCRIPTION.system.updates))
        carried = [name for name in updated if name.startswith(("UTIL", "INCOMEEV", "VPAEV", "PRIVEXPEV", "GOVEXPEV",
                                                                 "SAVEEV"))]
        on_data = [name for name in updated if name not in carried]
        self.assertEqual(walk, [("st",), ("sf", 2, 2, "h"), *(("wr", name) for name in on_data), ("ef",),
                                ("sf", 0, 0, "t"), *(("wr", name) for name in carried), ("ef",), ("dn",)])
        self.assertEqual(range_checks, 23)


if __name__ == "__main__":
    unittest.main()
