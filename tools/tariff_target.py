#!/usr/bin/env python3
"""The bilateral import tariffs of a database, and the shocks that take them to a target rate.

A tariff enters the model as its power, one plus its rate: the power of the tariff of region DESTINATION on good i
from region SOURCE is VIMS(i,SOURCE,DESTINATION) / VIWS(i,SOURCE,DESTINATION), the imports at market prices over
their CIF value, and t_import_src is the percentage change of that power. A power has no levels form in the model,
so a target rate is reached by the shock 100 * (target power / power - 1), worked out here from the data.

    python3 tools/tariff_target.py shocks data.har region1 region2 --rate 0 > removal.txt  # a text shock file
    python3 tools/tariff_target.py rates removal-updated.har region1 region2              # the rates, in percent

The shock file holds one value per good in the order of the set GOODS, for the statement
shock t_import_src(GOODS,"SOURCE","DESTINATION") = file removal.txt ;
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from header_array import FormatError, read_file  # noqa: E402


def powers(path, source, destination):
    """The goods and the power of the tariff on each, from a data file (or an updated one)."""
    try:
        headers = read_file(path)
    except OSError as problem:
        sys.exit(f"tariff_target: cannot read {path} ({problem.strerror})")
    except (FormatError, ValueError, IndexError) as problem:
        sys.exit(f"tariff_target: {path} is not a readable Header Array file ({problem})")
    if "VIMS" not in headers or "VIWS" not in headers:
        sys.exit(f"tariff_target: {path} has no headers VIMS and VIWS")
    market, world = headers["VIMS"], headers["VIWS"]
    goods, sources, destinations = (dimension.elements for dimension in market.dimensions[:3])
    for region in (source, destination):
        if region not in sources:
            sys.exit(f"tariff_target: {region} is not a region of {path} ({', '.join(sources)})")
    r, s = sources.index(source), destinations.index(destination)
    found = []
    for i, good in enumerate(goods):
        at = i + len(goods) * (r + len(sources) * s)  # the first index varies fastest
        if world.values[at] <= 0:
            sys.exit(f"tariff_target: no imports of {good} from {source} to {destination} in {path}")
        found.append((good, market.values[at] / world.values[at]))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=("shocks", "rates"))
    parser.add_argument("data", help="a data file, or the updated data of a run")
    parser.add_argument("source", help="the exporting region")
    parser.add_argument("destination", help="the importing region, whose tariff it is")
    parser.add_argument("--rate", type=float, default=0.0, help="the target rate in percent (0: no tariff)")
    arguments = parser.parse_args()
    if arguments.rate <= -100:
        sys.exit("tariff_target: a rate must be above -100 percent")
    found = powers(arguments.data, arguments.source, arguments.destination)
    if arguments.action == "rates":
        for good, power in found:
            print(f"{good:12} {100 * (power - 1):.6f}")
        return
    target = 1 + arguments.rate / 100
    print(f"! The shocks to t_import_src(GOODS,\"{arguments.source}\",\"{arguments.destination}\") that take the")
    print(f"! tariffs to {arguments.rate:g} percent; from the powers of {arguments.data}:")
    for good, power in found:
        print(f"!   {good:12} rate {100 * (power - 1):.4f} percent")
    print(f"{len(found)} real ;")
    print(" ".join(f"{100 * (target / power - 1):.7g}" for _, power in found))


if __name__ == "__main__":
    main()
