"""Value flows that balance by construction.

Trade and purchases are drawn first. Each sector's output is then whatever is sold, its value added is what is left
after paying for inputs, and each region's saving is what is left of its income. World saving equals world investment
because every other account balances.

A flow is a dict from a tuple of element names, in the order of the coefficient's arguments, to a value.

With `zeros`, the database has the empty cells of real data that the model accepts (docs/zero_flows.md says which
those are): endowments that some sectors do not use (land and natural resources serve the first good alone, and
capital goods are made without them), flows that no tax falls on (government purchases in the first region, the
exports of the first region), and routes that carry no margins (trade within a region). Everything else stays
strictly positive, and the accounts balance as before.
"""

from collections import defaultdict
from itertools import product

from .world import CAPITAL

WORLD_OUTPUT = 10000.0
IMPORT_SHARE = 0.2
DEPRECIATION_RATE = 0.04
# How a good's sales in a region divide among its buyers.
FIRMS_SHARE, PRIVATE_SHARE, GOVERNMENT_SHARE, INVESTMENT_SHARE = 0.40, 0.34, 0.10, 0.16
# Investment pays for a few endowments too, so that no flow is zero.
INVESTMENT_VALUE_ADDED = 0.02
ENDOWMENT_WEIGHTS = {"land": 1.0, "labour": 4.0, CAPITAL: 4.0, "skills": 2.0, "resources": 0.5}
# With zeros: the endowments that only the first good uses, and the flows that may then hold zeros.
FIRST_GOOD_ONLY = ("land", "resources")
MAY_BE_ZERO = {"EVFA", "VFM", "VTMFSD"}


def balanced_flows(world, random, zeros=False):
    """Every flow of the data file, by coefficient name."""
    builder = _FlowBuilder(world, random, zeros)
    builder.trade()
    builder.margin_supply()
    builder.purchases()
    builder.value_added()
    builder.capital_and_saving()
    for name, flow in builder.flows.items():
        if min(flow.values()) < 0 or (min(flow.values()) == 0 and name not in MAY_BE_ZERO):
            raise ValueError(f"{name} is not strictly positive; try another seed")
    return dict(builder.flows)


