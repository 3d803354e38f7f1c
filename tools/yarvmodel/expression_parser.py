"""Parses the text of formulas, checking every name, index and argument against the catalogues."""

import re

from .catalogues import Catalogues
from .expressions import Binary, Comparison, Expression, Function, Negation, Number, Quantifier, Reference, Sum
from .source import DescriptionError

_TOKEN = re.compile(r"\d+(?:\.\d+)?|\$?\w+|<>|\S")


class ExpressionParser:
    """Recursive descent over one statement's text; indices stay in scope from their quantifier on."""

    def __init__(self, text: str, catalogues: Catalogues):
        self._tokens = _TOKEN.findall(text)[::-1]
        self._catalogues = catalogues
        self._scope = {}

    def take(self) -> str:
        if not self._tokens:
            raise DescriptionError("the statement ends too early")
        return self._tokens.pop()

    def accept(self, *wanted: str) -> str | None:
        return self.take() if self._tokens and self._tokens[-1] in wanted else None

    def expect(self, *wanted: str) -> str:
        if (token := self.take()) not in wanted:
            raise DescriptionError(f"expected '{' or '.join(wanted)}', found '{token}'")
        return token

    def finish(self):
        if self._tokens:
            raise DescriptionError(f"unexpected '{self._tokens[-1]}'")

    def bind(self, quantifier: Quantifier):
        """Puts an index in scope, as a quantifier before the text would."""
        if quantifier.index in self._scope:
            raise DescriptionError(f"index {quantifier.index} is in use already")
        self._scope[quantifier.index] = quantifier.set

    def unbind(self, quantifier: Quantifier):
        del self._scope[quantifier.index]

    def index_set(self, index: str):
        """The set over which an index in scope runs."""
        if index not in self._scope:
            raise DescriptionError(f"index {index} has no quantifier")
        return self._scope[index]

    def quantifiers(self) -> tuple[Quantifier, ...]:
        """`i in SET, j in SET`, or nothing."""
        if self._tokens[-2:-1] != ["in"]:
            return ()
        return self._list(self._quantifier, ",")

    def comparison(self) -> Comparison:
        left = self.expression()
        return Comparison(self.expect("=", "<>", ">"), left, self.expression())

    def expression(self) -> Expression:
        return self._chain(lambda: self._chain(self._factor, "*", "/"), "+", "-")

    def reference(self) -> Reference:
        coefficient = self._catalogues.coefficient(self.take())
        indices = ()
        if self.accept("("):
            indices = self._list(self.take, ",")
            self.expect(")")
        if len(indices) != len(coefficient.sets):
            raise DescriptionError(f"{coefficient.name} takes {len(coefficient.sets)} arguments")
        return Reference(coefficient, indices, tuple(map(self._subset_chain, indices, coefficient.sets)))

    def _list(self, item, separator: str) -> tuple:
        items = [item()]
        while self.accept(separator):
            items.append(item())
        return tuple(items)

    def _chain(self, operand, *operators: str) -> Expression:
        tree = operand()
        while operator := self.accept(*operators):
            tree = Binary(operator, tree, operand())
        return tree

    def _factor(self) -> Expression:
        if self.accept("-"):
            return Negation(self._factor())
        if self.accept("sum"):
            return self._sum()
        if self._tokens[-2:] == ["(", "loge"]:
            self.take()
            self.expect("(")
            tree = Function("loge", self.expression())
            self.expect(")")
            return tree
        if self.accept("("):
            tree = self.expression()
            self.expect(")")
            return tree
        if self._tokens and self._tokens[-1][0].isdigit():
            return Number(self.take())
        return self.reference()

    def _sum(self) -> Sum:
        self.expect("(")
        over = self._quantifier()
        self.expect(":")
        terms = self._list(self.expression, ";")
        self.expect(")")
        del self._scope[over.index]
        return Sum(over, terms)

    def _quantifier(self) -> Quantifier:
        index = self.take()
        if index in self._scope:
            raise DescriptionError(f"index {index} is in use already")
        self.expect("in")
        self._scope[index] = self._catalogues.set(self.take())
        return Quantifier(index, self._scope[index])

    def _subset_chain(self, index: str, argument_set):
        if index not in self._scope:
            raise DescriptionError(f"index {index} has no quantifier")
        chain = self._catalogues.subset_chain(self._scope[index], argument_set)
        if chain is None:
            raise DescriptionError(f"index {index} runs over {self._scope[index].name}, "
                                   f"which is not within {argument_set.name}")
        return chain
