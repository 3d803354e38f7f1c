"""Lists the headers of a Header Array file, with the values of those named."""

import argparse

from . import read_file


def main():
    parser = argparse.ArgumentParser(prog="header_array", description=__doc__)
    parser.add_argument("file")
    parser.add_argument("headers", nargs="*")
    arguments = parser.parse_args()
    headers = read_file(arguments.file)
    for name in arguments.headers or headers:
        header = headers[name]
        print(f"{name:4} {header.data_type} {'x'.join(map(str, header.sizes)):14} {header.long_name}")
        if arguments.headers:
            print(*header.values, sep="\n")


main()
