"""The model description, with the numbering and lists on which the two Auxiliary files must agree."""

from dataclasses import dataclass
from functools import cached_property
from pathlib import Path

from yarvmodel import (MODEL_DIRECTORY, Assertion, DescriptionError, FixedElements, Formula, FromSetFormula, Place,
                       Read, SetExpression, SetFormula, SetStatement, SubsetStatement, Sum, Update, coefficients_in,
                       load_choices, load_model, load_system, walk)

# The program runs only with Auxiliary files that carry its own creation time.
CREATED = "at 17:30:36 on 16-MAR-2017"

_SET_FORMULA_MARK = -1
_ASSERTION_MARK = -100
_ELEMENT_CODES = {Place: "r", FixedElements: "f", SetExpression: "E", FromSetFormula: "F"}


@dataclass(frozen=True)
class StatementRow:
    """A row of the statement table. The default stands for a declaration or an equation, which no pass carries out."""
    kind: str = "dc"
    number_in_kind: int = 0
    line: int = 0
    coefficients: tuple[int, ...] = ()


def numbers(items):
    return [item.number for item in items]


def argument_sets(items):
    """The set numbers of all the items' arguments, item after item."""
    return [number for item in items for number in numbers(item.sets)]


def quantifiers_and_trees(statement):
    """What a formula, assertion or set formula runs over, and the expressions that it evaluates."""
    if isinstance(statement, Formula):
        return statement.quantifiers, [tree for tree in (statement.condition, statement.expression) if tree]
    return (statement.over,) if isinstance(statement, SetFormula) else (), [statement.condition]


class Description:
    def __init__(self, directory: Path = MODEL_DIRECTORY):
        self.model = load_model(directory)
        self.system = load_system(self.model)
        self.choices = load_choices(self.model)
        self.reads = self.model.statements(Read)
        self.formulas = self.model.statements((Formula, Assertion, SetFormula))

    @cached_property
    def levels_variables(self):
        """The coefficients that hold the levels values of a variable, with the variable."""
        return {coefficient: variable for item in self.model.complementarities
                for coefficient, variable in item.levels().items()}

    def variables_with_status(self, statuses):
        return [variable for variable in self.model.variables if self.system.status(variable) in statuses]

    def element_code(self, model_set):
        return _ELEMENT_CODES[type(self.choices.elements[model_set])]

    def fixed_elements(self, model_set):
        source = self.choices.elements[model_set]
        return source.names if isinstance(source, FixedElements) else ()

    def element_place(self, model_set):
        """The number of the file and the header from which a set's elements are read; 0 and blank if they are not."""
        source = self.choices.elements[model_set]
        return (self.choices.file_number(source), source.header) if isinstance(source, Place) else (0, "")

    @cached_property
    def index_names(self):
        names = set()
        for statement in self.formulas:
            quantifiers, trees = quantifiers_and_trees(statement)
            names |= {quantifier.index for quantifier in quantifiers}
            names |= {node.over.index for tree in trees for node in walk(tree) if isinstance(node, Sum)}
        for formula in (item.formula for item in (*self.system.backsolves, *self.system.updates)):
            names |= {quantifier.index for quantifier in formula.quantifiers}
            names |= {node.over.index for node in walk(formula.expression) if isinstance(node, Sum)}
        for equation in self.system.condensed_equations:
            names |= {row.index for row in equation.rows}
            for block in equation.submatrices:
                for term in block.terms:
                    names |= {quantifier.index for quantifier in term.quantifiers}
                    names |= {node.over.index for node in walk(term.value) if isinstance(node, Sum)}
        return sorted(names)

    @cached_property
    def variable_coefficients(self):
        """For each variable, the numbers of the coefficients that its submatrices use."""
        used = [set() for _ in self.model.variables]
        for submatrix in self.system.submatrices:
            used[submatrix.variable.number - 1].update(numbers(submatrix.coefficients))
        return [sorted(each) for each in used]

    @cached_property
    def occurrences(self):
        """Per submatrix: the variable, its number of occurrences and where their arguments are listed.

        The description does not hold the arguments yet. With no occurrence listed, the solver takes the whole
        submatrix where it could otherwise take a part, which is always safe.
        """
        return [value for submatrix in self.system.submatrices for value in (submatrix.variable.number, 0, 0)]

    @cached_property
    def statement_rows(self):
        """Row n - 1 describes statement n."""
        kinds = {"st": self.model.statements(SetStatement), "ss": self.model.statements(SubsetStatement),
                 "rd": self.reads, "fm": self.formulas, "ud": self.system.updates}
        rows = {}
        for kind, statements in kinds.items():
            for number_in_kind, statement in enumerate(statements, 1):
                if statement.number in rows:
                    raise DescriptionError(f"two statements have the number {statement.number}")
                line = getattr(statement, "line", None) or 0
                rows[statement.number] = StatementRow(kind, number_in_kind, line, _coefficient_list(statement))
        return [rows.get(number, StatementRow()) for number in range(1, max(rows) + 1)]

    @property
    def statement_coefficients(self):
        return [number for row in self.statement_rows for number in row.coefficients]


def _coefficient_list(statement):
    """What a statement gives values to, then what it uses. From these the program works out what a pass must do."""
    match statement:
        case Read() | Update():
            return (statement.coefficient.number,)
        case Formula():
            first = statement.target.coefficient.number
        case Assertion():
            first = _ASSERTION_MARK
        case SetFormula():
            first = _SET_FORMULA_MARK
        case _:
            return ()
    return first, *numbers(coefficients_in(*quantifiers_and_trees(statement)[1]))
