"""Generates the routine of one formula, assertion or set formula."""

from contextlib import ExitStack, contextmanager

from yarvmodel import (Assertion, Binary, Comparison, Expression, Formula, Negation, Number, Quantifier, Reference,
                       SetFormula, Sum, free_indices, text_of, walk)
from yarvmodel.expressions import needs_brackets, operands

from .source_text import SourceText
from .storage import subset_name

_COMPARISONS = {"=": "==", "<>": "!=", ">": ">"}


def _is_division(node: Expression) -> bool:
    return isinstance(node, Binary) and node.operator == "/"


def _is_guarded_division(node: Expression, nonzero: tuple[Expression, ...] = ()) -> bool:
    """A division tests its denominator first, unless that is a constant other than zero or a value that the
    formula's condition has found not equal to zero or above it: it cannot fail."""
    return (_is_division(node) and not (isinstance(node.right, Number) and node.right.value != 0)
            and node.right not in nonzero)


def _nonzero_by_condition(condition: Expression | None) -> tuple[Expression, ...]:
    """What a condition `x <> 0` or `x > 0` leaves nonzero where it holds (a NaN is divided by, as elsewhere)."""
    if (isinstance(condition, Comparison) and condition.operator in ("<>", ">")
            and isinstance(condition.right, Number) and condition.right.value == 0):
        return (condition.left,)
    return ()


def _divides(tree: Expression) -> bool:
    return any(map(_is_division, walk(tree)))


def _is_whole(tree: Expression) -> bool:
    """Whether the tree is a whole number as it stands, or a sum of such over a set."""
    match tree:
        case Number():
            return "." not in tree.text
        case Reference():
            return getattr(tree.coefficient, "integer", False)  # a variable is real
    return isinstance(tree, (Sum, Comparison)) and all(map(_is_whole, operands(tree)))


def _divisions_in_text_order(tree: Expression, nonzero: tuple[Expression, ...] = ()) -> list[Expression]:
    parts = [_divisions_in_text_order(operand, nonzero) for operand in operands(tree)]
    if _is_guarded_division(tree, nonzero):
        parts.insert(1, [tree])
    return [division for part in parts for division in part]


def _outermost_sums(tree: Expression) -> list[Sum]:
    return [tree] if isinstance(tree, Sum) else [s for operand in operands(tree) for s in _outermost_sums(operand)]


def _mapped_name(index: str, chain) -> str:
    return f"{index}_in_{chain[-1].big.name.lower()}" if chain else index


