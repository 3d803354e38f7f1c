"""The complementarities of a model, from complementarities.txt when the model has one.

    complementarity NUMBER NAME upper BOUND | lower BOUND | lower BOUND upper BOUND
        variable VARIABLE levels COEFFICIENT
        expression VARIABLE levels COEFFICIENT
        dummy VARIABLE

A BOUND is a number or a coefficient. The complementarity variable stays within its bounds; the expression is zero
while the variable is strictly between them. The variable and the expression carry their levels values in the
coefficients named after `levels`, over the complementarity's own sets, which are those of the expression's
coefficient. The dummy variable, of the same size, takes the state-dependent equation in the accurate run, and a
model with complementarities has the variable "$del_Comp", which the program shocks by 1.
"""

import re
from dataclasses import dataclass
from pathlib import Path

from .catalogues import Catalogues, Coefficient, Variable
from .source import DescriptionError, read_entries

DEL_COMP = "$del_Comp"
_NAME_WIDTH = 20
_BOUND = r"(-?\d+(?:\.\d*)?|\w+)"
_HEAD = re.compile(rf"complementarity (\d+) (\w+)(?: lower {_BOUND})?(?: upper {_BOUND})?")
_BODY = re.compile(r"variable (\$?\w+) levels (\w+) expression (\$?\w+) levels (\w+) dummy (\$?\w+)")


@dataclass(frozen=True)
class BoundOf:
    text: str  # as written
    coefficient: Coefficient | None  # None for a number


@dataclass(frozen=True)
class Complementarity:
    number: int
    name: str
    lower: BoundOf | None
    upper: BoundOf | None
    variable: Variable
    variable_levels: Coefficient
    expression: Variable
    expression_levels: Coefficient
    dummy: Variable

    @property
    def kind(self) -> str:
        return "B" if self.lower and self.upper else "L" if self.lower else "U"

    def levels(self) -> dict[Coefficient, Variable]:
        """The coefficients that hold the levels values of a variable, with the variable."""
        return {self.variable_levels: self.variable, self.expression_levels: self.expression}


def _bound(text: str, model: Catalogues) -> BoundOf | None:
    if not text:
        return None
    try:
        float(text)
    except ValueError:
        return BoundOf(text, model.coefficient(text))
    return BoundOf(text, None)


def _complementarity(text: str, model: Catalogues, number: int) -> Complementarity:
    head, _, body = text.partition("\n")
    if not (match := _HEAD.fullmatch(head.strip())):
        raise DescriptionError("not a complementarity")
    if int(match[1]) != number:
        raise DescriptionError(f"expected number {number}")
    if len(match[2]) > _NAME_WIDTH:
        raise DescriptionError(f"a complementarity's name has at most {_NAME_WIDTH} characters")
    lower, upper = _bound(match[3] or "", model), _bound(match[4] or "", model)
    if not (lower or upper):
        raise DescriptionError("a complementarity has a lower bound, an upper bound or both")
    if not (parts := _BODY.fullmatch(" ".join(body.split()))):
        raise DescriptionError("expected the variable, the expression and the dummy with their levels")
    variable, variable_levels = model.variable(parts[1]), model.coefficient(parts[2])
    expression, expression_levels = model.variable(parts[3]), model.coefficient(parts[4])
    dummy = model.variable(parts[5])
    sets = expression_levels.sets
    for item in (expression, dummy, *(bound.coefficient for bound in (lower, upper) if bound and bound.coefficient)):
        if item.sets != sets:
            raise DescriptionError(f"{item.name} does not range over the complementarity's sets")
    if variable.sets != variable_levels.sets:
        raise DescriptionError(f"{variable_levels.name} does not hold the levels of all of {variable.name}")
    for levels in (variable_levels, expression_levels):
        if not levels.updated:
            raise DescriptionError(f"{levels.name} holds levels values, so the updates must change it")
    return Complementarity(number, match[2], lower, upper, variable, variable_levels, expression, expression_levels,
                           dummy)


def load_complementarities(model: Catalogues, directory: Path) -> list[Complementarity]:
    path = Path(directory) / "complementarities.txt"
    if not path.exists():
        return []
    found = []
    for entry in read_entries(path):
        with entry.located():
            found.append(_complementarity(f"{entry.head}\n{entry.body}", model, len(found) + 1))
    if found and not any(variable.name == DEL_COMP for variable in model.variables):
        raise DescriptionError(f"a model with complementarities has the variable {DEL_COMP}")
    return found
