"""The tables of the results tool: a variable's components with the subtotal columns beside the total, or with a
column for each simulation compared; the welfare decomposition by region; and how they are printed and written as
CSV."""

import textwrap
from dataclasses import dataclass

from .reading import UserError, column_names, separate_calculations, variable_of

# The contributions whose sum is the equivalent variation of each region: EV_DECOMPOSITION makes welfare_parts
# their sum (the effect of depreciation on the capital stock, ev_capital, is a part of ev_endowments, not a term
# of its own), and welfare is the same change computed from income.
DECOMPOSITIONS = {
    "welfare": ("welfare_parts", "welfare",
                ["CNTalleffr", "CNTtotr", "ev_cgds_price", "ev_endowments", "ev_tech", "ev_population",
                 "ev_preferences"]),
}

# The sets that a variable takes twice, and what each place means: the model writes a route's source before its
# destination, as in qxs(i,r,s), the exports of good i from region r to region s.
ROLES = {"REGIONS": ("from", "to")}
ROLE_NAMES = {"from": "source", "to": "destination"}


@dataclass
class Row:
    name: str  # the component, as qxs(good1,region1,region2)
    elements: tuple[str, ...]
    values: list  # a value (or None, where the file holds none) for each column
    statuses: list  # for each simulation: "shock", "exogenous", "" (endogenous), or None where it lacks the component


@dataclass
class Table:
    heading: str
    columns: list[str]
    rows: list[Row]
    files: list[str]  # the file of each simulation, for the marks of a comparison


def figure(value):
    return "" if value is None else f"{value:.6g}"


def full_figure(value):
    """A value as the file holds it: nine significant figures give back every single-precision value exactly."""
    return "" if value is None else f"{value:.9g}"


def largest_first(variable, components, count):
    """The count components of the largest changes by magnitude, of those that the file holds a value of."""
    known = [k for k in components if variable.value(k) is not None]
    return sorted(known, key=lambda k: -abs(variable.value(k)))[:count]


def rows_of(selection, largest):
    """The components to list, in their order or the largest changes first."""
    if largest:
        return largest_first(selection.variable, selection.components, largest)
    return list(selection.components)


def heading_of(selection, largest):
    variable = selection.variable
    heading = f"{variable.name}: {variable.label} ({variable.kind})"
    if largest:
        heading += f", the {largest} largest" + (f" of {selection.text}" if selection.text else "")
    elif selection.text:
        heading += f", {selection.text}"
    return heading


def difference_names(names):
    """The columns of the differences from the first simulation: "difference" beside one other, else "B less A"."""
    if len(names) == 2:
        return ["difference"]
    return [f"{name} less {names[0]}" for name in names[1:]]


def listing(solution, selection, largest):
    """The table of one variable (or part of it): the total and each subtotal column."""
    variable = selection.variable
    count = len(solution.subtotal_descriptions)
    rows = [Row(variable.component_name(k), variable.components[k - 1],
                [variable.value(k)] + [variable.subtotal(k, column) for column in range(count)], [variable.status(k)])
            for k in rows_of(selection, largest)]
    return Table(heading_of(selection, largest), ["total"] + column_names(solution), rows, [str(solution.path)])


def comparison(solutions, names, selection, largest):
    """The table of one variable (or part of it) in several simulations: a column for each, then the difference
    of each later one from the first. The components are those of the first file, found in the others by their
    elements."""
    variable = selection.variable
    others = [variable_of(solution, variable.name) for solution in solutions[1:]]
    rows = []
    for k in rows_of(selection, largest):
        elements = variable.components[k - 1]
        values, statuses = [variable.value(k)], [variable.status(k)]
        for other in others:
            found = other.component(elements)
            values.append(None if found is None else other.value(found))
            statuses.append(None if found is None else other.status(found))
        differences = [None if value is None or values[0] is None else value - values[0] for value in values[1:]]
        rows.append(Row(variable.component_name(k), elements, values + differences, statuses))
    return Table(heading_of(selection, largest), names + difference_names(names), rows,
                 [str(solution.path) for solution in solutions])


def marks(row, files):
    """The note after a row: the shock or exogenous mark, of each file where it differs between them."""
    if len(files) == 1:
        return f"  ({row.statuses[0]})" if row.statuses[0] else ""
    if len(set(row.statuses)) == 1:
        if not row.statuses[0]:
            return ""
        return f"  ({row.statuses[0]} in {'both files' if len(files) == 2 else 'every file'})"
    words = {"": "endogenous", None: "not on the file"}
    each = [f"{words.get(status, status)} in {file}" for status, file in zip(row.statuses, files)]
    return f"  ({', '.join(each)})"


