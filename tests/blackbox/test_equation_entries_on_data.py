"""Entries of the Equations file against the same entries worked out here, in single precision and in the order of
their operations, from the coefficients that the program writes to its CVL file: the endowment prices and taxes
of firms and the output tax (equations 33 to 40), the trade balances and the demand at initial prices
(equations 134 to 140), the welfare effects of the prices of saving and capital goods, of endowment growth, of each
endowment and of technical change (equations 181 to 184);
the taxes on intermediate inputs and the firms' domestic demand (equations 29 and 32), the firms' zero profits
in their prices and in the technical change of the goods they buy (equation 41), the regional price index and
the utility (equations 82 and 83), the income equivalent of utility and the regional equivalent variation
(equations 147 and 148), and the welfare effects of population and of the allocative efficiency of
the taxes on endowments and on goods (equations 153, 178 and 179); the real returns of the endowments and the price
indices of a region's endowments and of the goods that it sells and buys (equations 94, 95, 97 and 98), and the
export, import and world prices with the parts of the terms of trade (equations 199 to 210); the demands and taxes
of government and households (equations 3 to 20) and world output and its use (equations 132 and 133); the market
clearing of the traded goods and of the imports (equations 86 to 88), the world price index of endowments, the terms
of trade and the value and price of GDP (equations 96 and 99 to 101); the world rates of return and investment
under each investment rule (equations 50 to 52), the prices of capital goods and saving, the export tax and the
import prices (equations 53 to 59), the technical change of the firms' inputs in their zero profits (equation 41),
capital and capital goods (equations 42 to 45 and 47), the import demand and the import tax (equations 60 and 61),
the income tax, the prices and supplies of the sluggish endowments, endowment income and regional income (equations
70 to 73 and 76); the world use and price of the margins, their supply by region and the prices of the endowments to
their owners (equations 63, 64, 67 and 69), the market clearing of the mobile and the sluggish endowments (equations
89 and 90); the decomposition of the equivalent variation and the welfare effects of technical change and capital,
and the export prices of the margins (equations 150, 185 to 198); the export and import prices by good, the price
of world use and the export quantities (equations 114, 115, 119 and 123 to 125); the entries of the distribution
parameters in equations 83, 147, 150 and 152, zero on the first step, are left out.
The element lists come from the database; the rows of an equation start after those of the equations before it."""

import dataclasses
import functools
import unittest

from database_files import MODEL, Database, sizes_of
from equation_system import EquationsFile
from example_run import ExampleRun
from header_array import read_file
from single_precision import f32, numpy, total
from yarvmodel import load_system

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


def rows_of_sets(d, sets):
    """The rows of an equation over `sets`, the first set varying fastest: each row's number and the positions of
    its elements."""
    sizes = [d.size(name) for name in sets]
    for number in range(1, numpy.prod(sizes, dtype=int) + 1):
        positions, rest = [], number - 1
        for size in sizes:
            positions.append(rest % size + 1)
            rest //= size
        yield number, positions


def each_row(d, sets, column_of, value_of):
    """One entry per row of an equation over `sets`, left out when it is zero: the positions of the row's elements
    are the arguments of both."""
    expected = {}
    for number, positions in rows_of_sets(d, sets):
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


def income_equivalent_blocks(d):
    """The income equivalent of utility and the regional equivalent variation (equations 147 and 148): 1 and -1
    divided by UTILELASEV(r) at pop and yev, exact negatives of each other, with the generic -1 at utility_shift and
    1 at u_region; -(INCOMEEV(r) / 100) at yev, the division rounded before the sign changes, and the generic 1 at
    welfare. The entries of the distribution parameters, zero on the first step, are in ZERO_AT_THE_FIRST_STEP."""
    over_elasticity = lambda numerator: lambda r, row: row.put(r, f32(numerator) / d.UTILELASEV(r))
    return [
        ("INCOME_EQUIV", "pop", per_region(d, over_elasticity(1))),
        ("INCOME_EQUIV", "utility_shift", per_region(d, lambda r, row: row.put(r, -1))),
        ("INCOME_EQUIV", "u_region", per_region(d, lambda r, row: row.put(r, 1))),
        ("INCOME_EQUIV", "yev", per_region(d, over_elasticity(-1))),
        ("EVREG", "yev", per_region(d, lambda r, row: row.put(r, -(d.INCOMEEV(r) / f32(100))))),
        ("EVREG", "welfare", per_region(d, lambda r, row: row.put(r, 1))),
    ]


def saving_and_endowment_blocks(d):
    """The welfare effects of the prices of saving and capital goods and of the growth of endowments (equations 181
    and 182): e = 0.01 * EVSCALFACT(r) is formed first and then times the flow; the entry of pop takes the values of
    a region's endowments away from 0 one by one, adds the depreciation, and is multiplied by e, the sign changed
    last. An endowment reaches VOA and qo through its position in SUPPLIES, found by its name."""
    endowments = d.elements["ENDOWMENTS"]
    scale = lambda r: f32(f32(0.01) * d.EVSCALFACT(r))
    supplied = lambda e: d.at(e, "SUPPLIES")

    def pop(r, row):
        total = f32(0)
        for e in endowments:
            total = f32(total - d.VOA(supplied(e), r))
        row.put(r, -f32(f32(total + d.VDEP(r)) * scale(r)))

    return [
        ("CNT_EV_cgdsr", "psave", per_region(d, lambda r, row: row.put(r, f32(scale(r) * d.SAVE(r))))),
        ("CNT_EV_cgdsr", "pcgds", per_region(d, lambda r, row: row.put(r, -f32(scale(r) * d.NETINV(r))))),
        ("CNT_EV_cgdsr", "pxwwld",
         per_region(d, lambda r, row: row.put(1, -f32(f32(d.SAVE(r) - d.NETINV(r)) * scale(r))))),
        ("CNT_EV_cgdsr", "ev_cgds_price", per_region(d, lambda r, row: row.put(r, 1))),
        ("CONT_EV_endwr", "qo", per_region(d, lambda r, row: [
            row.put(d.component([supplied(e), r], ["SUPPLIES", "REGIONS"]), -f32(scale(r) * d.VOA(supplied(e), r)))
            for e in endowments])),
        ("CONT_EV_endwr", "kb", per_region(d, lambda r, row: row.put(r, f32(scale(r) * d.VDEP(r))))),
        ("CONT_EV_endwr", "pop", per_region(d, pop)),
        ("CONT_EV_endwr", "ev_endowments", per_region(d, lambda r, row: row.put(r, 1))),
    ]


def per_row(d, sets, fill):
    """The entries of an equation over `sets`, built row by row: fill gets the positions of the row's elements
    and the row, whose terms meet by column."""
    expected = {}
    for number, positions in rows_of_sets(d, sets):
        row = Row()
        fill(*positions, row)
        expected.update({(number, column): value for column, value in row.items()})
    return expected


def production_blocks(d):
    """TIURATIO and INDDOM: the taxes on the firms' intermediate inputs and their demand for domestic goods."""
    goods, producers = d.elements["GOODS"], d.elements["PRODUCERS"]
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    jobs, kinds = range(1, len(producers) + 1), range(1, len(goods) + 1)
    sh, si, fm = d.SIGMA_HOME, d.SIGMA_INPUTS, d.FMSHR
    inddom = ("GOODS", "PRODUCERS", "REGIONS")
    less_one = lambda j: -f32(si(j) - f32(1))
    return [
        ("TIURATIO", "pm", per_region(d, lambda r, row: [row.put(supply(goods[i - 1], r), d.C00228(i, r))
                                                         for i in kinds])),
        ("TIURATIO", "ps", per_region(d, lambda r, row: [row.put(supply(producers[j - 1], r), d.C00230(j, r))
                                                         for j in jobs])),
        ("TIURATIO", "qo", per_region(d, lambda r, row: [row.put(supply(producers[j - 1], r), d.C00231(j, r))
                                                         for j in jobs])),
        ("TIURATIO", "del_taxriu", per_region(d, lambda r, row: row.put(r, f32(100) * d.INCOME(r)))),
        ("TIURATIO", "afall", per_region(d, lambda r, row: [
            row.put(d.component([i, j, r], inddom), -f32(f32(si(j) - f32(1)) * d.IFTAX(i, j, r)))
            for j in jobs for i in kinds])),
        ("INDDOM", "pm", each_row(d, inddom, lambda i, j, r: supply(goods[i - 1], r),
                                  lambda i, j, r: sh(i) - f32(f32(f32(1) - fm(i, j, r)) * f32(sh(i) - si(j))))),
        ("INDDOM", "pim", each_row(d, inddom, lambda i, j, r: d.component([i, r], ["GOODS", "REGIONS"]),
                                   lambda i, j, r: -f32(f32(sh(i) - si(j)) * fm(i, j, r)))),
        ("INDDOM", "ps", each_row(d, inddom, lambda i, j, r: supply(producers[j - 1], r), lambda i, j, r: -si(j))),
        ("INDDOM", "qo", each_row(d, inddom, lambda i, j, r: supply(producers[j - 1], r), lambda *_: -1)),
        ("INDDOM", "aosec", each_row(d, inddom, lambda i, j, r: j, lambda i, j, r: less_one(j))),
        ("INDDOM", "aoreg", each_row(d, inddom, lambda i, j, r: r, lambda i, j, r: less_one(j))),
        ("INDDOM", "aoall", each_row(d, inddom, lambda i, j, r: d.component([j, r], ["PRODUCERS", "REGIONS"]),
                                     lambda i, j, r: less_one(j))),
        ("INDDOM", "afcom", each_row(d, inddom, lambda i, j, r: i, lambda i, j, r: less_one(j))),
        ("INDDOM", "afsec", each_row(d, inddom, lambda i, j, r: j, lambda i, j, r: less_one(j))),
        ("INDDOM", "afreg", each_row(d, inddom, lambda i, j, r: r, lambda i, j, r: less_one(j))),
        ("INDDOM", "afall", each_row(d, inddom, lambda i, j, r: d.component([i, j, r], inddom),
                                     lambda i, j, r: less_one(j))),
    ]


def zero_profit_blocks(d):
    """ZEROPROFITS: the prices of the goods, domestic and imported, that the firms buy, reached through a good's
    place among the producers and the supplies and through its place among the inputs; the firms' own supply
    price; their endowment prices; and the technical change of each good."""
    goods, producers = d.elements["GOODS"], d.elements["PRODUCERS"]
    endowments = d.elements["ENDOWMENTS"]
    rows = ("PRODUCERS", "REGIONS")
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    stc = lambda element, j, r: d.STC(d.at(element, "INPUTS"), j, r)

    def over(elements, column, value):
        return per_row(d, rows, lambda j, r, row: [row.put(column(k, element, j, r), value(k, element, j, r))
                                                   for k, element in enumerate(elements, 1)])

    return [
        ("ZEROPROFITS", "pm", over(goods, lambda i, g, j, r: supply(g, r),
                                   lambda i, g, j, r: -f32(f32(f32(1) - d.FMSHR(i, j, r)) * stc(g, j, r)))),
        ("ZEROPROFITS", "pim", over(goods, lambda i, g, j, r: d.component([i, r], ["GOODS", "REGIONS"]),
                                    lambda i, g, j, r: -f32(stc(g, j, r) * d.FMSHR(i, j, r)))),
        ("ZEROPROFITS", "ps", each_row(d, rows, lambda j, r: supply(producers[j - 1], r), lambda *_: 1)),
        ("ZEROPROFITS", "pfe", over(endowments,
                                    lambda i, e, j, r: d.component([i, j, r], ["ENDOWMENTS", *rows]),
                                    lambda i, e, j, r: -stc(e, j, r))),
        ("ZEROPROFITS", "afcom", over(goods, lambda i, g, j, r: i, lambda i, g, j, r: stc(g, j, r))),
    ]

