"""Runs that share memory ("share_memory = yes ;") end as the same runs without it do, with the same results.

Sharing gives the LHS store back after each solve and takes it again at the next step, smaller than the last
factorisation left it; a later step that keeps its pivots reads that factorisation's image back into the store.

How close the results are, and why: sharing also changes the defaults of the LU work. It does not keep adding new
entries to the pivot structure from step to step ("pivots keep adding MA48 = no ;") and keeps the pivots only for
new entries above the diagonal blocks ("pivots modify MA48 = above ;"); it compresses the analysis's store
("ma48 compress = yes ;") and grows it at the medium rate. The later steps then factorise the same pivots on a
structure whose entries stand in another order, and sums in single precision may come out in another order: the
results may move in their last figures (a few units in the seventh). Given those settings, a run without sharing
gives the same bits as one with it, except under automatic accuracy: a redone subinterval of a run that shares
memory analyses its first step afresh, as the store it gave back cannot hold that step's entries, where the run
without sharing reads the kept factors back. (That comparison is made on the tiny and medium databases; on
20,20,3,5, where the runs take seconds, each case runs with sharing and without it only.)"""

import dataclasses
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, SANITIZED
from example_run import ExampleRun
from header_array import Matrix, RealArray
from servant_runs import values

SHARING = "share_memory = yes ;"
# The LU settings that sharing makes its defaults.
SHARING_SETTINGS = ("pivots keep adding MA48 = no ;", "pivots modify MA48 = above ;", "ma48 compress = yes ;",
                    "ma48 increase_mmnz = medium ;")
# Results are single precision (about seven figures): sharing's settings may move the last of them (see above). The
# differences seen are below 5e-7 of a value; five parts in a million leaves room for what the steps and the
# extrapolation make of them, and still tells any fault of a solve from rounding.
RELATIVE = 5e-6
# Below this, a percentage change or change is no figure anyone reads; sums of large terms leave it as noise.
ABSOLUTE = 1e-6
RESULTS = ("case.sl4", "case-updated.har")

TARIFF_CUT = 'shock t_import_src("good1","region1","region2") = -1 ;'
# The tariff cut and technical progress of the subtotals example, and on the 20,20,3,5 database the shocks that
# showed the fault: one good's tariffs on imports from everywhere into one region, and that region's progress.
SHOCKS = {
    "small": ('shock t_import_src("good1","region1","region2") = -5 ;', 'shock aoreg("region1") = 2 ;'),
    "large": ('shock t_import_src("good3",REGIONS,"region5") = uniform -5 ;', 'shock aoreg("region5") = 1 ;'),
}
SUBTOTALS = ("subtotal t_import_src = the tariff cut ;", "subtotal aoreg = technical progress ;")
METHODS = {
    "johansen": ("method = johansen ;", "steps = 1 ;"),
    "euler": ("method = euler ;", "steps = 2 4 6 ;"),
    "gragg with subtotals": ("method = gragg ;", "steps = 2 4 6 ;", *SUBTOTALS),
    # On tiny and medium, the large tariff cut of the automatic-accuracy example: its subintervals are redone.
    "automatic accuracy": ("method = gragg ;", "steps = 2 4 6 ;", "automatic accuracy = yes ;",
                           "accuracy figures = 4 ;", "accuracy percent = 90 ;", "subintervals = 2 ;"),
    # On 20,20,3,5, with the shocks above and fewer steps, so that the case stays quick.
    "automatic accuracy, few steps": ("method = euler ;", "steps = 1 2 3 ;", "automatic accuracy = yes ;"),
}
CASES = [(database, method) for database in ("tiny", "medium") for method in list(METHODS)[:4]]
CASES += [("20,20,3,5", method) for method in ("johansen", "euler", "gragg with subtotals",
                                                 "automatic accuracy, few steps")]


