"""Parses the entries of one block of an equation: `[generic] TERM [then TERM ...]`.

A term is `[i in SET, ...:] VALUE at VARIABLE(ARGUMENTS)`: for each element of its quantifiers, outermost first, the
value goes into the variable's component that the arguments name. The row indices are in scope throughout.
"""

from dataclasses import dataclass

from .catalogues import Catalogues, ModelSet, Subset, Variable
from .expression_parser import ExpressionParser
from .expressions import Expression, Negation, Number, Quantifier, Reference
from .source import DescriptionError


@dataclass(frozen=True)
class Column:
    """The component of a variable that an entry goes to. chains[k] carries indices[k] to the set of argument k."""
    variable: Variable
    indices: tuple[str, ...]
    chains: tuple[tuple[Subset, ...], ...]


@dataclass(frozen=True)
class Term:
    quantifiers: tuple[Quantifier, ...]  # the entry loops, outermost first
    value: Expression
    column: Column


def parse_rows(text: str, sets: tuple[ModelSet, ...]) -> tuple[Quantifier, ...]:
    """The names of an equation's row indices, one per argument in argument order."""
    names = [name.strip() for name in text.split(",") if name.strip()]
    if not names:
        return ()
    if len(names) != len(sets) or len(set(names)) != len(names):
        raise DescriptionError("'rows' names one index per argument of the equation")
    return tuple(Quantifier(name, model_set) for name, model_set in zip(names, sets))


def parse_block(text: str, catalogues: Catalogues, rows: tuple[Quantifier, ...], variable: Variable):
    """Whether the block is generic, and its terms."""
    parser = ExpressionParser(text, catalogues)
    for row in rows:
        parser.bind(row)
    generic = parser.accept("generic") is not None
    terms = [_term(parser, catalogues, variable)]
    while parser.accept("then"):
        terms.append(_term(parser, catalogues, variable))
    parser.finish()
    if generic:
        _check_generic(terms, rows)
    return generic, tuple(terms)


def _term(parser: ExpressionParser, catalogues: Catalogues, variable: Variable) -> Term:
    quantifiers = parser.quantifiers()
    if quantifiers:
        parser.expect(":")
    value = parser.expression()
    parser.expect("at")
    column = _column(parser, catalogues, variable)
    for quantifier in quantifiers:
        parser.unbind(quantifier)
    if missing := {quantifier.index for quantifier in quantifiers} - set(column.indices):
        raise DescriptionError(f"two entries of one row would share a column: {', '.join(sorted(missing))} "
                               "must be an argument of the variable")
    return Term(quantifiers, value, column)


def _column(parser: ExpressionParser, catalogues: Catalogues, variable: Variable) -> Column:
    name = parser.take()
    if name != variable.name:
        raise DescriptionError(f"the block of {variable.name} has an entry in {name}")
    indices = ()
    if parser.accept("("):
        indices = tuple(parser._list(parser.take, ","))
        parser.expect(")")
    if len(indices) != len(variable.sets):
        raise DescriptionError(f"{variable.name} takes {len(variable.sets)} arguments")
    chains = []
    for index, argument_set in zip(indices, variable.sets):
        chain = catalogues.subset_chain(parser.index_set(index), argument_set)
        if chain is None:
            raise DescriptionError(f"index {index} does not run within {argument_set.name}")
        chains.append(chain)
    return Column(variable, indices, tuple(chains))


def generic_value(term: Term) -> tuple[str, Number | Reference]:
    """The sign and the constant or coefficient of a generic block's one term."""
    value, sign = term.value, "+"
    if isinstance(value, Negation):
        value, sign = value.operand, "-"
    return sign, value


def _check_generic(terms: list[Term], rows: tuple[Quantifier, ...]):
    """What zgcsm2 can build: one signed constant or coefficient, no subset mapping, at most four of each loop."""
    if len(terms) != 1:
        raise DescriptionError("a generic block has one term")
    (term,) = terms
    _, value = generic_value(term)
    if not isinstance(value, (Number, Reference)):
        raise DescriptionError("a generic block is a signed constant or coefficient")
    if isinstance(value, Reference) and value.coefficient.integer:
        raise DescriptionError("zgcsm2 takes the values of a real coefficient only")
    chains = term.column.chains + (value.chains if isinstance(value, Reference) else ())
    if any(chains):
        raise DescriptionError("a generic block maps no index through a subset")
    if len(rows) > 4 or len(term.quantifiers) > 4:
        raise DescriptionError("a generic block has at most four row and four further indices")
