"""Entries of the Equations file against the same entries worked out here, in single precision and in the order of
their operations, from the coefficients that the program writes to its CVL file: the endowment prices and taxes
of firms and the output tax (equations 33 to 40), the trade balances and the demand at initial prices
(equations 134 to 140), and the welfare effects of endowments and of technical change (equations 183 and 184).
The element lists come from the database; the rows of an equation start after those of the equations before it."""

import sys
import unittest

try:
    import numpy
except ImportError:
    # The reference arithmetic is Debian's, installed by scripts/setup.sh for the system's Python.
    sys.path.append("/usr/lib/python3/dist-packages")
    import numpy

from database_files import MODEL, Database, sizes_of
from equation_system import EquationsFile
from example_run import ExampleRun
from header_array import read_file
from yarvmodel import load_system

f32 = numpy.float32
CONDENSED = load_system(MODEL).condensed_equations
SYSTEM = """file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
equations file = system ;
shock aoreg = uniform 1 ;
"""


class Data:
    """The elements, the coefficients of the CVL file by name (indices from 1, in the order of their sets) and the
    position of an element in a set."""

    def __init__(self, directory):
        self.elements = Database(directory).elements
        self.file = read_file(directory / "coefficients.cvl")

    def size(self, name):
        return len(self.elements[name])

    def at(self, element, name):
        return self.elements[name].index(element) + 1

    def component(self, positions, names):
        """The number of a component (or a row) from its positions, the first fastest."""
        number, stride = 0, 1
        for position, name in zip(positions, names, strict=True):
            number += (position - 1) * stride
            stride *= self.size(name)
        return number + 1

    def __getattr__(self, coefficient):
        header = self.file[f"{MODEL.coefficient(coefficient).number:04}"]
        return lambda *indices: f32(header[tuple(index - 1 for index in indices)])


class Row(dict):
    """The entries of one row: a term's value of exactly zero is left out, and a value that meets an earlier one
    of the row in its column is added to it."""

    def put(self, column, value):
        value = f32(value)
        if value != 0:
            self[column] = f32(self[column] + value) if column in self else value


def per_region(d, fill):
    expected = {}
    for r in range(1, d.size("REGIONS") + 1):
        row = Row()
        fill(r, row)
        expected.update({(r, column): value for column, value in row.items()})
    return expected


def each_row(d, sets, column_of, value_of):
    """One entry per row of an equation over `sets`, left out when it is zero: the positions of the row's elements
    are the arguments of both."""
    expected = {}
    sizes = [d.size(name) for name in sets]
    for number in range(1, numpy.prod(sizes, dtype=int) + 1):
        positions, rest = [], number - 1
        for size in sizes:
            positions.append(rest % size + 1)
            rest //= size
        value = f32(value_of(*positions))
        if value != 0:
            expected[(number, column_of(*positions))] = value
    return expected


