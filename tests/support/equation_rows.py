"""The rows of the linearised equations as the description gives them, and the two moves of the variables.

It interprets the description with the formula evaluator's values and shares nothing with the generator or with
the records of zgcsm2: elements are named, never found through subset maps or loop positions.
"""

import itertools
from dataclasses import dataclass

from yarvmodel import ExpressionParser, Quantifier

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
        self._defined = {}  # (move, variable number, column) to the move that the variable's own row gives it

    def resolve(self, equations):
        """Works out the moves of the variables that move `by` their defining equation: in a row in which such a
        variable is the only one whose move is not known, its move is what makes the row give 0."""
        progress = True
        while progress:
            progress = False
            for equation in equations:
                for row, _ in self.rows(equation):
                    for move in MOVES:
                        progress |= self._resolve_row(row, move)

    def _resolve_row(self, row, move):
        unknown, known = {}, 0.0
        for _, variable, column, value in row.entries:
            key = (move, variable.number, column)
            if variable.moves[MOVES.index(move)] == "by" and key not in self._defined:
                unknown[key] = unknown.get(key, 0.0) + value
            else:
                known += value * self.move(variable, move, column)
        if len(unknown) != 1:
            return False
        ((key, own),) = unknown.items()
        if own == 0.0:
            return False
        self._defined[key] = -known / own
        return True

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
        key = (which, variable.number, column)
        if key not in self._defined:
            raise LookupError(f"no described row defines the move of {variable.name}{column}")
        return self._defined[key]

    def _level(self, variable):
        if variable.name not in self._levels:
            parser = ExpressionParser(variable.level, self.model)
            for index, model_set in zip(_ARGUMENTS, variable.sets):
                parser.bind(Quantifier(index, model_set))
            self._levels[variable.name] = parser.expression()
            parser.finish()
        return self._levels[variable.name]
