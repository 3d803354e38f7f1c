"""Lists results of a Solution file by the names of their components, read with the independent reader (the file
may be of either write type).

    python3 tools/solution_results.py SOLUTION.sl4 welfare gdp_volume      # every component of those variables
    python3 tools/solution_results.py SOLUTION.sl4 --largest 5 qxs         # the five largest changes of qxs
"""

import argparse
import itertools
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from header_array import read_solution_file  # noqa: E402


def _strings(header):
    return [value.rstrip() for value in header.values]


class Solution:
    """The cumulative results of the endogenous components that the Solution file retains."""

    def __init__(self, path):
        headers = read_solution_file(path)
        self.names = _strings(headers["VARS"])
        self.labels = [label.strip() for label in _strings(headers["VCLB"])]
        component_counts = headers["VNCP"].values
        argument_counts = headers["VCNA"].values
        arguments = iter(headers["VCAR"].values)
        set_sizes, set_starts = headers["SSZ"].values, headers["ELAD"].values
        elements = _strings(headers["STEL"])
        retained, listed = headers["CMND"].values, iter(headers["CMNL"].values)
        starts, values = headers["PCUM"].values, headers["CUMS"].values
        self.results = {}
        for number, name in enumerate(self.names):
            sets = [next(arguments) for _ in range(argument_counts[number])]
            count, size = retained[number], component_counts[number]
            components = range(1, size + 1) if count == size else [next(listed) for _ in range(count)]
            names = [elements[set_starts[s - 1] - 1:set_starts[s - 1] - 1 + set_sizes[s - 1]] for s in sets]
            # The first argument varies fastest.
            tuples = [tuple(reversed(combination)) for combination in itertools.product(*reversed(names))]
            start = starts[number]
            self.results[name] = [(tuples[component - 1], values[start - 1 + k]) for k, component in
                                  enumerate(components)]

    def label(self, name):
        return self.labels[self.names.index(name)]

    def lines(self, name, largest=None):
        rows = self.results[name]
        if largest:
            rows = sorted(rows, key=lambda row: -abs(row[1]))[:largest]
        return [f"  {name}({','.join(elements)})" if elements else f"  {name}" for elements, _ in rows], \
            [value for _, value in rows]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solution")
    parser.add_argument("variables", nargs="+")
    parser.add_argument("--largest", type=int, help="only the N largest changes, by magnitude")
    arguments = parser.parse_args()
    solution = Solution(arguments.solution)
    for name in arguments.variables:
        if name not in solution.results:
            parser.error(f"{name} is not a variable of the Solution file")
        print(f"{name}: {solution.label(name)}" + (f" (the {arguments.largest} largest)" if arguments.largest else ""))
        labels, values = solution.lines(name, arguments.largest)
        if not labels:
            print("  (exogenous: not on the Solution file)")
        width = max(map(len, labels), default=0)
        for label, value in zip(labels, values):
            print(f"{label:{width}}  {value:12.5f}")


if __name__ == "__main__":
    main()