def endowment_blocks(d):
    mobile, sluggish, endowments = (d.elements[name] for name in ("MOBILE", "ENDWS_COMM", "ENDOWMENTS"))
    producers = d.elements["PRODUCERS"]
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    supplied = lambda j: d.at(producers[j - 1], "SUPPLIES")
    producer = lambda j, r: d.component([supplied(j), r], ["SUPPLIES", "REGIONS"])
    firm = lambda element, j, r: d.component([d.at(element, "ENDOWMENTS"), j, r],
                                             ["ENDOWMENTS", "PRODUCERS", "REGIONS"])
    etax = lambda element, j, r: d.ETAX(d.at(element, "ENDOWMENTS"), j, r)
    jobs = range(1, len(producers) + 1)

    def pfe(r, row):
        for j in jobs:
            for k in mobile:
                row.put(firm(k, j, r), d.SIGMA_ENDW(j) * etax(k, j, r))
        for j in jobs:
            for i in endowments:
                row.put(firm(i, j, r), d.C00272(d.at(i, "ENDOWMENTS"), j, r))
        for j in jobs:
            for k in sluggish:
                row.put(firm(k, j, r), d.SIGMA_ENDW(j) * etax(k, j, r))

    def afecom(r, row):
        for i in endowments:
            row.put(d.at(i, "ENDOWMENTS"), d.C00275(d.at(i, "ENDOWMENTS"), r))
        for k, element in enumerate(mobile, 1):
            row.put(d.at(element, "ENDOWMENTS"), d.C00276(k, r))
        for k, element in enumerate(sluggish, 1):
            row.put(d.at(element, "ENDOWMENTS"), d.C00277(k, r))

    def afeall(r, row):
        for j in jobs:
            for i in endowments:
                row.put(firm(i, j, r), d.C00280(d.at(i, "ENDOWMENTS"), j, r))
        for part in (mobile, sluggish):
            for j in jobs:
                for k in part:
                    row.put(firm(k, j, r), -f32(f32(d.SIGMA_ENDW(j) - f32(1)) * etax(k, j, r)))

    def pmes(r, row):
        for j in jobs:
            for k, element in enumerate(sluggish, 1):
                row.put(d.component([k, j, r], ["ENDWS_COMM", "PRODUCERS", "REGIONS"]), -etax(element, j, r))

    mp, sp, out = ("MOBILE", "PRODUCERS", "REGIONS"), ("ENDWS_COMM", "PRODUCERS", "REGIONS"), ("PRODUCERS", "REGIONS")
    goods = [d.at(good, "PRODUCERS") for good in d.elements["GOODS"]]
    return [
        ("MPFACTPRICE", "pm", each_row(d, mp, lambda i, j, r: supply(mobile[i - 1], r), lambda *_: -1)),
        ("MPFACTPRICE", "pfe", each_row(d, mp, lambda i, j, r: firm(mobile[i - 1], j, r), lambda *_: 1)),
        ("SPFACTPRICE", "pfe", each_row(d, sp, lambda i, j, r: firm(sluggish[i - 1], j, r), lambda *_: 1)),
        ("TFURATIO", "pm", per_region(d, lambda r, row: [row.put(supply(k, r), d.C00269(n, r))
                                                         for n, k in enumerate(mobile, 1)])),
        ("TFURATIO", "ps", per_region(d, lambda r, row: [row.put(producer(j, r), d.C00270(j, r)) for j in jobs])),
        ("TFURATIO", "qo", per_region(d, lambda r, row: [row.put(producer(j, r), d.C00271(j, r)) for j in jobs])),
        ("TFURATIO", "pfe", per_region(d, pfe)),
        ("TFURATIO", "pmes", per_region(d, pmes)),
        ("TFURATIO", "del_taxrfu", per_region(d, lambda r, row: row.put(r, f32(100) * d.INCOME(r)))),
        ("TFURATIO", "afecom", per_region(d, afecom)),
        ("TFURATIO", "afeall", per_region(d, afeall)),
        ("OUTPUTPRICES", "pm", each_row(d, out, producer, lambda *_: -1)),
        ("OUTPUTPRICES", "ps", each_row(d, out, producer, lambda *_: 1)),
        ("OUTPUTPRICES", "to", each_row(d, out, producer, lambda *_: -1)),
        ("TOUTRATIO", "pm", per_region(d, lambda r, row: [row.put(producer(j, r), -d.PTAX(supplied(j), r))
                                                          for j in jobs])),
        ("TOUTRATIO", "qo", per_region(d, lambda r, row: [row.put(producer(j, r), -d.PTAX(supplied(j), r))
                                                          for j in jobs])),
        # the power of the tax on the traded goods only: investment buys the capital goods at their supply price
        ("TOUTRATIO", "to", per_region(d, lambda r, row: [row.put(producer(j, r), d.VOA(supplied(j), r))
                                                          for j in goods])),
        ("TOUTRATIO", "del_taxrout", per_region(d, lambda r, row: row.put(r, f32(100) * d.INCOME(r)))),
    ]


def trade_blocks(d):
    goods = ("GOODS", "REGIONS")

    def shares(r, row):
        total = f32(0)
        for i in range(1, d.size("GOODS") + 1):
            total = f32(total - d.XWCONSHREV(i, r))
        row.put(r, -total)

    return [
        ("TRADEBAL_i", "vxwfob", each_row(d, goods, lambda i, r: d.component([i, r], goods),
                                          lambda i, r: -f32(d.VXW(i, r) / f32(100)))),
        ("TRADEBAL_i", "viwcif", each_row(d, goods, lambda i, r: d.component([i, r], goods),
                                          lambda i, r: f32(d.VIW(i, r) / f32(100)))),
        ("TRADEBALANCE", "vxwreg", per_region(d, lambda r, row: row.put(r, -f32(d.VXWREGION(r) / f32(100))))),
        ("TRADEBALANCE", "viwreg", per_region(d, lambda r, row: row.put(r, f32(d.VIWREGION(r) / f32(100))))),
        ("DTBALRATIO", "DTBALR", per_region(d, lambda r, row: row.put(r, f32(100) * d.INCOME(r)))),
        ("PRIVDMNDSEV", "pop", each_row(d, goods, lambda i, r: r, lambda i, r: d.EYEV(i, r) - f32(1))),
        ("UTILELASPRIVEV", "ypev", per_region(d, shares)),
    ]


