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
    python3 tools/solution_results.py SOLUTION.sl4 --decomposition welfare --chart ev.png  # stacked, by region

A chart sorts each variable's components by size, names them by their elements (a route as "good1 from region1 to
region2": the model writes the source region before the destination), draws the subtotals (or, with --compare,
the two files) as grouped bars with a legend, puts the unit on the axis and the simulation's description under
the title. A variable of more than 50 components shows its 50 largest changes by magnitude, and says so, unless
--largest asks for another number or --all for every one. The chart of --decomposition stacks the contributions of
each region, the gains to the right of 0 and the losses to the left, and marks their total, the variable itself.

A Solution file of a run with "SSL = all ;" or "SSL = last ;" holds, beside the total (the extrapolated result),
the results of the separate calculations: they are shown as such ("4-step calculation"), after any subtotals.

Values are printed to six significant figures; --csv writes nine, all that a Solution file's single-precision
values hold, and gives each element of a component a column of its own. An exogenous component's value is its
shock, or 0 when it is not shocked; an endogenous component that the Solution file does not retain is left blank.
"""

import argparse
import csv
import re
import signal
import textwrap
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


def full_figure(value):
    """A value as the file holds it: nine significant figures give back every single-precision value exactly."""
    return "" if value is None else f"{value:.9g}"


# The description that the program gives the column of a separate calculation (SSL = all or last); such columns
# follow the subtotals.
SEPARATE_CALCULATION = re.compile(r"Results from the (\d+)-step solution")


def column_names(solution):
    """The names of the columns beside the total: each subtotal's description, then "N-step calculation" for the
    results of each separate calculation that the file holds."""
    names = list(solution.subtotal_descriptions)
    for place in range(len(names) - 1, -1, -1):
        match = SEPARATE_CALCULATION.fullmatch(names[place])
        if not match:
            break
        names[place] = f"{match.group(1)}-step calculation"
    return names


def separate_calculations(solution):
    """How many of the columns beside the total are the results of separate calculations, not subtotals."""
    return sum(1 for name, description in zip(column_names(solution), solution.subtotal_descriptions)
               if name != description)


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


def element_columns(variables):
    """The headings of the columns that hold the elements of each component, for CSV: the sets of the variables'
    arguments when every variable has the same, else "element 1", "element 2" and so on."""
    width = max([len(variable.sets) for variable in variables] + [0])
    sets = {variable.sets for variable in variables}
    if len(sets) == 1:
        only = next(iter(sets))
        roles = roles_of(only)
        return [name if role is None else f"{name} ({ROLE_NAMES[role]})" for name, role in zip(only, roles)]
    return [f"element {number}" for number in range(1, width + 1)]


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
                         [a, b, None if a is None or b is None else b - a], variable.components[component - 1]))
        return heading, columns, rows
    columns = ["total"] + column_names(solution)
    rows = []
    for component in rows_of(variable, largest):
        subtotals = variable.subtotals.get(component, [None] * len(solution.subtotal_descriptions))
        rows.append((variable.component_name(component), variable.status(component),
                     [variable.value(component)] + list(subtotals), variable.components[component - 1]))
    return heading, columns, rows


def print_table(heading, columns, rows, first="component"):
    print(heading)
    texts = [[figure(value) for value in row[2]] for row in rows]
    name_width = max([len(row[0]) for row in rows] + [len(first)])
    widths = [max([len(column)] + [len(text[i]) for text in texts]) for i, column in enumerate(columns)]
    print("  " + first.ljust(name_width) + "".join(f"  {column:>{width}}" for column, width in
                                                        zip(columns, widths)))
    for (name, status, *_), text in zip(rows, texts):
        line = "  " + name.ljust(name_width) + "".join(f"  {value:>{width}}" for value, width in zip(text, widths))
        print(line + (f"  ({status})" if status else ""))


def write_csv(writer, variable, rows, width):
    """A row per component: the variable, the component's name, its elements in columns of their own (as many as
    width, the most arguments among the variables written), its kind and status, then its values."""
    for name, status, values, elements in rows:
        cells = list(elements) + [""] * (width - len(elements))
        writer.writerow([variable.name, name] + cells + [variable.kind, status] +
                        [full_figure(value) for value in values])


def decomposition(solution, name, other=None):
    """The tables by region of the contributions to a variable, their sum, and the variable itself: of the total
    and of each subtotal column (and each separate calculation), or, beside another Solution file, of both files
    and of their difference. Each table is a (title, rows, what) triple: its short title (the CSV's "result"), its
    rows (region, "", values) and what it is, for a heading."""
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
        tables = [(str(solution.path), first, f"the file {solution.path}"),
                  (str(other.path), second, f"the file {other.path}"),
                  ("difference", difference, f"the difference, {other.path} less {solution.path}")]
    else:
        separate = separate_calculations(solution)
        subtotals = len(solution.subtotal_descriptions) - separate
        tables = [("total", rows(solution, total_of), "the total")]
        for column, title in enumerate(column_names(solution)):
            what = f"the subtotal \"{title}\"" if column < subtotals else f"the {title} alone, not extrapolated"
            tables.append((title, rows(solution, lambda variable, component, column=column:
                                       None if component is None else variable.subtotal(component, column)), what))
    kind = variable_of(solution, total).kind
    heading = f"the decomposition by region ({kind}); the contributions add up to {whole}"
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
    series = [("total (extrapolated)" if separate_calculations(solution) else "total", variable.value)]
    for column, name in enumerate(column_names(solution)):
        series.append((name, lambda k, column=column: variable.subtotal(k, column)))
    return series


COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown", "tab:pink", "tab:gray",
           "tab:olive", "tab:cyan"]


# A chart of a variable with more components than this shows the largest of them, unless asked for more.
CHART_BARS = 50


def wrapped(text, width, fontsize):
    """Text broken into lines that fit a width in inches at a font size in points (about 0.6 em a character)."""
    characters = max(20, int(width * 72 / (0.6 * fontsize)))
    return "\n".join(textwrap.fill(line, characters, break_on_hyphens=False) for line in text.split("\n"))


def description_of(solution, other=None):
    description = solution.description or str(solution.path)
    if other is not None:
        description = f"{description}; against: {other.description or other.path}"
    return f"Simulation: {description}"


def what_beside_the_total(solution, bars):
    """What the bars beside the total are, for a chart's title."""
    if bars <= 1:
        return "by component"
    separate = separate_calculations(solution)
    if separate == 0:
        return "with the subtotals"
    steps = ", ".join(name.split("-")[0] for name in column_names(solution)[-separate:])
    kind = f"the separate calculations ({steps} steps)"
    return f"with the subtotals and {kind}" if separate < bars - 1 else f"with {kind}"


def chart_figure(solution, variables, largest=None, other=None, every=False):
    """A horizontal bar chart of each variable's components, the variables side by side, sorted by size (the
    largest increase at the top), with the total and the subtotals (or the two files) as grouped bars. A variable
    of more than CHART_BARS components shows its CHART_BARS largest changes, unless largest or every says
    otherwise."""
    pyplot = pyplot_module()
    panels = []
    for variable in variables:
        held = [k for k in range(1, len(variable.components) + 1) if variable.value(k) is not None]
        if not held:
            raise UserError(f"{variable.name} cannot be drawn: the Solution file holds none of its "
                            f"{len(variable.components)} components (the run did not retain them: see the "
                            f"statement cumulatively-retained endogenous)")
        shown_count = largest or (len(held) if every else min(len(held), CHART_BARS))
        components = rows_of(variable, shown_count) if shown_count < len(held) else held
        components = [k for k in components if variable.value(k) is not None]
        components.sort(key=lambda k: -variable.value(k))
        if largest:
            shown = f"the {len(components)} largest by magnitude"
        elif len(components) < len(held):
            shown = f"the {len(components)} largest by magnitude of {len(held):,} (--all draws every one)"
        else:
            shown = "every component"
        missing = len(variable.components) - len(held)
        if missing:
            shown += f"; {missing:,} not on the Solution file"
        panels.append((variable, chart_series(solution, variable, other), components, shown))
    most = max([len(components) for _, _, components, _ in panels] + [1])
    bars = len(panels[0][1])
    tallest = 600.0 if every else 60.0
    height = min(tallest, max(3.8, 0.17 * most * (1 + 0.5 * (bars - 1)) + 2.4))
    label_width = max([len(component_label(variable, k)) for variable, _, components, _ in panels
                       for k in components] + [8])
    panel_width = 5.0 + 0.07 * label_width
    figure_, axes_row = pyplot.subplots(1, len(panels), figsize=(panel_width * len(panels), height),
                                        squeeze=False, layout="constrained")
    for number, (axes, (variable, series, components, shown)) in enumerate(zip(axes_row[0], panels)):
        thickness = 0.8 / len(series)
        drawn_values = []
        for place, (name, value_of) in enumerate(series):
            offsets = [row - 0.4 + thickness * (place + 0.5) for row in range(len(components))]
            values = [value_of(k) for k in components]
            drawn_values += [value for value in values if value is not None]
            drawn = axes.barh(offsets, [0.0 if value is None else value for value in values], height=thickness,
                              label=name, color=COLOURS[place % len(COLOURS)])
            if len(components) * len(series) <= 40:
                axes.bar_label(drawn, labels=[f"{value:.3g}" if value is not None else "" for value in values],
                               fontsize=7, padding=2)
        axes.set_yticks(range(len(components)), [component_label(variable, k) for k in components], fontsize=8)
        axes.invert_yaxis()
        axes.axvline(0, color="black", linewidth=0.8)
        axes.margins(x=0.15, y=0.01)
        if not any(drawn_values):  # every bar is 0: an axis of its own would span a rounding error
            axes.set_xlim(-1.0, 1.0)
        axes.grid(axis="x", linewidth=0.4, alpha=0.5)
        axes.set_xlabel(unit_of(variable))
        axes.set_ylabel(arguments_label(variable))
        # The plot takes about 5 inches of its panel; the labels of the components take the rest.
        axes.set_title(wrapped(f"{variable.name}: {variable.label}\n{shown}, sorted by size", 4.6, 10),
                       fontsize=10)
        if len(series) > 1 and number == 0:  # every panel has the same bars
            axes.legend(fontsize=8, loc="best")
    names = ", ".join(variable.name for variable in variables)
    what = "in two simulations" if other is not None else what_beside_the_total(solution, bars)
    figure_.suptitle(wrapped(f"Results of {names}, {what}\n{description_of(solution, other)}",
                             panel_width * len(panels), 11), fontsize=11)
    return figure_


def decomposition_figure(solution, name, other=None):
    """The decomposition of a variable by region as stacked horizontal bars, a panel for each table of
    decomposition() (the total and each subtotal, or the two files and their difference): each region's gains
    stacked to the right of 0 and its losses to the left, its total (the variable itself) marked."""
    pyplot = pyplot_module()
    heading, columns, tables = decomposition(solution, name, other)
    whole, total, parts = DECOMPOSITIONS[name]
    if all(value is None for _, rows, _ in tables for _, _, values in rows for value in values):
        raise UserError(f"the decomposition of {name} cannot be drawn: the Solution file holds none of its values")
    labels = []
    for part in parts:
        label = variable_of(solution, part).label
        short = label[len("Welfare effect of "):] if label.startswith("Welfare effect of ") else label
        labels.append(f"{part} ({short})")
    regions = [region for region, _, _ in tables[0][1]]
    panel_width = 6.5
    height = min(60.0, max(4.5, 0.4 * len(regions) + 3.2))
    # A row of panels, and under them a row for the legend, as wide as all of them.
    width = max(10.0, panel_width * len(tables))
    legend_columns = 2 if width < 13 else 3
    legend_height = 0.3 * -(-(len(parts) + 1) // legend_columns) + 0.3
    mosaic = [list(range(len(tables))), ["legend"] * len(tables)]
    figure_, axes_of = pyplot.subplot_mosaic(mosaic, figsize=(width, height + legend_height),
                                             layout="constrained", height_ratios=[height, legend_height])
    panels = [axes_of[number] for number in range(len(tables))]
    for number, (axes, (_, rows, what)) in enumerate(zip(panels, tables)):
        gains, losses = [0.0] * len(rows), [0.0] * len(rows)
        for place, label in enumerate(labels):
            values = [0.0 if values[place] is None else values[place] for _, _, values in rows]
            lefts = [gains[row] if value >= 0 else losses[row] for row, value in enumerate(values)]
            axes.barh(range(len(rows)), values, left=lefts, height=0.6, label=label,
                      color=COLOURS[place % len(COLOURS)])
            for row, value in enumerate(values):
                if value >= 0:
                    gains[row] += value
                else:
                    losses[row] += value
        totals = [values[-1] if values[-1] is not None else values[len(parts)] for _, _, values in rows]
        marked = [(row, value) for row, value in enumerate(totals) if value is not None]
        axes.scatter([value for _, value in marked], [row for row, _ in marked], marker="D", s=36, color="black",
                     zorder=3, label=f"{total}, the total")
        if len(rows) <= 40:
            for row, value in marked:
                axes.annotate(f"{value:.3g}", (value, row), xytext=(0, -11), textcoords="offset points",
                              ha="center", va="top", fontsize=7)
        axes.set_yticks(range(len(rows)), regions, fontsize=8)
        axes.invert_yaxis()
        if number == 0:
            axes.set_ylabel("REGIONS")
        axes.axvline(0, color="black", linewidth=0.8)
        # The bars' own limits would end at a region's outermost stack and hide a mark that stands there.
        low = min(losses + [value for _, value in marked] + [0.0])
        high = max(gains + [value for _, value in marked] + [0.0])
        span = high - low
        axes.set_xlim((low - 0.12 * span, high + 0.12 * span) if span > 0 else (-1.0, 1.0))
        axes.margins(y=0.04)
        axes.grid(axis="x", linewidth=0.4, alpha=0.5)
        axes.set_xlabel(unit_of(variable_of(solution, total)))
        axes.set_title(wrapped(what[0].upper() + what[1:], panel_width, 10), fontsize=10)
    handles, names = panels[0].get_legend_handles_labels()
    axes_of["legend"].axis("off")
    axes_of["legend"].legend(handles, names, loc="center", ncol=legend_columns, fontsize=8, frameon=False)
    title = (f"The decomposition of {total} by region: the contributions, gains to the right of 0 and losses to the "
             f"left, add up to {whole}\n{description_of(solution, other)}")
    figure_.suptitle(wrapped(title, width, 11), fontsize=11)
    return figure_


def save_chart(path, figure_):
    """Writes a chart as a PNG file, or as an SVG file (its text kept as text) when its name ends in .svg."""
    kind = "svg" if str(path).lower().endswith(".svg") else "png"
    try:
        with pyplot_module().rc_context({"svg.fonttype": "none"}):
            figure_.savefig(path, format=kind, dpi=100)
    except OSError as problem:
        raise UserError(f"cannot write the chart {path} ({problem.strerror})") from None
    finally:
        pyplot_module().close(figure_)


def chart(path, solution, variables, largest=None, other=None, every=False):
    """The chart of chart_figure, written as a PNG (or SVG) file."""
    save_chart(path, chart_figure(solution, variables, largest, other, every))


def run(arguments):
    solution = load(arguments.solution)
    other = load(arguments.compare) if arguments.compare else None
    writer = csv.writer(sys.stdout) if arguments.csv else None
    if arguments.decomposition:
        heading, columns, tables = decomposition(solution, arguments.decomposition, other)
        if writer:
            writer.writerow(["region", "result"] + columns)
            for title, rows, _ in tables:
                for region, _, values in rows:
                    writer.writerow([region, title] + [full_figure(value) for value in values])
        else:
            for _, rows, what in tables:
                print_table(f"{arguments.decomposition}, {what}: {heading}", columns, rows, "region")
    variables = [variable_of(solution, name) for name in arguments.variables]
    elements = element_columns(variables)
    if writer and variables:
        columns = [str(solution.path), str(other.path), "difference"] if other else ["total"] + column_names(solution)
        writer.writerow(["variable", "component"] + elements + ["kind", "status"] + columns)
    for variable in variables:
        heading, columns, rows = table(solution, variable, arguments.largest, other)
        if writer:
            write_csv(writer, variable, rows, len(elements))
        else:
            print_table(heading, columns, rows)
    if arguments.chart and arguments.decomposition:
        save_chart(arguments.chart, decomposition_figure(solution, arguments.decomposition, other))
    elif arguments.chart:
        chart(arguments.chart, solution, variables, arguments.largest, other, arguments.all)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solution")
    parser.add_argument("variables", nargs="*")
    parser.add_argument("--largest", type=int, metavar="N", help="only the N largest changes, by magnitude")
    parser.add_argument("--csv", action="store_true", help="comma-separated values, for a spreadsheet")
    parser.add_argument("--compare", metavar="OTHER.sl4", help="a second Solution file, side by side")
    parser.add_argument("--decomposition", metavar="VARIABLE",
                        help="tables by region of the parts of welfare: of the total and of each subtotal, or of "
                             "both files and their difference with --compare")
    parser.add_argument("--chart", metavar="FILE.png|FILE.svg",
                        help="a bar chart of the variables' components, side by side, sorted by size, with the "
                             "subtotals (or the two files of --compare) as grouped bars; with --decomposition, the "
                             "contributions of each region stacked, and their total marked")
    parser.add_argument("--all", action="store_true",
                        help=f"a chart draws every component, not the {CHART_BARS} largest of a variable that has "
                             f"more")
    arguments = parser.parse_intermixed_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a listing cut short by its reader (| head) ends quietly
    try:
        if not arguments.variables and not arguments.decomposition:
            raise UserError("name at least one variable, or --decomposition welfare")
        if arguments.largest is not None and arguments.largest < 1:
            raise UserError(f"--largest takes a count of 1 or more, not {arguments.largest}")
        if arguments.chart and arguments.decomposition and arguments.variables:
            raise UserError("--chart draws either the variables or the decomposition: ask for one chart at a time")
        if arguments.all and not arguments.chart:
            raise UserError("--all says how many components a chart draws: it goes with --chart")
        run(arguments)
    except UserError as problem:
        print(f"solution_results: {problem}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
