"""The trade shares and totals of statement group 5, worked out again in single precision from the coefficient values
that a run writes, and compared bit for bit: each sum from 0.0 in ascending order in its own accumulator, and where a
summand is an inner sum plus a value, the two added to the accumulator one after the other."""

import unittest

from database_files import MODEL, sizes_of
from single_precision import coefficient_values, f32, total


def total_of_two(first, second, count):
    """sum(k: first(k) + second(k)), each added to the accumulator in turn."""
    result = f32(0)
    for k in range(1, count + 1):
        result = f32(f32(result + first(k)) + second(k))
    return result


class TradeSharesOnData(unittest.TestCase):
    def test_the_shares_equal_their_formulas_worked_out_from_the_flows(self):
        for size in sizes_of(["tiny", "small", "medium"], "tiny"):
            with self.subTest(size=size):
                elements, values = coefficient_values(self, size)

                def coefficient(name):
                    header = values[f"{MODEL.coefficient(name).number:04}"]
                    return lambda *indices: f32(header[tuple(index - 1 for index in indices)])

                VXWD, VST, VTMFSD = coefficient("VXWD"), coefficient("VST"), coefficient("VTMFSD")
                regions, goods = len(elements["REGIONS"]), len(elements["GOODS"])
                margins = [elements["GOODS"].index(m) + 1 for m in elements["MARGINS"]]
                others = [elements["GOODS"].index(i) + 1 for i in elements["NONMARGINS"]]
                self.assertTrue(margins and others)
                expected, got = [], []

                def compare(name, value, *indices):
                    expected.append((name, indices, value))
                    got.append((name, indices, coefficient(name)(*indices)))

                exports = lambda g, r: total(lambda s: VXWD(g, r, s), regions)
                for r in range(1, regions + 1):
                    world = f32(total(lambda s: total(lambda i: VXWD(i, r, s), goods), regions)
                                + total(lambda k: VST(k, r), len(margins)))
                    for m, g in enumerate(margins, 1):
                        supply = f32(exports(g, r) + VST(m, r))
                        compare("SX_IR", f32(supply / world), g, r)
                        for s in range(1, regions + 1):
                            compare("SX_IRS", f32(VXWD(g, r, s) / supply), g, r, s)
                        compare("SXT_IR", f32(VST(m, r) / supply), m, r)
                        over_regions = total_of_two(lambda k: exports(g, k), lambda k: VST(m, k), regions)
                        compare("SW_IR", f32(supply / over_regions), g, r)
                        transport = total(lambda t: total(lambda i: VTMFSD(m, i, t, r), goods), regions)
                        compare("VTMD", transport, m, r)
                        compare("VTICOMM", transport, m, r)
                    for g in others:
                        compare("SX_IR", f32(exports(g, r) / world), g, r)
                        for s in range(1, regions + 1):
                            compare("SX_IRS", f32(VXWD(g, r, s) / exports(g, r)), g, r, s)
                        over_regions = total(lambda k: exports(g, k), regions)
                        compare("SW_IR", f32(exports(g, r) / over_regions), g, r)
                all_flows = f32(total(lambda i: total(lambda r: exports(i, r), regions), goods)
                                + total(lambda k: total(lambda r: VST(k, r), regions), len(margins)))
                for m, g in enumerate(margins, 1):
                    compare("SW_I", f32(total_of_two(lambda r: exports(g, r), lambda r: VST(m, r), regions)
                                        / all_flows), g)
                for g in others:
                    compare("SW_I", f32(total(lambda r: exports(g, r), regions) / all_flows), g)
                self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main()
