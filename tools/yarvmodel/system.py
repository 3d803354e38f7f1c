"""The linear system and what follows its solution: equations, backsolves and updates (groups 11 to 30)."""

import re
from dataclasses import dataclass
from pathlib import Path

from .block_parser import Term, parse_block, parse_rows
from .catalogues import Catalogues, Coefficient, ModelSet, Variable
from .expression_parser import ExpressionParser
from .expressions import Expression, Quantifier, coefficients_in
from .loader import model_directory
from .solution_formulas import parse_solution_formula, references, update_operands
from .source import DescriptionError, Entry, read_entries
from .statements import Formula


FIRST_EQUATION_GROUP, LAST_EQUATION_GROUP = 11, 25


@dataclass(frozen=True)
class Submatrix:
    """The entries that one variable has in one equation."""
    number: int
    variable: Variable
    coefficients: tuple[Coefficient, ...]
    terms: tuple[Term, ...] = ()  # none while the block is not described
    generic: bool = False  # built by zgcsm2 from its records rather than by a routine of its own

    @property
    def routine(self) -> str:
        return f"s{self.number:05}"


@dataclass(frozen=True)
class Equation:
    number: int
    name: str
    sets: tuple[ModelSet, ...]
    group: int
    submatrices: tuple[Submatrix, ...]  # none for a backsolved equation
    statement: int = 0  # for the error report of its routines; 0 when none is stored
    rows: tuple[Quantifier, ...] = ()  # an index per argument, in argument order
    form: str = ""  # the percentage-change form from which every block follows
    homogeneity: str = ""  # why the equation does not allow the two moves of the variables, if it does not
    # Per move that the equation does not allow, ("numeraire" or "scale", what its row gives instead).
    exceptions: tuple[tuple[str, Expression], ...] = ()

    @property
    def described(self) -> bool:
        return bool(self.form) and all(submatrix.terms for submatrix in self.submatrices)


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

    def equation_groups(self) -> dict[int, list[Equation]]:
        """The condensed equations of each of the groups 11 to 25."""
        groups = {number: [] for number in range(FIRST_EQUATION_GROUP, LAST_EQUATION_GROUP + 1)}
        for equation in self.condensed_equations:
            groups[equation.group].append(equation)
        return groups

    def described_groups(self) -> list[int]:
        """The groups described in full, up to the first that is not: each driver reads its records where the one
        before it left the Auxiliary Statement file, so nothing after a gap can be built. A group without equations
        has nothing to describe, unless the model has none at all."""
        done = []
        if not self.condensed_equations:
            return done
        for number, equations in self.equation_groups().items():
            if not all(equation.described for equation in equations):
                break
            done.append(number)
        return done

    def status(self, variable: Variable) -> str:
        """'c' in the condensed system, 'b' backsolved, 'o' omitted."""
        if any(backsolve.variable.number == variable.number for backsolve in self.backsolves):
            return "b"
        return "c" if variable.has_values else "o"


def load_system(model: Catalogues, directory: Path | None = None) -> System:
    directory = model_directory(model, directory)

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


def _submatrix(text: str, model: Catalogues, rows: tuple[Quantifier, ...]) -> Submatrix:
    number, variable_name, coefficients, entries = _fields(r"(\d+) (\$?\w+)(?:: ([\w ]+?))?(?: = (.+))?", text)
    variable, listed = model.variable(variable_name), _coefficients(coefficients, model)
    if not entries:
        return Submatrix(int(number), variable, listed)
    with_prefix = f"s{int(number):05}: "
    try:
        generic, terms = parse_block(entries, model, rows, variable)
    except DescriptionError as fault:
        raise DescriptionError(with_prefix + str(fault)) from None
    used = coefficients_in(*(term.value for term in terms))
    if sorted(listed, key=lambda coefficient: coefficient.number) != used:
        raise DescriptionError(with_prefix + "the entries use other coefficients than those listed")
    return Submatrix(int(number), variable, listed, terms, generic)


_EQUATION = r"equation (\d+) (\w+)(?:\(([\w,]+)\))? group (\d+)(?: statement (\d+))?"


def _equation(entry: Entry, model: Catalogues) -> Equation:
    number, name, set_names, group, statement = _fields(_EQUATION, entry.head)
    sets = tuple(model.set(s) for s in set_names.split(",") if s)
    rows, form, homogeneity, exceptions, submatrices = (), "", "", (), []
    for item in (text.strip() for text in entry.body.removesuffix(";").split(";")):
        if item.startswith("rows "):
            rows = parse_rows(item.removeprefix("rows "), sets)
        elif item.startswith("form "):
            form = item.removeprefix("form ")
        elif item.startswith("not homogeneous "):
            homogeneity = item.removeprefix("not homogeneous ")
            exceptions = _exceptions(homogeneity, model, rows)
        else:
            submatrices.append(_submatrix(item, model, rows or parse_rows("", sets)))
    equation = Equation(int(number), name, sets, int(group), tuple(submatrices), int(statement or 0), rows, form,
                        homogeneity, exceptions)
    if any(submatrix.terms for submatrix in submatrices) and not (form and (rows or not sets)):
        raise DescriptionError(f"{name}: a described equation needs its rows and its form")
    return equation


def _exceptions(text: str, model: Catalogues, rows: tuple[Quantifier, ...]):
    """`numeraire EXPRESSION [and scale EXPRESSION] because REASON`."""
    claims, _, reason = text.partition(" because ")
    if not reason:
        raise DescriptionError("'not homogeneous' gives its reason after 'because'")
    exceptions = []
    for claim in claims.split(" and "):
        move, _, expression = claim.strip().partition(" ")
        if move not in ("numeraire", "scale"):
            raise DescriptionError("'not homogeneous' names the numeraire or the scale")
        parser = ExpressionParser(expression, model)
        for row in rows:
            parser.bind(row)
        exceptions.append((move, parser.expression()))
        parser.finish()
    return tuple(exceptions)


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
