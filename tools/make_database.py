#!/usr/bin/env python3
"""Writes a balanced synthetic database: sets.har, data.har and parameters.har. A seed always gives the same files."""

import argparse
import re

from database import SIZES, World, write_database


def world_of(size):
    if size in SIZES:
        return SIZES[size]
    if not re.fullmatch(r"\d+(,\d+){3}", size):
        raise argparse.ArgumentTypeError("neither a standard size nor four numbers")
    try:
        return World.of_size(*map(int, size.split(",")))
    except ValueError as fault:
        raise argparse.ArgumentTypeError(fault) from None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("size", type=world_of, help=f"{', '.join(SIZES)}, or REGIONS,GOODS,MARGINS,ENDOWMENTS")
    parser.add_argument("directory")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--zeros", action="store_true",
                        help="with the zero flows that the model accepts: unused endowments, untaxed flows, routes "
                             "without margins (docs/zero_flows.md)")
    arguments = parser.parse_args()
    write_database(arguments.size, arguments.directory, arguments.seed, arguments.zeros)


if __name__ == "__main__":
    main()
