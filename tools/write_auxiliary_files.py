#!/usr/bin/env python3
"""Writes the model's Auxiliary Statement and Table files, STEM.axs and STEM.axt, from model/ or another description."""

import argparse
from pathlib import Path

from auxiliary import Description, statement_file_records, table_file_headers
from header_array.checksums import encode_with_checksums, with_checksums
from header_array.records import join_records
from yarvmodel import MODEL_DIRECTORY


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("stem", help="the path of the program, for example build/yarv")
    parser.add_argument("--model", type=Path, default=MODEL_DIRECTORY, help="the directory of the model description")
    options = parser.parse_args()
    stem = options.stem
    description = Description(options.model)
    # Each file ends with the checksums of its headers (the markers of the Statement file count as headers), by
    # which the program refuses a damaged copy.
    Path(f"{stem}.axs").write_bytes(join_records(with_checksums(statement_file_records(description))))
    Path(f"{stem}.axt").write_bytes(encode_with_checksums(table_file_headers(description)))


if __name__ == "__main__":
    main()
