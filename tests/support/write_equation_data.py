"""Writes what a test of the program's assembled equations needs, for one synthetic database, as lines of text.

    python3 write_equation_data.py SIZE FILE [entries]

Each line is a name, a count and that many numbers (reals as exact hexadecimal floats): the set sizes, the subset
maps, the value of every coefficient after the first pass (from the formula evaluator), where each equation's rows
and each variable's columns start, the moves of every column under the numeraire and the scale, and what each row
of the described equations must give for them; with `entries` also every entry of every row (its row, column and
value, the terms of one column added in block order). Nothing here comes from the program or its generated code.
"""

import sys

from database_files import MODEL, Database, built_database
from equation_rows import MOVES, EquationRows
from formula_evaluator import single
from yarvmodel import load_system


def line(name, values, real=False):
    texts = [float(value).hex() if real else str(int(value)) for value in values]
    return f"{name} {len(texts)} {' '.join(texts)}"


def set_lines(elements):
    """The size of each set, and where each subset's elements stand in its big set."""
    lines = [line("sets", [len(elements[s.name]) for s in MODEL.sets])]
    for subset in MODEL.subsets:
        big = elements[subset.big.name]
        lines.append(line(f"subset{subset.number}", [big.index(name) + 1 for name in elements[subset.small.name]]))
    return lines


def equation_data(size, with_entries=False):
    system = load_system(MODEL)
    database = Database(built_database(size))
    evaluator = database.evaluate()
    elements = database.elements
    rows = EquationRows(MODEL, system, evaluator, elements)
    groups = system.equation_groups()
    described = [equation for number in system.described_groups() for equation in groups[number]]
    rows.resolve(described)
    lines = set_lines(elements)
    for coefficient in MODEL.coefficients:
        if all(elements[s.name] for s in coefficient.sets):
            lines.append(line(f"coefficient{coefficient.number}", evaluator.in_storage_order(coefficient), True))

    equations = {equation.number: equation for equation in system.condensed_equations}
    rowbf, total_rows = [], 0
    for number in range(1, len(system.equations) + 1):
        rowbf.append(total_rows)
        if number in equations:
            total_rows += len(rows.keys(equations[number].rows))
    colbf, ncp, moves, total_columns = [], [], {move: [] for move in MOVES}, 0
    for variable in MODEL.variables:
        keys = rows.keys(tuple(_quantifiers(variable)))
        colbf.append(total_columns)
        ncp.append(len(keys))
        total_columns += len(keys)
        for move in MOVES:
            kind = variable.moves[MOVES.index(move)]
            moves[move] += [_move_or_nan(rows, variable, move, key) for key in keys]
    lines += [line("rowbf", rowbf), line("colbf", colbf), line("ncp", ncp)]
    lines += [line(move, moves[move], True) for move in MOVES]

    expected = {move: [0.0] * total_rows for move in MOVES}
    for equation in described:
        exceptions = dict(equation.exceptions)
        for k, (_, at) in enumerate(rows.rows(equation)):
            for move, tree in exceptions.items():
                expected[move][rowbf[equation.number - 1] + k] = rows.value(tree, at)
    lines += [line(f"expected_{move}", expected[move], True) for move in MOVES]
    if with_entries:
        lines += _entry_lines(described, rows, rowbf, colbf)
    return "\n".join(lines) + "\n"


def _entry_lines(equations, rows, rowbf, colbf):
    """Each row's entries, one per column, in the order in which the columns first occur."""
    entry_rows, entry_columns, entry_values = [], [], []
    keys = {variable.name: {key: k for k, key in enumerate(rows.keys(tuple(_quantifiers(variable))))}
            for variable in MODEL.variables}
    for equation in equations:
        for k, (row, _) in enumerate(rows.rows(equation)):
            columns = {}
            for _, variable, column, value in row.entries:
                position = colbf[variable.number - 1] + keys[variable.name][column] + 1
                columns[position] = single(columns.get(position, 0.0) + value)
            for position, value in columns.items():
                entry_rows.append(rowbf[equation.number - 1] + k + 1)
                entry_columns.append(position)
                entry_values.append(value)
    return [line("entry_rows", entry_rows), line("entry_columns", entry_columns),
            line("entry_values", entry_values, True)]


def _move_or_nan(rows, variable, move, key):
    """A variable that moves by an equation that is not described yet has no known move."""
    try:
        return rows.move(variable, move, key)
    except LookupError:
        return float("nan")


def _quantifiers(variable):
    from yarvmodel import Quantifier
    return [Quantifier(f"x{k}", model_set) for k, model_set in enumerate(variable.sets)]


if __name__ == "__main__":
    size, path, *options = sys.argv[1:]
    with open(path, "w") as out:
        out.write(equation_data(size, options == ["entries"]))
