"""Behavioural parameters, and the data that are not value flows."""

from itertools import product


def parameters(world, random):
    """By coefficient name, laid out like the flows. No elasticity is 0 or 1, which would hide terms of equations."""

    def drawn(low, high, *sets):
        return {key: round(random.uniform(low, high), 2) for key in product(*sets)}

    domestic_or_imported = drawn(1.5, 3.0, world.goods)
    return {
        "VERNUM": {(): 1.0},
        "DPARSUM": {(r,): 1.0 for r in world.regions},
        "IS_SLUGGISH": {(e,): int(e in world.sluggish_endowments) for e in world.endowments},
        "SIGMA_HOME": domestic_or_imported,
        "SIGMA_SOURCE": {key: 2 * value for key, value in domestic_or_imported.items()},
        "SIGMA_INPUTS": drawn(0.1, 0.3, world.sectors),
        "SIGMA_ENDW": drawn(0.5, 0.9, world.sectors),
        "TRANSFORM": drawn(-0.9, -0.4, world.endowments),
        "EXPANSION": drawn(0.7, 1.3, world.goods, world.regions),
        "SUBSTITUTION": drawn(0.2, 0.8, world.goods, world.regions),
        "RETURN_FLEX": drawn(8.0, 12.0, world.regions),
        "INVEST_RULE": {(): 1},
    }