def capital_blocks(d):
    """ZEROPROFITS: the technical change of each good and of each endowment the firms use, weighed by its share
    of cost; KAPSVCES and KAPRENTAL: the supply and price of each capital endowment by its share of the region's
    capital; CAPGOODS and PRCGOODS: those of each capital good by its share of the region's investment; KEND: the
    capital stock at the start of the period."""
    goods, endowments = d.elements["GOODS"], d.elements["ENDOWMENTS"]
    capital, invgoods = d.elements["CAPITAL"], d.elements["INVGOODS"]
    rows = ("PRODUCERS", "REGIONS")
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    stc = lambda element, j, r: d.STC(d.at(element, "INPUTS"), j, r)
    voa = lambda element, r: d.VOA(d.at(element, "SUPPLIES"), r)

    def over(elements, column):
        return per_row(d, rows, lambda j, r, row: [row.put(column(k, j, r), stc(element, j, r))
                                                   for k, element in enumerate(elements, 1)])

    def shares(elements, denominator):
        return per_region(d, lambda r, row: [row.put(supply(h, r), f32(-voa(h, r)) / denominator(r))
                                             for h in elements])

    capital_value = lambda r: total(lambda h: voa(capital[h - 1], r), len(capital))
    return [
        ("ZEROPROFITS", "afall", over(goods, lambda k, j, r: d.component([k, j, r], ["GOODS", *rows]))),
        ("ZEROPROFITS", "afecom", over(endowments, lambda k, j, r: k)),
        ("ZEROPROFITS", "afeall", over(endowments, lambda k, j, r: d.component([k, j, r], ["ENDOWMENTS", *rows]))),
        ("KAPSVCES", "qo", shares(capital, capital_value)),
        ("KAPRENTAL", "ps", shares(capital, capital_value)),
        ("CAPGOODS", "qo", shares(invgoods, d.REGINV)),
        ("PRCGOODS", "ps", shares(invgoods, d.REGINV)),
        ("KEND", "kb", per_region(d, lambda r, row: row.put(r, -f32(f32(1) - d.INVKERATIO(r))))),
    ]


