"""What model/choices.txt settles: files, the elements of the sets, headers, bounds and the kinds of variable."""

from dataclasses import dataclass, field
from fnmatch import fnmatchcase
from pathlib import Path

from .catalogues import Catalogues, Coefficient, ModelSet, Variable
from .loader import model_directory
from .source import DescriptionError, read_entries


@dataclass(frozen=True)
class Place:
    """A header on a logical file; without a file, on the extra file that carries data between subintervals."""
    file: str | None
    header: str


@dataclass(frozen=True)
class FixedElements:
    names: tuple[str, ...]


@dataclass(frozen=True)
class SetExpression:
    left: ModelSet
    operator: str  # "union" or "-"
    right: ModelSet


@dataclass(frozen=True)
class FromSetFormula:
    """The elements are those that the model's set formula picks."""


@dataclass(frozen=True)
class Bound:
    relation: str  # GE, GT, LE or LT
    value: str


@dataclass
class Choices:
    files: list[str] = field(default_factory=list)
    elements: dict[ModelSet, Place | FixedElements | SetExpression | FromSetFormula] = field(default_factory=dict)
    reads: dict[Coefficient, Place] = field(default_factory=dict)
    bounds: dict[Coefficient, Bound] = field(default_factory=dict)
    # The upper bound of a coefficient whose range has two; its lower one is in `bounds`.
    upper_bounds: dict[Coefficient, Bound] = field(default_factory=dict)
    change_variables: set[Variable] = field(default_factory=set)

    def bound(self, coefficient: Coefficient, relation: str | None = None) -> Bound:
        """The coefficient's bound of that relation; without a relation, its only bound."""
        bounds = [bound for bound in (self.bounds.get(coefficient), self.upper_bounds.get(coefficient)) if bound]
        if relation is None and len(bounds) == 1:
            return bounds[0]
        for bound in bounds:
            if bound.relation == relation:
                return bound
        raise DescriptionError(f"no bound {relation} of {coefficient.name}" if relation
                               else f"not one bound of {coefficient.name}")

    def file_number(self, place: Place) -> int:
        """Counted from 1; 0 for the extra file."""
        return self.files.index(place.file) + 1 if place.file else 0


def load_choices(model: Catalogues, directory: Path | None = None) -> Choices:
    choices = Choices()
    for entry in read_entries(model_directory(model, directory) / "choices.txt"):
        with entry.located():
            _add(f"{entry.head} {entry.body}".split(), model, choices)
    return choices


def _add(words: list[str], model: Catalogues, choices: Choices):
    match words:
        case ["file", name]:
            choices.files.append(name)
        case ["elements", name, *source]:
            _choose(choices.elements, model.set(name), _elements(source, model, choices))
        case ["read", name, file, header]:
            _choose(choices.reads, model.coefficient(name), _new_place(file, header, choices))
        case ["carry", name, header]:
            _choose(choices.reads, model.coefficient(name), _new_place(None, header, choices))
        case ["bound", "GE" | "GT" | "LE" | "LT" as relation, value, *names]:
            float(value)
            for name in names:
                _add_bound(choices, model.coefficient(name), Bound(relation, value))
        case ["change-variables", *patterns]:
            for pattern in patterns:
                choices.change_variables |= _matching_variables(pattern, model)
        case _:
            raise DescriptionError("not a choice")


_UPPER = ("LE", "LT")


def _add_bound(choices: Choices, coefficient: Coefficient, bound: Bound):
    """A coefficient takes one bound, or a range of a lower and an upper one. Updated values are checked against
    one bound only."""
    lower = choices.bounds.get(coefficient)
    if lower is None or (lower.relation in _UPPER) == (bound.relation in _UPPER):
        return _choose(choices.bounds, coefficient, bound)
    if coefficient.updated:
        raise DescriptionError(f"a range of two bounds for {coefficient.name}, whose updates take one")
    if lower.relation in _UPPER:
        lower, bound = bound, lower
    choices.bounds[coefficient] = lower
    _choose(choices.upper_bounds, coefficient, bound)


def _choose(chosen: dict, item, value):
    if item in chosen:
        raise DescriptionError(f"a second choice for {item.name}")
    chosen[item] = value


def _elements(words: list[str], model: Catalogues, choices: Choices):
    match words:
        case ["read", file, header]:
            return _new_place(file, header, choices)
        case ["fixed", *names]:
            return FixedElements(tuple(names))
        case ["=", left, "union" | "-" as operator, right]:
            return SetExpression(model.set(left), operator, model.set(right))
        case ["formula"]:
            return FromSetFormula()
    raise DescriptionError("not a source of elements")


def _new_place(file: str | None, header: str, choices: Choices) -> Place:
    if file and file not in choices.files:
        raise DescriptionError(f"unknown file {file}")
    place = Place(file, header)
    if place in (*choices.elements.values(), *choices.reads.values()):
        raise DescriptionError(f"header {header} is used twice")
    return place


def _matching_variables(pattern: str, model: Catalogues) -> set[Variable]:
    found = {variable for variable in model.variables if fnmatchcase(variable.name, pattern)}
    if not found:
        raise DescriptionError(f"no variable matches {pattern}")
    return found
