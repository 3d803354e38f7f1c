"""Generates the backsolve groups 26 to 28 and the update groups 29 and 30: a routine per statement, a table per
group in the order of the Auxiliary Statement file, and the group's driver."""

from contextlib import ExitStack
from itertools import groupby

from yarvmodel import Binary, Coefficient, Model, Number, Reference, Variable, load_choices, load_system, text_of
from yarvmodel.solution_formulas import update_operands

from .routines import _Computation, _divisions_in_text_order
from .source_text import SourceText

_FOLDER = "generated/backsolve_update"
_HUNDRED = Number("100")


def _array_name(item: Coefficient | Variable, updated: bool = False) -> str:
    if isinstance(item, Variable):
        return f"yarv_v1::v{item.number:05}"
    return f"yarv_u11::u{item.number:05}" if updated else item.name


class _SolutionComputation(_Computation):
    """Reads variables by their arrays, and divides by a constant without a guard, since it cannot fail."""

    def value(self, node, whole=False):
        if isinstance(node, Reference) and isinstance(node.coefficient, Variable):
            if node.coefficient.first_extent_is_one or not node.coefficient.has_values:
                raise NotImplementedError(f"{node.coefficient.name} has no array for all of its elements")
            return super().value(Reference(_Named(_array_name(node.coefficient)), node.indices, node.chains))
        if isinstance(node, Binary) and node.operator == "/" and isinstance(node.right, Number):
            return f"({self._operand(node, node.left)} / {self.value(node.right)})"
        return super().value(node, whole)


class _Named:
    """Stands for an array in a reference, under the name by which the C++ reaches it."""

    def __init__(self, name: str):
        self.name = name
        self.integer = False


def _write_computation(out: SourceText, formula, target: str, change, parameter: str):
    """The loops of a formula around the assignment of `change` to the element of `target`."""
    divisions = _divisions_in_text_order(change)
    computation = _SolutionComputation(out, formula.quantifiers, divisions, "no_zero_denominator")
    with out.block(f"void {parameter}"), ExitStack() as nest:
        bound = set()
        for over in formula.loops:
            computation.prepare_sums(change, bound)
            nest.enter_context(computation.loop(over, formula.target, change))
            bound.add(over.index)
        element = computation.value(Reference(_Named(target), formula.target.indices, formula.target.chains))
        out.line(f"{element} = {computation.value(change)};")


# ---- Backsolves ------------------------------------------------------------------------------------------------------

def _write_backsolve(out: SourceText, backsolve):
    # A backsolve routine takes no arrays, set table or statement unit as arguments: it reaches the model's
    # arrays in storage by their names, each made over the sizes of its sets (whenever it is made: the variables'
    # arrays are freed after every step when memory is short) and checking every index against its extents, and
    # the frame around it (its StatementRun, which holds the unit) consumes its statement's records.
    # It assigns only the elements of its own variable's array.
    formula = backsolve.formula
    out.line()
    out.comment(f"{text_of(formula.target)} = {text_of(formula.expression)}")
    run = "StatementRun& run" if _divisions_in_text_order(formula.expression) else "StatementRun&"
    _write_computation(out, formula, _array_name(backsolve.variable), formula.expression,
                       f"{backsolve.routine}({run})")


def _backsolve_group(number: int, backsolves) -> str:
    out = _start()
    with out.namespace("yarv"):
        with out.namespace():
            _usings(out)
            for backsolve in backsolves:
                _write_backsolve(out, backsolve)
            out.line()
            with out.block("constexpr Backsolve kBacksolves[] =", "};"):
                for each in backsolves:
                    out.line(f'{{{each.routine}, "{each.routine.upper()}", {each.number}, "{each.variable.name}", '
                             f'"{each.equation.name}"}},')
        out.line()
        out.line(f"const std::span<const Backsolve> solution_step::group{number}{{kBacksolves}};")
        out.line()
        out.line(f"void m{number:05}(PassContext& context, Status& status) {{")
        out.line(f'  run_backsolves("M{number:05}", solution_step::group{number}, context, status);')
        out.line("}")
        out.line()
    return out.text()


# ---- Updates ---------------------------------------------------------------------------------------------------------

def _change(update):
    """The change of the coefficient over the step, in the order of evaluation that fixes its rounding."""
    current = update.formula.target
    operands = update_operands(update.formula, update.percent)
    if not operands:
        return Number("0")
    if update.percent and len(operands) == 1:
        return Binary("/", Binary("*", current, operands[0]), _HUNDRED)
    if len(operands) == 1:
        return operands[0]  # an ordinary change
    if update.percent:
        x, y = (Binary("/", operand, _HUNDRED) for operand in operands)
        return Binary("*", Binary("+", x, y), current)
    return Binary("*", Binary("/", Binary("-", *operands), _HUNDRED), current)


