"""The coefficient file of the demonstration that does not simulate, as an independent reader sees it."""

import unittest

from database_files import MODEL, Database
from example_run import ExampleRun
from header_array import read_file


class CoefficientFile(unittest.TestCase):
    def setUp(self):
        example = ExampleRun(self, "small")
        result = example.run()
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.elements = Database(example.directory).elements
        self.file = read_file(example.directory / "coefficients.cvl")

    def test_every_coefficient_is_there_with_its_sets_and_elements(self):
        self.assertEqual([name for name in self.file if name.isdigit()], [f"{c.number:04}" for c in MODEL.coefficients])
        for coefficient in MODEL.coefficients:
            with self.subTest(coefficient.name):
                header = self.file[f"{coefficient.number:04}"]
                labels = [(s.name, self.elements[s.name]) for s in coefficient.sets]
                sizes = [len(elements) for _, elements in labels]
                self.assertEqual(list(header.sizes), sizes + [1] * (len(header.sizes) - len(sizes)))
                self.assertEqual(header.long_name, f"{coefficient.name} {coefficient.label}"[:70].rstrip())
                self.assertEqual(header.data_type, "2I" if coefficient.integer else "RE")
                if not coefficient.integer:
                    self.assertEqual(header.coefficient, coefficient.name)
                    self.assertEqual([(d.set_name, d.elements) for d in header.dimensions], labels)

    def test_its_tables_describe_the_model_without_help(self):
        column = {name: header.values for name, header in self.file.items()}
        sets = [column["STEL"][start - 1:start - 1 + size] for start, size in zip(column["ELAD"], column["SSZ"])]
        self.assertEqual(dict(zip(column["STNM"], sets)), self.elements)
        for small, big, start in zip(column["SSLS"], column["SSBS"], column["SSMS"]):
            positions = column["SSMP"][start - 1:start - 1 + len(sets[small - 1])]
            self.assertEqual([sets[big - 1][position - 1] for position in positions], sets[small - 1])
        self.assertEqual(column["CSNM"], [c.name for c in MODEL.coefficients])
        self.assertEqual([column["STNM"][number - 1] for number in column["CSSN"]],
                         [s.name for c in MODEL.coefficients for s in c.sets])
        self.assertEqual(column["VRNO"], [6])