def import_demand_blocks(d):
    """IMPORTDEMAND: the demand for imports of a good by source in the import prices, the technical change of
    imports and of transport, and the export taxes; TIMPRATIO: the import tax in the prices and taxes of the
    imports and in the change of the tax ratio."""
    goods, margins = d.elements["GOODS"], d.elements["MARGINS"]
    sigma = d.SIGMA_SOURCE
    flow = ("GOODS", "REGIONS", "REGIONS")
    supply = lambda i, r: d.component([d.at(goods[i - 1], "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    margin = lambda m: d.at(margins[m - 1], "GOODS")
    factor = lambda i, r, s: f32(sigma(i) * d.TRNSHR(i, r, s))
    condensed = lambda i, r, s: -f32(sigma(i) * d.C00349(i, r, s))
    fob = lambda i, r, s: -f32(sigma(i) * d.FOBSHR(i, r, s))
    tax = lambda i, r, s: f32(d.MTAX(i, r, s) * d.FOBSHR(i, r, s))
    n1, n2 = d.size("REGIONS"), d.size("GOODS")

    def per_margin(column, sign):
        return per_row(d, flow, lambda i, r, s, row: [
            row.put(column(m), f32(sign * f32(factor(i, r, s) * d.VTFSD_MSH(m, i, r, s))))
            for m in range(1, len(margins) + 1)])

    def taxed(column, sign):
        return per_region(d, lambda s, row: [row.put(column(i, r, s), f32(sign * tax(i, r, s)))
                                             for r in range(1, n1 + 1) for i in range(1, n2 + 1)])

    return [
        ("IMPORTDEMAND", "pm", each_row(d, flow, lambda i, r, s: supply(i, r),
                                        lambda i, r, s: f32(sigma(i) * d.FOBSHR(i, r, s)))),
        ("IMPORTDEMAND", "ams", each_row(d, flow, lambda *row: d.component(row, flow),
                                         lambda i, r, s: -f32(sigma(i) - f32(1)))),
        ("IMPORTDEMAND", "tx", each_row(d, flow, lambda i, r, s: d.component([i, r], flow[:2]), fob)),
        ("IMPORTDEMAND", "txs", each_row(d, flow, lambda *row: d.component(row, flow), fob)),
        ("IMPORTDEMAND", "atm", per_margin(margin, -1)),
        ("IMPORTDEMAND", "atf", each_row(d, flow, lambda i, r, s: i, condensed)),
        ("IMPORTDEMAND", "ats", each_row(d, flow, lambda i, r, s: r, condensed)),
        ("IMPORTDEMAND", "atd", each_row(d, flow, lambda i, r, s: s, condensed)),
        ("IMPORTDEMAND", "pt", per_margin(lambda m: m, 1)),
        ("TIMPRATIO", "pm", taxed(lambda i, r, s: supply(i, r), -1)),
        ("TIMPRATIO", "del_taxrimp", per_region(d, lambda s, row: row.put(s, f32(100) * d.INCOME(s)))),
        ("TIMPRATIO", "tx", taxed(lambda i, r, s: d.component([i, r], flow[:2]), 1)),
        ("TIMPRATIO", "txs", taxed(lambda i, r, s: d.component([i, r, s], flow), 1)),
        ("TIMPRATIO", "atm", per_region(d, lambda s, row: [row.put(margin(m), d.C00362(m, s))
                                                           for m in range(1, len(margins) + 1)])),
    ]


def price_index_and_utility_blocks(d):
    """PRICEINDEXREG and UTILITY: the government's share of the regional price index and the utility per head."""
    goods = d.elements["GOODS"]
    kinds = range(1, len(goods) + 1)
    supply = lambda i, r: d.component([d.at(goods[i - 1], "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    quotient = lambda i, r: f32(-f32(d.XSHRGOV(r) * d.VGA(i, r)) / d.GOVEXP(r))
    utility = lambda numerator: per_region(d, lambda r, row: row.put(r, f32(f32(numerator) / d.UTILELAS(r))))
    return [
        ("PRICEINDEXREG", "pm", per_region(d, lambda r, row: [
            row.put(supply(i, r), quotient(i, r) * f32(f32(1) - d.GMSHR(i, r))) for i in kinds])),
        ("PRICEINDEXREG", "pim", per_region(d, lambda r, row: [
            row.put(d.component([i, r], ["GOODS", "REGIONS"]), quotient(i, r) * d.GMSHR(i, r)) for i in kinds])),
        ("UTILITY", "y", utility(-1)),
        ("UTILITY", "pop", utility(1)),
        ("UTILITY", "p", utility(1)),
    ]


# The utilities of the three uses of income, and the same at initial prices, are 1 until the data are first updated,
# so that on the first step every entry of the distribution parameters in UTILITY (-loge(1) * DPARPRIV(r)) and in
# CNT_WEV_dpar (a weight times loge(1 / 1)) is a zero, which is left out.
ZERO_AT_THE_FIRST_STEP = [(equation, variable)
                          for equation in ("UTILITY", "INCOME_EQUIV", "CNT_WEV_dpar", "EV_DECOMPOSITION")
                          for variable in ("dppriv", "dpgov", "dpsave")]


def allocative_efficiency_blocks(d):
    """The welfare effects of population and of the allocative efficiency of the taxes on each endowment and on
    each good: the tax flows weighted by E(r) = 0.01 * EVSCALFACT(r), formed first, and the condensed
    coefficients, which enter unscaled."""
    goods, producers, endowments = (d.elements[name] for name in ("GOODS", "PRODUCERS", "ENDOWMENTS"))
    regions, kinds, jobs = (range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS", "PRODUCERS"))
    factors = range(1, len(endowments) + 1)
    two = lambda a, b, sets: d.component([a, b], sets)
    three = lambda a, b, c, sets: d.component([a, b, c], sets)
    supply = lambda element, r: two(d.at(element, "SUPPLIES"), r, ["SUPPLIES", "REGIONS"])
    job = lambda j, r: supply(producers[j - 1], r)
    scale = lambda r: f32(f32(0.01) * d.EVSCALFACT(r))
    k56, k72, k77 = d.SIGMA_HOME, d.SIGMA_INPUTS, d.SIGMA_ENDW
    gr, er = ["GOODS", "REGIONS"], ["ENDOWMENTS", "REGIONS"]
    epr, gpr, grr = ["ENDOWMENTS", "PRODUCERS", "REGIONS"], ["GOODS", "PRODUCERS", "REGIONS"], ["GOODS", "REGIONS",
                                                                                              "REGIONS"]

    # CONT_EV_alleffir_E, row (i, r) of endowment i: t(j) = E(r) * ETAX(i, j, r)
    tax = lambda i, j, r: f32(scale(r) * d.ETAX(i, j, r))
    endowment_rows = lambda fill: per_row(d, er, fill)
    spread = lambda j: f32(k77(j) - k72(j))
    technical = lambda i, j, r: -f32(f32(k72(j) - f32(1)) * tax(i, j, r))

    def qo_e(i, r, row):
        row.put(supply(endowments[i - 1], r), -f32(scale(r) * d.PTAX(d.at(endowments[i - 1], "SUPPLIES"), r)))
        for j in jobs:
            row.put(job(j, r), -tax(i, j, r))

    def pfe_e(i, r, row):
        for j in jobs:
            row.put(three(i, j, r, epr), f32(tax(i, j, r) * k77(j)))
        for j in jobs:
            for k in factors:
                row.put(three(k, j, r, epr), -f32(f32(tax(i, j, r) * spread(j)) * d.SVA(k, j, r)))

    def afecom_e(i, r, row):
        for k in factors:
            row.put(k, d.C00321(i, k, r))
        row.put(i, d.C00322(i, r))

    def afeall_e(i, r, row):
        for j in jobs:
            for k in factors:
                row.put(three(k, j, r, epr), f32(f32(tax(i, j, r) * spread(j)) * d.SVA(k, j, r)))
        for j in jobs:
            row.put(three(i, j, r, epr), -f32(f32(k77(j) - f32(1)) * tax(i, j, r)))

    endowment = [
        ("ps", lambda i, r, row: [row.put(job(j, r), -f32(tax(i, j, r) * k72(j))) for j in jobs]),
        ("qo", qo_e),
        ("pfe", pfe_e),
        ("aosec", lambda i, r, row: [row.put(j, technical(i, j, r)) for j in jobs]),
        ("aoall", lambda i, r, row: [row.put(two(j, r, ["PRODUCERS", "REGIONS"]), technical(i, j, r)) for j in jobs]),
        ("avasec", lambda i, r, row: [row.put(j, technical(i, j, r)) for j in jobs]),
        ("afecom", afecom_e),
        ("afesec", lambda i, r, row: [row.put(j, f32(f32(f32(spread(j) * d.C00261(j, r)) - f32(k77(j) - f32(1)))
                                                     * tax(i, j, r))) for j in jobs]),
        ("afeall", afeall_e),
        ("CNTalleffir", lambda i, r, row: row.put(two(d.at(endowments[i - 1], "INPUTS"), r, ["INPUTS", "REGIONS"]),
                                                  1)),
    ]

    # CONT_EV_alleffir_T, row (i, r) of good i
    flow = lambda tax_of, i, r, *rest: f32(scale(r) * tax_of(i, *rest))
    good = lambda i, r: supply(goods[i - 1], r)
    quotient = lambda i, x, r: f32(-f32(flow(d.IGTAX, i, r, r) * d.VGA(x, r)) / d.GOVEXP(r))
    inputs = lambda i, j, r: f32(scale(r) * d.IFTAX(i, j, r))

    def pm_t(i, r, row):
        row.put(good(i, r), d.C00259(i, r))
        for x in kinds:
            row.put(good(x, r), f32(quotient(i, x, r) * f32(f32(1) - d.GMSHR(x, r))))

    def pim_t(i, r, row):
        row.put(two(i, r, gr), d.C00260(i, r))
        for x in kinds:
            row.put(two(x, r, gr), f32(quotient(i, x, r) * d.GMSHR(x, r)))

    def qo_t(i, r, row):
        row.put(good(i, r), -f32(scale(r) * d.PTAX(d.at(goods[i - 1], "SUPPLIES"), r)))
        for j in jobs:
            row.put(job(j, r), -inputs(i, j, r))

    def qxs_t(i, r, row):
        for s in regions:
            row.put(three(i, r, s, grr), -f32(scale(r) * d.XTAXD(i, r, s)))
        for s in regions:
            row.put(three(i, s, r, grr), -f32(scale(r) * d.MTAX(i, s, r)))

    def pp_t(i, r, row):
        private = flow(d.IPTAX, i, r, r)
        for k in kinds:
            row.put(two(k, r, gr), -f32(private * d.EP(i, k, r)))
        row.put(two(i, r, gr), -f32(private * k56(i)))

    technical_t = lambda i, j, r: -f32(inputs(i, j, r) * f32(k72(j) - f32(1)))
    good_taxes = [
        ("qgd", lambda i, r, row: row.put(two(i, r, gr), -flow(d.DGTAX, i, r, r))),
        ("pm", pm_t),
        ("pim", pim_t),
        ("qpd", lambda i, r, row: row.put(two(i, r, gr), -flow(d.DPTAX, i, r, r))),
        ("ps", lambda i, r, row: [row.put(job(j, r), -f32(inputs(i, j, r) * k72(j))) for j in jobs]),
        ("qo", qo_t),
        ("qfd", lambda i, r, row: [row.put(three(i, j, r, gpr), -f32(scale(r) * d.DFTAX(i, j, r))) for j in jobs]),
        ("qxs", qxs_t),
        ("pop", lambda i, r, row: row.put(r, f32(f32(flow(d.IPTAX, i, r, r) * f32(d.EY(i, r) - f32(1)))
                                                 + d.C00186(i, r)))),
        ("ug", lambda i, r, row: row.put(r, -flow(d.IGTAX, i, r, r))),
        ("yp", lambda i, r, row: row.put(r, -f32(flow(d.IPTAX, i, r, r) * d.EY(i, r)))),
        ("pp", pp_t),
        ("atpm", lambda i, r, row: row.put(two(i, r, gr), f32(flow(d.IPTAX, i, r, r) * k56(i)))),
        ("aosec", lambda i, r, row: [row.put(j, technical_t(i, j, r)) for j in jobs]),
        ("aoall", lambda i, r, row: [row.put(two(j, r, ["PRODUCERS", "REGIONS"]), technical_t(i, j, r))
                                     for j in jobs]),
        ("afsec", lambda i, r, row: [row.put(j, technical_t(i, j, r)) for j in jobs]),
        ("afall", lambda i, r, row: [row.put(three(i, j, r, gpr), technical_t(i, j, r)) for j in jobs]),
        ("CNTalleffir", lambda i, r, row: row.put(two(d.at(goods[i - 1], "INPUTS"), r, ["INPUTS", "REGIONS"]), 1)),
    ]
    return [
        ("CONT_EV_pop", "pop", per_region(d, lambda r, row: row.put(r, -f32(f32(0.01) * d.INCOMEEV(r))))),
    ] + [("CONT_EV_alleffir_E", variable, endowment_rows(fill)) for variable, fill in endowment] + [
        ("CONT_EV_alleffir_T", variable, per_row(d, gr, fill)) for variable, fill in good_taxes]


def price_link_blocks(d):
    """The export and import prices of each good and region, the world prices and the split of the terms of
    trade. The rows of EXPPRICE_NMRG and IMPPRICE1_* run over a subset of the goods, whose columns are found by the
    good's name in the set of each argument."""
    goods = d.elements["GOODS"]
    regions, kinds = (range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS"))
    two = lambda a, b: d.component([a, b], ["GOODS", "REGIONS"])
    three = lambda a, b, c: d.component([a, b, c], ["GOODS", "REGIONS", "REGIONS"])
    supply = lambda p, r: d.component([d.at(goods[p - 1], "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    good_of = lambda subset: lambda m: d.at(d.elements[subset][m - 1], "GOODS")
    p = good_of("NONMARGINS")
    exports = ("NONMARGINS", "REGIONS")
    blocks = [
        ("EXPPRICE_NMRG", "pm", each_row(d, exports, lambda m, r: supply(p(m), r), d.C00342)),
        ("EXPPRICE_NMRG", "tx", each_row(d, exports, lambda m, r: two(p(m), r), d.C00343)),
        ("EXPPRICE_NMRG", "txs", per_row(d, exports, lambda m, r, row: [
            row.put(three(p(m), r, s), d.SX_IRS(p(m), r, s)) for s in regions])),
        ("EXPPRICE_NMRG", "px_ir", each_row(d, exports, lambda m, r: two(p(m), r), lambda *_: 1)),
    ]
    for equation, subset in (("IMPPRICE1_MARG", "MARGINS"), ("IMPPRICE1_NMRG", "NONMARGINS")):
        rows, q = (subset, "REGIONS"), good_of(subset)
        share = lambda m, s, r, q=q: d.SM_IRS(q(m), s, r)
        blocks += [
            (equation, "pm", per_row(d, rows, lambda m, r, row, q=q, share=share: [
                row.put(supply(q(m), s), -share(m, s, r)) for s in regions])),
            (equation, "tx", per_row(d, rows, lambda m, r, row, q=q, share=share: [
                row.put(two(q(m), s), share(m, s, r)) for s in regions])),
            (equation, "txs", per_row(d, rows, lambda m, r, row, q=q, share=share: [
                row.put(three(q(m), s, r), share(m, s, r)) for s in regions])),
            (equation, "pm_ir", each_row(d, rows, lambda m, r, q=q: two(q(m), r), lambda *_: 1)),
        ]
    blocks.append(("IMPPRICE1_MARG", "pt", each_row(d, ("MARGINS", "REGIONS"), lambda m, r: m,
                                                    lambda m, r: -d.SMT_IR(m, r))))
    gr = ("GOODS", "REGIONS")
    net = lambda i, r: d.SX_IR(i, r) - d.SM_IR(i, r)
    one_per_good = lambda i, r: two(i, r)
    blocks += [
        ("WRLDPRICEi", "px_ir", per_row(d, ("GOODS",), lambda i, row: [row.put(two(i, r), -d.SW_IR(i, r))
                                                                     for r in regions])),
        ("WRLDPRICEi", "px_i", each_row(d, ("GOODS",), lambda i: i, lambda i: 1)),
        ("WRLDPRICE", "px_i", per_row(d, (), lambda row: [row.put(i, -d.SW_I(i)) for i in kinds])),
        ("WRLDPRICE", "px_", per_row(d, (), lambda row: row.put(1, 1))),
        ("c1_irEQ", "px_i", each_row(d, gr, lambda i, r: i, lambda i, r: -net(i, r))),
        ("c1_irEQ", "px_", each_row(d, gr, lambda i, r: 1, net)),
        ("c1_irEQ", "tot_world_i", each_row(d, gr, one_per_good, lambda *_: 1)),
        ("c2_irEQ", "px_ir", each_row(d, gr, one_per_good, lambda i, r: -d.SX_IR(i, r))),
        ("c2_irEQ", "px_i", each_row(d, gr, lambda i, r: i, d.SX_IR)),
        ("c2_irEQ", "tot_export_i", each_row(d, gr, one_per_good, lambda *_: 1)),
        ("c3_irEQ", "pm_ir", each_row(d, gr, one_per_good, d.SM_IR)),
        ("c3_irEQ", "px_i", each_row(d, gr, lambda i, r: i, lambda i, r: -d.SM_IR(i, r))),
        ("c3_irEQ", "tot_import_i", each_row(d, gr, one_per_good, lambda *_: 1)),
    ]
    for equation, parts, total in (("c1_rEQ", "tot_world_i", "tot_world"), ("c2_rEQ", "tot_export_i", "tot_export"),
                                   ("c3_rEQ", "tot_import_i", "tot_import")):
        blocks += [
            (equation, parts, per_region(d, lambda r, row: [row.put(two(i, r), -1) for i in kinds])),
            (equation, total, per_region(d, lambda r, row: row.put(r, 1))),
        ]
    return blocks + [("TOT2eq", variable, per_region(d, lambda r, row, value=value: row.put(r, value)))
                     for variable, value in (("tot_world", -1), ("tot_export", -1), ("tot_import", -1),
                                             ("tot_total", 1))]


def factor_and_trade_price_blocks(d):
    """The real returns of the endowments, a region's price index of its endowments and the price indices of the
    goods that it sells and buys: an endowment or a good is found in the set of each argument by its name; the
    two terms of the market prices in REGSUPRICE meet on the margins."""
    goods, margins, endowments = (d.elements[name] for name in ("GOODS", "MARGINS", "ENDOWMENTS"))
    regions, kinds = (range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS"))
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda a, b: d.component([a, b], ["GOODS", "REGIONS"])
    three = lambda a, b, c: d.component([a, b, c], ["GOODS", "REGIONS", "REGIONS"])
    er = ("ENDOWMENTS", "REGIONS")
    cif = lambda i, s, r: f32(d.VIWS(i, s, r) * d.FOBSHR(i, s, r))

    def sold(r, row):
        for j in kinds:
            row.put(supply(goods[j - 1], r), d.C00326(j, r))
        for k, element in enumerate(margins, 1):
            row.put(supply(element, r), -d.VST(k, r))

    bought = lambda place, value: per_region(d, lambda r, row: [row.put(place(i, s, r), value(i, s, r))
                                                                for s in regions for i in kinds])
    return [
        ("REALRETURN", "pm", each_row(d, er, lambda j, i: supply(endowments[j - 1], i), lambda *_: -1)),
        ("REALRETURN", "p_private", each_row(d, er, lambda j, i: i, lambda *_: 1)),
        ("REALRETURN", "p_endw_real", each_row(d, er, lambda j, i: d.component([j, i], er), lambda *_: 1)),
        ("PRIMFACTPR", "pm", per_region(d, lambda r, row: [row.put(supply(e, r), -d.VOM(d.at(e, "SUPPLIES"), r))
                                                           for e in endowments])),
        ("PRIMFACTPR", "p_endw_region", per_region(d, lambda r, row: row.put(r, d.VENDWREG(r)))),
        ("REGSUPRICE", "pm", per_region(d, sold)),
        ("REGSUPRICE", "tx", per_region(d, lambda r, row: [row.put(two(i, r), d.C00327(i, r)) for i in kinds])),
        ("REGSUPRICE", "txs", per_region(d, lambda r, row: [row.put(three(i, r, s), d.VXWD(i, r, s))
                                                            for s in regions for i in kinds])),
        ("REGSUPRICE", "p_sold", per_region(d, lambda r, row: row.put(r, d.VXWREGION(r)))),
        ("REGDEMPRICE", "pm", bought(lambda i, s, r: supply(goods[i - 1], s), lambda *a: -cif(*a))),
        ("REGDEMPRICE", "tx", bought(lambda i, s, r: two(i, s), cif)),
        ("REGDEMPRICE", "txs", bought(three, cif)),
        ("REGDEMPRICE", "atm", per_region(d, lambda r, row: [row.put(d.at(m, "GOODS"), d.C00367(k, r))
                                                             for k, m in enumerate(margins, 1)])),
        ("REGDEMPRICE", "atf", per_region(d, lambda r, row: [row.put(i, d.C00368(i, r)) for i in kinds])),
        ("REGDEMPRICE", "ats", per_region(d, lambda r, row: [row.put(s, d.C00369(s, r)) for s in regions])),
        ("REGDEMPRICE", "atd", per_region(d, lambda r, row: row.put(r, d.C00370(r)))),
        ("REGDEMPRICE", "pt", per_region(d, lambda r, row: [row.put(k, d.C00371(k, r))
                                                            for k in range(1, len(margins) + 1)])),
        ("REGDEMPRICE", "p_bought", per_region(d, lambda r, row: row.put(r, d.VIWREGION(r)))),
    ]


def final_demand_blocks(d):
    """The demands and taxes of government and households (equations 3 to 20): a good's column of pm is found by
    its name in SUPPLIES; in GHHLDDOM and PHHLDDOM the term of the row's own good meets the summed term in its
    column."""
    goods = d.elements["GOODS"]
    kinds = range(1, len(goods) + 1)
    gr = ("GOODS", "REGIONS")
    supply = lambda i, r: d.component([d.at(goods[i - 1], "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], gr)
    share = lambda i, r: f32(-d.VGA(i, r) / d.GOVEXP(r))
    domestic = lambda i, r: f32(f32(1) - d.GMSHR(i, r))
    sh = d.SIGMA_HOME

    def government_pm(i, s, row):
        row.put(supply(i, s), sh(i) - f32(domestic(i, s) * f32(sh(i) - f32(1))))
        for k in kinds:
            row.put(supply(k, s), share(k, s) * domestic(k, s))

    def government_pim(i, s, row):
        row.put(two(i, s), -f32(f32(sh(i) - f32(1)) * d.GMSHR(i, s)))
        for k in kinds:
            row.put(two(k, s), share(k, s) * d.GMSHR(k, s))

    def household_pp(i, r, row):
        for k in kinds:
            row.put(two(k, r), -d.EP(i, k, r))
        row.put(two(i, r), -sh(i))

    tax_rate = lambda r, row: row.put(r, f32(d.INCOME(r) * f32(100)))
    private_domestic = lambda i, r: -f32(f32(1) - d.PMSHR(i, r))
    return [
        ("GOVU", "pm", per_region(d, lambda r, row: [row.put(supply(i, r), share(i, r) * domestic(i, r))
                                                     for i in kinds])),
        ("GOVU", "pim", per_region(d, lambda r, row: [row.put(two(i, r), share(i, r) * d.GMSHR(i, r))
                                                      for i in kinds])),
        ("GHHLDDOM", "pm", per_row(d, gr, government_pm)),
        ("GHHLDDOM", "pim", per_row(d, gr, government_pim)),
        ("TGCRATIO", "pm", per_region(d, lambda r, row: [row.put(supply(i, r), d.C00174(i, r)) for i in kinds])),
        ("TGCRATIO", "del_taxrgc", per_region(d, tax_rate)),
        ("TPCRATIO", "pm", per_region(d, lambda r, row: [row.put(supply(i, r), -d.DPTAX(i, r)) for i in kinds])),
        ("TPCRATIO", "pim", per_region(d, lambda r, row: [
            row.put(two(i, r), -f32(f32(f32(1) - sh(i)) * d.IPTAX(i, r))) for i in kinds])),
        ("TPCRATIO", "del_taxrpc", per_region(d, tax_rate)),
        ("TPCRATIO", "atpm", per_region(d, lambda r, row: [
            row.put(two(i, r), -f32(d.VIPA(i, r) - f32(d.IPTAX(i, r) * sh(i)))) for i in kinds])),
        ("PCOMPRICE", "pm", each_row(d, gr, supply, private_domestic)),
        ("PCOMPRICE", "atpd", each_row(d, gr, two, private_domestic)),
        ("PHHLDDOM", "pm", each_row(d, gr, supply, lambda i, r: sh(i))),
        ("PHHLDDOM", "pop", each_row(d, gr, lambda i, r: r, lambda i, r: d.EY(i, r) - f32(1))),
        ("PHHLDDOM", "pp", per_row(d, gr, household_pp)),
    ]


def government_demand(d, own, column, share):
    """A row of the government's demand for good i in world output and its use: the good's own term in each
    region, then in each region the term of every good j, -VGA(i) * VGA(j) / GOVEXP times j's share, which meets
    the own term in its column."""
    regions, kinds = range(1, d.size("REGIONS") + 1), range(1, len(d.elements["GOODS"]) + 1)

    def fill(i, row):
        for r in regions:
            row.put(column(i, r), own(i, r))
        for r in regions:
            for j in kinds:
                quotient = f32(-f32(d.VGA(i, r) * d.VGA(j, r)) / d.GOVEXP(r))
                row.put(column(j, r), quotient * share(j, r))
    return fill


def world_output_blocks(d):
    """World output and its use by good (equations 132 and 133): the purchases of a good by firms, government
    and households; the firms' demand is found through the good's place in INPUTS, and in the government's price
    the good's own term meets the summed term in its column."""
    goods, producers = d.elements["GOODS"], d.elements["PRODUCERS"]
    regions, kinds, jobs = range(1, d.size("REGIONS") + 1), range(1, len(goods) + 1), range(1, len(producers) + 1)
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], ["GOODS", "REGIONS"])
    vfa = lambda i, j, r: d.VFA(d.at(goods[i - 1], "INPUTS"), j, r)
    si = d.SIGMA_INPUTS

    firms = lambda column, value: per_row(d, ("GOODS",), lambda i, row: [
        row.put(column(j, r), value(i, j, r)) for r in regions for j in jobs])
    per_region_of_good = lambda column, value: per_row(d, ("GOODS",), lambda i, row: [
        row.put(column(i, j, r), value(i, j, r)) for r in regions for j in kinds])
    technical = lambda i, j, r: -f32(f32(si(j) - f32(1)) * vfa(i, j, r))
    return [
        ("QWLDOUT", "qo", per_row(d, ("GOODS",), lambda i, row: [row.put(supply(goods[i - 1], r), -d.VOW(i, r))
                                                                 for r in regions])),
        ("QWLDOUTU", "pm", per_row(d, ("GOODS",), government_demand(d,
            d.C00226, lambda i, r: supply(goods[i - 1], r), lambda j, r: f32(f32(1) - d.GMSHR(j, r))))),
        ("QWLDOUTU", "pim", per_row(d, ("GOODS",), government_demand(d, d.C00227, two, d.GMSHR))),
        ("QWLDOUTU", "ps", firms(lambda j, r: supply(producers[j - 1], r), lambda i, j, r: -f32(vfa(i, j, r) * si(j)))),
        ("QWLDOUTU", "qo", firms(lambda j, r: supply(producers[j - 1], r), lambda i, j, r: -vfa(i, j, r))),
        ("QWLDOUTU", "pop", per_row(d, ("GOODS",), lambda i, row: [
            row.put(r, f32(f32(d.EY(i, r) - f32(1)) * d.VPA(i, r)) - d.VGA(i, r)) for r in regions])),
        ("QWLDOUTU", "yp", per_row(d, ("GOODS",), lambda i, row: [row.put(r, -f32(d.VPA(i, r) * d.EY(i, r)))
                                                                  for r in regions])),
        ("QWLDOUTU", "pp", per_region_of_good(lambda i, j, r: two(j, r),
                                              lambda i, j, r: -f32(d.VPA(i, r) * d.EP(i, j, r)))),
        ("QWLDOUTU", "aoall", firms(lambda j, r: d.component([j, r], ["PRODUCERS", "REGIONS"]), technical)),
        ("QWLDOUTU", "afall", per_row(d, ("GOODS",), lambda i, row: [
            row.put(d.component([i, j, r], ["GOODS", "PRODUCERS", "REGIONS"]), technical(i, j, r))
            for r in regions for j in jobs])),
    ]


def gdp_volume_and_trade_value_blocks(d):
    """The volume of GDP (equation 102), the values of the exports of the margins and of the other goods
    (equations 104 and 105), of the imports by good and region (equation 109), of world output (equation 112) and
    of its use (equation 113): the rows of the exports run over a subset of GOODS and reach the goods' columns
    through it; in the volume of GDP the imports of a region meet its exports in the column of its own trade."""
    goods, producers = d.elements["GOODS"], d.elements["PRODUCERS"]
    regions, kinds = range(1, d.size("REGIONS") + 1), range(1, len(goods) + 1)
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], ["GOODS", "REGIONS"])
    three = lambda i, r, s: d.component([i, r, s], ["GOODS", "REGIONS", "REGIONS"])
    blocks = [
        ("QGDP_r", "pm", per_region(d, lambda r, row: [
            row.put(supply(goods[j - 1], r), f32(f32(1) - d.GMSHR(j, r)) * d.C00173(j, r)) for j in kinds])),
        ("QGDP_r", "pim", per_region(d, lambda r, row: [row.put(two(j, r), d.C00173(j, r) * d.GMSHR(j, r))
                                                        for j in kinds])),
        ("QGDP_r", "qxs", per_region(d, lambda r, row: [
            *[row.put(three(j, r, s), -d.VXWD(j, r, s)) for s in regions for j in kinds],
            *[row.put(three(j, s, r), d.VIWS(j, s, r)) for s in regions for j in kinds]])),
    ]
    for equation_name, subset, own, tax in (("VREGEX_ir_MARG", "MARGINS", d.C00331, d.C00332),
                                            ("VREGEX_ir_NMRG", "NONMARGINS", d.C00333, d.C00334)):
        members = d.elements[subset]
        k = lambda i: d.at(members[i - 1], "GOODS")
        blocks += [
            (equation_name, "pm", each_row(d, (subset, "REGIONS"), lambda i, r: supply(members[i - 1], r), own)),
            (equation_name, "qxs", per_row(d, (subset, "REGIONS"), lambda i, r, row: [
                row.put(three(k(i), r, s), -d.VXWD(k(i), r, s)) for s in regions])),
            (equation_name, "tx", each_row(d, (subset, "REGIONS"), lambda i, r: two(k(i), r), tax)),
            (equation_name, "txs", per_row(d, (subset, "REGIONS"), lambda i, r, row: [
                row.put(three(k(i), r, s), d.VXWD(k(i), r, s)) for s in regions])),
            (equation_name, "vxwfob", each_row(d, (subset, "REGIONS"), lambda i, r: two(k(i), r),
                                               lambda i, r: d.VXW(k(i), r))),
        ]
    imports = lambda column, value: per_row(d, ("GOODS", "REGIONS"), lambda i, s, row: [
        row.put(column(i, r, s), value(i, r, s)) for r in regions])
    margins = d.elements["MARGINS"]
    blocks += [
        ("VREGIM_is", "pm", imports(lambda i, r, s: supply(goods[i - 1], r),
                                    lambda i, r, s: -f32(d.VIWS(i, r, s) * d.FOBSHR(i, r, s)))),
        ("VREGIM_is", "tx", imports(lambda i, r, s: two(i, r), lambda i, r, s: d.VIWS(i, r, s) * d.FOBSHR(i, r, s))),
        ("VREGIM_is", "txs", imports(three, lambda i, r, s: d.VIWS(i, r, s) * d.FOBSHR(i, r, s))),
        ("VREGIM_is", "atm", per_row(d, ("GOODS", "REGIONS"), lambda i, s, row: [
            row.put(d.at(margins[m - 1], "GOODS"), d.C00377(m, i, s)) for m in range(1, len(margins) + 1)])),
        ("VREGIM_is", "ats", imports(lambda i, r, s: r, lambda i, r, s: d.VIWS(i, r, s) * d.C00349(i, r, s))),
        ("VWLDOUT", "qo", per_row(d, ("GOODS",), lambda i, row: [row.put(supply(goods[i - 1], r), -d.VOW(i, r))
                                                                 for r in regions])),
    ]

    def households(i, row):
        for r in regions:
            row.put(two(i, r), -d.VPA(i, r))
        for r in regions:
            for j in kinds:
                row.put(two(j, r), -f32(d.VPA(i, r) * d.EP(i, j, r)))

    vfa = lambda i, j, r: d.VFA(d.at(goods[i - 1], "INPUTS"), j, r)
    jobs = range(1, len(producers) + 1)
    firms = lambda column, value: per_row(d, ("GOODS",), lambda i, row: [
        row.put(column(i, j, r), value(i, j, r)) for r in regions for j in jobs])
    technical = lambda i, j, r: -f32(f32(d.SIGMA_INPUTS(j) - f32(1)) * vfa(i, j, r))
    blocks += [
        ("VWLDOUTUSE", "pm", per_row(d, ("GOODS",), government_demand(d,
            d.C00222, lambda i, r: supply(goods[i - 1], r), lambda j, r: f32(f32(1) - d.GMSHR(j, r))))),
        ("VWLDOUTUSE", "pim", per_row(d, ("GOODS",), government_demand(d, d.C00223, two, d.GMSHR))),
        ("VWLDOUTUSE", "ps", firms(lambda i, j, r: supply(producers[j - 1], r),
                                   lambda i, j, r: -f32(vfa(i, j, r) * d.SIGMA_INPUTS(j)))),
        ("VWLDOUTUSE", "qo", firms(lambda i, j, r: supply(producers[j - 1], r), lambda i, j, r: -vfa(i, j, r))),
        ("VWLDOUTUSE", "pop", per_row(d, ("GOODS",), lambda i, row: [
            row.put(r, f32(f32(d.EY(i, r) - f32(1)) * d.VPA(i, r)) - d.VGA(i, r)) for r in regions])),
        ("VWLDOUTUSE", "yp", per_row(d, ("GOODS",), lambda i, row: [row.put(r, -f32(d.VPA(i, r) * d.EY(i, r)))
                                                                    for r in regions])),
        ("VWLDOUTUSE", "pp", per_row(d, ("GOODS",), households)),
        ("VWLDOUTUSE", "aoall", firms(lambda i, j, r: d.component([j, r], ["PRODUCERS", "REGIONS"]), technical)),
        ("VWLDOUTUSE", "afall", firms(lambda i, j, r: d.component([i, j, r], ["GOODS", "PRODUCERS", "REGIONS"]),
                                      technical)),
    ]
    return blocks


def market_clearing_blocks(d):
    """The markets of the margins and the other goods (equations 86 and 87) and of the imports (equation 88): a
    row of the first two takes its good's place in GOODS by name; in MKTCLIMP the government's import share of a
    good is divided by the region's expenditure, and the term of the row's own good meets the summed term in its
    column, in pm, pim and pp."""
    goods, producers, margins = (d.elements[name] for name in ("GOODS", "PRODUCERS", "MARGINS"))
    kinds, jobs = range(1, len(goods) + 1), range(1, len(producers) + 1)
    regions = range(1, d.size("REGIONS") + 1)
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], ["GOODS", "REGIONS"])
    si, sh = d.SIGMA_INPUTS, d.SIGMA_HOME
    activity = lambda i, j, r: -f32(f32(si(j) - f32(1)) * d.SHRIFM(i, j, r))
    blocks = []
    for equation, subset in (("MKTCLTRD_MARG", "MARGINS"), ("MKTCLTRD_NMRG", "NONMARGINS")):
        rows, members = (subset, "REGIONS"), d.elements[subset]
        good = lambda m, members=members: d.at(members[m - 1], "GOODS")
        blocks += [
            (equation, "qo", each_row(d, rows, lambda m, r, members=members: supply(members[m - 1], r),
                                      lambda *_: 1)),
            (equation, "qxs", per_row(d, rows, lambda m, r, row, good=good: [
                row.put(d.component([good(m), r, s], ["GOODS", "REGIONS", "REGIONS"]), -d.SHRXMD(good(m), r, s))
                for s in regions])),
            (equation, "qds", each_row(d, rows, lambda m, r, good=good: two(good(m), r),
                                       lambda m, r, good=good: -d.SHRDM(good(m), r))),
            (equation, "tradslack", each_row(d, rows, lambda m, r, good=good: two(good(m), r), lambda *_: -1)),
        ]
    blocks.append(("MKTCLTRD_MARG", "q_margin_sales", each_row(
        d, ("MARGINS", "REGIONS"), lambda m, r: d.component([m, r], ["MARGINS", "REGIONS"]),
        lambda m, r: -d.SHRST(m, r))))

    def government(own, column, share):
        def fill(i, r, row):
            row.put(column(i, r), own(i, r))
            for t in kinds:
                quotient = f32(-f32(d.SHRIGM(i, r) * d.VGA(t, r)) / d.GOVEXP(r))
                row.put(column(t, r), quotient * share(t, r))
        return fill

    def private(i, r, row):
        for t in kinds:
            row.put(two(t, r), -f32(d.SHRIPM(i, r) * d.EP(i, t, r)))
        row.put(two(i, r), -f32(d.SHRIPM(i, r) * sh(i)))

    gr = ("GOODS", "REGIONS")
    firms = lambda column, value: per_row(d, gr, lambda i, r, row: [row.put(column(i, j, r), value(i, j, r))
                                                                    for j in jobs])
    return blocks + [
        ("MKTCLIMP", "pm", per_row(d, gr, government(d.C00235, lambda i, r: supply(goods[i - 1], r),
                                                     lambda t, r: f32(f32(1) - d.GMSHR(t, r))))),
        ("MKTCLIMP", "pim", per_row(d, gr, government(d.C00236, two, d.GMSHR))),
        ("MKTCLIMP", "ps", firms(lambda i, j, r: supply(producers[j - 1], r),
                                 lambda i, j, r: -f32(d.SHRIFM(i, j, r) * si(j)))),
        ("MKTCLIMP", "qo", firms(lambda i, j, r: supply(producers[j - 1], r), lambda i, j, r: -d.SHRIFM(i, j, r))),
        ("MKTCLIMP", "pop", each_row(d, gr, lambda i, r: r, lambda i, r: f32(
            f32(d.EY(i, r) - f32(1)) * d.SHRIPM(i, r)) - d.SHRIGM(i, r))),
        ("MKTCLIMP", "ug", each_row(d, gr, lambda i, r: r, lambda i, r: -d.SHRIGM(i, r))),
        ("MKTCLIMP", "yp", each_row(d, gr, lambda i, r: r, lambda i, r: -f32(d.SHRIPM(i, r) * d.EY(i, r)))),
        ("MKTCLIMP", "q_imports", each_row(d, gr, two, lambda *_: 1)),
        ("MKTCLIMP", "pp", per_row(d, gr, private)),
        ("MKTCLIMP", "atpm", each_row(d, gr, two, lambda i, r: f32(d.SHRIPM(i, r) * sh(i)))),
        ("MKTCLIMP", "aosec", firms(lambda i, j, r: j, activity)),
        ("MKTCLIMP", "aoreg", each_row(d, gr, lambda i, r: r, d.C00237)),
        ("MKTCLIMP", "aoall", firms(lambda i, j, r: d.component([j, r], ["PRODUCERS", "REGIONS"]), activity)),
        ("MKTCLIMP", "afcom", each_row(d, gr, lambda i, r: i, d.C00237)),
        ("MKTCLIMP", "afsec", firms(lambda i, j, r: j, activity)),
        ("MKTCLIMP", "afreg", each_row(d, gr, lambda i, r: r, d.C00237)),
        ("MKTCLIMP", "afall", firms(lambda i, j, r: d.component([i, j, r], ["GOODS", "PRODUCERS", "REGIONS"]),
                                    activity)),
    ]


def gdp_blocks(d):
    """The world price index of endowments, the terms of trade and the value and price of a region's GDP
    (equations 96, 99, 100 and 101): the terms of the market prices meet on the margins and on a region's own
    imports, those of the trade volumes and taxes on its trade with itself."""
    goods, margins = d.elements["GOODS"], d.elements["MARGINS"]
    regions, kinds = (range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS"))
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], ["GOODS", "REGIONS"])
    three = lambda a, b, c: d.component([a, b, c], ["GOODS", "REGIONS", "REGIONS"])
    cif = lambda i, s, r: f32(d.VIWS(i, s, r) * d.FOBSHR(i, s, r))
    on_region = lambda value: per_region(d, lambda r, row: row.put(r, value(r)))

    def margins_at_market_prices(r, row):
        for k, element in enumerate(margins, 1):
            row.put(supply(element, r), -d.VST(k, r))

    def goods_at_market_prices(own):
        return lambda r, row: [row.put(supply(goods[i - 1], r), own(i, r)) for i in kinds]

    def imports_at_market_prices(r, row):
        for s in regions:
            for i in kinds:
                row.put(supply(goods[i - 1], s), cif(i, s, r))

    def in_order(*fills):
        return lambda r, row: [fill(r, row) for fill in fills]

    tx = in_order(lambda r, row: [row.put(two(i, s), -cif(i, s, r)) for s in regions for i in kinds],
                  lambda r, row: [row.put(two(i, r), d.C00329(i, r)) for i in kinds])
    txs = in_order(lambda r, row: [row.put(three(i, s, r), -cif(i, s, r)) for s in regions for i in kinds],
                   lambda r, row: [row.put(three(i, r, s), d.VXWD(i, r, s)) for s in regions for i in kinds])
    transport = [
        ("atm", per_region(d, lambda r, row: [row.put(d.at(m, "GOODS"), d.C00372(k, r))
                                              for k, m in enumerate(margins, 1)])),
        ("atf", per_region(d, lambda r, row: [row.put(i, d.C00373(i, r)) for i in kinds])),
        ("ats", per_region(d, lambda r, row: [row.put(s, d.C00374(s, r)) for s in regions])),
        ("atd", on_region(d.C00375)),
        ("pt", per_region(d, lambda r, row: [row.put(k, d.C00376(k, r)) for k in range(1, len(margins) + 1)])),
    ]
    value = [
        ("pm", per_region(d, in_order(margins_at_market_prices, goods_at_market_prices(d.C00328),
                                      imports_at_market_prices))),
        ("pim", per_region(d, lambda r, row: [row.put(two(i, r), f32(d.C00172(i, r) * d.GMSHR(i, r)))
                                              for i in kinds])),
        ("pcgds", on_region(lambda r: -d.REGINV(r))),
        ("qxs", per_region(d, in_order(
            lambda r, row: [row.put(three(i, r, s), -d.VXWD(i, r, s)) for s in regions for i in kinds],
            lambda r, row: [row.put(three(i, s, r), d.VIWS(i, s, r)) for s in regions for i in kinds]))),
        ("q_margin_sales", per_region(d, lambda r, row: [
            row.put(d.component([k, r], ["MARGINS", "REGIONS"]), -d.VST(k, r)) for k in range(1, len(margins) + 1)])),
        ("pop", on_region(d.C00190)),
        ("ug", on_region(d.C00171)),
        ("yp", on_region(d.C00191)),
        ("pp", per_region(d, lambda r, row: [row.put(two(i, r), d.C00192(i, r)) for i in kinds])),
        ("qcgds", on_region(lambda r: -d.REGINV(r))),
        ("tx", per_region(d, tx)),
        ("txs", per_region(d, txs)),
        ("gdp_value", on_region(d.GDP)),
    ] + transport
    price = [
        ("pm", per_region(d, in_order(goods_at_market_prices(d.C00330), margins_at_market_prices,
                                      imports_at_market_prices))),
        ("pim", per_region(d, lambda r, row: [row.put(two(i, r), -f32(d.VGA(i, r) * d.GMSHR(i, r)))
                                              for i in kinds])),
        ("pcgds", on_region(lambda r: -d.REGINV(r))),
        ("pp", per_region(d, lambda r, row: [row.put(two(i, r), -d.VPA(i, r)) for i in kinds])),
        ("tx", per_region(d, tx)),
        ("txs", per_region(d, txs)),
        ("gdp_price", on_region(d.GDP)),
    ] + transport
    return [
        ("PRIMFACTPRWLD", "p_endw_region", per_row(d, (), lambda row: [row.put(r, -d.VENDWREG(r)) for r in regions])),
        ("PRIMFACTPRWLD", "p_endw_world", per_row(d, (), lambda row: row.put(1, d.VENDWWLD()))),
        ("TOTeq", "p_sold", on_region(lambda r: 1)),
        ("TOTeq", "p_bought", on_region(lambda r: -1)),
        ("TOTeq", "terms_of_trade", on_region(lambda r: -1)),
    ] + [("VGDP_r", variable, expected) for variable, expected in value] + [
        ("PGDP_r", variable, expected) for variable, expected in price]


def investment_blocks(d):
    """The world rates of return and world investment (equations 50 to 52), weighted by INVEST_RULE and its
    complement: the weight is formed first, then times the coefficient, the sign changed, and divided last. A capital
    endowment reaches qo through its position in SUPPLIES."""
    capital = d.elements["CAPITAL"]
    rule = d.INVEST_RULE()
    rest = f32(f32(1) - rule)
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    regions = range(1, d.size("REGIONS") + 1)
    return [
        ("KELDRUN", "qo", each_row(d, ("CAPITAL", "REGIONS"), lambda l, k: supply(capital[l - 1], k),
                                   lambda *_: 1)),
        ("RORGLOBAL", "kb", per_region(d, lambda r, row: row.put(r, -f32(rest * d.VDEP(r)) / d.NETINV(r)))),
        ("RORGLOBAL", "globalcgds", per_region(d, lambda r, row: row.put(1, -rest))),
        ("RORGLOBAL", "rore", per_region(d, lambda r, row: row.put(r, rule))),
        ("RORGLOBAL", "qcgds", per_region(d, lambda r, row: row.put(r, f32(rest * d.REGINV(r)) / d.NETINV(r)))),
        ("RORGLOBAL", "rorg", per_region(d, lambda r, row: row.put(1, -rule))),
        ("GLOBALINV", "kb", per_row(d, (), lambda row: [row.put(r, f32(rule * d.VDEP(r)) / d.GLOBINV())
                                                        for r in regions])),
        ("GLOBALINV", "globalcgds", per_row(d, (), lambda row: row.put(1, rule))),
        ("GLOBALINV", "rore", per_row(d, (), lambda row: [row.put(r, -f32(rest * d.NETINV(r)) / d.GLOBINV())
                                                          for r in regions])),
        ("GLOBALINV", "qcgds", per_row(d, (), lambda row: [row.put(r, -f32(rule * d.REGINV(r)) / d.GLOBINV())
                                                           for r in regions])),
        ("GLOBALINV", "rorg", per_row(d, (), lambda row: row.put(1, rest))),
    ]


def price_of_investment_and_export_tax_blocks(d):
    """The world price of capital goods, the price of saving, the export tax and the import prices (equations 53 to
    59). In SAVEPRICE the term of a region's own pcgds meets its -1; a good reaches pm through its position in
    SUPPLIES, a margin reaches atm through its position in GOODS."""
    regions, kinds = (range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS"))
    goods, margins = d.elements["GOODS"], d.elements["MARGINS"]
    supply = lambda i, r: d.component([d.at(goods[i - 1], "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], ["GOODS", "REGIONS"])
    three = lambda i, r, s: d.component([i, r, s], ["GOODS", "REGIONS", "REGIONS"])
    route = ("GOODS", "REGIONS")

    def saveprice(r, row):
        row.put(r, -1)
        for s in regions:
            row.put(s, -f32(d.NETINV(s) - d.SAVE(s)) / d.GLOBINV())

    return [
        ("PRICGDS", "pcgds", per_row(d, (), lambda row: [row.put(r, -d.NETINV(r) / d.GLOBINV()) for r in regions])),
        ("SAVEPRICE", "pcgds", per_region(d, saveprice)),
        ("TEXPRATIO", "pm", per_region(d, lambda r, row: [row.put(supply(i, r), d.C00324(i, r)) for i in kinds])),
        ("TEXPRATIO", "del_taxrexp", per_region(d, lambda r, row: row.put(r, f32(100) * d.INCOME(r)))),
        ("TEXPRATIO", "txs", per_region(d, lambda r, row: [
            row.put(three(i, r, s), -f32(-d.VXMD(i, r, s) - d.XTAXD(i, r, s))) for s in regions for i in kinds])),
        ("DPRICEIMP", "pm", per_row(d, route, lambda i, s, row: [
            row.put(supply(i, r), -f32(d.MSHRS(i, r, s) * d.FOBSHR(i, r, s))) for r in regions])),
        ("DPRICEIMP", "tx", per_row(d, route, lambda i, s, row: [
            row.put(two(i, r), d.MSHRS(i, r, s) * d.FOBSHR(i, r, s)) for r in regions])),
        ("DPRICEIMP", "txs", per_row(d, route, lambda i, s, row: [
            row.put(three(i, r, s), d.MSHRS(i, r, s) * d.FOBSHR(i, r, s)) for r in regions])),
        ("DPRICEIMP", "atm", per_row(d, route, lambda i, s, row: [
            row.put(d.at(m, "GOODS"), d.C00358(k, i, s)) for k, m in enumerate(margins, 1)])),
        ("DPRICEIMP", "ats", per_row(d, route, lambda i, s, row: [
            row.put(r, d.MSHRS(i, r, s) * d.C00349(i, r, s)) for r in regions])),
        ("PRICETGT", "pm", each_row(d, route, supply, lambda *_: -1)),
    ]


def income_and_endowment_supply_blocks(d):
    """The income tax, the prices and supplies of the sluggish endowments, endowment income and regional income
    (equations 70 to 73 and 76): an endowment reaches PTAX, VOA, VOM, pm, qo and to through its position in
    SUPPLIES, a sluggish one reaches TRANSFORM, REVSHR and endwslack through its position in ENDOWMENTS."""
    endowments, sluggish = d.elements["ENDOWMENTS"], d.elements["ENDWS_COMM"]
    jobs = range(1, d.size("PRODUCERS") + 1)
    supplied = lambda e: d.at(e, "SUPPLIES")
    supply = lambda e, r: d.component([supplied(e), r], ["SUPPLIES", "REGIONS"])
    own = lambda e: d.at(e, "ENDOWMENTS")
    firms = ("ENDWS_COMM", "PRODUCERS", "REGIONS")
    by_firm = lambda k, j, r: d.component([k, j, r], firms)
    each_endowment = lambda value: lambda r, row: [row.put(supply(e, r), value(e, r)) for e in endowments]
    return [
        ("TINCRATIO", "pm", per_region(d, each_endowment(lambda e, r: -d.PTAX(supplied(e), r)))),
        ("TINCRATIO", "qo", per_region(d, each_endowment(lambda e, r: -d.PTAX(supplied(e), r)))),
        ("TINCRATIO", "to", per_region(d, each_endowment(lambda e, r: d.VOA(supplied(e), r)))),
        ("TINCRATIO", "del_taxrinc", per_region(d, lambda r, row: row.put(r, f32(100) * d.INCOME(r)))),
        ("ENDW_PRICE", "pm", each_row(d, ("ENDWS_COMM", "REGIONS"), lambda k, r: supply(sluggish[k - 1], r),
                                      lambda *_: 1)),
        ("ENDW_PRICE", "pmes", per_row(d, ("ENDWS_COMM", "REGIONS"), lambda k, r, row: [
            row.put(by_firm(k, j, r), -d.REVSHR(own(sluggish[k - 1]), j, r)) for j in jobs])),
        ("ENDW_SUPPLY", "pm", each_row(d, firms, lambda k, j, r: supply(sluggish[k - 1], r),
                                       lambda k, j, r: -d.TRANSFORM(own(sluggish[k - 1])))),
        ("ENDW_SUPPLY", "qo", each_row(d, firms, lambda k, j, r: supply(sluggish[k - 1], r), lambda *_: -1)),
        ("ENDW_SUPPLY", "pmes", each_row(d, firms, by_firm, lambda k, j, r: d.TRANSFORM(own(sluggish[k - 1])))),
        ("ENDW_SUPPLY", "endwslack", each_row(d, firms, lambda k, j, r: d.component(
            [own(sluggish[k - 1]), r], ["ENDOWMENTS", "REGIONS"]), lambda *_: 1)),
        ("FACTORINCOME", "pm", per_region(d, each_endowment(lambda e, r: -d.VOM(supplied(e), r)))),
        ("FACTORINCOME", "qo", per_region(d, each_endowment(lambda e, r: -d.VOM(supplied(e), r)))),
        ("REGIONALINCOME", "y", per_region(d, lambda r, row: row.put(r, d.INCOME(r) - d.INDTAX(r)))),
        ("REGIONALINCOME", "del_indtaxr", per_region(d, lambda r, row: row.put(r, -f32(f32(100) * d.INCOME(r))))),
    ]


def transport_and_factor_income_price_blocks(d):
    """The world use and price of the margins, their supply by region and the price of an endowment to its owners
    (equations 63, 64, 67 and 69): a margin or an endowment is found among the goods and the supplies by its
    name."""
    margins, endowments = d.elements["MARGINS"], d.elements["ENDOWMENTS"]
    supplied = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    regions = range(1, d.size("REGIONS") + 1)
    mr, er = ("MARGINS", "REGIONS"), ("ENDOWMENTS", "REGIONS")
    endowment = lambda j, r: supplied(endowments[j - 1], r)
    return [
        ("TRANS_DEMAND", "atm", each_row(d, ("MARGINS",), lambda m: d.at(margins[m - 1], "GOODS"), d.C00345)),
        ("PTRANSPORT", "pm", per_row(d, ("MARGINS",), lambda m, row: [
            row.put(supplied(margins[m - 1], r), -d.VTSUPPSHR(m, r)) for r in regions])),
        ("TRANSVCES", "pm", each_row(d, mr, lambda m, r: supplied(margins[m - 1], r), lambda *_: 1)),
        ("FACTORINCPRICES", "pm", each_row(d, er, endowment, lambda *_: -1)),
        ("FACTORINCPRICES", "ps", each_row(d, er, endowment, lambda *_: 1)),
        ("FACTORINCPRICES", "to", each_row(d, er, endowment, lambda *_: -1)),
    ]


def endowment_market_clearing_blocks(d):
    """The market clearing of the mobile and of the sluggish endowments (equations 89 and 90), with the
    differences of the elasticities formed first; the terms of one column of a row meet where the row's own
    endowment is the column's."""
    mobile, sluggish, endowments = (d.elements[name] for name in ("MOBILE", "ENDWS_COMM", "ENDOWMENTS"))
    producers = d.elements["PRODUCERS"]
    makers, kinds = (range(1, d.size(name) + 1) for name in ("PRODUCERS", "ENDOWMENTS"))
    supply = lambda element, r: d.component([d.at(element, "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    own = lambda names, j: d.at(names[j - 1], "ENDOWMENTS")
    epr = lambda e, m, r: d.component([e, m, r], ["ENDOWMENTS", "PRODUCERS", "REGIONS"])
    D = lambda m: f32(d.SIGMA_ENDW(m) - d.SIGMA_INPUTS(m))
    G = lambda m: f32(d.SIGMA_ENDW(m) - f32(1))
    H = lambda m: f32(d.SIGMA_INPUTS(m) - f32(1))
    x = lambda first, *rest: functools.reduce(lambda a, b: f32(a * f32(b)), rest, f32(first))
    ps = lambda j, r, row: [row.put(supply(producers[m - 1], r), -x(d.SHREM(j, m, r), d.SIGMA_INPUTS(m)))
                            for m in makers]

    def qo(j, r, row):
        row.put(supply(mobile[j - 1], r), 1)
        for m in makers:
            row.put(supply(producers[m - 1], r), -d.SHREM(j, m, r))

    def pfe(j, r, row):
        for m in makers:
            row.put(epr(own(mobile, j), m, r), x(d.SHREM(j, m, r), d.SIGMA_ENDW(m)))
        for m in makers:
            for e in kinds:
                row.put(epr(e, m, r), -x(D(m), d.SHREM(j, m, r), d.SVA(e, m, r)))

    def afecom(j, r, row):
        for e in kinds:
            row.put(e, d.C00282(j, e, r))
        row.put(own(mobile, j), d.C00283(j, r))

    def afeall(j, r, row):
        for m in makers:
            for e in kinds:
                row.put(epr(e, m, r), x(D(m), d.SHREM(j, m, r), d.SVA(e, m, r)))
        for m in makers:
            row.put(epr(own(mobile, j), m, r), -x(G(m), d.SHREM(j, m, r)))

    def sluggish_pfe(l, k, r, row):
        row.put(epr(own(sluggish, l), k, r), d.SIGMA_ENDW(k))
        for e in kinds:
            row.put(epr(e, k, r), -x(D(k), d.SVA(e, k, r)))

    def sluggish_afe(l, k, r, row, column):
        for e in kinds:
            row.put(column(e, k, r), x(D(k), d.SVA(e, k, r)))
        row.put(column(own(sluggish, l), k, r), -G(k))

    technical = lambda column: lambda j, r, row: [row.put(column(m, r), -x(H(m), d.SHREM(j, m, r)))
                                                  for m in makers]
    afe = lambda k, r: f32(x(D(k), d.C00261(k, r)) - G(k))
    m_, s_ = ("MOBILE", "REGIONS"), ("ENDWS_COMM", "PRODUCERS", "REGIONS")
    return [
        ("MKTCLENDWM", "ps", per_row(d, m_, ps)),
        ("MKTCLENDWM", "qo", per_row(d, m_, qo)),
        ("MKTCLENDWM", "pfe", per_row(d, m_, pfe)),
        ("MKTCLENDWM", "endwslack", each_row(d, m_, lambda j, r: d.component([own(mobile, j), r],
                                                                             ["ENDOWMENTS", "REGIONS"]),
                                             lambda *_: -1)),
        ("MKTCLENDWM", "aosec", per_row(d, m_, technical(lambda m, r: m))),
        ("MKTCLENDWM", "aoall", per_row(d, m_, technical(lambda m, r: d.component([m, r],
                                                                                  ["PRODUCERS", "REGIONS"])))),
        ("MKTCLENDWM", "avasec", per_row(d, m_, technical(lambda m, r: m))),
        ("MKTCLENDWM", "afecom", per_row(d, m_, afecom)),
        ("MKTCLENDWM", "afesec", per_row(d, m_, lambda j, r, row: [
            row.put(m, x(afe(m, r), d.SHREM(j, m, r))) for m in makers])),
        ("MKTCLENDWM", "afeall", per_row(d, m_, afeall)),
        ("MKTCLENDWS", "ps", each_row(d, s_, lambda l, k, r: supply(producers[k - 1], r),
                                      lambda l, k, r: -d.SIGMA_INPUTS(k))),
        ("MKTCLENDWS", "qo", each_row(d, s_, lambda l, k, r: supply(producers[k - 1], r), lambda *_: -1)),
        ("MKTCLENDWS", "pfe", per_row(d, s_, sluggish_pfe)),
        ("MKTCLENDWS", "aosec", each_row(d, s_, lambda l, k, r: k, lambda l, k, r: -H(k))),
        ("MKTCLENDWS", "aoreg", each_row(d, s_, lambda l, k, r: r, lambda l, k, r: -H(k))),
        ("MKTCLENDWS", "aoall", each_row(d, s_, lambda l, k, r: d.component([k, r], ["PRODUCERS", "REGIONS"]),
                                         lambda l, k, r: -H(k))),
        ("MKTCLENDWS", "avasec", each_row(d, s_, lambda l, k, r: k, lambda l, k, r: -H(k))),
        ("MKTCLENDWS", "avareg", each_row(d, s_, lambda l, k, r: r, lambda l, k, r: -H(k))),
        ("MKTCLENDWS", "afecom", per_row(d, s_, lambda l, k, r, row: sluggish_afe(l, k, r, row,
                                                                                 lambda e, k, r: e))),
        ("MKTCLENDWS", "afesec", each_row(d, s_, lambda l, k, r: k, lambda l, k, r: afe(k, r))),
        ("MKTCLENDWS", "afereg", each_row(d, s_, lambda l, k, r: r, lambda l, k, r: afe(k, r))),
        ("MKTCLENDWS", "afeall", per_row(d, s_, lambda l, k, r, row: sluggish_afe(l, k, r, row, epr))),
    ]


def ev_decomposition_blocks(d):
    """The generated blocks of the decomposition of the equivalent variation (equation 150) and of the technical
    change, capital and export price of the margins (equations 185 to 198): each flow weighted by 0.01 *
    EVSCALFACT(r), formed first; the terms of a block that fall on one column of a row add up in the order of the
    block's loops. A subset element is found in the set of each argument by its name."""
    regions, goods, producers, margins, endowments = (
        range(1, d.size(name) + 1) for name in ("REGIONS", "GOODS", "PRODUCERS", "MARGINS", "ENDOWMENTS"))
    named = lambda subset, element, big: d.at(d.elements[subset][element - 1], big)
    scale = lambda r: f32(f32(0.01) * d.EVSCALFACT(r))
    two = lambda a, b, first="GOODS": d.component([a, b], [first, "REGIONS"])
    three = lambda a, b, c, sets=("GOODS", "REGIONS", "REGIONS"): d.component([a, b, c], list(sets))
    supplied = lambda subset, x: named(subset, x, "SUPPLIES")
    margin = lambda m: named("MARGINS", m, "GOODS")

    ev = [
        ("psave", lambda r, row: row.put(r, f32(scale(r) * d.SAVE(r)))),
        ("qgd", lambda r, row: [row.put(two(i, r), -f32(scale(r) * d.DGTAX(i, r))) for i in goods]),
        ("pm", lambda r, row: [row.put(two(supplied("GOODS", i), r, "SUPPLIES"), d.C00335(i, r)) for i in goods]
         + [row.put(two(d.at(d.elements["MARGINS"][m - 1], "SUPPLIES"), r, "SUPPLIES"),
                    -f32(scale(r) * d.VST(m, r))) for m in margins]
         + [row.put(two(supplied("GOODS", i), s, "SUPPLIES"), f32(scale(r) * d.VXWD(i, s, r)))
            for s in regions for i in goods]),
        ("qpd", lambda r, row: [row.put(two(i, r), -f32(scale(r) * d.DPTAX(i, r))) for i in goods]),
        ("ps", lambda r, row: [row.put(two(supplied("PRODUCERS", j), r, "SUPPLIES"), d.C00285(j, r))
                               for j in producers]),
        ("qo", lambda r, row: [row.put(two(k, r, "SUPPLIES"), -f32(scale(r) * d.PTAX(k, r)))
                               for k in range(1, d.size("SUPPLIES") + 1)]
         + [row.put(two(supplied("ENDOWMENTS", g), r, "SUPPLIES"),
                    -f32(scale(r) * d.VOA(supplied("ENDOWMENTS", g), r))) for g in endowments]
         + [row.put(two(supplied("PRODUCERS", j), r, "SUPPLIES"), d.C00286(j, r)) for j in producers]),
        ("qfd", lambda r, row: [row.put(three(i, j, r, ("GOODS", "PRODUCERS", "REGIONS")),
                                        -f32(scale(r) * d.DFTAX(i, j, r))) for j in producers for i in goods]),
        ("kb", lambda r, row: row.put(r, f32(scale(r) * d.VDEP(r)))),
        ("pcgds", lambda r, row: row.put(r, -f32(scale(r) * d.NETINV(r)))),
        ("qxs", lambda r, row: [row.put(three(i, r, s), -f32(scale(r) * d.XTAXD(i, r, s)))
                                for s in regions for i in goods]
         + [row.put(three(i, s, r), -f32(scale(r) * d.MTAX(i, s, r))) for s in regions for i in goods]),
        ("atpm", lambda r, row: [row.put(two(i, r), f32(f32(scale(r) * d.IPTAX(i, r)) * d.SIGMA_HOME(i)))
                                 for i in goods]),
        ("ams", lambda r, row: [row.put(three(i, s, r), -f32(scale(r) * d.VIMS(i, s, r)))
                                for s in regions for i in goods]),
        ("afall", lambda r, row: [row.put(three(i, j, r, ("GOODS", "PRODUCERS", "REGIONS")), f32(
            -f32(f32(scale(r) * d.IFTAX(i, j, r)) * f32(d.SIGMA_INPUTS(j) - 1))
            - f32(scale(r) * d.VFA(named("GOODS", i, "INPUTS"), j, r)))) for j in producers for i in goods]),
        ("tx", lambda r, row: [row.put(two(i, r), d.C00336(i, r)) for i in goods]
         + [row.put(two(i, s), -f32(scale(r) * d.VXWD(i, s, r))) for s in regions for i in goods]),
        ("txs", lambda r, row: [row.put(three(i, r, s), f32(scale(r) * d.VXWD(i, r, s)))
                                for s in regions for i in goods]
         + [row.put(three(i, s, r), -f32(scale(r) * d.VXWD(i, s, r))) for s in regions for i in goods]),
        ("atm", lambda r, row: [row.put(margin(m), d.C00350(m, r)) for m in margins]),
        ("pt", lambda r, row: [row.put(m, f32(scale(r) * d.VTMD(m, r))) for m in margins]),
    ]
    output = lambda j, r: -f32(scale(r) * d.VOA(supplied("PRODUCERS", j), r))
    contributions = [
        ("CONT_EV_tech_aor", "aosec", lambda r, row: [row.put(j, output(j, r)) for j in producers]),
        ("CONT_EV_tech_aor", "aoall", lambda r, row: [row.put(two(j, r, "PRODUCERS"), output(j, r))
                                                      for j in producers]),
        ("CONT_EV_tech_afer", "afeall", lambda r, row: [
            row.put(three(e, j, r, ("ENDOWMENTS", "PRODUCERS", "REGIONS")),
                    -f32(scale(r) * d.VFA(named("ENDOWMENTS", e, "INPUTS"), j, r)))
            for j in producers for e in endowments]),
        ("CONT_EV_tech_avar", "avasec", lambda r, row: [row.put(j, -f32(scale(r) * d.VVA(j, r)))
                                                        for j in producers]),
        ("CONT_EV_tech_afr", "afall", lambda r, row: [
            row.put(three(i, j, r, ("GOODS", "PRODUCERS", "REGIONS")),
                    -f32(f32(d.VIFA(i, j, r) + d.VDFA(i, j, r)) * scale(r))) for j in producers for i in goods]),
        ("CONT_EV_tech_atrr", "atm", lambda r, row: [row.put(margin(m), d.C00354(m, r)) for m in margins]),
        ("CONT_EV_tech_amsr", "ams", lambda r, row: [row.put(three(i, s, r), -f32(scale(r) * d.VIMS(i, s, r)))
                                                     for s in regions for i in goods]),
        ("CONT_EV_kbr", "kb", lambda r, row: row.put(r, f32(scale(r) * d.VDEP(r)))),
        ("CONT_EV_kbr", "pop", lambda r, row: row.put(r, -f32(scale(r) * d.VDEP(r)))),
    ]
    rows = ("MARGINS", "REGIONS")
    return ([("EV_DECOMPOSITION", variable, per_region(d, fill)) for variable, fill in ev]
            + [(equation, variable, per_region(d, fill)) for equation, variable, fill in contributions]
            + [("EXPPRICE_MARG", "pm", each_row(d, rows, lambda m, r: two(
                   d.at(d.elements["MARGINS"][m - 1], "SUPPLIES"), r, "SUPPLIES"), d.C00340)),
               ("EXPPRICE_MARG", "tx", each_row(d, rows, lambda m, r: two(margin(m), r), d.C00341)),
               ("EXPPRICE_MARG", "txs", per_row(d, rows, lambda m, r, row: [
                   row.put(three(margin(m), r, s), d.SX_IRS(margin(m), r, s)) for s in regions])),
               ("EXPPRICE_MARG", "px_ir", each_row(d, rows, lambda m, r: two(margin(m), r), lambda *_: 1))])


def trade_price_and_quantity_blocks(d):
    """The export prices of margins and other goods, the import prices and the price of world use (equations 114,
    115, 119 and 123), and the export quantities (equations 124 and 125): a row's good of MARGINS or NONMARGINS is
    found in GOODS by name and, for pm, in SUPPLIES; the pm entry of the import price is the product with its sign
    changed."""
    goods = d.elements["GOODS"]
    regions = range(1, d.size("REGIONS") + 1)
    supply = lambda i, r: d.component([d.at(goods[i - 1], "SUPPLIES"), r], ["SUPPLIES", "REGIONS"])
    two = lambda i, r: d.component([i, r], ["GOODS", "REGIONS"])
    three = lambda i, r, s: d.component([i, r, s], ["GOODS", "REGIONS", "REGIONS"])
    blocks = []
    for price, quantity, subset, own_pm, own_tx in (
            ("PREGEX_ir_MARG", "QREGEX_ir_MARG", "MARGINS", d.C00331, d.C00332),
            ("PREGEX_ir_NMRG", "QREGEX_ir_NMRG", "NONMARGINS", d.C00333, d.C00334)):
        sets = (subset, "REGIONS")
        good = lambda i, subset=subset: d.at(d.elements[subset][i - 1], "GOODS")
        blocks += [
            (price, "pm", each_row(d, sets, lambda i, r, good=good: supply(good(i), r), own_pm)),
            (price, "tx", each_row(d, sets, lambda i, r, good=good: two(good(i), r), own_tx)),
            (price, "txs", per_row(d, sets, lambda i, r, row, good=good: [
                row.put(three(good(i), r, s), d.VXWD(good(i), r, s)) for s in regions])),
            (price, "pxw", each_row(d, sets, lambda i, r, good=good: two(good(i), r),
                                    lambda i, r, good=good: d.VXW(good(i), r))),
            (quantity, "qxs", per_row(d, sets, lambda i, r, row, good=good: [
                row.put(three(good(i), r, s), -d.VXWD(good(i), r, s)) for s in regions])),
            (quantity, "qxw", each_row(d, sets, lambda i, r, good=good: two(good(i), r),
                                       lambda i, r, good=good: d.VXW(good(i), r))),
        ]
    imports = ("GOODS", "REGIONS")
    fob = lambda i, r, s: f32(d.VIWS(i, r, s) * d.FOBSHR(i, r, s))
    margins = d.elements["MARGINS"]
    blocks += [
        ("PREGIM_is", "pm", per_row(d, imports, lambda i, s, row: [row.put(supply(i, r), -fob(i, r, s))
                                                                   for r in regions])),
        ("PREGIM_is", "tx", per_row(d, imports, lambda i, s, row: [row.put(two(i, r), fob(i, r, s))
                                                                   for r in regions])),
        ("PREGIM_is", "txs", per_row(d, imports, lambda i, s, row: [row.put(three(i, r, s), fob(i, r, s))
                                                                    for r in regions])),
        ("PREGIM_is", "atm", per_row(d, imports, lambda i, s, row: [
            row.put(d.at(margins[m - 1], "GOODS"), d.C00377(m, i, s)) for m in range(1, len(margins) + 1)])),
        ("PREGIM_is", "ats", per_row(d, imports, lambda i, s, row: [
            row.put(r, f32(d.VIWS(i, r, s) * d.C00349(i, r, s))) for r in regions])),
        ("PWLDUSE", "pm", per_row(d, ("GOODS",), lambda i, row: [row.put(supply(i, r), d.C00224(i, r))
                                                                 for r in regions])),
    ]
    return blocks


def built_system(test, size, edit=lambda example: None):
    """The coefficients and the Equations file of a run on the database of `size`, edited first by `edit`: the
    data, the rows of each equation (the number of rows before it and its count) and, by variable, the stored
    entries as (row, component, value)."""
    example = ExampleRun(test, size)
    edit(example)
    for name, options in (("coefficients.cmf", []), ("system.cmf", ["-nosim"])):
        if name == "system.cmf":
            closure = (example.directory / "standard_closure.cmf").read_text()
            (example.directory / name).write_text(SYSTEM + closure)
        result = example.run(name, options)
        test.assertEqual(result.returncode, 0, result.stdout[-3000:])
    d = Data(example.directory)
    equations = EquationsFile(example.directory / "system.eq4")
    rows_of, rows = {}, 0
    for equation in CONDENSED:
        count = int(numpy.prod([d.size(s.name) for s in equation.sets], dtype=int))
        rows_of[equation.name] = (rows, count)
        rows += count
    test.assertEqual(rows, equations.rows)
    stored = {}
    for number, (variable, component) in enumerate(equations.columns):
        for at in range(equations.pointers[number], equations.pointers[number + 1]):
            stored.setdefault(variable, []).append((equations.row_numbers[at], component,
                                                    f32(equations.entries[at])))
    return d, rows_of, stored


def nonzero_entries(rows_of, stored, equation_name, variable):
    """The entries of a variable in the rows of an equation by (row, component); values of one column that cancel
    exactly leave a zero, which the store may keep or drop, so zeros are left out."""
    first, count = rows_of[equation_name]
    return {(row - first, component): value for row, component, value in stored[variable]
            if first < row <= first + count and value != 0}


class EquationEntriesOnData(unittest.TestCase):
    def test_the_entries_equal_their_formulas_worked_out_from_the_coefficients(self):
        for size in sizes_of(["tiny", "small"], "tiny"):
            d, rows_of, stored = built_system(self, size)
            blocks = (endowment_blocks(d) + trade_blocks(d) + welfare_blocks(d) + income_equivalent_blocks(d)
                      + saving_and_endowment_blocks(d)
                      + production_blocks(d)
                      + zero_profit_blocks(d) + capital_blocks(d) + import_demand_blocks(d)
                      + price_index_and_utility_blocks(d) + allocative_efficiency_blocks(d)
                      + price_link_blocks(d)
                      + factor_and_trade_price_blocks(d) + final_demand_blocks(d) + world_output_blocks(d)
                      + market_clearing_blocks(d) + gdp_blocks(d) + gdp_volume_and_trade_value_blocks(d)
                      + price_of_investment_and_export_tax_blocks(d) + income_and_endowment_supply_blocks(d)
                      + transport_and_factor_income_price_blocks(d) + endowment_market_clearing_blocks(d)
                      + ev_decomposition_blocks(d) + trade_price_and_quantity_blocks(d))
            for equation_name, variable, expected in blocks:
                with self.subTest(size=size, equation=equation_name, variable=variable):
                    self.assertTrue(expected)
                    self.assertEqual(nonzero_entries(rows_of, stored, equation_name, variable),
                                     {key: value for key, value in expected.items() if value != 0})
            for equation_name, variable in ZERO_AT_THE_FIRST_STEP:
                with self.subTest(size=size, equation=equation_name, variable=variable):
                    first, count = rows_of[equation_name]
                    kept = [(row, value) for row, _, value in stored[variable] if first < row <= first + count]
                    self.assertEqual(kept, [])

    def test_the_investment_rule_weighs_the_two_allocations_of_investment(self):
        """Each rule of INVEST_RULE (0 or 1) leaves the blocks that its complement weighs without entries, since
        their zeros are left out; the others hold their formulas."""
        weighed_by_the_complement = {("RORGLOBAL", "kb"), ("RORGLOBAL", "globalcgds"), ("RORGLOBAL", "qcgds"),
                                     ("GLOBALINV", "rore"), ("GLOBALINV", "rorg")}
        weighed_by_the_rule = {("RORGLOBAL", "rore"), ("RORGLOBAL", "rorg"), ("GLOBALINV", "kb"),
                               ("GLOBALINV", "globalcgds"), ("GLOBALINV", "qcgds")}
        for rule, empty in ((1, weighed_by_the_complement), (0, weighed_by_the_rule)):
            def edit(example):
                with example.editing("parameters.har") as headers:
                    headers["RULE"] = dataclasses.replace(headers["RULE"], values=[rule])
            d, rows_of, stored = built_system(self, "tiny", edit)
            self.assertEqual(d.INVEST_RULE(), rule)
            for equation_name, variable, expected in investment_blocks(d):
                with self.subTest(rule=rule, equation=equation_name, variable=variable):
                    found = nonzero_entries(rows_of, stored, equation_name, variable)
                    self.assertEqual(found, {key: value for key, value in expected.items() if value != 0})
                    self.assertEqual(not found, (equation_name, variable) in empty)

if __name__ == "__main__":
    unittest.main()