def _statement_routine(update, statements) -> str:
    return update.routine if len(statements) == 1 else f"{update.routine}_{update.number}"


def _covers_part(update) -> bool:
    return tuple(quantifier.set for quantifier in update.formula.quantifiers) != update.coefficient.sets


def _update_group(number: int, updates, checked) -> str:
    routines = [list(statements) for _, statements in groupby(updates, lambda update: update.routine)]
    out = _start()
    with out.namespace("yarv"):
        with out.namespace():
            _usings(out)
            for statements in routines:
                for update in statements:
                    # An update statement's routine takes no arrays, set table or statement unit as arguments: it
                    # reaches the coefficient's array, the arrays of the statement's variables and the update array
                    # in storage by their names, each made over the sizes of its sets and checking every index
                    # against its extents.
                    # The frame around it (update_coefficient, whose StatementRun holds the statement unit) keeps
                    # the context, tests for arithmetic problems, consumes the statement's records and hands the
                    # coefficient's two arrays, looked up by its number, to zguda.
                    change = _change(update)
                    out.line()
                    out.comment(f"{text_of(update.formula.target)} changes by {text_of(change)}")
                    _write_computation(out, update.formula, _array_name(update.coefficient, True), change,
                                       f"{_statement_routine(update, statements)}()")
                out.line()
                entries = ", ".join(f"{{{_statement_routine(update, statements)}, {update.number}, {update.line}}}"
                                    for update in statements)
                out.line(f"constexpr UpdateStatement k{statements[0].routine.capitalize()}[] = {{{entries}}};")
            out.line()
            with out.block("constexpr Update kUpdates[] =", "};"):
                for statements in routines:
                    first = statements[0]
                    coefficient = first.coefficient
                    out.line(f'{{"{first.routine.upper()}", {coefficient.number}, "{coefficient.name}", '
                             f"'{'p' if first.percent else 'c'}', k{first.routine.capitalize()}, "
                             f"{'true' if any(map(_covers_part, statements)) else 'false'}, "
                             f"{'true' if coefficient in checked else 'false'}}},")
        out.line()
        out.line(f"const std::span<const Update> solution_step::group{number}{{kUpdates}};")
        out.line()
        out.line(f"void m{number:05}(PassContext& context, Status& status) {{")
        out.line(f'  run_updates("M{number:05}", solution_step::group{number}, context, status);')
        out.line("}")
        out.line()
    return out.text()


# ---- Files -----------------------------------------------------------------------------------------------------------

def _start() -> SourceText:
    out = SourceText()
    out.include("generated/backsolve_update/backsolve_update.h", "modelrun/solution_steps/solution_steps.h",
                "generated/storage/model_names.h", "modelrun/storage/storage.h")
    return out


def _usings(out: SourceText):
    out.line()
    out.line("using namespace model;")
    out.line("using solution_step::Backsolve;")
    out.line("using solution_step::Update;")
    out.line("using solution_step::UpdateStatement;")
    out.line("using solution_step::run_backsolves;")
    out.line("using solution_step::run_updates;")
    out.line("using enum DivisionPolicy;")


def solution_group_files(model: Model) -> dict[str, str]:
    system = load_system(model)
    checked = set(load_choices(model).bounds)
    files = {}
    for number, backsolves in groupby(system.backsolves, lambda backsolve: backsolve.equation.group):
        files[f"{_FOLDER}/group{number}.cpp"] = _backsolve_group(number, list(backsolves))
    for number, updates in groupby(system.updates, lambda update: update.group):
        files[f"{_FOLDER}/group{number}.cpp"] = _update_group(number, list(updates), checked)
    for number, kind in _SOLUTION_GROUPS.items():
        files.setdefault(f"{_FOLDER}/group{number}.cpp", _empty_group(number, kind))
    return files


_SOLUTION_GROUPS = {26: "Backsolve", 27: "Backsolve", 28: "Backsolve", 29: "Update", 30: "Update"}


def _empty_group(number: int, kind: str) -> str:
    """The driver of a group to which the model gives nothing to do."""
    out = _start()
    with out.namespace("yarv"):
        out.line()
        out.line(f"const std::span<const solution_step::{kind}> solution_step::group{number}{{}};")
        out.line()
        out.line(f"void m{number:05}(PassContext& context, Status& status) {{")
        run = f"solution_step::run_{kind.lower()}s"
        out.line(f'  {run}("M{number:05}", solution_step::group{number}, context, status);')
        out.line("}")
        out.line()
    return out.text()
