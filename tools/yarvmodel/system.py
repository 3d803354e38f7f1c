"""The linear system and what follows its solution: equations, backsolves and updates (groups 11 to 30)."""

import re
from dataclasses import dataclass
from pathlib import Path

from .catalogues import Catalogues, Coefficient, ModelSet, Variable
from .loader import MODEL_DIRECTORY
from .solution_formulas import parse_solution_formula, references, update_operands
from .source import DescriptionError, Entry, read_entries
from .statements import Formula


@dataclass(frozen=True)
class Submatrix:
    """The entries that one variable has in one equation."""
    number: int
    variable: Variable
    coefficients: tuple[Coefficient, ...]


@dataclass(frozen=True)
class Equation:
    number: int
    name: str
    sets: tuple[ModelSet, ...]
    group: int
    submatrices: tuple[Submatrix, ...]  # none for a backsolved equation


@dataclass(frozen=True)
class Backsolve:
    number: int  # of the statement
    routine: str
    variable: Variable
    equation: Equation
    coefficients: tuple[Coefficient, ...]
    formula: Formula  # the variable's values, with its loops


@dataclass(frozen=True)
class Update:
    number: int  # of the statement
    routine: str
    line: int
    group: int
    percent: bool  # the variables add up to a percentage change; otherwise the statement gives the change
    coefficient: Coefficient
    variables: tuple[Variable, ...]  # in ascending serial number
    formula: Formula  # over the elements that the statement updates


@dataclass(frozen=True)
class System:
    """Each list is in the order in which its drivers run."""
    condensed_equations: list[Equation]
    backsolves: list[Backsolve]
    updates: list[Update]

    @property
    def equations(self) -> list[Equation]:
        """Condensed and backsolved, by equation number."""
        backsolved = [backsolve.equation for backsolve in self.backsolves]
        return sorted(self.condensed_equations + backsolved, key=lambda equation: equation.number)

    @property
    def submatrices(self) -> list[Submatrix]:
        return [submatrix for equation in self.condensed_equations for submatrix in equation.submatrices]

    def status(self, variable: Variable) -> str:
        """'c' in the condensed system, 'b' backsolved, 'o' omitted."""
        if any(backsolve.variable.number == variable.number for backsolve in self.backsolves):
            return "b"
        return "c" if variable.has_values else "o"


def load_system(model: Catalogues, directory: Path = MODEL_DIRECTORY) -> System:
    def read(file, parse):
        items = []
        for entry in read_entries(directory / file):
            with entry.located():
                items.append(parse(entry, model))
        return items

    return System(read("equations.txt", _equation), read("backsolves.txt", _backsolve), read("updates.txt", _update))


def _fields(pattern: str, text: str):
    match = re.fullmatch(pattern, text.strip())
    if not match:
        raise DescriptionError(f"cannot make sense of '{text.strip()}'")
    return match.groups(default="")


def _coefficients(names: str, model: Catalogues):
    return tuple(map(model.coefficient, names.split()))


def _submatrix(text: str, model: Catalogues) -> Submatrix:
    number, variable, coefficients = _fields(r"(\d+) (\w+)(?:: (.+))?", text)
    return Submatrix(int(number), model.variable(variable), _coefficients(coefficients, model))


def _equation(entry: Entry, model: Catalogues) -> Equation:
    number, name, sets, group = _fields(r"equation (\d+) (\w+)(?:\(([\w,]+)\))? group (\d+)", entry.head)
    submatrices = tuple(_submatrix(text, model) for text in entry.body.removesuffix(";").split(";"))
    return Equation(int(number), name, tuple(model.set(s) for s in sets.split(",") if s), int(group), submatrices)


def _backsolve(entry: Entry, model: Catalogues) -> Backsolve:
    pattern = r"backsolve (\d+) (s\d{5}) (\w+) from (\d+) (\w+) group (\d+) loops ([\w,]+)"
    statement, routine, variable_name, number, name, group, order = _fields(pattern, entry.head)
    variable = model.variable(variable_name)
    equation = Equation(int(number), name, variable.sets, int(group), ())
    formula = parse_solution_formula(entry.body, int(statement), routine, None, order, model)
    if formula.target.coefficient != variable:
        raise DescriptionError(f"the formula must give the values of {variable_name}")
    return Backsolve(int(statement), routine, variable, equation, tuple(references(formula.expression, Coefficient)),
                     formula)


def _update(entry: Entry, model: Catalogues) -> Update:
    statement, routine, line, group, kind = _fields(r"update (\d+) (s\d{5}) line (\d+) group (\d+) (percent|change)",
                                                    entry.head)
    formula = parse_solution_formula(entry.body, int(statement), routine, int(line), None, model)
    coefficient = formula.target.coefficient
    if not isinstance(coefficient, Coefficient) or not coefficient.updated:
        raise DescriptionError(f"{coefficient.name} is not an updated coefficient")
    update_operands(formula, kind == "percent")
    return Update(int(statement), routine, int(line), int(group), kind == "percent", coefficient,
                  tuple(references(formula.expression, Variable)), formula)
