"""The start part of the Auxiliary Statement file: the size of the model and the program's switches."""

from header_array.records import ints, tagged, text
from yarvmodel import Assertion

from .description import CREATED, argument_sets

VERSION = 62
INFORMATION_FILE = "yarv.inf"

# In file order.
SWITCHES = {
    "has displays": False,
    "builds the linear system": True,
    "has updates": True,
    "can create the Equations file": True,
    "can simulate": True,
    "complementarities without a linear system": False,
    "low memory": False,
    "has writes": False,
    "low memory for the equations": False,
    "updated terminal data": False,
    "data carried on the extra file": True,
    "data carried between steps on files": False,
    "low memory for the updates": False,
    "required with a linear system": True,
    "updated initial formulas": True,
    "has assertions": True,
    "extra statements allowed": True,
}


def start_part(description):
    yield from (b"XSVN", tagged(ints(VERSION)))
    yield from (b"BENF", *_list_lengths(description))
    yield from (b"DQEN", tagged(ints(*[0] * 8)))  # stack sizes of an interpreter; compiled statements need none
    yield from (b"BPNF", tagged(ints(*SWITCHES.values())), *_model_counts(description))
    yield from (tagged(text(INFORMATION_FILE, 512)), tagged(text(CREATED, 40)))


def _list_lengths(description):
    condensed = description.variables_with_status("c")
    with_results = description.variables_with_status("cb")  # the table of backsolved variables holds both kinds
    variable_coefficients = sum(map(len, description.variable_coefficients))
    yield tagged(ints(*(len(part) for each in (condensed, with_results) for part in (each, argument_sets(each)))))
    yield tagged(ints(len(description.statement_rows), len(description.statement_coefficients), variable_coefficients))
    yield tagged(ints(len(description.index_names)))
    yield tagged(ints(len(description.formulas)))
    yield tagged(ints(len(description.occurrences), 0))


def _model_counts(description):
    model, equations = description.model, description.system.equations
    writes = displays = transfers = 0
    complementarities = len(model.complementarities)
    tables = model.coefficients, model.variables, equations, description.choices.files, model.sets, model.subsets
    arguments = [len(argument_sets(items)) for items in (model.variables, equations, model.coefficients)]
    yield tagged(ints(*map(len, tables), len(description.reads), writes, displays, *arguments,
                      len(model.statements(Assertion)), transfers, complementarities))
    yield tagged(ints(len(description.system.condensed_equations), displays, writes, len(equations), 0))
