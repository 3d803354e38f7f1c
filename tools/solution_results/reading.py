"""Reading Solution files for the results tool: the file itself, a variable by name, the names of the columns beside
the total, and the name of each simulation."""

import re
from pathlib import Path

from header_array import FormatError
from solution_file import Solution


class UserError(Exception):
    """A fault of the command line or of a file: one line, no traceback."""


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


def simulation_name(solution):
    """What a simulation is called: its verbal description, or the file's name without its folder and suffix when
    it has none."""
    return solution.description or Path(solution.path).stem


def simulation_names(solutions):
    """The name of each simulation, told apart by the file's name where two share a description (and by its path
    where their files' names are the same too)."""
    names = [simulation_name(solution) for solution in solutions]
    stems = [Path(solution.path).stem for solution in solutions]
    shared = {name for name in names if names.count(name) > 1}
    names = [f"{name} ({stem})" if name in shared and name != stem else name for name, stem in zip(names, stems)]
    shared = {name for name in names if names.count(name) > 1}
    return [f"{simulation_name(solution)} ({solution.path})" if name in shared else name
            for name, solution in zip(names, solutions)]