class _FlowBuilder:
    def __init__(self, world, random, zeros=False):
        self.world = world
        self.random = random
        self.zeros = zeros
        self.flows = defaultdict(dict)
        self.region_share = self.shares({r: random.uniform(1, 3) for r in world.regions})
        self.good_share = self.shares({i: random.uniform(1, 3) for i in world.goods})
        self.taxes = dict.fromkeys(world.regions, 0.0)

    def jitter(self, value):
        return value * self.random.uniform(0.85, 1.15)

    def shares(self, weights):
        """Fractions that add up to one, roughly in proportion to the weights."""
        drawn = {key: self.jitter(weight) for key, weight in weights.items()}
        total = sum(drawn.values())
        return {key: weight / total for key, weight in drawn.items()}

    def tax_power(self, highest_rate=0.06):
        return 1 + self.random.uniform(0.01, highest_rate)

    def taxed(self, value, region, highest_rate=0.06, untaxed=False):
        """The value with a tax on top, which the region collects."""
        power = self.tax_power(highest_rate)  # drawn even when unused, so that the other flows stay as they were
        gross = value if untaxed and self.zeros else value * power
        self.taxes[region] += gross - value
        return gross

    def market_size(self, good, region):
        return WORLD_OUTPUT * self.good_share[good] * self.region_share[region]

    def trade(self):
        """Flows grow with the size of both partners, which keeps trade balances small."""
        world, flows = self.world, self.flows
        for route in product(world.goods, world.regions, world.regions):
            good, source, destination = route
            sold = self.jitter(IMPORT_SHARE * self.market_size(good, destination) * self.region_share[source])
            fob = self.taxed(sold, source, highest_rate=0.03, untaxed=source == world.regions[0])
            margins = {m: self.jitter(0.06 * fob / len(world.margin_goods)) for m in world.margin_goods}
            if self.zeros and source == destination:
                margins = dict.fromkeys(margins, 0.0)
            cif = fob + sum(margins.values())
            flows["VXMD"][route], flows["VXWD"][route], flows["VIWS"][route] = sold, fob, cif
            flows["VIMS"][route] = self.taxed(cif, destination, highest_rate=0.12)
            flows["VTMFSD"].update({(m, *route): value for m, value in margins.items()})

    def margin_supply(self):
        for m in self.world.margin_goods:
            used = sum(value for key, value in self.flows["VTMFSD"].items() if key[0] == m)
            for r, share in self.shares(self.region_share).items():
                self.flows["VST"][m, r] = share * used

    def purchases(self):
        for i, r in product(self.world.goods, self.world.regions):
            imports = sum(self.flows["VIMS"][i, source, r] for source in self.world.regions)
            self.sell(i, r, "VI", imports)
            self.sell(i, r, "VD", self.jitter((1 - IMPORT_SHARE) * self.market_size(i, r)))

    def sell(self, good, region, origin, total):
        """Divides the domestic ("VD") or imported ("VI") supply of a good among firms, households and government."""
        buyers = {("F", j): FIRMS_SHARE * self.good_share[j] for j in self.world.goods}
        buyers |= {("F", k): INVESTMENT_SHARE / len(self.world.capital_goods) for k in self.world.capital_goods}
        buyers |= {("P",): PRIVATE_SHARE, ("G",): GOVERNMENT_SHARE}
        for (agent, *sector), share in self.shares(buyers).items():
            key = (good, *sector, region)
            self.flows[f"{origin}{agent}M"][key] = share * total
            untaxed = agent == "G" and region == self.world.regions[0]
            self.flows[f"{origin}{agent}A"][key] = self.taxed(share * total, region, untaxed=untaxed)

    def sales(self, good, region):
        flows = self.flows
        firms = sum(flows["VDFM"][good, j, region] for j in self.world.sectors)
        exports = sum(flows["VXMD"][good, region, s] for s in self.world.regions)
        final = flows["VDPM"][good, region] + flows["VDGM"][good, region]
        return firms + final + exports + flows["VST"].get((good, region), 0.0)

    def input_cost(self, sector, region):
        return sum(self.flows[name][i, sector, region] for name in ("VDFA", "VIFA") for i in self.world.goods)

    def value_added(self):
        world, flows = self.world, self.flows
        for j, r in product(world.sectors, world.regions):
            if j in world.capital_goods:
                remainder = INVESTMENT_VALUE_ADDED * self.input_cost(j, r)
            else:
                remainder = self.untaxed(self.sales(j, r), r) - self.input_cost(j, r)
            for e, share in self.shares({e: ENDOWMENT_WEIGHTS[e] * self.uses(j, e) for e in world.endowments}).items():
                flows["EVFA"][e, j, r] = share * remainder
                flows["VFM"][e, j, r] = self.untaxed(share * remainder, r)
        # The income tax moves money within the regional household, so it adds nothing to regional income.
        for e, r in product(world.endowments, world.regions):
            flows["EVOA"][e, r] = sum(flows["VFM"][e, j, r] for j in world.sectors) / self.tax_power(0.10)

    def uses(self, sector, endowment):
        """1 when the sector uses the endowment, else 0."""
        return float(not self.zeros or endowment not in FIRST_GOOD_ONLY or sector == self.world.goods[0])

    def untaxed(self, gross, region):
        """What is left of a value after a tax that the region collects."""
        value = gross / self.tax_power()
        self.taxes[region] += gross - value
        return value

    def capital_and_saving(self):
        """Depreciation stays well below investment and capital earnings: net investment and returns are positive."""
        world, flows = self.world, self.flows
        for r in world.regions:
            investment = sum(self.input_cost(k, r) for k in world.capital_goods)
            depreciation = self.jitter(0.35 * min(investment, flows["EVOA"][CAPITAL, r]))
            earnings = sum(flows["VFM"][e, j, r] for e in world.endowments for j in world.sectors)
            spending = sum(flows[name][i, r] for name in ("VDPA", "VIPA", "VDGA", "VIGA") for i in world.goods)
            flows["VDEP"][r,] = depreciation
            flows["VKB"][r,] = depreciation / DEPRECIATION_RATE
            flows["SAVE"][r,] = earnings - depreciation + self.taxes[r] - spending