def command_file(database, method, statements):
    text = (REPOSITORY / "examples" / "tariff_cut.cmf").read_text()
    if "method = gragg ;\nsteps = 2 4 6 ;\n" not in text or TARIFF_CUT not in text:
        raise AssertionError("the tariff-cut example no longer has the statements that the cases replace")
    text = text.replace("method = gragg ;\nsteps = 2 4 6 ;\n", "".join(f"{line}\n" for line in METHODS[method]))
    if method == "automatic accuracy":
        shocks = (TARIFF_CUT.replace("= -1 ;", "= -50 ;"),)
    else:
        shocks = SHOCKS["large" if database == "20,20,3,5" else "small"]
    text = text.replace(TARIFF_CUT, "\n".join(shocks))
    text = text.replace("<cmf>-updated.har", "case-updated.har")
    return text + "".join(f"{line}\n" for line in statements)


class Run:
    """One run of a case in a directory of its own."""

    def __init__(self, test, database, method, statements):
        self.example = ExampleRun(test)
        for file in database.iterdir():
            (self.example.directory / file.name).write_bytes(file.read_bytes())
        (self.example.directory / "case.cmf").write_text(command_file(database.name, method, statements))

    def run(self):
        return self.example.run("case.cmf")

    def results(self):
        return {name: values(self.example.directory / name) for name in RESULTS}


def real(header):
    return isinstance(header, RealArray) or (isinstance(header, Matrix) and header.data_type == "2R")


def all_but_values(header):
    return type(header), [getattr(header, field.name) for field in dataclasses.fields(header) if field.name != "values"]


def largest_difference(ours, theirs):
    """The largest difference of one real value beyond the tolerance, as a text, or None; other headers must be
    equal."""
    worst, where = 0.0, None
    for file, headers in ours.items():
        if headers.keys() != theirs[file].keys():
            return f"{file}: headers {sorted(headers.keys() ^ theirs[file].keys())} in one file only"
        for name, header in headers.items():
            other = theirs[file][name]
            if not real(header) or all_but_values(header) != all_but_values(other):
                if header != other:
                    return f"{file}: header {name} differs"
                continue
            for position, (mine, reference) in enumerate(zip(header.values, other.values)):
                excess = abs(mine - reference) - (ABSOLUTE + RELATIVE * max(abs(mine), abs(reference)))
                if excess > worst:
                    worst, where = excess, f"{file}: {name}[{position}] is {mine!r} against {reference!r}"
    return where


@unittest.skipIf(SANITIZED, "the sanitizer build would take minutes over the larger databases")
class SharingMemory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = Path(cls.enterClassContext(tempfile.TemporaryDirectory()))
        cls.databases = {name: BUILD_DIRECTORY / "databases" / name for name in ("tiny", "medium")}
        cls.databases["20,20,3,5"] = folder / "20,20,3,5"
        subprocess.run(["python3", "-B", REPOSITORY / "tools" / "make_database.py", "20,20,3,5",
                        cls.databases["20,20,3,5"]], check=True)

    def test_each_case_ends_with_the_results_of_the_run_without_sharing(self):
        kinds = {"without": (), "shared": (SHARING,), "with sharing's settings": SHARING_SETTINGS}
        # On 20,20,3,5 only the two runs that the fault concerns, so that the cases stay quick.
        runs = {(case, kind): Run(self, self.databases[case[0]], case[1], statements)
                for case in CASES for kind, statements in kinds.items()
                if case[0] != "20,20,3,5" or kind != "with sharing's settings"}
        # The largest first, so that the table ends soon after them.
        order = sorted(runs, key=lambda key: key[0][0] != "20,20,3,5")
        with ThreadPoolExecutor(max_workers=6) as pool:
            outcomes = dict(zip(order, pool.map(lambda key: runs[key].run(), order)))
        for case in CASES:
            database, method = case
            with self.subTest(database=database, method=method):
                for kind in (kind for kind in kinds if (case, kind) in runs):
                    result = outcomes[(case, kind)]
                    self.assertEqual(result.returncode, 0, f"{kind}:\n{result.stdout[-3000:]}")
                shared = outcomes[(case, "shared")].stdout
                self.assertIn("[Sharing memory", shared)
                self.assertIn("(Will increase MMNZ at a medium rate in MA48 since are sharing memory.)", shared)
                results = {kind: runs[(case, kind)].results() for kind in kinds if (case, kind) in runs}
                self.assertIsNone(largest_difference(results["shared"], results["without"]))
                if "with sharing's settings" in results and not method.startswith("automatic accuracy"):
                    self.assertEqual(results["shared"], results["with sharing's settings"])


if __name__ == "__main__":
    unittest.main()
