#!/usr/bin/env python3
"""Writes a balanced synthetic database: sets.har, data.har and parameters.har. A seed always gives the same files."""

import argparse
import re

from database import SIZES, World, write_database


# Two numbers take the margin goods and endowments of the standard sizes from medium up.
DEFAULT_MARGIN_GOODS = 2
DEFAULT_ENDOWMENTS = 5
FORMS = f"{', '.join(SIZES)}, REGIONS,GOODS or REGIONS,GOODS,MARGINS,ENDOWMENTS"


def world_of(size):
    if size in SIZES:
        return SIZES[size]
    if not re.fullmatch(r"\d+,\d+(,\d+,\d+)?", size):
        raise argparse.ArgumentTypeError(f"not a size: give one of {FORMS} (such as 20,20 or 20,20,2,5)")
    numbers = [int(number) for number in size.split(",")]
    if len(numbers) == 2:
        regions, goods = numbers
        numbers = [regions, goods, min(DEFAULT_MARGIN_GOODS, max(goods - 1, 1)), DEFAULT_ENDOWMENTS]
    try:
        return World.of_size(*numbers)
    except ValueError as fault:
        raise argparse.ArgumentTypeError(fault) from None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("size", type=world_of, help=f"{FORMS}; with two numbers, {DEFAULT_MARGIN_GOODS} of the goods are margin goods (one of two goods) "
                             f"and there are {DEFAULT_ENDOWMENTS} endowments")
    parser.add_argument("directory")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--zeros", action="store_true",
                        help="with the zero flows that the model accepts: unused endowments, untaxed flows, routes "
                             "without margins (docs/zero_flows.md)")
    arguments = parser.parse_args()
    write_database(arguments.size, arguments.directory, arguments.seed, arguments.zeros)


if __name__ == "__main__":
    main()
