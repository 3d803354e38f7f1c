"""The formulas of the backsolves and updates, which read the variables' results as well as coefficients."""

from .catalogues import Catalogues, Coefficient, Variable
from .expression_parser import ExpressionParser
from .expressions import Binary, Expression, Number, Reference, walk
from .source import DescriptionError
from .statement_parser import _loops
from .statements import Formula


class _ArraysByName:
    """The catalogues, in which a name that is no coefficient's may be a variable's."""

    def __init__(self, catalogues: Catalogues):
        self._catalogues = catalogues

    def coefficient(self, name: str) -> Coefficient | Variable:
        try:
            return self._catalogues.coefficient(name)
        except DescriptionError:
            return self._catalogues.variable(name)

    def __getattr__(self, name):
        return getattr(self._catalogues, name)


def parse_solution_formula(text: str, number: int, routine: str, line: int | None, order: str | None,
                           catalogues: Catalogues) -> Formula:
    """`QUANTIFIERS: TARGET = EXPRESSION`, where TARGET and the operands may be variables."""
    parser = ExpressionParser(text, _ArraysByName(catalogues))
    quantifiers = parser.quantifiers()
    if quantifiers:
        parser.expect(":")
    target = parser.reference()
    if set(target.indices) != {quantifier.index for quantifier in quantifiers}:
        raise DescriptionError("every quantifier must be an index of the target")
    parser.expect("=")
    expression = parser.expression()
    parser.finish()
    return Formula(number, routine, line, quantifiers, None, target, expression, _loops(quantifiers, order), False,
                   False)


def references(tree: Expression, kind) -> list:
    """The coefficients or the variables that a tree reads, each once, in ascending serial number."""
    found = {node.coefficient for node in walk(tree) if isinstance(node, Reference)}
    return sorted((item for item in found if isinstance(item, kind)), key=lambda item: item.number)


def update_operands(formula: Formula, percent: bool) -> tuple[Reference, ...]:
    """The variables of an update in the order written: x or x * y, or a - b or x for a change."""
    tree = formula.expression
    if isinstance(tree, Number) and tree.value == 0 and not percent:
        return ()
    if isinstance(tree, Reference):
        operands = (tree,)
    elif isinstance(tree, Binary) and tree.operator == ("*" if percent else "-"):
        operands = (tree.left, tree.right)
    else:
        operands = ()
    if not operands or (len(operands) == 2 and percent != (tree.operator == "*")) or not all(
            isinstance(each, Reference) and isinstance(each.coefficient, Variable) for each in operands):
        raise DescriptionError("an update takes a variable, a product of two, a difference of two, or 0")
    return operands
