"""Interprets the model's formulas in single precision, as a check on the generated code.

It shares nothing with the generator but the parsed description: elements are found by name, never through subset
maps, and every sum is formed anew where it stands.
"""

import itertools
import math
import operator
import struct

from yarvmodel import (Assertion, Coefficient, Comparison, Formula, Function, Model, Negation, Number, Read,
                       Reference,
                       Sum, ZeroDivideDefault)

_SINGLE = struct.Struct("f")
_OPERATIONS = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
               "=": operator.eq, "<>": operator.ne, ">": operator.gt}


def single(value: float) -> float:
    """Rounding the double-precision result of + - * / gives exactly the single-precision result."""
    return _SINGLE.unpack(_SINGLE.pack(value))[0]


class Evaluator:
    """values[name] maps a tuple of element names to the coefficient's value there."""

    def __init__(self, model: Model, elements: dict[str, list[str]]):
        self._model = model
        self._elements = elements
        self._zero_by_zero = 0.0
        self.values = {coefficient.name: {} for coefficient in model.coefficients}

    def keys(self, coefficient: Coefficient) -> list[tuple[str, ...]]:
        """The coefficient's elements in storage order, first index fastest."""
        lists = [self._elements[model_set.name] for model_set in reversed(coefficient.sets)]
        return [key[::-1] for key in itertools.product(*lists)]

    def in_storage_order(self, coefficient: Coefficient) -> list[float]:
        return [self.values[coefficient.name][key] for key in self.keys(coefficient)]

    def first_pass(self, data: dict[str, list[float]]):
        """data holds the values, in storage order, of every coefficient that the model reads."""
        for statement in self._model.statements():
            match statement:
                case Read(coefficient=coefficient, follows_initial_formula=False):
                    pairs = zip(self.keys(coefficient), map(single, data[coefficient.name]), strict=True)
                    self.values[coefficient.name] = dict(pairs)
                case Formula():
                    self.carry_out(statement)
                case ZeroDivideDefault():
                    self._zero_by_zero = statement.value
                case Assertion() if not self._value(statement.condition, {}, False):
                    raise AssertionError(f"the assertion at line {statement.line} does not hold")

    def elements_of(self, formula: Formula):
        """Each element of the formula's target that it gives a value, with the elements of its indices there."""
        indices = [quantifier.index for quantifier in formula.quantifiers]
        for names in itertools.product(*(self._elements[q.set.name] for q in formula.quantifiers)):
            at = dict(zip(indices, names))
            if formula.condition is None or self._value(formula.condition, at, False):
                yield tuple(at[index] for index in formula.target.indices), at

    def carry_out(self, formula: Formula):
        """Gives the target its values; a formula of a backsolve or an update may read variables, whose values
        are kept here by name as a coefficient's are."""
        target = self.values[formula.target.coefficient.name]
        for key, at in list(self.elements_of(formula)):
            target[key] = self._value(formula.expression, at, formula.zero_by_zero)

    def value(self, node, at: dict[str, str]):
        return self._value(node, at, False)

    def _value(self, node, at: dict[str, str], zero_by_zero: bool):
        match node:
            case Number():
                return single(node.value)
            case Reference():
                return self.values[node.coefficient.name][tuple(at[index] for index in node.indices)]
            case Negation():
                return -self._value(node.operand, at, zero_by_zero)
            case Function(name="loge"):
                return single(math.log(self._value(node.operand, at, zero_by_zero)))
            case Sum():
                total = 0.0
                for name in self._elements[node.over.set.name]:
                    for term in node.terms:
                        total = single(total + self._value(term, at | {node.over.index: name}, zero_by_zero))
                return total
        left, right = self._value(node.left, at, zero_by_zero), self._value(node.right, at, zero_by_zero)
        if isinstance(node, Comparison):
            return _OPERATIONS[node.operator](left, right)
        if zero_by_zero and node.operator == "/" and left == right == 0:
            return self._zero_by_zero
        return single(_OPERATIONS[node.operator](left, right))
