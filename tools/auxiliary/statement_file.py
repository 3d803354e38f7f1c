"""The Auxiliary Statement file. Each driver consumes its statements' records in turn, so their order is the format."""

from header_array.records import ints, string_records, tagged, text
from yarvmodel import (Assertion, Formula, FromSetFormula, Place, RangeCheck, Read, SetExpression, SetFormula,
                       SetStatement, SubsetStatement, ZeroDivideDefault)

from .description import numbers
from .equation_records import equation_records
from .solution_sections import backsolve_records, extrapolated_update_records, update_records
from .start_part import start_part
from .stored_form import stored_form

_NOT_POST_SIMULATION = b"n"


def statement_file_records(description):
    yield from start_part(description)
    yield b"BCBC"
    for statement in description.model.statements():
        yield from _records(statement, description)
    yield b"BEQS"
    yield from equation_records(description)
    yield b"BBSL"
    yield from backsolve_records(description)
    yield b"BUPD"
    yield from update_records(description)
    yield b"BUDX"
    yield from extrapolated_update_records(description)


def _records(statement, description):
    match statement:
        case SetStatement():
            return tagged(b"st"), _set_record(statement.set, description)
        case SubsetStatement():
            return tagged(b"ss"), _subset_record(statement.subset, description)
        case Read():
            return tagged(b"rd", ints(statement.number)), _read_record(statement, description)
        case Formula() | Assertion() | SetFormula():
            return string_records(stored_form(statement, description.index_names), 4)
        case RangeCheck():
            return tagged(b"cv"), _range_check_record(statement, description)
        case ZeroDivideDefault():
            return ()
    raise TypeError(f"no records are defined for {statement}")


def _arguments(coefficient):
    return ints(len(coefficient.sets), *numbers(coefficient.sets))


def _set_record(model_set, description):
    source = description.choices.elements[model_set]
    file_number, header = description.element_place(model_set)
    conditional = isinstance(source, FromSetFormula)
    tested_set = flag_subset = 0
    if conditional:
        (subset,) = (each.subset for each in description.model.statements(SetFormula) if each.subset.small == model_set)
        tested_set, flag_subset = subset.big.number, subset.number
    return tagged(
        ints(model_set.number), text(model_set.name, 12),
        ints(len(description.fixed_elements(model_set))),  # the largest size, as far as it is known beforehand
        b"n",  # not intertemporal
        b"e" if isinstance(source, Place) else b"f",  # the size is that of the header, or needs no file
        text(description.element_code(model_set), 1), ints(file_number), text(header, 4),
        ints(0, 0, 0, 0, 0), text("", 6),  # start, end, their coefficients and the stem of an intertemporal set
        b"e" if isinstance(source, SetExpression) else b" ",
        ints(tested_set, flag_subset, conditional), _NOT_POST_SIMULATION,
    )


def _subset_record(subset, description):
    # The statement of a set that a formula picks has made the mapping already.
    mapped_already = any(formula.subset == subset for formula in description.model.statements(SetFormula))
    return tagged(
        ints(subset.number, subset.small.number, subset.big.number), b"f" if mapped_already else b"e",
        ints(0), text("", 4),  # file and header of a subset by numbers
        text(subset.small.name, 12), text(subset.big.name, 12), _NOT_POST_SIMULATION,
    )


def _read_record(read, description):
    """A read after an initial formula has no file; its kind 't' sends later subintervals to the extra file."""
    coefficient = read.coefficient
    place = description.choices.reads[coefficient]
    return tagged(
        b"s", ints(coefficient.number), _arguments(coefficient),  # the whole coefficient
        ints(description.choices.file_number(place), 0), b"h" if place.file else b"t",
        text(place.header, 4), text(place.header, 4), ints(0),  # header, header on the extra file, no long name
        b"i" if coefficient.integer else b"r", ints(False), text(coefficient.name, 15),
        ints(False),  # not a write of updated values
        b"n" if read.follows_initial_formula else b"y",  # done on the first pass
        b"row,", ints(description.reads.index(read) + 1), b"y" if coefficient.updated else b"n",
        text(coefficient.label, 80), b" ", ints(False),  # not a variable
        b"n",  # a missing header is an error
    )


def _range_check_record(statement, description):
    coefficient = statement.coefficient
    bound = description.choices.bound(coefficient, statement.relation)
    return tagged(
        b"s", text(bound.relation, 2), text(bound.value, 20),  # of the initial values
        ints(coefficient.number), _arguments(coefficient), text(coefficient.name, 12), ints(False),
    )
