"""What a modeller reads off a Solution file (of either write type), read with the independent Header Array reader:
every variable of the condensed and backsolved system with its label, its kind (percentage change or change) and
its components named by their elements; the closure and the shocks; the cumulative results and the subtotal
columns of the retained endogenous components.

It is the module through which tools/solution_results.py, tools/homogeneity.py and the tests read Solution files
(`Solution(path)`). Run alone, it lists what a file holds, a line for each variable: its name, its kind, its
components, how many of them are exogenous, shocked and retained, and its label; the results themselves are
listed by tools/solution_results.py.

    python3 tools/solution_file.py SOLUTION.sl4
"""

import argparse
import itertools
import sys
from pathlib import Path
from dataclasses import dataclass, field

sys.path.insert(0, str(Path(__file__).resolve().parent))

from equation_system import names, pointer_list  # noqa: E402
from header_array import FormatError, read_solution_file  # noqa: E402

KINDS = {"p": "percentage change", "c": "change"}


@dataclass
class Variable:
    name: str
    label: str
    kind: str  # "percentage change" or "change"
    components: list[tuple[str, ...]]  # the elements of component k (from 1) at k - 1; the first varies fastest
    sets: tuple[str, ...] = ()  # the names of its argument sets, in argument order
    exogenous: set[int] = field(default_factory=set)
    shocks: dict[int, float] = field(default_factory=dict)
    # The retained endogenous components: the cumulative result, and one value per subtotal column.
    results: dict[int, float] = field(default_factory=dict)
    subtotals: dict[int, list[float]] = field(default_factory=dict)
    # The shocked components whose shocks each subtotal column takes, or None where the file does not say.
    subtotal_shocks: list[set[int]] | None = None

    def component_name(self, component):
        elements = self.components[component - 1]
        return f"{self.name}({','.join(elements)})" if elements else self.name

    def component(self, elements):
        """The component (from 1) of a tuple of element names, or None."""
        try:
            return self.components.index(tuple(elements)) + 1
        except ValueError:
            return None

    def value(self, component):
        """The change of a component over the simulation: its result, its shock, 0 for an exogenous component that
        is not shocked, or None for an endogenous component that the file does not retain."""
        if component in self.exogenous:
            return self.shocks.get(component, 0.0)
        return self.results.get(component)

    def subtotal(self, component, column):
        """The part of a component's change that subtotal column (from 0) holds: for a shocked component its shock
        when the column takes that shock and 0 when it does not, 0 for an exogenous component that is not shocked,
        None where the file has no such value."""
        if component in self.exogenous:
            if component not in self.shocks:
                return 0.0
            if self.subtotal_shocks is None:
                return None
            return self.shocks[component] if component in self.subtotal_shocks[column] else 0.0
        values = self.subtotals.get(component)
        return None if values is None else values[column]

    def status(self, component):
        if component in self.shocks:
            return "shock"
        return "exogenous" if component in self.exogenous else ""


