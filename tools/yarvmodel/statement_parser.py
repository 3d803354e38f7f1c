"""Parses the files of model/statements."""

import re
from pathlib import Path

from .catalogues import Catalogues
from .expression_parser import ExpressionParser
from .source import DescriptionError, Entry, read_entries
from .statements import (Assertion, Formula, RangeCheck, Read, SetFormula, SetStatement, Statement,
                         SubsetStatement, ZeroDivideDefault)

_FORMULA_OPTIONS = re.compile(r"(?:line (\d+)|condensation)( initial)?( zero-by-zero)?(?: loops ([\w,]+))?")


def _loops(quantifiers, order: str | None):
    """Outermost first; unless told otherwise the first index varies fastest."""
    if not order:
        return quantifiers[::-1]
    by_index = {quantifier.index: quantifier for quantifier in quantifiers}
    if sorted(order.split(",")) != sorted(by_index):
        raise DescriptionError("'loops' must name each index once")
    return tuple(by_index[index] for index in order.split(","))


def _formula(number: int, routine: str, options: str, parser: ExpressionParser) -> Formula:
    if not (match := _FORMULA_OPTIONS.fullmatch(options)):
        raise DescriptionError(f"unknown formula options '{options}'")
    line, initial, zero_by_zero, order = match.groups()
    quantifiers = parser.quantifiers()
    condition = parser.comparison() if parser.accept("where") else None
    if quantifiers:
        parser.expect(":")
    target = parser.reference()
    if set(target.indices) != {quantifier.index for quantifier in quantifiers}:
        raise DescriptionError("every quantifier must be an index of the target")
    parser.expect("=")
    return Formula(number, routine, line and int(line), quantifiers, condition, target, parser.expression(),
                   _loops(quantifiers, order), bool(initial), bool(zero_by_zero))


def _set_formula(number: int, routine: str, line: int, parser: ExpressionParser, catalogues: Catalogues):
    small = catalogues.set(parser.take())
    parser.expect("=")
    (over,) = parser.quantifiers()
    parser.expect("where")
    return SetFormula(number, routine, line, catalogues.subset(small, over.set), over, parser.comparison())


def _statement(entry: Entry, parser: ExpressionParser, catalogues: Catalogues) -> Statement:
    match entry.head.split():
        case ["set", number, name]:
            return SetStatement(int(number), catalogues.set(name))
        case ["subset", number, small, "of", big]:
            return SubsetStatement(int(number), catalogues.subset(catalogues.set(small), catalogues.set(big)))
        case ["read", number, name]:
            return Read(int(number), catalogues.coefficient(name), False)
        case ["read", number, name, "updated-only"]:
            return Read(int(number), catalogues.coefficient(name), True)
        case ["formula", number, routine, *options]:
            return _formula(int(number), routine, " ".join(options), parser)
        case ["assertion", number, routine, "line", line]:
            return Assertion(int(number), routine, int(line), parser.comparison())
        case ["set-formula", number, routine, "line", line]:
            return _set_formula(int(number), routine, int(line), parser, catalogues)
        case ["zero-by-zero-default", value]:
            return ZeroDivideDefault(float(value))
        case ["range-check", name]:
            return RangeCheck(catalogues.coefficient(name))
        case ["range-check", name, "GE" | "GT" | "LE" | "LT" as relation]:
            return RangeCheck(catalogues.coefficient(name), relation)
    raise DescriptionError(f"unknown statement '{entry.head}'")


def parse_statement(entry: Entry, catalogues: Catalogues) -> Statement:
    with entry.located():
        parser = ExpressionParser(entry.body, catalogues)
        statement = _statement(entry, parser, catalogues)
        parser.finish()
        return statement


def read_statements(path: Path, catalogues: Catalogues) -> tuple[Statement, ...]:
    return tuple(parse_statement(entry, catalogues) for entry in read_entries(path))
