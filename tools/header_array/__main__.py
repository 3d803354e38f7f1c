"""Lists the headers of a Header Array file, with the values of those named: each by its elements when the
header carries them, as in GDP("region1")."""

import argparse
import itertools

from . import read_solution_file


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


def main():
    parser = argparse.ArgumentParser(prog="header_array", description=__doc__)
    parser.add_argument("file")
    parser.add_argument("headers", nargs="*")
    arguments = parser.parse_args()
    headers = read_solution_file(arguments.file)
    for name in arguments.headers or headers:
        header = headers[name]
        print(f"{name:4} {header.data_type} {'x'.join(map(str, header.sizes)):14} {header.long_name}")
        if arguments.headers:
            pairs = labelled_values(header)
            width = max((len(label) for label, _ in pairs), default=0)
            for label, value in pairs:
                print(f"  {label:{width}}  {value}" if label else value)


main()
