"""The kinds of array on a Header Array file. Values are flat lists, the first index varying fastest."""

import math
from dataclasses import dataclass

MAX_RANK = 7
NAME_WIDTH = 12  # of set, element and coefficient names in a version 1 header


@dataclass
class Strings:
    """Type 1C: a vector of strings, held without their trailing blanks."""

    name: str
    values: list[str]
    width: int = NAME_WIDTH
    long_name: str = ""

    data_type = "1C"

    @property
    def sizes(self):
        return len(self.values), self.width


class _Numbers:
    def __post_init__(self):
        self.sizes = tuple(self.sizes)
        if len(self.values) != math.prod(self.sizes):
            raise ValueError(f"header {self.name}: {len(self.values)} values for sizes {self.sizes}")

    def __getitem__(self, index):
        """The value at zero-based indices; those left out at the end are 0."""
        position, stride = 0, 1
        for i, size in zip(index if isinstance(index, tuple) else (index,), self.sizes):
            if not 0 <= i < size:
                raise IndexError(f"header {self.name}: index {index} outside {self.sizes}")
            position, stride = position + i * stride, stride * size
        return self.values[position]


@dataclass
class Matrix(_Numbers):
    """Types 2I and 2R."""

    name: str
    sizes: tuple[int, int]
    values: list
    long_name: str = ""
    data_type: str = "2I"


def integers(name, values, long_name=""):
    """A vector of integers: a matrix of one column."""
    values = list(values)
    return Matrix(name, (len(values), 1), values, long_name)


@dataclass
class Dimension:
    """The labels of one argument: its set's elements (None if unknown), or the one element it is fixed at."""

    set_name: str
    elements: list[str] | None = None
    fixed_position: int = 0  # counted from 1; `elements` then holds that element alone

    @property
    def code(self):
        return "e" if self.fixed_position else "u" if self.elements is None else "k"


@dataclass
class RealArray(_Numbers):
    """Types RE (with `dimensions`) and RL (without). Trailing sizes of 1 may be left out."""

    name: str
    sizes: tuple[int, ...]
    values: list[float]
    long_name: str = ""
    dimensions: list[Dimension] | None = None
    coefficient: str = ""
    sparse: bool = False

    def __post_init__(self):
        self.sizes = (*self.sizes, *[1] * (MAX_RANK - len(self.sizes)))
        super().__post_init__()

    @property
    def data_type(self):
        return "RL" if self.dimensions is None else "RE"


@dataclass
class NameWidths:
    """The widths of the names in the labelling records."""

    set: int = NAME_WIDTH
    element: int = NAME_WIDTH
    coefficient: int = NAME_WIDTH


def labelled_sets(dimensions):
    """The dimensions that get a block of element names: the first of each set with known elements."""
    first = {}
    for dimension in dimensions:
        if dimension.code == "k":
            first.setdefault(dimension.set_name.upper(), dimension)
    return list(first.values())
