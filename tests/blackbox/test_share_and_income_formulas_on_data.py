"""The margin, trade, income and demand shares and the totals of statement groups 3 and 4, worked out again in single
precision from the coefficient values that a run writes, and compared bit for bit: each sum from 0.0 in ascending
order in its own accumulator (an inner sum completed before it joins the outer one), the terms of a formula combined
from left to right, a product formed before its division, a zero denominator giving 1.0, and the elements through
subset maps read at the position that the maps reach."""

import unittest

from database_files import MODEL, sizes_of
from single_precision import coefficient_values, f32, total


def share(numerator, denominator):
    return f32(1) if f32(denominator) == 0 else f32(f32(numerator) / f32(denominator))


def left_to_right(*terms):
    result = terms[0]
    for term in terms[1:]:
        result = f32(result + term)
    return result


class ShareAndIncomeFormulasOnData(unittest.TestCase):
    def test_the_formulas_equal_their_definitions_worked_out_from_the_data(self):
        for size in sizes_of(["tiny", "small", "medium"], "tiny"):
            with self.subTest(size=size):
                elements, values = coefficient_values(self, size)

                def by_header(header):
                    array = values[header]
                    return lambda *indices: (f32(array[tuple(index - 1 for index in indices)]) if indices
                                             else f32(array.values[0]))

                def coefficient(name):
                    return by_header(f"{MODEL.coefficient(name).number:04}")

                def position(small, big, x):
                    return elements[big].index(elements[small][x - 1]) + 1

                n = {name: len(members) for name, members in elements.items()}
                R, G, M, E, P = n["REGIONS"], n["GOODS"], n["MARGINS"], n["ENDOWMENTS"], n["PRODUCERS"]
                expected, got = [], []

                def compare(name, value, *indices):
                    expected.append((name, indices, value))
                    got.append((name, indices, coefficient(name)(*indices)))

                (VIMS, VTMFSD, VST, VXWD, VXMD, VIWS, PRIVEXP, GOVEXP, SAVE, INCOME, PTAX, VOM, VOA, VFM, VDEP,
                 DPARSUM, UELASPRIV, VDFM, VDM, VDPM, VDGM, VIFM, VIPM, VIGM, VFA, VGA, VPA, ALPHA, CONSHREV,
                 UELASPRIVEV) = map(coefficient, (
                    "VIMS VTMFSD VST VXWD VXMD VIWS PRIVEXP GOVEXP SAVE INCOME PTAX VOM VOA VFM VDEP DPARSUM "
                    "UELASPRIV VDFM VDM VDPM VDGM VIFM VIPM VIGM VFA VGA VPA ALPHA CONSHREV UELASPRIVEV").split())
                expansion = by_header("0061")
                endowment_supply = lambda e: position("INPUTS", "SUPPLIES", position("ENDOWMENTS", "INPUTS", e))
                good_supply = lambda i: position("PRODUCERS", "SUPPLIES", position("GOODS", "PRODUCERS", i))

                # Group 3: margins and trade costs.
                margin_use = [total(lambda s: total(lambda r: total(lambda i: VTMFSD(m, i, r, s), G), R), R)
                              for m in range(1, M + 1)]
                VT = total(lambda r: total(lambda m: VST(m, r), M), R)
                VTUSE = total(lambda s: total(lambda r: total(lambda i: total(lambda m: VTMFSD(m, i, r, s), M),
                                                                G), R), R)
                compare("VT", VT)
                compare("VTUSE", VTUSE)
                for s in range(1, R + 1):
                    for r in range(1, R + 1):
                        for i in range(1, G + 1):
                            compare("MSHRS", share(VIMS(i, r, s), total(lambda k: VIMS(i, k, s), R)), i, r, s)
                            margins = total(lambda m: VTMFSD(m, i, r, s), M)
                            cost = f32(VXWD(i, r, s) + margins)
                            compare("VTFSD", margins, i, r, s)
                            compare("VIWSCOST", cost, i, r, s)
                            compare("FOBSHR", share(VXWD(i, r, s), cost), i, r, s)
                            compare("TRNSHR", share(margins, cost), i, r, s)
                            for m in range(1, M + 1):
                                use = margin_use[m - 1]
                                compare("VTMUSESHR", share(VTMFSD(m, i, r, s), use) if use != 0
                                        else share(margins, VT), m, i, r, s)
                                if margins > 0:
                                    compare("VTFSD_MSH", share(VTMFSD(m, i, r, s), margins), m, i, r, s)
                                elif margins == 0:
                                    compare("VTFSD_MSH", share(use, VTUSE), m, i, r, s)
                for m in range(1, M + 1):
                    supplied = total(lambda r: VST(m, r), R)
                    compare("VTMUSE", margin_use[m - 1], m)
                    compare("VTMPROV", supplied, m)
                    for r in range(1, R + 1):
                        compare("VTSUPPSHR", share(VST(m, r), supplied) if supplied != 0
                                else share(total(lambda k: VST(k, r), M), VT), m, r)

                # Group 3: income, taxes and the utility elasticities.
                for r in range(1, R + 1):
                    private, government, saving = (share(PRIVEXP(r), INCOME(r)), share(GOVEXP(r), INCOME(r)),
                                                   share(SAVE(r), INCOME(r)))
                    compare("VTRPROV", total(lambda m: VST(m, r), M), r)
                    compare("XSHRPRIV", private, r)
                    compare("XSHRGOV", government, r)
                    compare("XSHRSAVE", saving, r)
                    compare("TINC", total(lambda e: PTAX(endowment_supply(e), r), E), r)
                    compare("FY", f32(total(lambda e: VOM(endowment_supply(e), r), E) - VDEP(r)), r)
                    compare("INDTAX", left_to_right(*(coefficient(name)(r) for name in
                                                      ("TGC", "TPC", "TIU", "TFU", "TOUT", "TEX", "TIM"))), r)
                    elasticity = share(left_to_right(f32(UELASPRIV(r) * private), government, saving), DPARSUM(r))
                    compare("UTILELAS", elasticity, r)
                    compare("DPARPRIV", share(f32(UELASPRIV(r) * private), elasticity), r)
                    compare("DPARGOV", share(government, elasticity), r)
                    compare("DPARSAVE", share(saving, elasticity), r)
                    for j in range(1, P + 1):
                        for e in range(1, E + 1):
                            compare("REVSHR", share(VFM(e, j, r), total(lambda k: VFM(e, k, r), P)), e, j, r)

                # Group 4: domestic, import and export shares and the regional totals.
                for r in range(1, R + 1):
                    for i in range(1, G + 1):
                        imports = left_to_right(total(lambda j: VIFM(i, j, r), P), VIPM(i, r), VIGM(i, r))
                        compare("VIM", imports, i, r)
                        compare("SHRIPM", share(VIPM(i, r), imports), i, r)
                        compare("SHRDPM", share(VDPM(i, r), VDM(i, r)), i, r)
                        compare("SHRDGM", share(VDGM(i, r), VDM(i, r)), i, r)
                        compare("SHRDM", share(VDM(i, r), VOM(good_supply(i), r)), i, r)
                        for j in range(1, P + 1):
                            compare("SHRDFM", share(VDFM(i, j, r), VDM(i, r)), i, j, r)
                            compare("SHRIFM", share(VIFM(i, j, r), imports), i, j, r)
                        for s in range(1, R + 1):
                            compare("SHRXMD", share(VXMD(i, r, s), VOM(good_supply(i), r)), i, r, s)
                        compare("PW_PM", share(total(lambda s: VXWD(i, r, s), R), total(lambda s: VXMD(i, r, s), R)),
                                i, r)
                    for m in range(1, M + 1):
                        g = position("MARGINS", "GOODS", m)
                        exports = total(lambda s: VXWD(g, r, s), R)
                        world_price = share(exports, total(lambda s: VXMD(g, r, s), R))
                        compare("SHRST", share(VST(m, r), VOM(good_supply(g), r)), m, r)
                        compare("VXW", f32(exports + VST(m, r)), g, r)
                        compare("VOW", left_to_right(exports, f32(VDM(g, r) * world_price), VST(m, r)), g, r)
                    for x in range(1, n["MOBILE"] + 1):
                        e = position("MOBILE", "ENDOWMENTS", x)
                        for j in range(1, P + 1):
                            compare("SHREM", share(VFM(e, j, r), VOM(endowment_supply(e), r)), x, j, r)
                    capital_goods = total(lambda k: VOA(position("PRODUCERS", "SUPPLIES",
                                                                 position("INVGOODS", "PRODUCERS", k)), r),
                                          n["INVGOODS"])
                    compare("GDP", f32(left_to_right(total(lambda i: VPA(i, r), G), total(lambda i: VGA(i, r), G),
                                                     capital_goods,
                                                     total(lambda s: total(lambda i: VXWD(i, r, s), G), R),
                                                     total(lambda m: VST(m, r), M))
                                       - total(lambda s: total(lambda i: VIWS(i, s, r), G), R)), r)
                for i in range(1, G + 1):
                    use = f32(0)
                    for r in range(1, R + 1):
                        firms = total(lambda j: VFA(position("GOODS", "INPUTS", i), j, r), P)
                        use = left_to_right(use, VPA(i, r), VGA(i, r), firms)
                    compare("VWOU", use, i)

                # Group 4: the income elasticities of the equivalent-variation demands, times a reciprocal.
                for r in range(1, R + 1):
                    weighted = lambda k: f32(CONSHREV(k, r) * expansion(k, r))
                    elasticity = total(weighted, G)
                    reciprocal = f32(1) / elasticity if elasticity != 0 else f32(1)
                    with_alpha = total(lambda k: f32(weighted(k) * ALPHA(k, r)), G)
                    alpha_only = total(lambda k: f32(CONSHREV(k, r) * ALPHA(k, r)), G)
                    compare("UELASPRIVEV", elasticity, r)
                    for i in range(1, G + 1):
                        own = f32(f32(f32(1) - ALPHA(i, r)) * expansion(i, r))
                        compare("EYEV", f32(f32(f32(f32(with_alpha + own) * reciprocal) + ALPHA(i, r)) - alpha_only),
                                i, r)
                        compare("XWCONSHREV", share(weighted(i), UELASPRIVEV(r)), i, r)
                self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main()
