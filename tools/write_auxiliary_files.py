#!/usr/bin/env python3
"""Writes the model's Auxiliary Statement and Table files, STEM.axs and STEM.axt, from model/ or another description."""

import argparse
from pathlib import Path

from auxiliary import Description, statement_file_records, table_file_headers
from header_array import write_file
from header_array.records import join_records
from yarvmodel import MODEL_DIRECTORY


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("stem", help="the path of the program, for example build/yarv")
    parser.add_argument("--model", type=Path, default=MODEL_DIRECTORY, help="the directory of the model description")
    options = parser.parse_args()
    stem = options.stem
    description = Description(options.model)
    Path(f"{stem}.axs").write_bytes(join_records(statement_file_records(description)))
    write_file(f"{stem}.axt", table_file_headers(description))


if __name__ == "__main__":
    main()
