"""Every manual topic that the code cites has a row in the built-in table."""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# A topic is the first argument of a reference routine, or a document id in a table of help texts.
CITATION = re.compile(r'(?:manreftt|manrefr2l)\(\s*"([^"]+)"|"(qvd\d\.[\w.]+)"')


class TopicTest(unittest.TestCase):
    def setUp(self):
        lines = (ROOT / "manref/topics.txt").read_text().splitlines()
        self.ids = [row[:20].strip() for row in lines[lines.index("BeginHelpIDs") + 2:lines.index("EndHelpIDs")]]

    def test_ids_are_distinct(self):
        self.assertEqual(len(self.ids), len(set(self.ids)))

    def test_cited_topics_are_in_the_table(self):
        folders = [path for path in ROOT.iterdir() if path.is_dir() and not path.name.startswith(("build", "tests"))]
        cited = {call or literal for folder in folders for source in folder.rglob("*")
                 if source.suffix in (".h", ".cpp") for call, literal in CITATION.findall(source.read_text())}
        self.assertIn("qvd9.7.4", cited)
        self.assertEqual(cited - set(self.ids), set())
