"""Lists results of a Solution file (of either write type) by the names of their components, with the subtotal
columns beside the total, the shocks and the exogenous components marked as such, and each variable's kind
(percentage change or change).

    python3 tools/solution_results.py SOLUTION.sl4 welfare gdp_volume      # every component of those variables
    python3 tools/solution_results.py SOLUTION.sl4 --largest 5 qxs         # the five largest changes of qxs
    python3 tools/solution_results.py SOLUTION.sl4 qxs --csv > qxs.csv     # for a spreadsheet
    python3 tools/solution_results.py A.sl4 --compare B.sl4 welfare        # two simulations side by side
    python3 tools/solution_results.py SOLUTION.sl4 --decomposition welfare # the welfare decomposition by region,
                                                   # of the total and of each subtotal (of two files with --compare)
    python3 tools/solution_results.py SOLUTION.sl4 qxs --chart qxs.png     # a bar chart of qxs's components
    python3 tools/solution_results.py SOLUTION.sl4 qxs pm --largest 8 --chart top.png   # two variables, side by side

A chart sorts each variable's components by size, names them by their elements (a route as "good1 from region1 to
region2": the model writes the source region before the destination), draws the subtotals (or, with --compare,
the two files) as grouped bars with a legend, puts the unit on the axis and the simulation's description under
the title.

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


def decomposition(solution, name, other=None):
    """The tables by region of the contributions to a variable, their sum, and the variable itself: of the total
    and of each subtotal column, or, beside another Solution file, of both files and of their difference. Each
    table is a (title, rows) pair; a row is (region, "", values)."""
    if name not in DECOMPOSITIONS:
        raise UserError(f"no decomposition of {name} (there is one of {', '.join(DECOMPOSITIONS)})")
    whole, total, parts = DECOMPOSITIONS[name]
    columns = parts + ["sum", whole, total]
    regions = variable_of(solution, total).components

    def rows(source, value_of):
        variables = [variable_of(source, part) for part in parts + [whole, total]]
        found = []
        for elements in regions:
            values = [value_of(variable, variable.component(elements)) for variable in variables]
            known = values[:len(parts)]
            found.append((",".join(elements), "", known + [None if None in known else sum(known)] +
                          values[len(parts):]))
        return found

    def total_of(variable, component):
        return None if component is None else variable.value(component)

    if other is not None:
        first, second = rows(solution, total_of), rows(other, total_of)
        difference = [(region, "", [None if a is None or b is None else b - a for a, b in zip(values, others)])
                      for (region, _, values), (_, _, others) in zip(first, second)]
        tables = [(str(solution.path), first), (str(other.path), second), ("difference", difference)]
    else:
        tables = [("total", rows(solution, total_of))]
        for column, description in enumerate(solution.subtotal_descriptions):
            tables.append((description, rows(solution, lambda variable, component, column=column:
                                               None if component is None else variable.subtotal(component, column))))
    kind = variable_of(solution, total).kind
    heading = f"{name}: the decomposition by region ({kind}); the contributions add up to {whole}"
    return heading, columns, tables


# The sets that a variable takes twice, and what each place means: the model writes a route's source before its
# destination, as in qxs(i,r,s), the exports of good i from region r to region s.
ROLES = {"REGIONS": ("from", "to")}
ROLE_NAMES = {"from": "source", "to": "destination"}


def roles_of(sets):
    """The role word of each argument (None for a set taken once, or one without roles)."""
    roles = [None] * len(sets)
    for name, words in ROLES.items():
        places = [place for place, set_name in enumerate(sets) if set_name == name]
        if len(places) == len(words):
            for place, word in zip(places, words):
                roles[place] = word
    return roles


def component_label(variable, component):
    """A component named by its elements, a route as "good1 from region1 to region2"."""
    elements = variable.components[component - 1]
    if not elements:
        return variable.name
    roles = roles_of(variable.sets) if len(variable.sets) == len(elements) else [None] * len(elements)
    plain = ", ".join(element for element, role in zip(elements, roles) if role is None)
    routed = " ".join(f"{role} {element}" for element, role in zip(elements, roles) if role is not None)
    return " ".join(text for text in (plain, routed) if text)


def arguments_label(variable):
    """What the labels of a variable's components name, from its sets: "GOODS from source to destination
    (REGIONS)"."""
    roles = roles_of(variable.sets)
    plain = ", ".join(name for name, role in zip(variable.sets, roles) if role is None)
    routes = sorted({name for name, role in zip(variable.sets, roles) if role is not None})
    routed = " ".join(f"{role} {ROLE_NAMES[role]}" for role in roles if role is not None)
    if routes:
        routed += f" ({', '.join(routes)})"
    return " ".join(text for text in (plain, routed) if text)


def unit_of(variable):
    """The unit of a variable's results, for the axis of a chart."""
    if variable.kind == "percentage change":
        return "percentage change (%)"
    if "ratio" in variable.label.lower():
        return "change of the ratio"
    return "change (value units of the data)"


def pyplot_module():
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
    return pyplot


def chart_series(solution, variable, other):
    """The bars of each component: the total and each subtotal, or the values of the two files."""
    if other is not None:
        second = variable_of(other, variable.name)
        return [(str(solution.path), variable.value),
                (str(other.path), lambda k: second.value(second.component(variable.components[k - 1]) or 0))]
    series = [("total", variable.value)]
    for column, description in enumerate(solution.subtotal_descriptions):
        series.append((description, lambda k, column=column: variable.subtotal(k, column)))
    return series


COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown", "tab:pink", "tab:gray",
           "tab:olive", "tab:cyan"]


def chart_figure(solution, variables, largest=None, other=None):
    """A horizontal bar chart of each variable's components, the variables side by side, sorted by size (the
    largest increase at the top), with the total and the subtotals (or the two files) as grouped bars."""
    pyplot = pyplot_module()
    panels = []
    for variable in variables:
        components = [k for k in rows_of(variable, largest) if variable.value(k) is not None]
        components.sort(key=lambda k: -variable.value(k))
        panels.append((variable, chart_series(solution, variable, other), components))
    most = max([len(components) for _, _, components in panels] + [1])
    bars = len(panels[0][1])
    height = min(60.0, max(3.8, 0.17 * most * (1 + 0.5 * (bars - 1)) + 2.4))
    label_width = max([len(component_label(variable, k)) for variable, _, components in panels
                       for k in components] + [8])
    panel_width = 5.0 + 0.07 * label_width
    figure_, axes_row = pyplot.subplots(1, len(panels), figsize=(panel_width * len(panels), height),
                                        squeeze=False, layout="constrained")
    for number, (axes, (variable, series, components)) in enumerate(zip(axes_row[0], panels)):
        thickness = 0.8 / len(series)
        for place, (name, value_of) in enumerate(series):
            offsets = [row - 0.4 + thickness * (place + 0.5) for row in range(len(components))]
            values = [value_of(k) for k in components]
            drawn = axes.barh(offsets, [0.0 if value is None else value for value in values], height=thickness,
                              label=name, color=COLOURS[place % len(COLOURS)])
            if len(components) * len(series) <= 40:
                axes.bar_label(drawn, labels=[f"{value:.3g}" if value is not None else "" for value in values],
                               fontsize=7, padding=2)
        axes.set_yticks(range(len(components)), [component_label(variable, k) for k in components], fontsize=8)
        axes.invert_yaxis()
        axes.axvline(0, color="black", linewidth=0.8)
        axes.margins(x=0.15, y=0.01)
        axes.grid(axis="x", linewidth=0.4, alpha=0.5)
        axes.set_xlabel(unit_of(variable))
        axes.set_ylabel(arguments_label(variable))
        shown = f"the {largest} largest by magnitude" if largest else "every component"
        axes.set_title(f"{variable.name}: {variable.label}\n{shown}, sorted by size", fontsize=10)
        if len(series) > 1 and number == 0:  # every panel has the same bars
            axes.legend(fontsize=8, loc="best")
    names = ", ".join(variable.name for variable in variables)
    what = "in two simulations" if other is not None else "with the subtotals" if bars > 1 else "by component"
    description = solution.description or str(solution.path)
    if other is not None:
        description = f"{description}; against: {other.description or other.path}"
    figure_.suptitle(f"Results of {names}, {what}\nSimulation: {description}", fontsize=11)
    return figure_


def chart(path, solution, variables, largest=None, other=None):
    """The chart of chart_figure, written as a PNG file."""
    figure_ = chart_figure(solution, variables, largest, other)
    try:
        figure_.savefig(path, format="png", dpi=100)
    except OSError as problem:
        raise UserError(f"cannot write the chart {path} ({problem.strerror})") from None
    finally:
        pyplot_module().close(figure_)


def run(arguments):
    solution = load(arguments.solution)
    other = load(arguments.compare) if arguments.compare else None
    writer = csv.writer(sys.stdout) if arguments.csv else None
    if arguments.decomposition:
        heading, columns, tables = decomposition(solution, arguments.decomposition, other)
        if writer:
            writer.writerow(["region", "result"] + columns)
            for title, rows in tables:
                for region, _, values in rows:
                    writer.writerow([region, title] + [figure(value) for value in values])
        else:
            for title, rows in tables:
                print_table(f"{heading}: {title}", columns, rows, "region")
    if writer and arguments.variables:
        columns = [str(solution.path), str(other.path), "difference"] if other else \
            ["total"] + solution.subtotal_descriptions
        writer.writerow(["variable", "component", "kind", "status"] + columns)
    variables = [variable_of(solution, name) for name in arguments.variables]
    for variable in variables:
        heading, columns, rows = table(solution, variable, arguments.largest, other)
        if writer:
            write_csv(writer, variable, rows)
        else:
            print_table(heading, columns, rows)
    if arguments.chart:
        chart(arguments.chart, solution, variables, arguments.largest, other)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solution")
    parser.add_argument("variables", nargs="*")
    parser.add_argument("--largest", type=int, help="only the N largest changes, by magnitude")
    parser.add_argument("--csv", action="store_true", help="comma-separated values, for a spreadsheet")
    parser.add_argument("--compare", metavar="OTHER.sl4", help="a second Solution file, side by side")
    parser.add_argument("--decomposition", metavar="VARIABLE",
                        help="tables by region of the parts of welfare: of the total and of each subtotal, or of "
                             "both files and their difference with --compare")
    parser.add_argument("--chart", metavar="FILE.png",
                        help="a bar chart of the variables' components, side by side, sorted by size, with the "
                             "subtotals (or the two files of --compare) as grouped bars")
    arguments = parser.parse_intermixed_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a listing cut short by its reader (| head) ends quietly
    try:
        if not arguments.variables and not arguments.decomposition:
            raise UserError("name at least one variable, or --decomposition welfare")
        if arguments.chart and not arguments.variables:
            raise UserError("--chart draws variables: name at least one")
        run(arguments)
    except UserError as problem:
        print(f"solution_results: {problem}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
