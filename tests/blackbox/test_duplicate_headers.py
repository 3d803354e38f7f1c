"""The "duplicate headers" statement: what it changes for a new file that gets a header twice, and what it leaves
refused under every value (a file read with a header twice, two writes or transfers to one header)."""

import shutil
import unittest

from example_run import ExampleRun
from header_array import decode, read_file, write_file

POLICIES = ("delete", "keep", "warn", "ignore")

# What the run says of each value as it reads the statement.
POLICY_LINES = {
    "delete": "(Duplicate headers on any file are a fatal error.\n A new file with them will be DELETED.)",
    "keep": "(Duplicate headers on any file are a fatal error.\n A new file with them will be KEPT.)",
    "warn": "(Duplicate headers on a new file are not a fatal error.\n A warning only will be issued.)",
    "ignore": "(Duplicate headers on a new file are not a fatal error.\n"
              " They will be ignored - not even a warning  will be issued.)",
}
REFUSED_ALL_THE_SAME = (" (A file read with a header twice, and two writes or transfers to one\n"
                        "  header of a file, are refused whatever this setting.)")

# Two transfers of the unread headers of two files that hold the same headers: the statements' checks let them
# pass, as their files differ, so the new file gets each header twice and its closing applies the policy.
TWO_TRANSFERS = ('xfile one "one.har" ;\n'
                 'xfile two "two.har" ;\n'
                 'xfile (new) out "out.har" ;\n'
                 'xtransfer unread from file one to file out ;\n'
                 'xtransfer unread from file two to file out ;\n')

END_WARNING = "%%WARNING. There have been duplicate headers on at least one file."


def flat(text):
    """The words of a text, one blank between them: the terminal puts a blank before each line of a message."""
    return " ".join(text.split())


def header_names(path):
    """The headers of a file, in file order and with repeats, without the special ones."""
    return [header.name for header in decode(path.read_bytes()) if not header.name.startswith("XX")]


class DuplicateHeaders(unittest.TestCase):
    def assertSaid(self, line, output):
        self.assertTrue(flat(line) in flat(output), f"{line!r} not in\n{output[-3000:]}")

    def assertNotSaid(self, line, output):
        self.assertFalse(flat(line) in flat(output), f"{line!r} in\n{output[-3000:]}")

    def run_with(self, command_file, statements, policy, prepare=None):
        example = ExampleRun(self)
        if prepare:
            prepare(example)
        text = (example.directory / command_file).read_text() + statements + f"duplicate headers = {policy} ;\n"
        (example.directory / "duplicates.cmf").write_text(text)
        return example, example.run("duplicates.cmf")

    def test_a_new_file_that_gets_a_header_twice_follows_the_policy(self):
        cases = [  # policy, exit code, the file is kept, lines said, lines not said
            ("delete", 1, False, ["This new Header Array file deleted because of the above errors.",
                                  "(E-Duplicate headers)"], [END_WARNING]),
            ("keep", 1, True, ["This new Header Array file kept despite the above errors.", "(E-Duplicate headers)"],
             [END_WARNING]),
            ("warn", 0, True, [END_WARNING, "First such file is"], ["(E-Duplicate headers)"]),
            # The end-of-run warning comes under "ignore" as well: the policy keeps the occurrence for it.
            ("ignore", 0, True, [END_WARNING, "First such file is"], ["(E-Duplicate headers)"]),
        ]

        def two_files(example):
            for name in ("one.har", "two.har"):
                shutil.copy(example.directory / "parameters.har", example.directory / name)

        for policy, code, kept, said, unsaid in cases:
            with self.subTest(policy=policy):
                example, result = self.run_with("coefficients.cmf", TWO_TRANSFERS, policy, two_files)
                self.assertEqual(result.returncode, code, result.stdout[-3000:])
                self.assertSaid(POLICY_LINES[policy], result.stdout)
                self.assertSaid("This Header Array file contains two or more", result.stdout)
                self.assertRegex(result.stdout, r"Headers above are on file\s+'[^']*out\.har")
                for line in said:
                    self.assertSaid(line, result.stdout)
                for line in unsaid:
                    self.assertNotSaid(line, result.stdout)
                self.assertEqual("out.har" in example.files(), kept, sorted(example.files()))
                if kept:
                    names = header_names(example.directory / "out.har")
                    self.assertEqual(names[:len(names) // 2], names[len(names) // 2:])
                    self.assertEqual(names.count("SHOM"), 2)

    def test_what_is_refused_under_every_policy(self):
        def header_twice(example):
            path = example.directory / "parameters.har"
            headers = list(read_file(path).values())
            write_file(path, headers + [headers[1]])

        cases = [  # what, Command file, statements, preparation, what is said, the status
            ("an input file with a header twice", "coefficients.cmf", "", header_twice,
             "Which of them is meant cannot be known, so this file cannot be read.",
             "(E-Header repeated on input file)"),
            ("two writes to one header", "coefficients.cmf",
             'xfile (new) out "out.har" ;\n'
             'xwrite VDGA to file out header "VDGA" ;\n'
             'xwrite VDFA to file out header "VDGA" ;\n', None,
             ' A previous WRITE statement writes to the\n  same header "VDGA" on this file', None),
            ("a transfer of a header that the updated file gets", "tariff_cut.cmf",
             'xtransfer "VDGA" from file DATA to updated file ;\n', None,
             ' A previous READ statement means is a write to the\n  same header "VDGA" on updated file', None),
        ]
        for what, command_file, statements, prepare, said, reason in cases:
            for policy in POLICIES:
                with self.subTest(what=what, policy=policy):
                    example, result = self.run_with(command_file, statements, policy, prepare)
                    self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                    self.assertSaid(said, result.stdout)
                    if reason:
                        self.assertSaid(reason, result.stdout)
                    self.assertNotIn("out.har", example.files())
                    if policy in ("warn", "ignore"):
                        self.assertSaid(POLICY_LINES[policy] + "\n" + REFUSED_ALL_THE_SAME, result.stdout)
                        self.assertNotSaid("on any file are not a fatal error", result.stdout)


if __name__ == "__main__":
    unittest.main()