class Solution:
    """The variables of a Solution file by name, in file order, and the descriptions of its subtotal columns."""

    def __init__(self, path):
        self.path = path
        headers = read_solution_file(path)
        variable_names, sizes = names(headers["VARS"]), list(headers["VNCP"].values)
        labels = [label.strip() for label in names(headers["VCLB"])]
        kinds = [KINDS.get(kind.strip().lower(), "change") for kind in names(headers["VCTP"])] \
            if "VCTP" in headers else ["change"] * len(variable_names)
        elements = [value.rstrip() for value in headers["STEL"].values]
        set_sizes, set_starts = headers["SSZ"].values, headers["ELAD"].values
        set_elements = [elements[start - 1:start - 1 + size] for start, size in zip(set_starts, set_sizes)]
        set_names = [name.strip() for name in names(headers["STNM"])] if "STNM" in headers else \
            [f"SET{number}" for number in range(1, len(set_sizes) + 1)]
        self.sets = dict(zip(set_names, set_elements))  # the elements of each set, by its name
        # The verbal description: its lines up to the program's own notes on the run, which are in brackets.
        described = [line.strip() for line in names(headers["VDSC"])] if "VDSC" in headers else []
        self.description = " ".join(line for line in itertools.takewhile(lambda line: not line.startswith("["),
                                                                          described) if line)
        argument_counts, arguments = headers["VCNA"].values, iter(headers["VCAR"].values)

        self.variables = {}
        for number, name in enumerate(variable_names):
            set_numbers = [next(arguments) for _ in range(argument_counts[number])]
            sets = [set_elements[set_number - 1] for set_number in set_numbers]
            # The first argument varies fastest.
            components = [tuple(reversed(combination)) for combination in itertools.product(*reversed(sets))]
            if len(components) != sizes[number]:
                raise ValueError(f"{path}: {name} has {sizes[number]} components but its sets give {len(components)}")
            self.variables[name] = Variable(name, labels[number], kinds[number], components,
                                            tuple(set_names[set_number - 1] for set_number in set_numbers))

        for variable, exogenous in zip(self.variables.values(), pointer_list(headers, "OREX", sizes)):
            variable.exogenous = set(exogenous)
        shock_values, taken = headers["SHOC"].values, 0
        for variable, shocked in zip(self.variables.values(), pointer_list(headers, "SHCK", sizes)):
            for component in shocked:
                variable.shocks[component] = shock_values[taken]
                taken += 1

        self.subtotal_descriptions = [text.strip() for text in names(headers["STDS"])] if "STDS" in headers else []
        columns = self._subtotal_columns(headers, len(self.subtotal_descriptions))
        values = headers["CUMS"].values
        for variable, retained, start in zip(self.variables.values(), pointer_list(headers, "CMND", sizes),
                                             headers["PCUM"].values):
            for offset, component in enumerate(retained):
                variable.results[component] = values[start - 1 + offset]
                if columns:
                    variable.subtotals[component] = [column[start - 1 + offset] for column in columns]
        shocked = self._subtotal_shocks(headers, len(self.subtotal_descriptions), sizes)
        if shocked is not None:
            for number, variable in enumerate(self.variables.values()):
                variable.subtotal_shocks = [set(column[number]) for column in shocked]

    @staticmethod
    def _subtotal_columns(headers, count):
        """The retained values of each subtotal column, from the headers dddS, each holding a group of columns."""
        columns, group = [], 1
        while len(columns) < count:
            header = headers.get(f"{group:03}S")
            if header is None:
                raise ValueError(f"the Solution file has {count} subtotals but no header {group:03}S")
            rows, width = header.sizes
            columns.extend(header.values[slot * rows:(slot + 1) * rows] for slot in range(width))
            group += 1
        return columns[:count]

    @staticmethod
    def _subtotal_shocks(headers, count, sizes):
        """The shocked components that each subtotal column takes, by variable, from the pointer lists of the
        headers dddC (the count of each variable's components in each column of the group: all of them when it is
        the variable's size) and dddL (the components of the partly taken variables, column after column); None
        when the file lacks them."""
        columns, group = [], 1
        while len(columns) < count:
            counts, listed = headers.get(f"{group:03}C"), headers.get(f"{group:03}L")
            if counts is None or listed is None or counts.sizes[0] != len(sizes):
                return None
            entries = iter(listed.values)
            for slot in range(counts.sizes[1]):
                column = []
                for count_, size in zip(counts.values[slot * len(sizes):(slot + 1) * len(sizes)], sizes):
                    if not 0 <= count_ <= size:
                        raise ValueError(f"{group:03}C: {count_} of {size} components")
                    column.append(list(range(1, size + 1)) if count_ == size else
                                  [next(entries) for _ in range(count_)])
                columns.append(column)
            group += 1
        return columns[:count]

    @property
    def names(self):
        return list(self.variables)

    @property
    def results(self):
        """The retained results of every variable by name, as (elements, value) pairs in component order."""
        return {name: [(variable.components[component - 1], value) for component, value in variable.results.items()]
                for name, variable in self.variables.items()}

    def variable(self, name):
        """The variable of that name, regardless of case (variable names are not case-sensitive)."""
        for variable in self.variables.values():
            if variable.name.lower() == name.lower():
                return variable
        raise KeyError(name)


def summary_lines(solution):
    """The listing of a Solution file: its description, its subtotal columns and a line for each variable."""
    lines = [f"{solution.path}: {len(solution.variables)} variables"]
    if solution.description:
        lines.append(f"description: {solution.description}")
    lines.extend(f"subtotal {number}: {text}" for number, text in enumerate(solution.subtotal_descriptions, 1))
    lines.append(f"{'variable':<16} {'kind':<17} {'components':>10} {'exogenous':>9} {'shocked':>7} "
                 f"{'retained':>8}  label")
    for variable in solution.variables.values():
        lines.append(f"{variable.name:<16} {variable.kind:<17} {len(variable.components):>10} "
                     f"{len(variable.exogenous):>9} {len(variable.shocks):>7} {len(variable.results):>8}  "
                     f"{variable.label}")
    return lines


def main(arguments=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solution", type=Path, help="a Solution file (.sl4), of either write type")
    arguments = parser.parse_args(arguments)
    try:
        solution = Solution(arguments.solution)
    except KeyError as missing:
        sys.exit(f"solution_file: {arguments.solution} is not a Solution file: it has no header {missing}")
    except (OSError, FormatError, ValueError) as problem:
        sys.exit(f"solution_file: cannot read {arguments.solution} as a Solution file: {problem}")
    print("\n".join(summary_lines(solution)))


if __name__ == "__main__":
    main()
