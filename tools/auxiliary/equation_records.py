"""The records of the section "BEQS": those of every block of the described equation groups, in driver order.

A block with a routine of its own has its entries' expression as token records, which the routine steps over and
the Arithmetic error report shows. A generic block has the two records that zgcsm2 reads: the kind "sf", then the
sign, the constant or coefficient, the loops and how the variable's and the coefficient's arguments take them.
"""

from header_array.records import ints, string_records, tagged, text
from yarvmodel import Number, Reference
from yarvmodel.block_parser import generic_value

from .stored_form import _Tokens, operator

_CONSTANT_WIDTH = 40


def equation_records(description):
    system = description.system
    groups = system.equation_groups()
    for number in system.described_groups():
        for equation in groups[number]:
            for block in equation.submatrices:
                with_block = f"{equation.name}, s{block.number:05}"
                try:
                    yield from (_generic_records(equation, block) if block.generic
                                else _routine_records(block, description.index_names))
                except ValueError as fault:
                    raise ValueError(f"{with_block}: {fault}") from None


def _routine_records(block, index_names):
    tokens = []
    for term in block.terms:
        tokens += (operator("R+") if tokens else []) + _Tokens(index_names).expression(term.value)
    return string_records(tokens, 4)


def _loop_positions(names, loops):
    """For each argument the loop (from 1, outermost first) whose index it takes."""
    return [loops.index(name) + 1 for name in names]


def _generic_records(equation, block):
    (term,) = block.terms
    sign, value = generic_value(term)
    row_loops = [row.index for row in equation.rows[::-1]]  # outermost first, so the first argument is fastest
    further = [quantifier.index for quantifier in term.quantifiers]
    loops = row_loops + further
    loop_sets = [row.set.number for row in equation.rows[::-1]] + [q.set.number for q in term.quantifiers]
    if len(row_loops) > 4 or len(further) > 4:
        raise ValueError("zgcsm2 runs at most four row and four further loops")
    if not set(further) <= set(term.column.indices):
        raise ValueError("two entries of one row would share a column")
    variable = block.variable
    if isinstance(value, Number):
        kind, constant, coefficient_loops, coefficient_sets = b"co", value.text, [], []
    else:
        kind, constant = b"cf", ""
        coefficient_loops = _loop_positions(value.indices, loops)
        coefficient_sets = [model_set.number for model_set in value.coefficient.sets]
    if any(term.column.chains) or (isinstance(value, Reference) and any(value.chains)):
        raise ValueError("zgcsm2 maps no index through a subset")
    variable_loops = _loop_positions(term.column.indices, loops)
    variable_sets = [model_set.number for model_set in variable.sets]
    return tagged(b"sf"), tagged(
        sign.encode(), kind, ints(len(constant)), text(constant, _CONSTANT_WIDTH),
        ints(len(row_loops), len(further), len(loops), *loop_sets),
        ints(variable.number), text(variable.name, 15),
        ints(len(variable_loops), *variable_loops, *variable_sets),
        ints(len(coefficient_loops), *coefficient_loops, *coefficient_sets),
    )
