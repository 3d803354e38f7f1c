"""The formulas of the backsolves and updates: what the description refuses, and what it makes of them."""

import tempfile
import unittest
from pathlib import Path

from database_files import MODEL, REPOSITORY
from yarvmodel import DescriptionError, Variable, load_system

MODEL_DIRECTORY = REPOSITORY / "model"


def system_with(file, text):
    """The system with one of its files replaced by the text; the other files as they are."""
    with tempfile.TemporaryDirectory() as directory:
        for name in ("equations.txt", "backsolves.txt", "updates.txt"):
            contents = text if name == file else (MODEL_DIRECTORY / name).read_text()
            Path(directory, name).write_text(contents)
        return load_system(MODEL, Path(directory))


class Refusals(unittest.TestCase):
    def test_faults_are_refused_with_their_place(self):
        cases = [
            ("updates.txt", "update 7 s01209 line 160 group 29 change\n    SIZE_TRAD = 0\n", "not an updated"),
            ("updates.txt", "update 120 s01227 line 475 group 29 percent\n"
                            "    r in REGIONS: VDEP(r) = kb(r) * pcgds(r) * pop(r)\n", "an update takes"),
            ("updates.txt", "update 120 s01227 line 475 group 29 change\n"
                            "    r in REGIONS: VDEP(r) = kb(r) * pcgds(r)\n", "an update takes"),
            ("updates.txt", "update 120 s01227 line 475 group 29 percent\n"
                            "    r in REGIONS: VDEP(r) = kb(r) * VKB(r)\n", "an update takes"),
            ("backsolves.txt", "backsolve 302 s01198 ao from 22 AOWORLD group 27 loops a,b\n"
                               "    a in PRODUCERS, b in REGIONS: ava(a,b) = aosec(a)\n", "must give the values of ao"),
            ("backsolves.txt", "backsolve 302 s01198 ao from 22 AOWORLD group 27 loops a\n"
                               "    a in PRODUCERS, b in REGIONS: ao(a,b) = aosec(a)\n", "'loops' must name"),
            ("backsolves.txt", "backsolve 302 s01198 ao from 22 AOWORLD group 27 loops a,b\n"
                               "    a in PRODUCERS, b in REGIONS: ao(a,b) = aosec(b)\n", "not within"),
        ]
        for file, text, complaint in cases:
            with self.subTest(complaint), self.assertRaisesRegex(DescriptionError, f"{file}:1: .*{complaint}"):
                system_with(file, text)


class Formulas(unittest.TestCase):
    SYSTEM = load_system(MODEL)

    def test_a_backsolve_uses_the_coefficients_of_its_formula_and_reads_variables(self):
        (qgm,) = (b for b in self.SYSTEM.backsolves if b.routine == "s01203")
        self.assertEqual([c.name for c in qgm.coefficients], ["VGA", "GOVEXP", "SIGMA_HOME", "GMSHR"])
        self.assertEqual([q.index for q in qgm.formula.loops], ["s", "i"])

    def test_an_update_lists_its_variables_in_ascending_number_and_covers_its_subset(self):
        (_, sluggish) = (u for u in self.SYSTEM.updates if u.routine == "s01224")
        self.assertEqual([v.name for v in sluggish.variables], ["qfe", "pmes"])
        self.assertTrue(all(isinstance(v, Variable) for v in sluggish.variables))
        self.assertEqual(sluggish.formula.quantifiers[0].set.name, "ENDWS_COMM")
        self.assertEqual([q.index for q in sluggish.formula.loops], ["r", "j", "i"])


if __name__ == "__main__":
    unittest.main()