def print_table(table, first="component"):
    """A table as text, each column as wide as its values, its heading broken into lines where it is longer."""
    print(table.heading)
    texts = [[figure(value) for value in row.values] for row in table.rows]
    name_width = max([len(row.name) for row in table.rows] + [len(first)])
    widths = [max([min(len(column), 32)] + [len(text[i]) for text in texts]) for i, column in enumerate(table.columns)]
    headings = [textwrap.wrap(column, width, break_on_hyphens=False) or [""] for column, width in
                zip(table.columns, widths)]
    widths = [max([width] + [len(line) for line in lines]) for width, lines in zip(widths, headings)]
    depth = max(len(lines) for lines in headings)
    for line in range(depth):
        cells = [lines[line - depth + len(lines)] if line >= depth - len(lines) else "" for lines in headings]
        start = first if line == depth - 1 else ""
        print(("  " + start.ljust(name_width) + "".join(f"  {cell:>{width}}" for cell, width in
                                                      zip(cells, widths))).rstrip())
    for row, text in zip(table.rows, texts):
        line = "  " + row.name.ljust(name_width) + "".join(f"  {value:>{width}}" for value, width in zip(text, widths))
        print(line + marks(row, table.files))


def region_table(heading, columns, rows):
    """A table of the decomposition, by region, to print."""
    return Table(heading, columns, [Row(region, (), values, [""]) for region, _, values in rows], [""])


def roles_of(sets):
    """The role word of each argument (None for a set taken once, or one without roles)."""
    roles = [None] * len(sets)
    for name, words in ROLES.items():
        places = [place for place, set_name in enumerate(sets) if set_name == name]
        if len(places) == len(words):
            for place, word in zip(places, words):
                roles[place] = word
    return roles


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


def csv_heading(elements, table, names):
    """The CSV's first row: the component and its elements, its kind, its status in each simulation (a column
    "status" of one file, "status: NAME" of each compared), then the table's columns."""
    statuses = ["status"] if len(names) == 1 else [f"status: {name}" for name in names]
    return ["variable", "component"] + elements + ["kind"] + statuses + table.columns


def write_csv(writer, variable, table, width):
    """A row per component: the variable, the component's name, its elements in columns of their own (as many as
    width, the most arguments among the variables written), its kind and statuses, then its values."""
    words = {None: "not on the file"}
    for row in table.rows:
        cells = list(row.elements) + [""] * (width - len(row.elements))
        writer.writerow([variable.name, row.name] + cells + [variable.kind] +
                        [words.get(status, status) for status in row.statuses] +
                        [full_figure(value) for value in row.values])


def decomposition(solutions, names, name):
    """The tables by region of the contributions to a variable, their sum, and the variable itself: of the total
    and of each subtotal column (and each separate calculation), or, of several simulations, of each and of the
    difference of each later one from the first. Each table is a (title, rows, what) triple: its short title (the
    CSV's "result"), its rows (region, "", values) and what it is, for a heading."""
    if name not in DECOMPOSITIONS:
        raise UserError(f"no decomposition of {name} (there is one of {', '.join(DECOMPOSITIONS)})")
    whole, total, parts = DECOMPOSITIONS[name]
    for solution in solutions:
        check_decomposition(solution, name)
    columns = parts + ["sum", whole, total]
    solution = solutions[0]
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

    if len(solutions) > 1:
        each = [rows(source, total_of) for source in solutions]
        tables = [(title, found, f'the simulation "{title}"') for title, found in zip(names, each)]
        for title, other, found in zip(difference_names(names), names[1:], each[1:]):
            difference = [(region, "", [None if a is None or b is None else b - a for a, b in zip(first, values)])
                          for (region, _, first), (_, _, values) in zip(each[0], found)]
            tables.append((title, difference, f'the difference, "{other}" less "{names[0]}"'))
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


def check_decomposition(solution, name):
    """Refuses a decomposition that the file cannot give: its variables are not on the file, or the run kept no
    value of some of its contributions."""
    whole, total, parts = DECOMPOSITIONS[name]
    held = {variable_name.lower() for variable_name in solution.names}
    missing = [part for part in parts + [whole, total] if part.lower() not in held]
    if missing:
        raise UserError(f"no decomposition of {name} in {solution.path}: it needs the variables {', '.join(missing)}, "
                        f"which the file does not have")
    empty = []
    for part in parts:
        variable = variable_of(solution, part)
        if all(variable.value(k) is None for k in range(1, len(variable.components) + 1)):
            empty.append(part)
    if empty:
        raise UserError(f"no decomposition of {name} in {solution.path}: the run did not retain the contributions "
                        f"{', '.join(empty)} (see the statement cumulatively-retained endogenous)")
