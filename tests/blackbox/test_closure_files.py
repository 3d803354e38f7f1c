"""Closures kept on Environment files and equation systems kept on Equations files, by the finished program."""

import struct
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import read_file
from header_array.four_byte import _Array, _arrays, _described
from solution_results import Solution

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
"""


def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


SHOCK = 'shock t_import_src("good1","region1","region2") = -1 ;\n'


class ClosureFiles(unittest.TestCase):
    def run_in(self, example, statements):
        (example.directory / "sim.cmf").write_text(FILES + statements)
        return example.run("sim.cmf", ["-nosim"])

    def test_a_saved_closure_is_taken_back_by_a_later_run(self):
        example = ExampleRun(self, "small")
        first = self.run_in(example, standard_closure() + "save environment file standard ;\n" + SHOCK)
        self.assertEqual(first.returncode, 0, first.stdout[-3000:])
        self.assertIn("( Saved Environment file 'standard.en4'.)", first.stdout)
        headers = read_file(example.directory / "standard.en4")
        self.assertTrue({"XXWT", "XXVN", "MODL", "VARS", "VNCP", "OREX", "OREL", "ORND", "ORNL"} <= set(headers))
        for statement in ("take closure from environment file standard ;\n",
                          "modify closure from environment file standard ; swap pop = y ;\n"):
            with self.subTest(statement):
                second = self.run_in(example, statement + SHOCK)
                self.assertEqual(second.returncode, 0, second.stdout[-3000:])
                self.assertIn("INFORMATION FROM THE OLD FILE IS AS FOLLOWS:", second.stdout)
                self.assertIn("[ Current closure is valid, namely,", second.stdout)
                self.assertIn("(Total number of nonzero shocks is 1.)", second.stdout)

    def test_the_lists_of_a_closure_on_file_are_checked(self):
        # Each case edits the exogenous list of a saved closure: (the counts, the list) -> (counts, list). A
        # damaged list stops the run with the code of the check that it fails.
        # qo is partly exogenous, so some of its components stand in the list.
        def reversed_run(counts, entries, start, count):
            return counts, entries[:start] + entries[start:start + count][::-1] + entries[start + count:]

        def doubled(counts, entries, start, count):
            return counts, entries[:start + 1] + [entries[start]] + entries[start + 2:]

        def set_first(value):
            return lambda counts, entries, start, _: (counts, entries[:start] + [value] + entries[start + 1:])

        cases = {
            # name: (edit, exit code, what the run says)
            "out of order": (reversed_run, 0, "are not in strictly increasing order."),
            "named twice": (doubled, 1, "(E-Component named twice in pointer list)"),
            "component 0": (set_first(0), 1, "(E--TYPE: 2  POSITION: 230)"),
            "beyond the size": (set_first(10 ** 6), 1, "(E--TYPE: 2  POSITION: 240)"),
            "list too short": (lambda counts, entries, *_: (counts, entries[:-1]), 1, "(E--TYPE: 4  POSITION: 230)"),
            "list too long": (lambda counts, entries, *_: (counts, entries + [1]), 1, "(E--TYPE: 4  POSITION: 240)"),
        }
        example = ExampleRun(self, "tiny")
        saved = self.run_in(example, standard_closure() + "save environment file standard ;\n" + SHOCK)
        self.assertEqual(saved.returncode, 0, saved.stdout[-3000:])
        original = (example.directory / "standard.en4").read_bytes()
        for name, (edit, returncode, said) in cases.items():
            with self.subTest(name):
                (example.directory / "standard.en4").write_bytes(original)
                with example.editing("standard.en4") as headers:
                    names = [variable.strip() for variable in headers["VARS"].values]
                    counts, sizes = list(headers["OREX"].values), list(headers["VNCP"].values)
                    qo = names.index("qo")
                    self.assertTrue(0 < counts[qo] < sizes[qo])
                    start = sum(c for c, n in zip(counts[:qo], sizes[:qo]) if 0 < c < n)
                    counts, entries = edit(counts, list(headers["OREL"].values), start, counts[qo])
                    headers["OREX"].values[:] = counts
                    headers["OREL"].values[:] = entries
                    headers["OREL"].sizes = (len(entries), 1)
                    # Without its checksums the file is taken as an older program's, so the edit reaches the reader.
                    del headers["XXCS"]
                result = self.run_in(example, "take closure from environment file standard ;\n" + SHOCK)
                self.assertEqual(result.returncode, returncode, result.stdout[-3000:])
                self.assertIn(said, result.stdout)
                self.assertNotIn("Pointer list out of range", result.stdout)
                if returncode == 0:
                    self.assertIn("%%WARNING IN RPTRD", result.stdout)
                    self.assertIn("[ Current closure is valid, namely,", result.stdout)

    def test_a_closure_of_another_database_size_is_refused(self):
        small = ExampleRun(self, "small")
        self.assertEqual(self.run_in(small, standard_closure() + "save environment file standard ;\n" + SHOCK)
                         .returncode, 0)
        tiny = ExampleRun(self, "tiny")
        (tiny.directory / "standard.en4").write_bytes((small.directory / "standard.en4").read_bytes())
        result = self.run_in(tiny, "take closure from environment file standard ;\n" + SHOCK)
        self.assertEqual(result.returncode, 1)
        self.assertIn("ERROR reading old economic environment.", result.stdout)
        self.assertIn("has length", result.stdout)
        self.assertIn("(E - Error in batch mode)", result.stdout)

    def test_an_equations_file_of_write_type_4b_holds_the_variable_types_as_bare_records(self):
        example = ExampleRun(self, "tiny")
        result = self.run_in(example, standard_closure() + "equations file = eqs ;\ndebug options = 184 ;\n" + SHOCK)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        arrays = dict(_arrays((example.directory / "eqs.eq4").read_bytes()))
        self.assertIn(b"VCTP", arrays)
        records = arrays[b"VCTP"]
        self.assertFalse(_described(records))
        array = _Array("VCTP", records)
        letters, width = array.strings()
        array.finish()
        self.assertEqual(width, 1)
        names, _ = _Array("VARS", arrays[b"VARS"]).strings(15)
        self.assertEqual(len(letters), len(names))
        self.assertTrue(set(letters) <= {"p", "c"}, letters)

    def test_the_equations_file_holds_the_system_in_column_order(self):
        example = ExampleRun(self, "tiny")
        result = self.run_in(example, standard_closure() + "equations file = eqs ;\n" + SHOCK)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("(Writing the Equations file.)", result.stdout)
        headers = read_file(example.directory / "eqs.eq4")
        for name in ("MODL", "VARS", "VNCP", "NROW", "NONZ", "RPOS", "CPTR", "STNM", "EQNM", "VCTP"):
            self.assertIn(name, headers)
        # The long names of the system's headers, the last two cut short at 70 characters.
        for name, long_name in (
            ("MODL", "Model name, version number and model identifier"),
            ("VARS", "Names of the variables (condensed only)"),
            ("VNCP", "Number of components of variables at header VARS"),
            ("NROW", "Number of rows in the condensed system of equations"),
            ("NONZ", "Nonzero entries in the condensed system of equations"),
            ("RPOS", "Row numbers for the nonzero entries in the condensed system of equatio"),
            ("CPTR", "Column pointers into arrays of nonzeros and rows atheaders NONZ and RP"),
        ):
            self.assertEqual(headers[name].long_name.rstrip(), long_name, name)
        # The version number is stored as its digits, with no blanks before them.
        self.assertEqual(list(headers["MODL"].values)[1], "1")
        pointers = list(headers["CPTR"].values)
        rows = headers["NROW"].values[0]
        self.assertEqual(pointers, sorted(pointers))
        self.assertEqual(len(pointers), sum(headers["VNCP"].values))
        self.assertTrue(all(1 <= row <= rows for row in headers["RPOS"].values))
        self.assertEqual(len(headers["NONZ"].values), len(headers["RPOS"].values))
        # The type of each condensed variable, under the long name that says which variables it covers.
        self.assertEqual(headers["VCTP"].long_name.strip(), "CVCTP(NUMCVC) p=%-change, c=change [condensed var only]")
        self.assertEqual(len(headers["VCTP"].values), len(headers["VARS"].values))
        self.assertTrue(set(headers["VCTP"].values) <= {"p", "c"}, headers["VCTP"].values)
        # The levels information of the condensed variables, in the order of VARS, before the model's tables.
        names = list(headers.keys())
        self.assertLess(names.index("VCLE"), names.index("STNM"))
        levels = [text.split() for text in headers["VCLE"].values]
        self.assertEqual([fields[1] for fields in levels], [name.strip() for name in headers["VARS"].values])
        self.assertTrue(all(fields[0] in ("lv", "ol", "ln") for fields in levels))

    def test_a_later_run_starts_from_the_equations_file_with_the_same_results(self):
        example = ExampleRun(self, "tiny")
        built = self.run_in(example, standard_closure() + "equations file = eqs ;\n" + SHOCK)
        self.assertEqual(built.returncode, 0, built.stdout[-3000:])
        self.assertIn("(Opened new header file 'eqs.slc'.)", built.stdout)
        for method in ("johansen ;\nsteps = 1", "euler ;\nsteps = 2 4"):
            with self.subTest(method):
                results = {}
                for name, source in (("direct", ""), ("reuse", "use equations file eqs ;\n")):
                    (example.directory / f"{name}.cmf").write_text(
                        FILES + f"updated file DATA = {name}.har ;\nsolution file = {name} ;\nmethod = {method} ;\n"
                        "verbal description = tariff cut ;\n" + standard_closure() + SHOCK + source)
                    run = example.run(f"{name}.cmf")
                    self.assertEqual(run.returncode, 0, run.stdout[-3000:])
                    results[name] = (Solution(example.directory / f"{name}.sl4").results,
                                     read_file(example.directory / f"{name}.har"))
                    if source:
                        self.assertIn("(Using existing Equations file 'eqs.eq4'.)", run.stdout)
                        self.assertIn("(Reading pre-sim values from the old SLC file.)", run.stdout)
                        self.assertNotIn("Writing the Equations file", run.stdout)
                (direct, direct_data), (reuse, reuse_data) = results["direct"], results["reuse"]
                self.assertEqual(reuse, direct)
                self.assertTrue(any(value != 0 for _, value in direct["qo"]))
                self.assertEqual(set(reuse_data), set(direct_data))
                # The creation and history headers tell when and how each file was made.
                for header in direct_data:
                    if not header.startswith("XX"):
                        self.assertEqual(list(reuse_data[header].values), list(direct_data[header].values), header)

    def test_the_equations_and_lu_files_of_a_simulation_serve_a_later_run(self):
        example = ExampleRun(self, "tiny")

        def simulate(name, statements):
            (example.directory / f"{name}.cmf").write_text(
                FILES + f"updated file DATA = {name}.har ;\nsolution file = {name} ;\nmethod = johansen ;\n"
                "steps = 1 ;\nverbal description = tariff cut ;\n" + statements + SHOCK)
            run = example.run(f"{name}.cmf")
            self.assertEqual(run.returncode, 0, run.stdout[-3000:])
            return run, Solution(example.directory / f"{name}.sl4").results

        _, direct = simulate("direct", standard_closure())
        _, first = simulate("first", standard_closure() + "equations file = eqs ;\nsave LU file factors ;\n")
        self.assertEqual(first, direct)
        for name, statements in (("later", standard_closure()), ("factored", "use lu file factors ;\n")):
            with self.subTest(name):
                run, results = simulate(name, statements + "use equations file eqs ;\nuse slc file first ;\n")
                self.assertIn("(Using existing Equations file 'eqs.eq4'.)", run.stdout)
                if name == "factored":
                    self.assertIn("(Old LU decomposition read.)", run.stdout)
                self.assertEqual(results, direct)
        self.assertTrue(any(value != 0 for _, value in direct["qo"]))

    def test_writing_an_equations_file_leaves_the_results_as_they_are_to_the_last_bit(self):
        # The two runs have Command files of one name in directories of their own; these headers tell where and
        # when each Solution file was made and hold its Command file's lines, one of which only one of them has.
        made = {"XXCD", "XXHS", "XXTD", "WDIR", "CMDF"}

        def exact(header):
            """The values of a header as they stand on the file: reals by their four bytes."""
            return [struct.pack("<f", value) if isinstance(value, float) else value for value in header.values]

        for size in ("tiny", "medium"):
            examples = {"without": ExampleRun(self, size), "with": ExampleRun(self, size)}
            alone = self.run_in(examples["without"], standard_closure() + "equations file = alone ;\n" + SHOCK)
            self.assertEqual(alone.returncode, 0, alone.stdout[-3000:])
            whole = read_file(examples["without"].directory / "alone.eq4")
            for method in ("johansen ;\nsteps = 1", "gragg ;\nsteps = 2 4 6"):
                with self.subTest(size=size, method=method):
                    solutions = {}
                    for name, statement in (("without", ""), ("with", "equations file = saved ;\n")):
                        example = examples[name]
                        (example.directory / "cut.cmf").write_text(
                            FILES + f"updated file DATA = cut.har ;\nsolution file = cut ;\nmethod = {method} ;\n"
                            "verbal description = tariff cut ;\n" + standard_closure() + SHOCK + statement)
                        run = example.run("cut.cmf")
                        self.assertEqual(run.returncode, 0, run.stdout[-3000:])
                        solutions[name] = read_file(example.directory / "cut.sl4")
                    without, with_file = solutions["without"], solutions["with"]
                    self.assertEqual(list(with_file), list(without))
                    for header in without:
                        if header not in made:
                            values, expected = exact(with_file[header]), exact(without[header])
                            self.assertEqual(len(values), len(expected), header)
                            differing = sum(value != other for value, other in zip(values, expected))
                            self.assertEqual(differing, 0, f"{differing} values of {header} differ")
                    self.assertTrue(any(value != 0.0 for value in without["CUMS"].values))
                    # The file still holds the whole matrix, as a run that only writes it has it.
                    saved = read_file(examples["with"].directory / "saved.eq4")
                    for header in ("NROW", "NONZ", "RPOS", "CPTR", "VNCP"):
                        self.assertEqual(exact(saved[header]), exact(whole[header]), header)
                    self.assertEqual(len(saved["CPTR"].values), sum(saved["VNCP"].values))

    def test_the_lu_file_saved_beside_an_equations_file_fits_a_later_run_from_both_on_a_larger_database(self):
        # Entries that overflow the store at first come back to it in another order, which the LU file's map of
        # the entries must not be taken by: the first step is solved from the whole matrix, as the later run's is.
        example = ExampleRun(self, "medium")
        first = example.run("save_equations.cmf")
        self.assertEqual(first.returncode, 0, first.stdout[-3000:])
        self.assertIn("[Organising the ", first.stdout)
        later = example.run("reuse_equations.cmf")
        self.assertEqual(later.returncode, 0, later.stdout[-3000:])
        self.assertIn("(Old LU decomposition read.)", later.stdout)
        self.assertNotIn("does not fit", later.stdout)
        results = read_file(example.directory / "reuse_equations.sl4")["CUMS"].values
        self.assertTrue(any(value != 0.0 for value in results))

    def test_a_cvl_file_asked_for_is_written_as_asked_instead(self):
        example = ExampleRun(self, "tiny")
        built = self.run_in(example, standard_closure() + "equations file = eqs ;\nCVL file = values ;\n" + SHOCK)
        self.assertEqual(built.returncode, 0, built.stdout[-3000:])
        self.assertTrue((example.directory / "values.cvl").exists())
        self.assertFalse((example.directory / "eqs.slc").exists())


if __name__ == "__main__":
    unittest.main()
