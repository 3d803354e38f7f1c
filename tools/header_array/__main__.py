"""Lists the headers of a Header Array file, with the values of those named: each by its elements when the
header carries them, as in GDP("region1"). A header is named by its own name or by the coefficient that it holds
(as on a coefficient-values file, where header 0132 holds GDP); --csv writes the values for a spreadsheet."""

import argparse
import csv
import itertools
import signal
import sys

from . import read_solution_file
from .records import FormatError


def labelled_values(header):
    """(label, value) pairs in storage order; the label is empty when the header names no elements."""
    dimensions = getattr(header, "dimensions", None)
    if not dimensions or any(dimension.elements is None for dimension in dimensions):
        return [("", value) for value in header.values]
    name = header.coefficient or header.name
    # The first index varies fastest, so the product runs over the arguments in reverse.
    combinations = itertools.product(*(dimension.elements for dimension in reversed(dimensions)))
    labels = [f'{name}({",".join(chr(34) + element + chr(34) for element in reversed(elements))})'
              for elements in combinations]
    return list(zip(labels, header.values))


def find(headers, name):
    """The header of that name, or else the one that holds the coefficient of that name (regardless of case)."""
    if name in headers:
        return name, headers[name]
    for key, header in headers.items():
        if (getattr(header, "coefficient", "") or "").strip().lower() == name.lower():
            return key, header
    raise LookupError(name)


def main():
    parser = argparse.ArgumentParser(prog="header_array", description=__doc__)
    parser.add_argument("file")
    parser.add_argument("headers", nargs="*", help="header names or coefficient names")
    parser.add_argument("--csv", action="store_true", help="the values of the named headers as comma-separated values")
    arguments = parser.parse_intermixed_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a listing cut short by its reader (| head) ends quietly
    try:
        headers = read_solution_file(arguments.file)
    except OSError as problem:
        sys.exit(f"header_array: cannot read {arguments.file} ({problem.strerror})")
    except (FormatError, ValueError, IndexError) as problem:
        sys.exit(f"header_array: {arguments.file} is not a readable Header Array file ({problem})")
    try:
        chosen = [find(headers, name) for name in arguments.headers] or list(headers.items())
    except LookupError as problem:
        sys.exit(f"header_array: {arguments.file} has no header or coefficient {problem.args[0]}")
    if arguments.csv:
        writer = csv.writer(sys.stdout)
        if not arguments.headers:
            writer.writerow(["header", "type", "sizes", "long name"])
            for key, header in chosen:
                writer.writerow([key, header.data_type, "x".join(map(str, header.sizes)), header.long_name])
            return
        writer.writerow(["header", "coefficient", "label", "value"])
        for key, header in chosen:
            for label, value in labelled_values(header):
                writer.writerow([key, getattr(header, "coefficient", ""), label, value])
        return
    for key, header in chosen:
        print(f"{key:4} {header.data_type} {'x'.join(map(str, header.sizes)):14} {header.long_name}")
        if arguments.headers:
            pairs = labelled_values(header)
            width = max((len(label) for label, _ in pairs), default=0)
            for label, value in pairs:
                print(f"  {label:{width}}  {value}" if label else value)


main()
