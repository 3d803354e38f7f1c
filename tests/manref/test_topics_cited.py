"""Every manual topic that the code cites has a row in the built-in table."""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# A topic is the first argument of a reference routine, or a document id in a table of help texts.
CITATION = re.compile(r'(?:manreftt|manrefr2l)\(\s*"([^"]+)"|"(qvd\d\.[\w.]+)"')


class TopicTest(unittest.TestCase):
    def setUp(self):
        lines = (ROOT / "manref/topics.txt").read_bytes().decode("latin-1").splitlines()
        begin = lines.index("BeginHelpIDs")
        self.header = lines[begin + 1]
        self.rows = lines[begin + 2:lines.index("EndHelpIDs")]
        self.ids = [row[:20].strip() for row in self.rows]

    def test_ids_are_distinct(self):
        self.assertEqual(len(self.ids), len(set(self.ids)))
        self.assertEqual(len(self.ids), len({topic.lower() for topic in self.ids}))

    def test_count_and_date_are_those_of_the_rows(self):
        count, date = int(self.header[:4]), self.header[6:14]
        self.assertEqual(count, len(self.rows))
        self.assertTrue(1 <= count <= 2000)
        self.assertRegex(date, r"^\d{4}(0[1-9]|1[0-2])\d{2}$")
        self.assertTrue(20110101 <= int(date) <= 21110101)

    def test_each_field_starts_in_its_own_first_column_and_fits_its_width(self):
        for row in self.rows:
            with self.subTest(row=row):
                topic, section, title = row[:20], row[20:32], row[32:]
                self.assertRegex(topic.rstrip(), r"^[a-z0-9._-]{1,20}$")
                self.assertRegex(section.rstrip(), r"^[1-9][0-9]*(\.(0|[1-9][0-9]*)){0,3}$")
                self.assertTrue(title and title[0] != " " and len(title) <= 70)
                self.assertTrue(all(ord(c) >= 0x20 for c in title))

    def test_rows_stand_in_the_order_of_their_sections(self):
        sections = [tuple(int(part) for part in row[20:32].split(".")) for row in self.rows]
        self.assertEqual(sections, sorted(set(sections)))

    def test_cited_topics_are_in_the_table(self):
        folders = [path for path in ROOT.iterdir() if path.is_dir() and not path.name.startswith(("build", "tests"))]
        cited = {call or literal for folder in folders for source in folder.rglob("*")
                 if source.suffix in (".h", ".cpp") for call, literal in CITATION.findall(source.read_text())}
        self.assertIn("qvd9.7.4", cited)
        self.assertEqual(cited - set(self.ids), set())
