"""Lists results of a Solution file (of either write type) by the names of their components, with the subtotal
columns beside the total, the shocks and the exogenous components marked as such, and each variable's kind
(percentage change or change).

    python3 tools/solution_results.py SOLUTION.sl4 welfare gdp_volume      # every component of those variables
    python3 tools/solution_results.py SOLUTION.sl4 --largest 5 qxs         # the five largest changes of qxs
    python3 tools/solution_results.py SOLUTION.sl4 qxs --csv > qxs.csv     # for a spreadsheet
    python3 tools/solution_results.py A.sl4 --compare B.sl4 welfare        # two simulations side by side
    python3 tools/solution_results.py SOLUTION.sl4 --decomposition welfare # the welfare decomposition by region
    python3 tools/solution_results.py SOLUTION.sl4 qxs --chart qxs.png     # a bar chart of qxs's components

Values are printed to six significant figures. An exogenous component's value is its shock, or 0 when it is not
shocked; an endogenous component that the Solution file does not retain is left blank.
"""

import argparse
import csv
import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from header_array import FormatError  # noqa: E402
from solution_file import Solution  # noqa: E402  (the tests read Solution files through it too)

# The contributions whose sum is the equivalent variation of each region: EV_DECOMPOSITION makes welfare_parts
# their sum (the effect of depreciation on the capital stock, ev_capital, is a part of ev_endowments, not a term
# of its own), and welfare is the same change computed from income.
DECOMPOSITIONS = {
    "welfare": ("welfare_parts", "welfare",
                ["CNTalleffr", "CNTtotr", "ev_cgds_price", "ev_endowments", "ev_tech", "ev_population",
                 "ev_preferences"]),
}


class UserError(Exception):
    """A fault of the command line or of a file: one line, no traceback."""


def figure(value):
    return "" if value is None else f"{value:.6g}"


def load(path):
    if not Path(path).is_file():
        raise UserError(f"no Solution file {path}")
    try:
        return Solution(path)
    except (FormatError, KeyError, ValueError, IndexError, StopIteration) as problem:
        raise UserError(f"{path} cannot be read as a Solution file ({problem})") from None


def variable_of(solution, name):
    try:
        return solution.variable(name)
    except KeyError:
        raise UserError(f"{name} is not a variable of the Solution file {solution.path}") from None


def rows_of(variable, largest):
    """The components to list, in their order or the largest changes first."""
    components = range(1, len(variable.components) + 1)
    if largest:
        known = [k for k in components if variable.value(k) is not None]
        return sorted(known, key=lambda k: -abs(variable.value(k)))[:largest]
    return list(components)


def table(solution, variable, largest, other=None):
    """The heading, the column names and the rows (component name, status, values) of one variable."""
    heading = f"{variable.name}: {variable.label} ({variable.kind})"
    if largest:
        heading += f", the {largest} largest"
    if other is not None:
        second = variable_of(other, variable.name)
        columns = [str(solution.path), str(other.path), "difference"]
        rows = []
        for component in rows_of(variable, largest):
            a = variable.value(component)
            b = second.value(second.component(variable.components[component - 1]) or 0)
            rows.append((variable.component_name(component), variable.status(component),
                         [a, b, None if a is None or b is None else b - a]))
        return heading, columns, rows
    columns = ["total"] + solution.subtotal_descriptions
    rows = []
    for component in rows_of(variable, largest):
        subtotals = variable.subtotals.get(component, [None] * len(solution.subtotal_descriptions))
        rows.append((variable.component_name(component), variable.status(component),
                     [variable.value(component)] + list(subtotals)))
    return heading, columns, rows


def print_table(heading, columns, rows, first="component"):
    print(heading)
    texts = [[figure(value) for value in values] for _, _, values in rows]
    name_width = max([len(name) for name, _, _ in rows] + [len(first)])
    widths = [max([len(column)] + [len(text[i]) for text in texts]) for i, column in enumerate(columns)]
    print("  " + first.ljust(name_width) + "".join(f"  {column:>{width}}" for column, width in
                                                        zip(columns, widths)))
    for (name, status, _), text in zip(rows, texts):
        line = "  " + name.ljust(name_width) + "".join(f"  {value:>{width}}" for value, width in zip(text, widths))
        print(line + (f"  ({status})" if status else ""))


