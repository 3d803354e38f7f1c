"""Generates one file per statement group: its routines, its table of steps and its driver."""

from yarvmodel import (Assertion, Formula, Group, Model, RangeCheck, Read, SetFormula, SetStatement, Statement,
                       SubsetStatement, ZeroDivideDefault)

from .routines import write_formula, write_test
from .source_text import SourceText
from .storage import subset_name

LAST_STATEMENT_GROUP = 10  # the drivers m00001 to m00010 run the reads and formulas


def _routine_fields(statement: Formula | Assertion | SetFormula) -> str:
    line = statement.line or "kCondensation"
    return f'{statement.routine}, {{"{statement.routine.upper()}", {statement.number}, {line}}}'


def _steps(statement: Statement, model: Model) -> list[str]:
    match statement:
        case Formula():
            when = ", When::first_passes" if statement.initial else ""
            return [f'Formula{{{_routine_fields(statement)}, "{statement.target.coefficient.name}"{when}}},']
        case Assertion():
            return [f"Assertion{{{_routine_fields(statement)}}},"]
        case SetFormula(subset=subset):
            return [f'SetFormula{{{_routine_fields(statement)}, "{subset.small.name}", {subset_name(subset)}, '
                    f"{subset.big.name}}},"]
        case SetStatement(set=made):
            completes_some = any(max((s.number for s in c.sets), default=0) == made.number for c in model.coefficients)
            return [f"Set{{}},  // {made.name}"] + ([f"Allocate{{{made.name}}},"] if completes_some else [])
        case SubsetStatement(subset=subset):
            return [f"Subset{{{subset_name(subset)}, {subset.small.name}}},"]
        case Read():
            return [f"DataStatement{{}},  // read {statement.coefficient.name}"]
        case ZeroDivideDefault():
            return [f"ZeroByZeroDefault{{{statement.value!r}f}},"]
        case RangeCheck(coefficient=coefficient, relation=relation):
            checked = f"{coefficient.name} {relation}" if relation else coefficient.name
            return [f"RangeCheck{{{coefficient.number}}},  // {checked}"]
    raise TypeError(statement)


def _write_routines(out: SourceText, group: Group):
    for statement in group.statements:
        if isinstance(statement, (Formula, Assertion, SetFormula)):
            out.line()
            (write_formula if isinstance(statement, Formula) else write_test)(out, statement)


def _has_steps(group: Group, model: Model) -> bool:
    return group is model.groups[0] or bool(group.statements)


def _write_steps(out: SourceText, group: Group, model: Model):
    if not _has_steps(group, model):
        return
    out.line()
    with out.block("constexpr Step kSteps[] =", "};"):
        if group is model.groups[0]:
            out.line("Allocate{kOneElement},")
        for statement in group.statements:
            for step in _steps(statement, model):
                out.line(step)
    out.line()


def _group_source(group: Group, model: Model) -> str:
    out = SourceText()
    out.include("generated/formulas/formulas.h", "modelrun/steps/steps.h", "generated/storage/model_names.h",
                "modelrun/storage/storage.h")
    driver, table = f"m{group.number:05}", f"step::group{group.number:02}"
    with out.namespace("yarv"):
        with out.namespace():
            out.line()
            out.line("using namespace model;")
            out.line("using namespace step;")
            out.line("using enum DivisionPolicy;")
            _write_routines(out, group)
            _write_steps(out, group, model)
        out.line()
        steps = "kSteps" if _has_steps(group, model) else "{}"
        out.line(f'const step::Group {table}{{"{driver.upper()}", {steps}}};')
        out.line()
        out.line(f"void {driver}(PassContext& context, Status& status) {{ run_group({table}, context, status); }}")
        out.line()
    return out.text()


def group_files(model: Model) -> dict[str, str]:
    """One file per group that the drivers run; a group that the model leaves out runs no steps."""
    given = {group.number: group for group in model.groups}
    groups = [given.get(number, Group(number, ())) for number in range(1, LAST_STATEMENT_GROUP + 1)]
    groups += [group for group in model.groups if group.number > LAST_STATEMENT_GROUP]
    return {f"generated/formulas/group{group.number:02}.cpp": _group_source(group, model) for group in groups}
