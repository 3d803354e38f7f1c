"""Expression trees. The shape of a tree is the order of evaluation, and so fixes the rounding."""

from __future__ import annotations

from dataclasses import dataclass
from functools import reduce
from typing import Iterator

from .catalogues import Coefficient, ModelSet, Subset


@dataclass(frozen=True)
class Quantifier:
    """An index and the set over which it runs."""
    index: str
    set: ModelSet


@dataclass(frozen=True)
class Number:
    text: str

    @property
    def value(self) -> float:
        return float(self.text)


@dataclass(frozen=True)
class Reference:
    """An element of a coefficient. chains[k] carries indices[k] from its own set to the set of argument k."""
    coefficient: Coefficient
    indices: tuple[str, ...]
    chains: tuple[tuple[Subset, ...], ...]


@dataclass(frozen=True)
class Negation:
    operand: Expression


@dataclass(frozen=True)
class Function:
    """A function of one argument; `loge`, the natural logarithm, is the only one."""
    name: str
    operand: Expression


@dataclass(frozen=True)
class Binary:
    operator: str  # one of + - * /
    left: Expression
    right: Expression


@dataclass(frozen=True)
class Sum:
    """For each element in ascending order, the terms are added to the accumulator one after the other."""
    over: Quantifier
    terms: tuple[Expression, ...]

    @property
    def body(self) -> Expression:
        """The terms joined by '+', for showing the sum where the rounding does not matter."""
        return reduce(lambda left, right: Binary("+", left, right), self.terms)


@dataclass(frozen=True)
class Comparison:
    operator: str  # one of = <> >
    left: Expression
    right: Expression


Expression = Number | Reference | Negation | Function | Binary | Sum | Comparison

PRECEDENCE = {"=": 0, "<>": 0, ">": 0, "+": 1, "-": 1, "*": 2, "/": 2}


def operands(node: Expression) -> tuple[Expression, ...]:
    match node:
        case Negation() | Function():
            return (node.operand,)
        case Binary() | Comparison():
            return (node.left, node.right)
        case Sum():
            return node.terms
    return ()


def walk(node: Expression) -> Iterator[Expression]:
    """Every node of a tree, operands before their operation."""
    for operand in operands(node):
        yield from walk(operand)
    yield node


def coefficients_in(*trees: Expression | None) -> list[Coefficient]:
    """The coefficients that the trees name, in ascending serial number."""
    found = {node.coefficient for tree in trees if tree for node in walk(tree) if isinstance(node, Reference)}
    return sorted(found, key=lambda coefficient: coefficient.number)


def free_indices(node: Expression) -> set[str]:
    """The indices on which the value of a tree depends."""
    if isinstance(node, Reference):
        return set(node.indices)
    inner = set().union(*map(free_indices, operands(node)))
    return inner - {node.over.index} if isinstance(node, Sum) else inner


def needs_brackets(parent: Expression, operand: Expression, on_the_right: bool = False) -> bool:
    """Whether writing the operand bare would change the tree, or put two signs side by side."""
    if isinstance(parent, Negation):
        return isinstance(operand, (Binary, Negation))
    if isinstance(operand, Negation):
        return on_the_right or PRECEDENCE[parent.operator] == PRECEDENCE["*"]
    if isinstance(operand, Binary):
        return PRECEDENCE[operand.operator] < PRECEDENCE[parent.operator] + on_the_right
    return False


def text_of(node: Expression) -> str:
    """A tree in the notation of the description."""
    def operand_text(operand, on_the_right=False):
        return f"({text_of(operand)})" if needs_brackets(node, operand, on_the_right) else text_of(operand)

    match node:
        case Number():
            return node.text
        case Reference():
            return node.coefficient.name + (f"({','.join(node.indices)})" if node.indices else "")
        case Negation():
            return "-" + operand_text(node.operand)
        case Function():
            return f"{node.name}({text_of(node.operand)})"
        case Sum():
            return f"sum({node.over.index} in {node.over.set.name}: {'; '.join(map(text_of, node.terms))})"
    return f"{operand_text(node.left)} {node.operator} {operand_text(node.right, True)}"
