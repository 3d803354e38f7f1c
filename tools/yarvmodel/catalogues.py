"""The sets, subsets, coefficients and variables of the model."""

import re
from dataclasses import dataclass, field
from pathlib import Path

from .source import DescriptionError, read_entries


@dataclass(frozen=True)
class ModelSet:
    number: int
    name: str
    label: str


@dataclass(frozen=True)
class Subset:
    number: int
    small: ModelSet
    big: ModelSet


@dataclass(frozen=True)
class Coefficient:
    number: int
    name: str
    sets: tuple[ModelSet, ...]
    label: str
    integer: bool
    updated: bool


@dataclass(frozen=True)
class Variable:
    number: int
    name: str
    sets: tuple[ModelSet, ...]
    label: str
    has_values: bool  # false when condensation left the variable without an array
    first_extent_is_one: bool  # its array has room for one element of the first set only
    moves: tuple[str, str] = ("0", "0")  # under the numeraire and under the scale: 0, 1, level or by
    level: str = ""  # the text of the level of an ordinary change, over the arguments a, b, c, d
    move_reason: str = ""


def _find(items, name: str, kind: str):
    for item in items:
        if item.name == name:
            return item
    raise DescriptionError(f"unknown {kind} {name}")


@dataclass
class Catalogues:
    """Each list is in serial-number order: item n is at index n - 1."""
    sets: list[ModelSet] = field(default_factory=list)
    subsets: list[Subset] = field(default_factory=list)
    coefficients: list[Coefficient] = field(default_factory=list)
    variables: list[Variable] = field(default_factory=list)

    def set(self, name: str) -> ModelSet:
        return _find(self.sets, name, "set")

    def coefficient(self, name: str) -> Coefficient:
        return _find(self.coefficients, name, "coefficient")

    def variable(self, name: str) -> Variable:
        return _find(self.variables, name, "variable")

    def subset(self, small: ModelSet, big: ModelSet) -> Subset:
        for subset in self.subsets:
            if (subset.small, subset.big) == (small, big):
                return subset
        raise DescriptionError(f"{small.name} is not declared a subset of {big.name}")

    def subset_chain(self, small: ModelSet, big: ModelSet) -> tuple[Subset, ...] | None:
        """The relations that lead from small to big, trying lower subset numbers first; None if there are none."""
        if small == big:
            return ()
        for subset in self.subsets:
            if subset.small == small and (rest := self.subset_chain(subset.big, big)) is not None:
                return (subset, *rest)
        return None


_DECLARATION = re.compile(r'(\d+)\s+(\$?\w+)(?:\(([\w,]+)\))?\s*([\w\s-]*?)\s*(?:"([^"]*)")?')


def _append(items: list, item):
    if item.number != len(items) + 1:
        raise DescriptionError(f"expected number {len(items) + 1}")
    name = getattr(item, "name", None)
    if name and any(other.name.upper() == name.upper() for other in items):
        raise DescriptionError(f"{name} is declared twice")
    items.append(item)


def _declaration(text: str, catalogues: Catalogues, known_flags: set[str]):
    """Number, name, sets, label and flags of a line `12 NAME(SET,SET) flags "label"`."""
    match = _DECLARATION.fullmatch(text)
    if not match:
        raise DescriptionError("not a declaration")
    number, name, sets, flags, label = match.groups(default="")
    if unknown := set(flags.split()) - known_flags:
        raise DescriptionError(f"unknown flag {unknown.pop()}")
    return (int(number), name, tuple(catalogues.set(s) for s in sets.split(",") if s), label), flags.split()


def _add_set_or_subset(text: str, catalogues: Catalogues):
    if match := re.fullmatch(r'set\s+(\d+)\s+(\w+)\s+"([^"]*)"', text):
        _append(catalogues.sets, ModelSet(int(match[1]), match[2], match[3]))
    elif match := re.fullmatch(r"subset\s+(\d+)\s+(\w+)\s+of\s+(\w+)", text):
        _append(catalogues.subsets, Subset(int(match[1]), catalogues.set(match[2]), catalogues.set(match[3])))
    else:
        raise DescriptionError("neither a set nor a subset")


def _add_coefficient(text: str, catalogues: Catalogues):
    fields, flags = _declaration(text, catalogues, {"integer", "updated"})
    _append(catalogues.coefficients, Coefficient(*fields, "integer" in flags, "updated" in flags))


_MOVES = re.compile(r"(.*?)\s+moves\s+(\S+)\s+(\S+)(?:\s+level\s+(.+?))?(?:\s+because\s+(.+))?")
_MOVE_KINDS = {"0", "1", "level", "by"}


def _add_variable(text: str, catalogues: Catalogues):
    if not (match := _MOVES.fullmatch(text)):
        raise DescriptionError("a variable must say how it moves")
    declaration, numeraire, scale, level, reason = match.groups(default="")
    if not {numeraire, scale} <= _MOVE_KINDS:
        raise DescriptionError(f"a variable moves by {' or '.join(sorted(_MOVE_KINDS))}")
    if ("level" in (numeraire, scale)) != bool(level):
        raise DescriptionError("a level goes with a move by 'level', and only with it")
    fields, flags = _declaration(declaration, catalogues, {"no-values", "first-extent-1"})
    _append(catalogues.variables, Variable(*fields, "no-values" not in flags, "first-extent-1" in flags,
                                           (numeraire, scale), level, reason))


def read_catalogues(directory: Path, catalogues: Catalogues):
    """Fills the empty catalogues from the files of a model directory."""
    for file, add in (("sets.txt", _add_set_or_subset), ("coefficients.txt", _add_coefficient),
                      ("variables.txt", _add_variable)):
        for entry in read_entries(directory / file):
            with entry.located():
                add(f"{entry.head} {entry.body}".strip(), catalogues)
