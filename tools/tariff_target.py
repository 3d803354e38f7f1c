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

A free-trade area takes one file for all its pairs of members:

    python3 tools/tariff_target.py area data.har region1 region2 region3 --file area.txt   # writes area.txt
    python3 tools/tariff_target.py area-rates area-updated.har region1 region2 region3    # its rates

`area` writes the whole array of t_import_src (GOODS x REGIONS x REGIONS, row_order: a matrix per importing
region, a row per good, a column per exporting region) with the shock that takes each tariff among the members
to the target rate (only on the goods of --goods, when given) and 0 elsewhere, and prints the one statement that
reads it: shock t_import_src = file area.txt ;
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from header_array import FormatError, read_file  # noqa: E402


def read_tariffs(path):
    """The goods, the regions and the arrays VIMS and VIWS of a data file (or an updated one)."""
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
    return goods, sources, destinations, market.values, world.values


def check_regions(path, regions, known):
    for region in regions:
        if region not in known:
            sys.exit(f"tariff_target: {region} is not a region of {path} ({', '.join(known)})")


def power(path, tariffs, i, r, s):
    """The power of the tariff of region s on good i from region r (all counted from 0)."""
    goods, sources, _, market, world = tariffs
    at = i + len(goods) * (r + len(sources) * s)  # the first index varies fastest
    if world[at] <= 0:
        sys.exit(f"tariff_target: no imports of {goods[i]} from {sources[r]} to {sources[s]} in {path}")
    return market[at] / world[at]


def powers(path, source, destination):
    """The goods and the power of the tariff on each, from a data file (or an updated one)."""
    tariffs = read_tariffs(path)
    goods, sources = tariffs[0], tariffs[1]
    check_regions(path, (source, destination), sources)
    r, s = sources.index(source), sources.index(destination)
    return [(good, power(path, tariffs, i, r, s)) for i, good in enumerate(goods)]


def area_pairs(path, tariffs, members, chosen_goods):
    """The goods and the ordered pairs of distinct members (exporter, importer) that the area covers."""
    goods, sources = tariffs[0], tariffs[1]
    check_regions(path, members, sources)
    if len(set(members)) < 2:
        sys.exit("tariff_target: an area needs at least two distinct members")
    for good in chosen_goods or ():
        if good not in goods:
            sys.exit(f"tariff_target: {good} is not a good of {path} ({', '.join(goods)})")
    wanted = [i for i, good in enumerate(goods) if not chosen_goods or good in chosen_goods]
    places = sorted({sources.index(member) for member in members})
    return wanted, [(r, s) for s in places for r in places if r != s]


def area_file(path, members, chosen_goods, rate):
    """The lines of the shock file for t_import_src over GOODS x REGIONS x REGIONS, in row order."""
    tariffs = read_tariffs(path)
    goods, sources = tariffs[0], tariffs[1]
    wanted, pairs = area_pairs(path, tariffs, members, chosen_goods)
    target = 1 + rate / 100
    shocks = [[[0.0] * len(sources) for _ in goods] for _ in sources]  # [importer][good][exporter]
    for r, s in pairs:
        for i in wanted:
            shocks[s][i][r] = 100 * (target / power(path, tariffs, i, r, s) - 1)
    lines = [f"! The shocks to t_import_src that take the tariffs among {', '.join(members)} to {rate:g} percent",
             f"! on {'the goods ' + ', '.join(goods[i] for i in wanted) if chosen_goods else 'every good'}, "
             f"from the powers of {path}; 0 elsewhere.",
             "! A matrix per importing region, a row per good, a column per exporting region.",
             f"{len(goods)} {len(sources)} {len(sources)} real row_order ;"]
    for s, destination in enumerate(sources):
        lines.append(f"! imports of {destination}: columns {' '.join(sources)}")
        for i, good in enumerate(goods):
            lines.append(" ".join(f"{value:.7g}" for value in shocks[s][i]) + f"  ! {good}")
    return lines


def area_rates(path, members, chosen_goods):
    tariffs = read_tariffs(path)
    goods, sources = tariffs[0], tariffs[1]
    wanted, pairs = area_pairs(path, tariffs, members, chosen_goods)
    for r, s in pairs:
        for i in wanted:
            print(f"{goods[i]:12} {sources[r]:12} {sources[s]:12} {100 * (power(path, tariffs, i, r, s) - 1):.6f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    actions = parser.add_subparsers(dest="action", required=True)
    for name, what in (("shocks", "the shocks of one pair, as a text shock file on the standard output"),
                       ("rates", "the rates of one pair, in percent")):
        action = actions.add_parser(name, help=what)
        action.add_argument("data", help="a data file, or the updated data of a run")
        action.add_argument("source", help="the exporting region")
        action.add_argument("destination", help="the importing region, whose tariff it is")
        if name == "shocks":
            action.add_argument("--rate", type=float, default=0.0, help="the target rate in percent (0: no tariff)")
    for name, what in (("area", "the shocks of a free-trade area: one text shock file and its statement"),
                       ("area-rates", "the rates among the members of an area, in percent")):
        action = actions.add_parser(name, help=what)
        action.add_argument("data", help="a data file, or the updated data of a run")
        action.add_argument("members", nargs="+", help="the regions of the area")
        action.add_argument("--goods", nargs="+", help="the goods whose tariffs change (all when not given)")
        if name == "area":
            action.add_argument("--rate", type=float, default=0.0, help="the target rate in percent (0: no tariff)")
            action.add_argument("--file", required=True, help="the shock file to write")
    arguments = parser.parse_args()
    if getattr(arguments, "rate", 0.0) <= -100:
        sys.exit("tariff_target: a rate must be above -100 percent")
    if arguments.action == "area-rates":
        area_rates(arguments.data, arguments.members, arguments.goods)
        return
    if arguments.action == "area":
        lines = area_file(arguments.data, arguments.members, arguments.goods, arguments.rate)
        Path(arguments.file).write_text("\n".join(lines) + "\n")
        print(f"shock t_import_src = file {arguments.file} ;")
        return
    found = powers(arguments.data, arguments.source, arguments.destination)
    if arguments.action == "rates":
        for good, power_of in found:
            print(f"{good:12} {100 * (power_of - 1):.6f}")
        return
    target = 1 + arguments.rate / 100
    print(f"! The shocks to t_import_src(GOODS,\"{arguments.source}\",\"{arguments.destination}\") that take the")
    print(f"! tariffs to {arguments.rate:g} percent; from the powers of {arguments.data}:")
    for good, power_of in found:
        print(f"!   {good:12} rate {100 * (power_of - 1):.4f} percent")
    print(f"{len(found)} real ;")
    print(" ".join(f"{100 * (target / power_of - 1):.7g}" for _, power_of in found))


if __name__ == "__main__":
    main()