def write_csv(writer, variable, rows):
    for name, status, values in rows:
        writer.writerow([variable.name, name, variable.kind, status] + [figure(value) for value in values])


def decomposition(solution, name):
    """The table by region of the contributions to a variable, their sum, and the variable itself."""
    if name not in DECOMPOSITIONS:
        raise UserError(f"no decomposition of {name} (there is one of {', '.join(DECOMPOSITIONS)})")
    whole, total, parts = DECOMPOSITIONS[name]
    variables = [variable_of(solution, part) for part in parts] + [variable_of(solution, whole),
                                                                   variable_of(solution, total)]
    columns = parts + ["sum", whole, total]
    rows = []
    for component in range(1, len(variables[-1].components) + 1):
        values = [variable.value(component) for variable in variables]
        known = values[:len(parts)]
        summed = None if None in known else sum(known)
        rows.append((",".join(variables[-1].components[component - 1]), "", values[:len(parts)] + [summed] +
                     values[len(parts):]))
    heading = f"{name}: the decomposition by region ({variables[-1].kind}); the contributions add up to {whole}"
    return heading, columns, rows


def chart(path, variable, largest):
    """A bar chart of a variable's components, written as a PNG file."""
    try:
        import matplotlib
    except ImportError:
        # Debian's matplotlib serves an interpreter of the system's Python version installed elsewhere.
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import matplotlib
        except ImportError:
            raise UserError("drawing a chart needs matplotlib (Debian package python3-matplotlib)") from None
    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    components = [k for k in rows_of(variable, largest) if variable.value(k) is not None]
    names = [",".join(variable.components[k - 1]) or variable.name for k in components]
    values = [variable.value(k) for k in components]
    figure_, axes = pyplot.subplots(figsize=(max(6.0, 0.35 * len(names) + 2), 4.5))
    axes.bar(range(len(values)), values, color=["tab:red" if value < 0 else "tab:blue" for value in values])
    axes.set_xticks(range(len(values)), names, rotation=60, ha="right", fontsize=8)
    axes.axhline(0, color="black", linewidth=0.8)
    axes.set_title(f"{variable.name}: {variable.label}")
    axes.set_ylabel(variable.kind)
    figure_.tight_layout()
    try:
        figure_.savefig(path, format="png", dpi=100)
    except OSError as problem:
        raise UserError(f"cannot write the chart {path} ({problem.strerror})") from None
    pyplot.close(figure_)


def run(arguments):
    solution = load(arguments.solution)
    other = load(arguments.compare) if arguments.compare else None
    writer = csv.writer(sys.stdout) if arguments.csv else None
    if arguments.decomposition:
        heading, columns, rows = decomposition(solution, arguments.decomposition)
        if writer:
            writer.writerow(["region"] + columns)
            for region, _, values in rows:
                writer.writerow([region] + [figure(value) for value in values])
        else:
            print_table(heading, columns, rows, "region")
    if writer and arguments.variables:
        columns = [str(solution.path), str(other.path), "difference"] if other else \
            ["total"] + solution.subtotal_descriptions
        writer.writerow(["variable", "component", "kind", "status"] + columns)
    for name in arguments.variables:
        variable = variable_of(solution, name)
        heading, columns, rows = table(solution, variable, arguments.largest, other)
        if arguments.chart:
            chart(arguments.chart, variable, arguments.largest)
        if writer:
            write_csv(writer, variable, rows)
        else:
            print_table(heading, columns, rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solution")
    parser.add_argument("variables", nargs="*")
    parser.add_argument("--largest", type=int, help="only the N largest changes, by magnitude")
    parser.add_argument("--csv", action="store_true", help="comma-separated values, for a spreadsheet")
    parser.add_argument("--compare", metavar="OTHER.sl4", help="a second Solution file, side by side")
    parser.add_argument("--decomposition", metavar="VARIABLE", help="a table by region of the parts of welfare")
    parser.add_argument("--chart", metavar="FILE.png", help="a bar chart of the (one) variable's components")
    arguments = parser.parse_intermixed_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a listing cut short by its reader (| head) ends quietly
    try:
        if not arguments.variables and not arguments.decomposition:
            raise UserError("name at least one variable, or --decomposition welfare")
        if arguments.chart and len(arguments.variables) != 1:
            raise UserError("--chart draws one variable: name exactly one")
        run(arguments)
    except UserError as problem:
        print(f"solution_results: {problem}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