class _Computation:
    """Writes the statements that an expression needs (sums, divisions) and gives the C++ for its value."""

    def __init__(self, out: SourceText, quantifiers: tuple[Quantifier, ...] = (), divisions=(), policy: str = "",
                 nonzero: tuple[Expression, ...] = ()):
        self._out = out
        self._nonzero = nonzero
        self._active = list(quantifiers)
        self._divisions = divisions
        self._policy = policy
        self._sums_begun = 0
        self._sums_ready = {}

    @contextmanager
    def loop(self, over: Quantifier, *trees: Expression):
        """A loop that starts by finding its element in the larger sets in which the trees need it."""
        index = over.index
        chains = dict.fromkeys(chain for tree in trees for node in walk(tree) if isinstance(node, Reference)
                               for name, chain in zip(node.indices, node.chains) if name == index and chain)
        with self._out.block(f"for (int {index} = 1; {index} <= size_of({over.set.name}); ++{index})"):
            for chain in chains:
                self._out.line(f"const int {_mapped_name(index, chain)} = "
                               f"position({index}, {', '.join(map(subset_name, chain))});")
            yield

    def prepare_sums(self, tree: Expression, bound: set[str]):
        """Forms now each sum that the loops still to come would only repeat.

        A sum that divides stays where it is: a failure is reported with every index of the formula."""
        for node in _outermost_sums(tree):
            if node not in self._sums_ready and free_indices(node) <= bound and not _divides(node):
                self._sums_ready[node] = self.value(node)

    def value(self, node: Expression, whole: bool = False) -> str:
        match node:
            case Number():
                return node.text if whole else f"{node.value!r}f"
            case Reference():
                # A coefficient is read where the expression names it, also a scalar one inside loops over
                # which it does not change (a denominator such as GLOBINV is read at every division, not once
                # per row or block). An equation block only reads the coefficients and a formula never writes,
                # within its loops, a scalar that it reads there, so each read gives the value that a single
                # read before the loops would give; the read is one load from the store.
                positions = map(_mapped_name, node.indices, node.chains)
                return f"{node.coefficient.name}({', '.join(positions) or 1})"
            case Negation():
                # A leading minus in the description negates the first term of a chain, but the parser binds it
                # to the first factor, which C++ then multiplies by the others. Negation is exact and rounding to
                # nearest is symmetric about zero, so (-a)*b*c gives the same value as -(a*b*c), sign of a zero
                # or an infinity included; a result that is not a number stays not a number either way.
                return "-" + self._operand(node, node.operand)
            case Sum():
                return self._sums_ready.get(node) or self._sum(node)
            case Comparison():
                left, right = (self.value(side, _is_whole(node)) for side in operands(node))
                return f"{left} {_COMPARISONS[node.operator]} {right}"
        if _is_guarded_division(node, self._nonzero):
            return self._quotient(node)
        if all(map(_is_whole, operands(node))):
            raise NotImplementedError(f"integer arithmetic other than a sum over a set: {text_of(node)}")
        return f"{self._operand(node, node.left)} {node.operator} {self._operand(node, node.right, True)}"

    def _operand(self, parent: Expression, operand: Expression, on_the_right: bool = False) -> str:
        text = self.value(operand)
        quotient = _is_guarded_division(operand, self._nonzero)
        return f"({text})" if needs_brackets(parent, operand, on_the_right) and not quotient else text

    def _sum(self, node: Sum) -> str:
        self._sums_begun += 1
        name, whole = f"sum{self._sums_begun}", _is_whole(node)
        self._out.line(f"int {name} = 0;" if whole else f"float {name} = 0.0f;")
        self._active.append(node.over)
        with self.loop(node.over, node):
            for term in node.terms:
                value = self.value(term, whole)
                self._out.line(f"{name} = checked_add({name}, {value});" if whole else f"{name} += {value};")
        self._active.pop()
        return name

    def _quotient(self, node: Binary) -> str:
        """Each division is a statement of its own, so that the first to fail is the first in the text."""
        number = 1 + [id(division) for division in self._divisions].index(id(node))
        numerator, denominator = self.value(node.left), self.value(node.right)
        indices = ", ".join(f'{{"{over.index}", {over.set.name}, {over.index}}}' for over in self._active)
        self._out.line(f"const ActiveIndices at{number} = {{{indices}}};")
        policy = f"{self._policy}, " if self._policy else ""
        self._out.line(f"const float quotient{number} = run.divide({numerator}, {denominator}, {policy}"
                       f"{number}, at{number});")
        return f"quotient{number}"


def write_formula(out: SourceText, formula: Formula):
    expression, condition = formula.expression, formula.condition
    out.comment(f"{text_of(formula.target)} = {text_of(expression)}")
    nonzero = _nonzero_by_condition(condition)
    divisions = _divisions_in_text_order(expression, nonzero)
    policy = "zero_over_zero" if formula.zero_by_zero else "no_zero_denominator"
    computation = _Computation(out, formula.quantifiers, divisions, policy, nonzero)
    with out.block(f"void {formula.routine}(StatementRun&{' run' if divisions else ''})"), ExitStack() as nest:
        bound = set()
        for over in formula.loops:
            if not condition:
                computation.prepare_sums(expression, bound)
            nest.enter_context(computation.loop(over, *filter(None, (formula.target, expression, condition))))
            bound.add(over.index)
        # The condition is tested at each element, inside every loop, also where it depends on fewer indices than
        # the target has (a test on the margin alone is made again for each good and pair of regions). That gives
        # what one test for each value of those indices would: no formula of the model writes what its condition
        # reads, a comparison stores nothing, and a floating-point flag that it raises stays raised however often
        # it is raised.
        if condition:
            nest.enter_context(out.block(f"if ({computation.value(condition)})"))
        out.line(f"{computation.value(formula.target)} = {computation.value(expression)};")


def write_test(out: SourceText, statement: Assertion | SetFormula):
    """An assertion's routine says whether it holds, a set formula's whether an element is a member."""
    parameter = f"int {statement.over.index}" if isinstance(statement, SetFormula) else ""
    with out.block(f"bool {statement.routine}({parameter})"):
        out.line(f"return {_Computation(out).value(statement.condition)};")