def welfare_blocks(d):
    """The contributions of each endowment and of all technical change to a region's equivalent variation: each
    flow weighted by 0.01 * EVSCALFACT(r), formed first, with the condensed coefficients of the blocks that zgcsm2
    builds. An element is found in the set of a coefficient's argument, or of a variable's, by its name."""
    regions, goods, producers = (range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS", "PRODUCERS"))
    endowments, margins = d.elements["ENDOWMENTS"], d.elements["MARGINS"]
    scale = lambda r: f32(f32(0.01) * d.EVSCALFACT(r))
    supplied = lambda element: d.at(element, "SUPPLIES")
    producer = lambda j: supplied(d.elements["PRODUCERS"][j - 1])
    endowment = lambda e, r: d.component([d.at(e, "ENDOWMENTS"), r], ["ENDOWMENTS", "REGIONS"])
    weighted = lambda e, r: f32(scale(r) * d.VOA(supplied(e), r))
    each_endowment = lambda value: {(endowment(e, r), column): f32(v)
                                    for r in regions for e in endowments
                                    for column, v in [value(e, r)] if v != 0}
    techr = [
        ("ams", lambda r, row: [row.put(d.component([i, s, r], ["GOODS", "REGIONS", "REGIONS"]),
                                        -f32(scale(r) * d.VIMS(i, s, r))) for s in regions for i in goods]),
        ("aosec", lambda r, row: [row.put(j, -f32(scale(r) * d.VOA(producer(j), r))) for j in producers]),
        ("aoreg", lambda r, row: row.put(r, d.C00206(r))),
        ("aoall", lambda r, row: [row.put(d.component([j, r], ["PRODUCERS", "REGIONS"]),
                                          -f32(scale(r) * d.VOA(producer(j), r))) for j in producers]),
        ("avasec", lambda r, row: [row.put(j, -f32(scale(r) * d.VVA(j, r))) for j in producers]),
        ("avareg", lambda r, row: row.put(r, d.C00207(r))),
        ("afcom", lambda r, row: [row.put(i, d.C00213(i, r)) for i in goods]),
        ("afsec", lambda r, row: [row.put(j, d.C00214(j, r)) for j in producers]),
        ("afreg", lambda r, row: row.put(r, d.C00215(r))),
        ("afall", lambda r, row: [row.put(d.component([i, j, r], ["GOODS", "PRODUCERS", "REGIONS"]),
                                          -f32(f32(d.VIFA(i, j, r) + d.VDFA(i, j, r)) * scale(r)))
                                  for j in producers for i in goods]),
        ("afecom", lambda r, row: [row.put(d.at(e, "ENDOWMENTS"), d.C00263(d.at(e, "ENDOWMENTS"), r))
                                   for e in endowments]),
        ("afesec", lambda r, row: [row.put(j, d.C00264(j, r)) for j in producers]),
        ("afereg", lambda r, row: row.put(r, d.C00265(r))),
        ("afeall", lambda r, row: [row.put(d.component([d.at(e, "ENDOWMENTS"), j, r],
                                                       ["ENDOWMENTS", "PRODUCERS", "REGIONS"]),
                                           -f32(scale(r) * d.VFA(d.at(e, "INPUTS"), j, r)))
                                   for j in producers for e in endowments]),
        ("atm", lambda r, row: [row.put(d.at(m, "GOODS"), d.C00350(k, r)) for k, m in enumerate(margins, 1)]),
        ("atf", lambda r, row: [row.put(i, d.C00351(i, r)) for i in goods]),
        ("ats", lambda r, row: [row.put(s, d.C00352(s, r)) for s in regions]),
        ("atd", lambda r, row: row.put(r, d.C00353(r))),
        ("ev_tech", lambda r, row: row.put(r, 1)),
    ]
    return [
        ("CONT_EV_endwir", "qo", each_endowment(lambda e, r: (d.component([supplied(e), r], ["SUPPLIES", "REGIONS"]),
                                                               -weighted(e, r)))),
        ("CONT_EV_endwir", "pop", each_endowment(lambda e, r: (r, weighted(e, r)))),
        ("CONT_EV_endwir", "ev_endowment", each_endowment(lambda e, r: (endowment(e, r), 1))),
    ] + [("CONT_EV_techr", variable, per_region(d, fill)) for variable, fill in techr]


class EquationEntriesOnData(unittest.TestCase):
    def test_the_entries_equal_their_formulas_worked_out_from_the_coefficients(self):
        for size in sizes_of(["tiny", "small"], "tiny"):
            example = ExampleRun(self, size)
            for name, options in (("coefficients.cmf", []), ("system.cmf", ["-nosim"])):
                if name == "system.cmf":
                    closure = (example.directory / "standard_closure.cmf").read_text()
                    (example.directory / name).write_text(SYSTEM + closure)
                result = example.run(name, options)
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
            d = Data(example.directory)
            equations = EquationsFile(example.directory / "system.eq4")
            rows_of, rows = {}, 0
            for equation in CONDENSED:
                count = int(numpy.prod([d.size(s.name) for s in equation.sets], dtype=int))
                rows_of[equation.name] = (rows, count)
                rows += count
            self.assertEqual(rows, equations.rows)
            stored = {}
            for number, (variable, component) in enumerate(equations.columns):
                for at in range(equations.pointers[number], equations.pointers[number + 1]):
                    stored.setdefault(variable, []).append((equations.row_numbers[at], component,
                                                            f32(equations.entries[at])))
            blocks = endowment_blocks(d) + trade_blocks(d) + welfare_blocks(d)
            for equation_name, variable, expected in blocks:
                with self.subTest(size=size, equation=equation_name, variable=variable):
                    first, count = rows_of[equation_name]
                    found = {(row - first, component): value for row, component, value in stored[variable]
                             if first < row <= first + count}
                    # Values of one column that cancel exactly leave a zero, which the store may keep or drop.
                    self.assertTrue(expected)
                    self.assertEqual({key: value for key, value in found.items() if value != 0},
                                     {key: value for key, value in expected.items() if value != 0})


if __name__ == "__main__":
    unittest.main()
