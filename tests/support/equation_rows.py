"""The rows of the linearised equations as the description gives them, and the two moves of the variables.

It interprets the description with the formula evaluator's values and shares nothing with the generator or with
the records of zgcsm2: elements are named, never found through subset maps or loop positions.
"""

import itertools
from dataclasses import dataclass

from yarvmodel import ExpressionParser, Number, Quantifier

MOVES = ("numeraire", "scale")
_ARGUMENTS = "abcd"


@dataclass
class Row:
    equation: str
    elements: tuple[str, ...]
    entries: list  # of (block number, variable name, variable elements, value)


class EquationRows:
    def __init__(self, model, system, evaluator, elements):
        self.model, self.system, self.evaluator, self.elements = model, system, evaluator, elements
        self._levels = {}
        self._defined = {}

    def keys(self, quantifiers):
        """Element tuples over the quantifiers, the first fastest."""
        lists = [self.elements[q.set.name] for q in reversed(quantifiers)]
        return [key[::-1] for key in itertools.product(*lists)]

    def value(self, tree, at):
        return self.evaluator._value(tree, at, False)

    def rows(self, equation):
        indices = [row.index for row in equation.rows]
        for key in self.keys(equation.rows):
            at = dict(zip(indices, key))
            row = Row(equation.name, key, [])
            for block in equation.submatrices:
                for term in block.terms:
                    for inner in self.keys(term.quantifiers):
                        where = at | dict(zip((q.index for q in term.quantifiers), inner))
                        column = tuple(where[index] for index in term.column.indices)
                        row.entries.append((block.number, block.variable, column, self.value(term.value, where)))
            yield row, at

    def move(self, variable, which, column):
        kind = variable.moves[MOVES.index(which)]
        if kind in ("0", "1"):
            return float(kind)
        if kind == "level":
            return self.value(self._level(variable), dict(zip(_ARGUMENTS, column))) / 100.0
        key = (variable.name, which)
        if key not in self._defined:
            self._defined[key] = self._defined_moves(variable, which)
        return self._defined[key][column]

    def _defined_moves(self, variable, which):
        """A variable that moves `by` its defining equations: each row in which it has a constant block, solved
        for its component there (a contribution to the equivalent variation is a weighted sum of others)."""
        moves = {}
        for equation in self.system.condensed_equations:
            defining = [block.number for block in equation.submatrices
                        if block.variable == variable and len(block.terms) == 1 and not block.terms[0].quantifiers
                        and isinstance(block.terms[0].value, Number)]
            if not defining or not equation.described:
                continue
            for row, _ in self.rows(equation):
                ((_, _, column, coefficient),) = [entry for entry in row.entries if entry[0] in defining]
                rest = sum(value * self.move(other, which, at) for number, other, at, value in row.entries
                           if number not in defining)
                moves.setdefault(column, -rest / coefficient)
        if not moves:
            raise NotImplementedError(f"no described equation defines {variable.name}")
        return moves

    def _level(self, variable):
        if variable.name not in self._levels:
            parser = ExpressionParser(variable.level, self.model)
            for index, model_set in zip(_ARGUMENTS, variable.sets):
                parser.bind(Quantifier(index, model_set))
            self._levels[variable.name] = parser.expression()
            parser.finish()
        return self._levels[variable.name]
