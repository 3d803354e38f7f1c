"""The committed generated code is what the model description gives."""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from codegen import BANNER, generated_files
from yarvmodel import load_model

REPOSITORY = Path(__file__).resolve().parents[2]


def arguments_of(call: str) -> list[str]:
    """The arguments of a call whose text starts just after its opening bracket."""
    arguments, depth, start = [], 0, 0
    for position, character in enumerate(call):
        if character in "({":
            depth += 1
        elif character in ")}" and depth:
            depth -= 1
        elif character in ",)" and not depth:
            arguments.append(call[start:position].strip())
            start = position + 1
            if character == ")":
                return arguments
    raise ValueError(call[:80])


class GeneratedCode(unittest.TestCase):
    def test_regenerating_changes_nothing(self):
        sources = {str(path.relative_to(REPOSITORY)): path.read_text()
                   for path in (REPOSITORY / "generated").rglob("*") if path.suffix in (".h", ".cpp")}
        committed = {name: text for name, text in sources.items() if text.startswith(BANNER)}
        expected = generated_files(load_model())
        stale = sorted(name for name in committed | expected if committed.get(name) != expected.get(name))
        self.assertEqual(stale, [], "run python3 tools/generate_code.py")

    def test_only_a_denominator_that_can_be_zero_is_guarded(self):
        # A division by a constant other than zero cannot fail, so it is written as it stands; one by a
        # coefficient tests its denominator first.
        denominators = [arguments_of(call)[1] for path in sorted((REPOSITORY / "generated").rglob("*.cpp"))
                        for call in path.read_text().split("run.divide(")[1:]]
        self.assertIn("GOVEXP(r)", denominators)
        self.assertEqual([each for each in denominators if re.fullmatch(r"-?[0-9.]+f", each)], [])
        group21 = (REPOSITORY / "generated/equations/group21.cpp").read_text()
        self.assertIn("run.add(-(VXW(i, r) / 100.0f), component({i, r}, {GOODS, REGIONS}));", group21)

    def test_a_denominator_that_the_condition_finds_nonzero_is_not_guarded(self):
        # `where x <> 0` and `where x > 0` leave no zero x to divide by; `where x = 0` does not, nor does a test of
        # another value.
        group03 = (REPOSITORY / "generated/formulas/group03.cpp").read_text()
        routines = dict(re.findall(r"\nvoid (s\d{5})\(StatementRun&[^)]*\) \{\n(.*?)\n\}\n", group03, re.S))
        cases = [("s00058", "SVA(i, j, r) = VFA(i_in_inputs, j, r) / VVA(j, r);"),
                 ("s00070", "VTMUSESHR(m, i, r, s) = VTMFSD(m, i, r, s) / VTMUSE(m);"),
                 ("s00072", "VTSUPPSHR(m, r) = VST(m, r) / VTMPROV(m);"),
                 ("s00074", "VTFSD_MSH(m, i, r, s) = VTMFSD(m, i, r, s) / VTFSD(i, r, s);")]
        for routine, assignment in cases:
            with self.subTest(routine=routine):
                self.assertIn(assignment, routines[routine])
                self.assertNotIn("run.divide(", routines[routine])
        self.assertIn("run.divide(VTMUSE(m), VTUSE(1), no_zero_denominator, 1, at1)", routines["s00075"])

    def test_the_build_step_passes_only_a_current_generated_folder(self):
        with tempfile.TemporaryDirectory() as directory:
            root = Path(directory)
            shutil.copytree(REPOSITORY / "generated", root / "generated")
            stamp = root / "stamp"
            check = [sys.executable, "-B", str(REPOSITORY / "tools/generate_code.py"), "--check", "--stamp", str(stamp),
                     "--root", str(root)]
            result = subprocess.run(check, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(stamp.exists())

            # A generated file that differs by one line stops it, by name, and changes nothing.
            name = sorted(generated_files(load_model()))[0]
            changed = (root / name).read_text() + "// changed by hand\n"
            (root / name).write_text(changed)
            stamp.unlink()
            result = subprocess.run(check, capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertIn(f"{name} does not match the model description", result.stderr)
            self.assertEqual((root / name).read_text(), changed)
            self.assertFalse(stamp.exists())
