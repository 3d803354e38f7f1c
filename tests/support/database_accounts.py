"""Totals of the flows of a database, by element names, for the accounting identities that a database keeps."""

import math
from collections import defaultdict
from itertools import product


class Accounts:
    """Totals of flows, by element names: total("VIMS", "i.s") sums over the source, by good and destination."""

    def __init__(self, database):
        self.database = database

    def total(self, names, kept):
        terms = defaultdict(list)
        for name in names.split():
            array = self.database.data[name]
            keys = product(*(dimension.elements for dimension in reversed(array.dimensions)))
            for key, value in zip(keys, array.values, strict=True):
                terms[tuple(each for each, mark in zip(key[::-1], kept, strict=True) if mark != ".")].append(value)
        return {key: math.fsum(values) for key, values in terms.items()}

    def sales(self):
        return add(self.total("VDFM", "i.r"), self.total("VDPM VDGM VST", "ir"), self.total("VXMD", "ir."))

    def costs(self):
        return self.total("VDFA VIFA EVFA", ".jr")

    def regional_cost_of(self, producers):
        elements = self.database.elements[producers]
        return by_region({key: cost for key, cost in self.costs().items() if key[0] in elements})

    def investment(self):
        return self.regional_cost_of("INVGOODS")

    # The identities that a balanced database keeps, each as the totals of its two sides.

    def imports_cleared(self):
        return self.total("VIMS", "i.s"), add(self.total("VIFM", "i.s"), self.total("VIPM VIGM", "is"))

    def cif_is_fob_plus_margins(self):
        return self.total("VIWS", "irs"), add(self.total("VXWD", "irs"), self.total("VTMFSD", ".irs"))

    def margin_services_used(self):
        return self.total("VST", "m."), self.total("VTMFSD", "m...")

    def income_is_spent(self):
        """Endowment earnings - depreciation + indirect taxes = consumption + saving, with each tax split into the
        value after it (left) and before it (right)."""
        total = self.total
        after_taxes = add(total("VFM EVFA VDFA VIFA VIMS", "..r"), total("VXWD", ".r."),
                          total("VDPA VIPA VDGA VIGA", ".r"), by_region(self.sales()))
        before_taxes = add(total("VFM VDFM VIFM VIWS", "..r"), total("VXMD", ".r."),
                           total("VDPM VIPM VDGM VIGM", ".r"), self.regional_cost_of("GOODS"))
        expenditure = add(total("VDPA VIPA VDGA VIGA", ".r"), total("SAVE VDEP", "r"))
        return after_taxes, add(before_taxes, expenditure)

    def saving_is_invested(self):
        return self.total("SAVE VDEP", "."), {(): sum(self.investment().values())}

    def identities(self):
        """Every identity by name."""
        return {"imports cleared": self.imports_cleared(), "CIF is FOB plus margins": self.cif_is_fob_plus_margins(),
                "margin services used": self.margin_services_used(), "income is spent": self.income_is_spent(),
                "saving is invested": self.saving_is_invested()}


def add(*totals):
    result = defaultdict(float)
    for total in totals:
        for key, value in total.items():
            result[key] += value
    return dict(result)


def by_region(total):
    return add(*({key[-1:]: value} for key, value in total.items()))
