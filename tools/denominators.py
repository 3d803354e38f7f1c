"""Lists every division and logarithm of the model's formulas, equations and backsolves, from the description in
model/: what each divides by, and what happens where that is zero. docs/zero_flows.md holds this list between
its markers, and says which flows of a database may therefore be zero; a test keeps the two the same.

    python3 tools/denominators.py            # the list, as the lines of a Markdown table
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from yarvmodel import Binary, Formula, Function, load_model, load_system, text_of, walk  # noqa: E402

HEADING = ["| where | computes | divides by, or takes the logarithm of | where that is zero |",
           "|---|---|---|---|"]


def _guarded(expression):
    """The divisors and the operands of logarithms in an expression, in the order of evaluation."""
    for node in walk(expression):
        if isinstance(node, Binary) and node.operator == "/" and text_of(node.right) not in ("100",):
            yield text_of(node.right), "division"
        elif isinstance(node, Function) and node.name == "loge":
            yield text_of(node.operand), "logarithm"


def _formula_rows(model):
    rows = []
    for group in model.groups:
        for statement in group.statements:
            if not isinstance(statement, Formula):
                continue
            where = f"formula, line {statement.line}" if statement.line else f"formula of condensation, group {group.number}"
            target = statement.target.coefficient.name
            for divisor, kind in _guarded(statement.expression):
                if kind == "logarithm":
                    outcome = "must be positive"
                elif statement.condition is not None:
                    outcome = f"the formula holds only where {text_of(statement.condition)}"
                elif statement.zero_by_zero:
                    outcome = "0/0 takes the default value; anything else over 0 stops the run"
                else:
                    outcome = "stops the run"
                rows.append((where, target, divisor, outcome))
    return rows


def _system_rows(model):
    system = load_system(model)
    rows = []
    for equation in system.condensed_equations:
        for submatrix in equation.submatrices:
            for term in submatrix.terms:
                for divisor, kind in _guarded(term.value):
                    outcome = "must be positive" if kind == "logarithm" else "stops the run"
                    rows.append((f"equation {equation.name}", f"entries of {submatrix.variable.name}", divisor,
                                 outcome))
    for backsolve in system.backsolves:
        for divisor, kind in _guarded(backsolve.formula.expression):
            rows.append((f"backsolve from {backsolve.equation.name}", backsolve.variable.name, divisor,
                         "must be positive" if kind == "logarithm" else "stops the run"))
    return rows


def table_lines():
    """The Markdown table, one row for each distinct place and divisor."""
    model = load_model()
    seen, lines = set(), list(HEADING)
    for row in _formula_rows(model) + _system_rows(model):
        if row in seen:
            continue
        seen.add(row)
        lines.append("| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |")
    return lines


if __name__ == "__main__":
    print("\n".join(table_lines()))
