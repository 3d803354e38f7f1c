"""The sections "BBSL", "BUPD" and "BUDX" of the Auxiliary Statement file: the records of the backsolves; of the
updates, each with the write of its coefficient's updated values and the range check of its new values; and of the
update after extrapolation, which writes the updated data file by file."""

from itertools import groupby

from header_array.records import ints, string_records, tagged, text
from yarvmodel import Reference, Variable

from .stored_form import _Tokens, integer_token, operator

_UPDATED = b"u"  # the range check tests updated values


class _SolutionTokens(_Tokens):
    """A backsolve is stored as an equation and an update as an update; both name variables."""

    def __init__(self, index_names, begin, end):
        super().__init__(index_names)
        self.begin, self.end = begin, end

    def expression(self, node):
        if isinstance(node, Reference) and isinstance(node.coefficient, Variable):
            return integer_token("V", node.coefficient.number) + self.indices(node.indices)
        return super().expression(node)

    def statement(self, formula):
        tokens = operator(self.begin)
        for quantifier in formula.quantifiers:
            tokens += self.group("ALL", quantifier)
        tokens += self.expression(formula.target) + operator(":=") + self.expression(formula.expression)
        return tokens + operator("EALL") * len(formula.quantifiers) + operator(self.end)


def backsolve_records(description):
    tokens = _SolutionTokens(description.index_names, "BEQ", "EEQ")
    for backsolve in description.system.backsolves:
        yield from string_records(tokens.statement(backsolve.formula), 4)


def update_records(description):
    tokens = _SolutionTokens(description.index_names, "BUD", "EUD")
    for _, statements in groupby(description.system.updates, lambda update: update.routine):
        statements = list(statements)
        for update in statements:
            yield from string_records(tokens.statement(update.formula), 4)
        coefficient = statements[0].coefficient
        yield from _write_records(statements[0], description)
        if coefficient in description.choices.bounds:
            yield tagged(b"cv")
            yield _range_check_record(coefficient, description)


def extrapolated_update_records(description):
    """Each data file that holds updated coefficients, then those carried on the extra file, between the records
    that open and close it; the calculations' versions of each are deleted once it is written."""
    updated = list(dict.fromkeys(update.coefficient for update in description.system.updates))
    first_update = {}
    for update in description.system.updates:
        first_update.setdefault(update.coefficient, update)
    numbers = {coefficient: description.choices.file_number(description.choices.reads[coefficient])
               for coefficient in updated}
    files = sorted(set(numbers.values()), key=lambda number: (number == 0, number))
    # The extra file between subintervals: the next subinterval opens it even when no updated value goes there.
    yield tagged(b"st")
    for number in files:
        yield tagged(b"sf", ints(number, number), b"t" if number == 0 else b"h")
        for coefficient in (each for each in updated if numbers[each] == number):
            if coefficient in description.choices.bounds:
                bound = description.choices.bounds[coefficient]
                yield tagged(b"cv", text(bound.relation, 2), text(bound.value, 20))
            yield from _write_records(first_update[coefficient], description)
        yield tagged(b"ef", b"d")
    yield tagged(b"dn")


def _write_records(update, description):
    """The write of the coefficient's updated values to where its read finds them in the next step."""
    coefficient = update.coefficient
    (read,) = (read for read in description.reads if read.coefficient == coefficient)
    place = description.choices.reads[coefficient]
    yield tagged(b"wr", ints(update.number))
    yield tagged(
        b"s", ints(coefficient.number, len(coefficient.sets), *(each.number for each in coefficient.sets)),
        ints(description.choices.file_number(place), 0), b"h" if place.file else b"t",
        text(place.header, 4), text(place.header, 4), ints(0),  # header, header on the extra file, no long name
        b"r", ints(False), text(coefficient.name, 15),
        ints(True),  # a write of updated values
        b"n" if read.follows_initial_formula else b"y",  # also at the end of the run
        b"row,", ints(description.reads.index(read) + 1), b"y",
        text(coefficient.label, 80), b" ", ints(False),  # not a variable
        b"n",
    )
    yield tagged(b"")  # the long name, which the read's gives


def _range_check_record(coefficient, description):
    bound = description.choices.bounds[coefficient]
    return tagged(
        _UPDATED, text(bound.relation, 2), text(bound.value, 20),
        ints(coefficient.number, len(coefficient.sets), *(each.number for each in coefficient.sets)),
        text(coefficient.name, 12), ints(False),
    )
