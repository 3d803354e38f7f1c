"""The example Command files, run by the finished program on the Auxiliary files and databases of the build."""

import re
import unittest

from database import World, write_database
from database_files import MODEL, Database
from example_run import ExampleRun
from header_array import read_file


class Coefficients(unittest.TestCase):
    def assert_computes_every_coefficient(self, example):
        before = example.files()
        result = example.run()
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertNotIn("%%", result.stdout)
        self.assertEqual(example.files() - before, {"coefficients.cvl", "coefficients.log"})
        database = Database(example.directory)
        expected, written = database.evaluate(), read_file(example.directory / "coefficients.cvl")
        self.assertEqual(written["STEL"].values, [name for names in database.elements.values() for name in names])
        wrong = [coefficient.name for coefficient in MODEL.coefficients
                 if written[f"{coefficient.number:04}"].values != expected.in_storage_order(coefficient)]
        self.assertEqual(wrong, [])

    def test_the_values_are_those_of_the_description_to_the_last_bit(self):
        for size in ("tiny", "small", "medium"):
            with self.subTest(size):
                self.assert_computes_every_coefficient(ExampleRun(self, size))

    def test_data_may_be_sparse_and_unlabelled_and_have_empty_cells(self):
        example = ExampleRun(self, "small")
        with example.editing("data.har") as data:
            data["VTMF"].values[:2] = [0.0, 0.0]  # a route without margins takes the world's margin shares
            data["VTMF"].sparse = data["VXWD"].sparse = True
            data["VDFA"].dimensions = None
        command_file = example.directory / "coefficients.cmf"
        command_file.write_text(command_file.read_text().replace("check-on-read all = yes ;", ""))
        self.assert_computes_every_coefficient(example)

    def test_arrays_of_several_records_come_back_as_they_were_written(self):
        example = ExampleRun(self)
        write_database(World.of_size(regions=30, goods=10, margin_goods=2, endowments=4), example.directory)
        self.assertEqual(example.run().returncode, 0)
        written = read_file(example.directory / "coefficients.cvl")
        for name, array in Database(example.directory).data.items():
            copy = written[f"{MODEL.coefficient(name).number:04}"]
            self.assertTrue((copy.sizes, copy.values) == (array.sizes, array.values), name)

    def test_subsets_may_be_in_any_order_and_capital_goods_several(self):
        example = ExampleRun(self)
        world = World(regions=("north", "south"), goods=("air", "food", "sea", "tools"), margin_goods=("sea", "air"),
                      endowments=("skills", "resources", "capital", "land"), capital_goods=("buildings", "plant"))
        write_database(world, example.directory)
        self.assert_computes_every_coefficient(example)

    def test_there_may_be_no_sluggish_endowment(self):
        example = ExampleRun(self)
        with example.editing("parameters.har") as parameters:
            parameters["SLUG"].values = [0, 0, 0]
        self.assert_computes_every_coefficient(example)


class BadData(unittest.TestCase):
    def assert_stops(self, example, *texts):
        result = example.run()
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        for text in texts:
            self.assertIn(text, result.stdout)

    def test_sets_that_do_not_fit_together(self):
        cases = [("ENDW", ["land", "labour", "machines"], "element 'capital' of set 'CAPITAL'"),
                 ("MARG", ["ships"], "E-Subset declaration not satisfied"),
                 ("ENDW", ["good1", "labour", "capital"], "assertion at line number 208 does not hold"),
                 ("CAPG", ["good1"], "assertion at line number 219 does not hold")]
        for header, elements, complaint in cases:
            with self.subTest(complaint):
                example = ExampleRun(self)
                with example.editing("sets.har") as sets:
                    sets[header].values = elements
                self.assert_stops(example, complaint)

    def test_faults_in_the_data_are_reported_as_they_are_read(self):
        def value(header, position, new):
            return lambda headers: headers[header].values.__setitem__(position, new)

        def reverse_labels(header):
            return lambda headers: headers[header].dimensions[0].elements.reverse()

        cases = (  # the fault, in which file, the exit code and what the run says
            (reverse_labels("SAVE"), "data.har", 1, ("SAVE", "region2")),
            (lambda headers: headers.pop("SSRC"), "parameters.har", 1, ("There is no header 'SSRC'",)),
            (value("DSUM", 1, 0.0), "data.har", 1,
             ('formula for coefficient "UTILELAS"', "at line 2311", 'value "region2" (element 2)')),
            # without automatic accuracy, a value outside its bound only warns unless the Command file says so
            (value("VKB", 1, 0.0), "data.har", 0, ("Test that initial values of VKB GT 0 fails", 'VKB("region2")')),
        )
        for damage, file, exit_code, texts in cases:
            with self.subTest(texts[0]):
                example = ExampleRun(self)
                with example.editing(file) as headers:
                    damage(headers)
                result = example.run()
                self.assertEqual(result.returncode, exit_code, result.stdout[-3000:])
                for text in texts:
                    self.assertIn(text, result.stdout)


class Simulation(unittest.TestCase):
    def test_runs_the_simulation_through_the_extrapolation_to_the_accuracy_faces(self):
        result = ExampleRun(self).run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("can carry out multi-step simulations", result.stdout)
        self.assertIn("SUMMARY OF CONVERGENCE RESULTS", result.stdout)
        self.assertRegex(result.stdout, r'Variable accuracy "face" number is \d+ \(out of 10\)')
        self.assertNotIn("is not built yet", result.stdout)

    def test_without_final_updates_only_the_subintervals_with_updated_data_show_their_accuracy(self):
        example = ExampleRun(self)
        command_file = example.directory / "tariff_cut.cmf"
        text = command_file.read_text().replace("updated file DATA = <cmf>-updated.har ;", "nud = yes ;")
        command_file.write_text(text.replace("steps = 2 4 6 ;", "steps = 2 4 6 ;\nsubintervals = 2 ;"))
        result = example.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        faces = re.findall(r'(Variable|Data) accuracy "face" number is \d+', result.stdout)
        # Both after subinterval 1, only the variables' after subinterval 2, whose data are not updated, and
        # the variables' in the summary of the overall results.
        self.assertEqual(faces, ["Variable", "Data", "Variable", "Variable"])
