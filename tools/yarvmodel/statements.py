"""The statements of the groups that read the data and compute the coefficients."""

from dataclasses import dataclass

from .catalogues import Coefficient, ModelSet, Subset
from .expressions import Comparison, Expression, Quantifier, Reference


@dataclass(frozen=True)
class SetStatement:
    number: int
    set: ModelSet


@dataclass(frozen=True)
class SubsetStatement:
    number: int
    subset: Subset


@dataclass(frozen=True)
class Read:
    """Reads a whole coefficient. After an initial formula it fetches the updated values on later passes."""
    number: int
    coefficient: Coefficient
    follows_initial_formula: bool


@dataclass(frozen=True)
class Formula:
    number: int
    routine: str
    line: int | None  # in the ZUV file; None for a formula introduced during condensation
    quantifiers: tuple[Quantifier, ...]
    condition: Comparison | None
    target: Reference
    expression: Expression
    loops: tuple[Quantifier, ...]  # the quantifiers, outermost loop first
    initial: bool  # carried out in the preliminary pass and the run's first pass only
    zero_by_zero: bool  # zero divided by zero takes the default value instead of being an error


@dataclass(frozen=True)
class Assertion:
    number: int
    routine: str
    line: int
    condition: Comparison


@dataclass(frozen=True)
class SetFormula:
    """Makes the small set of a subset relation from the elements of the big set that meet the condition."""
    number: int
    routine: str
    line: int
    subset: Subset
    over: Quantifier
    condition: Comparison


@dataclass(frozen=True)
class ZeroDivideDefault:
    """Sets the value of zero divided by zero. It has no statement number and no records."""
    value: float


@dataclass(frozen=True)
class RangeCheck:
    """Checks the initial values of a coefficient. It has records but no statement number. A coefficient with a
    lower and an upper bound has a check for each, which names the relation."""
    coefficient: Coefficient
    relation: str | None = None


Statement = SetStatement | SubsetStatement | Read | Formula | Assertion | SetFormula | ZeroDivideDefault | RangeCheck


@dataclass(frozen=True)
class Group:
    number: int
    statements: tuple[Statement, ...]  # in the order in which the driver runs them
