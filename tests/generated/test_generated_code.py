"""The committed generated code is what the model description gives."""

import unittest
from pathlib import Path

from codegen import BANNER, generated_files
from yarvmodel import load_model

REPOSITORY = Path(__file__).resolve().parents[2]


class GeneratedCode(unittest.TestCase):
    def test_regenerating_changes_nothing(self):
        sources = {str(path.relative_to(REPOSITORY)): path.read_text()
                   for path in (REPOSITORY / "generated").rglob("*") if path.suffix in (".h", ".cpp")}
        committed = {name: text for name, text in sources.items() if text.startswith(BANNER)}
        expected = generated_files(load_model())
        stale = sorted(name for name in committed | expected if committed.get(name) != expected.get(name))
        self.assertEqual(stale, [], "run python3 tools/generate_code.py")
