"""Writes what a test of the program's backsolves and updates needs, for one synthetic database, as lines of text.

    python3 write_solution_data.py SIZE FILE [SEED]

Each line is a name, a count and that many numbers (reals as exact hexadecimal floats): the set sizes and subset
maps of the database, a random value for every element of every real coefficient and of every variable that has
values (the integer coefficients keep those of the database), and what the description makes of them: the new
values of each updated coefficient after an Euler step of the updates of groups 29 and 30 on those values, and the
values of each backsolved variable after the backsolves of groups 26 to 28 have run in their order, each from its
equation solved for it. Nothing here comes from the program or its generated code.
"""

import random
import sys

from database_files import MODEL, Database, built_database
from formula_evaluator import single
from write_equation_data import line, set_lines
from yarvmodel import load_system


def random_value(generator):
    """A single-precision number of either sign, between 0.25 and 3 in size, so that no term vanishes."""
    return single(generator.choice((-1, 1)) * generator.uniform(0.25, 3.0))


def solution_data(size, seed=1):
    system = load_system(MODEL)
    database = Database(built_database(size))
    evaluator = database.evaluate()
    elements = database.elements
    generator = random.Random(seed)
    lines = set_lines(elements)
    for coefficient in MODEL.coefficients:
        keys = evaluator.keys(coefficient)
        if not coefficient.integer:
            evaluator.values[coefficient.name] = {key: random_value(generator) for key in keys}
        if keys:
            lines.append(line(f"coefficient{coefficient.number}", evaluator.in_storage_order(coefficient),
                              not coefficient.integer))
    for variable in MODEL.variables:
        keys = evaluator.keys(variable)
        # A variable that condensation left without an array reads as zero.
        evaluator.values[variable.name] = {key: random_value(generator) if variable.has_values else 0.0
                                           for key in keys}
        if variable.has_values and keys:
            lines.append(line(f"variable{variable.number}", evaluator.in_storage_order(variable), True))

    # The updates read the random values, before any backsolve.
    updated = {}
    for update in system.updates:
        coefficient = update.coefficient
        values = updated.setdefault(coefficient.number, dict(evaluator.values[coefficient.name]))
        for key, change in update_changes(evaluator, update).items():
            values[key] = single(values[key] + change)
    for number, values in updated.items():
        coefficient = MODEL.coefficients[number - 1]
        lines.append(line(f"update{number}", [values[key] for key in evaluator.keys(coefficient)], True))
    lines.append(line("backsolve_routines", [int(backsolve.routine[1:]) for backsolve in system.backsolves]))
    lines.append(line("backsolve_variables", [backsolve.variable.number for backsolve in system.backsolves]))
    for number, backsolve in enumerate(system.backsolves, 1):
        evaluator.carry_out(backsolve.formula)
        lines.append(line(f"backsolve{number}", evaluator.in_storage_order(backsolve.variable), True))

    return "\n".join(lines) + "\n"


def update_changes(evaluator, update):
    """The change of each element that the statement covers, in single precision as model/updates.txt gives it:
    C * x / 100 for one variable, (x / 100 + y / 100) * C for a product, ((a - b) / 100) * C for a difference;
    a change of one variable is the variable itself, and 0 changes nothing."""
    formula = update.formula
    old = evaluator.values[update.coefficient.name]
    changes = {}
    for key, at in evaluator.elements_of(formula):
        operands = [evaluator.value(operand, at) for operand in _operands(formula.expression)]
        if not operands:
            continue
        c = old[key]
        if update.percent and len(operands) == 1:
            changes[key] = single(single(c * operands[0]) / 100)
        elif update.percent:
            changes[key] = single(single(single(operands[0] / 100) + single(operands[1] / 100)) * c)
        elif len(operands) == 2:
            changes[key] = single(single(single(operands[0] - operands[1]) / 100) * c)
        else:
            changes[key] = operands[0]
    return changes


def _operands(tree):
    from yarvmodel import Binary, Number
    if isinstance(tree, Number):
        return []
    if isinstance(tree, Binary):
        return [tree.left, tree.right]
    return [tree]


if __name__ == "__main__":
    size, path, *seed = sys.argv[1:]
    with open(path, "w") as out:
        out.write(solution_data(size, int(seed[0]) if seed else 1))
