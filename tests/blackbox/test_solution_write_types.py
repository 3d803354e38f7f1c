"""One simulation written to a Solution file of each write type ("ha", and "4b" under debug option 184), read back
with the independent reader: the two files must hold the same values under the same names."""

import unittest

from example_run import ExampleRun, ForTheClass
from header_array import is_4b_file, read_4b_solution, read_file, read_solution_file
from solution_results import Solution

# A second shocked variable, a subtotal, and the results of the three calculations as further subtotals, fill
# the shocks and the subtotal part too.
EXTRA = """
shock aoreg("region1") = 0.5 ;
subtotal t_import_src aoreg = the tariff cut and productivity ;
SSL = all ;
"""

# Headers that tell when, where and how the file was written, and the Command file, which differs by its debug
# option.
OF_THE_RUN = {"XXTD", "XXWT", "WDIR", "CMDL", "CMDF", "CMFN"}


class WriteTypes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        paths, slc_paths = {}, {}
        for write_type, statements in (("ha", EXTRA), ("4b", EXTRA + "debug options = 184 ;\n")):
            example = ExampleRun(ForTheClass(cls), "medium")
            command_file = example.directory / "sim.cmf"
            command_file.write_text((example.directory / "tariff_cut.cmf").read_text() + statements)
            result = example.run(command_file.name)
            if result.returncode != 0:
                raise AssertionError(result.stdout[-3000:])
            paths[write_type] = example.directory / "sim.sl4"
            slc_paths[write_type] = example.directory / "sim.slc"
        cls.ha_path, cls.b4_path = paths["ha"], paths["4b"]
        cls.slc_paths = slc_paths

    def test_the_files_are_of_their_write_types(self):
        self.assertFalse(is_4b_file(self.ha_path))
        self.assertTrue(is_4b_file(self.b4_path))
        self.assertEqual(read_4b_solution(self.b4_path)["XXWT"].values, ["4b"])

    def test_the_slc_file_has_its_history_and_descriptions_under_either_write_type(self):
        for write_type, path in self.slc_paths.items():
            with self.subTest(write_type):
                self.assertFalse(is_4b_file(path))
                slc = read_file(path)
                self.assertIn("XXHS", slc)
                self.assertEqual(slc["XXWT"].values, ["ha"])
        self.assertNotIn("XXHS", read_4b_solution(self.b4_path))

    def test_every_header_of_both_files_holds_the_same_values(self):
        ha, b4 = read_file(self.ha_path), read_4b_solution(self.b4_path)
        # Under "4b" the creation information is one record, each set's elements have an array of their own,
        # and what the arrays before them hold or a reader can count is left out.
        self.assertEqual(set(ha) - set(b4), {"XXCR", "XXCD", "XXCP", "XXHS", "PSHK", "NS1A", "STNL"})
        self.assertEqual({name for name in set(b4) - set(ha) if not name.startswith("E")}, {"CREI"})
        shared = [name for name in ha if name in b4 and name not in OF_THE_RUN]
        self.assertIn("004S", shared)
        # Results of the medium database take several records each.
        self.assertGreater(len(b4["CUMS"].values), 8000)
        for name in shared:
            with self.subTest(name):
                self.assertEqual(b4[name].values, ha[name].values)
                self.assertEqual(b4[name].sizes, ha[name].sizes)
        # The element names of each set, which an "ha" file holds only in STEL.
        starts, sizes, elements = ha["ELAD"].values, ha["SSZ"].values, ha["STEL"].values
        for number, status in enumerate(ha["ELST"].values, start=1):
            if status == "k":
                start = starts[number - 1]
                self.assertEqual(b4[f"E{number:03d}"].values, elements[start - 1:start - 1 + sizes[number - 1]])

    def test_the_shocks_of_each_variable_start_where_the_counts_say(self):
        # "ha" names where each variable's shocks start in SHOC (PSHK); "4b" leaves that to its counts.
        ha, b4 = read_file(self.ha_path), read_4b_solution(self.b4_path)
        counts = b4["SHCK"].values
        self.assertGreaterEqual(len([count for count in counts if count]), 2)
        starts, before = [], 0
        for count in counts:
            starts.append(before + 1 if count else 0)
            before += count
        self.assertEqual(ha["PSHK"].values, starts)
        self.assertEqual(len(ha["SHOC"].values), before)

    def test_every_variable_has_the_same_cumulative_results(self):
        ha, b4 = Solution(self.ha_path), Solution(self.b4_path)
        self.assertEqual(b4.results.keys(), ha.results.keys())
        for name, results in ha.results.items():
            self.assertEqual(b4.results[name], results, name)
        # The welfare results of every region are there, and the tariff cut moves them.
        self.assertGreater(len(b4.results["welfare"]), 1)
        self.assertTrue(all(value != 0 for _, value in b4.results["welfare"]))

    def test_the_subtotals_are_the_shock_and_the_three_calculations(self):
        b4 = read_solution_file(self.b4_path)
        self.assertEqual(b4["STLS"].values, [4, len(b4["CUMS"].values)])
        self.assertEqual(b4["STDS"].values, ["the tariff cut and productivity", "Results from the 2-step solution",
                                             "Results from the 4-step solution", "Results from the 6-step solution"])
        # The shocks are the whole subtotal, so the subtotal equals the total.
        for subtotal, total in zip(b4["001S"].values, b4["CUMS"].values):
            self.assertAlmostEqual(subtotal, total, delta=1e-5 * max(1.0, abs(total)))


if __name__ == "__main__":
    unittest.main()
