#!/usr/bin/env python3
"""Writes a balanced synthetic database: sets.har, data.har and parameters.har. A seed always gives the same files."""

import argparse

from database import SIZES, World, write_database


def world_of(size):
    return SIZES[size] if size in SIZES else World.of_size(*map(int, size.split(",")))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("size", type=world_of, help=f"{', '.join(SIZES)}, or REGIONS,GOODS,MARGINS,ENDOWMENTS")
    parser.add_argument("directory")
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()
    write_database(arguments.size, arguments.directory, arguments.seed)


if __name__ == "__main__":
    main()
