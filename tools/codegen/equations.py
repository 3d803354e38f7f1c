"""Generates one file per equation group: the routines of its computed blocks, its table of blocks and its driver.

A group is generated once all its equations are described; until then its driver stays a stand-in, and so do all
later drivers, since each consumes its records where the one before it left the Auxiliary Statement file.

Two blocks of different groups whose entries the model states alike (thirteen pairs of groups 19 and 20, and seven
of groups 19 and 21: the world output and use of VWLDOUT and VWLDOUTUSE and of QWLDOUT and QWLDOUTU) get a
routine each, in their own group's file, with the same body up to the names of the loop indices: each file keeps
its routines to itself and holds the names, statement and equation numbers of its own blocks, and the two routines
compute the same entries in the same order, so that sharing one body between the files would change no value and
only tie the two groups' files together. The pm and pim blocks of those two world-use equations are alike but for
the condensation coefficient of their first term (C00222 and C00223, C00226 and C00227), which a shared body would
take as one more parameter; they too get a routine each, their divisions numbered as in their own equation.
"""

import textwrap
from contextlib import ExitStack

from yarvmodel import (Equation, Function, Negation, Number, Quantifier, Submatrix, Sum, System, free_indices,
                       text_of, walk)
from yarvmodel.system import FIRST_EQUATION_GROUP, LAST_EQUATION_GROUP
from yarvmodel.expressions import Binary

from .routines import _Computation, _divisions_in_text_order, _is_division, _is_whole
from .source_text import WIDTH, SourceText
from .storage import subset_name

FIRST_GROUP, LAST_GROUP = FIRST_EQUATION_GROUP, LAST_EQUATION_GROUP


class _EntryComputation(_Computation):
    """An entry may hold integer arithmetic between integer coefficients and constants, which is checked, and
    logarithms, whose failure ends the routine at once."""

    def __init__(self, out, quantifiers=(), divisions=(), logarithms=()):
        super().__init__(out, quantifiers, divisions)
        self._logarithms = logarithms
        self._factors = {}

    def prepare_factor(self, tree, inner: set[str]):
        """Forms once for the row the product of the leading coefficients of an entry that the entry's own loops
        do not change, so that each entry only multiplies it by what does change. The operations and their
        operands are those of the entry written whole, so every value is the same to the bit and no run tells the
        two apart; only the work per entry is less. Done in a block of one term, where the name cannot meet a
        second term's."""
        node = tree.operand if isinstance(tree, Negation) else tree
        if not (isinstance(node, Binary) and node.operator == "*"):
            return
        left = node.left
        if not (isinstance(left, Binary) and left.operator == "*") or free_indices(left) & inner:
            return
        if any(isinstance(each, (Function, Sum, Number)) or _is_division(each) for each in walk(left)) \
                or _integer_valued(left):
            return
        name = f"factor{len(self._factors) + 1}"
        self._out.line(f"const float {name} = {self.value(left)};")
        self._factors[id(left)] = name

    def value(self, node, whole: bool = False) -> str:
        if id(node) in self._factors:
            return self._factors[id(node)]
        if isinstance(node, Function):
            number = 1 + [id(each) for each in self._logarithms].index(id(node))
            argument = self.value(node.operand)
            indices = ", ".join(f'{{"{over.index}", {over.set.name}, {over.index}}}' for over in self._active)
            self._out.line(f"const ActiveIndices atl{number} = {{{indices}}};")
            self._out.line(f"float logarithm{number} = 0.0f;")
            self._out.line(f"if (!run.loge({argument}, logarithm{number}, {number}, atl{number})) return;")
            return f"logarithm{number}"
        if isinstance(node, (Negation, Binary)) and _integer_valued(node) and _names_a_coefficient(node):
            return f"static_cast<float>({self._integer(node)})"
        return super().value(node, whole)

    def _integer(self, node) -> str:
        """Integer arithmetic is done in integers, as written, and meets the reals once, as a whole."""
        match node:
            case Negation():
                return f"BlockRun::negate({self._integer(node.operand)})"
            case Binary():
                return f"BlockRun::subtract({self._integer(node.left)}, {self._integer(node.right)})"
        return super().value(node, True)


def _integer_valued(node) -> bool:
    """Whole numbers, integer coefficients, and their negations and differences."""
    match node:
        case Negation():
            return _integer_valued(node.operand)
        case Binary(operator="-"):
            return _integer_valued(node.left) and _integer_valued(node.right)
    return not isinstance(node, (Binary, Function)) and _is_whole(node)


def _names_a_coefficient(node) -> bool:
    return any(hasattr(each, "coefficient") for each in walk(node))


def _row_loops(equation: Equation) -> tuple[Quantifier, ...]:
    """Outermost first: the equation's first argument varies fastest."""
    return equation.rows[::-1]


def _component(indices, chains, sets) -> str:
    positions = [f"position({index}, {', '.join(map(subset_name, chain))})" if chain else index
                 for index, chain in zip(indices, chains)]
    if not positions:
        return "1"
    if len(positions) == 1 and not chains[0]:
        return positions[0]
    return f"component({{{', '.join(positions)}}}, {{{', '.join(s.name for s in sets)}}})"


def _row_number(equation: Equation) -> str:
    indices = [row.index for row in equation.rows]
    return _component(indices, [()] * len(indices), equation.sets)


def _looks_up_more(term) -> bool:
    """Whether the column of a term follows subset maps that its value does not: such a column is found only for
    an entry that is kept. Where the value reads a coefficient at the same mapped position, that position is
    found before the zero test anyway."""
    read = {(name, chain) for node in walk(term.value) if hasattr(node, "coefficient")
            for name, chain in zip(node.indices, node.chains) if chain}
    return any(chain and (name, chain) not in read for name, chain in zip(term.column.indices, term.column.chains))


def _is_constant(tree) -> bool:
    """A nonzero constant, which needs no zero test."""
    if isinstance(tree, Negation):
        tree = tree.operand
    return isinstance(tree, Number) and tree.value != 0


def _logarithms(tree) -> list:
    return [node for node in walk(tree) if isinstance(node, Function)]


def _write_block(out: SourceText, equation: Equation, block: Submatrix, divisions: list, logarithms: list):
    merging = len(block.terms) > 1
    for term in block.terms:
        loops = ", ".join(f"{q.index} in {q.set.name}" for q in term.quantifiers)
        column = term.column.variable.name + (f"({','.join(term.column.indices)})" if term.column.indices else "")
        out.comment(f"{'then ' if term is not block.terms[0] else ''}{loops + ': ' if loops else ''}"
                    f"{text_of(term.value)} at {column}")
    uses_run = True
    with out.block(f"void {block.routine}(BlockRun&{' run' if uses_run else ''})"), ExitStack() as rows:
        values = [term.value for term in block.terms]
        for over in _row_loops(equation):
            rows.enter_context(_EntryComputation(out).loop(over, *values))
        for term in block.terms:
            # A report names the row indices outermost first, then the term's own innermost first.
            active = _row_loops(equation) + term.quantifiers[::-1]
            computation = _EntryComputation(out, active, divisions, logarithms)
            if term.quantifiers and not merging:
                computation.prepare_factor(term.value, {over.index for over in term.quantifiers})
            with ExitStack() as entries:
                for over in term.quantifiers:
                    entries.enter_context(computation.loop(over, term.value))
                column = _component(term.column.indices, term.column.chains, term.column.variable.sets)
                value = computation.value(term.value)
                # A term's entries fall on different columns (each of its entry indices is an argument of
                # the column), so the first term of a merging block cannot meet itself: it is appended without
                # a merge test, and only the later terms are merged into it.
                merged = merging and term is not block.terms[0]
                add = "merge" if merged else "add_constant" if _is_constant(term.value) else "add"
                if add in ("add", "merge") and _looks_up_more(term):
                    column = f"[&] {{ return {column}; }}"
                out.line(f"run.{add}({value}, {column});")
        out.line(f"if (!run.end_row({_row_number(equation)})) return;")


def _blocks(equation: Equation) -> list[str]:
    sets = ", ".join(model_set.name for model_set in equation.sets)
    lines = [f'EquationStart{{"{equation.name}", {equation.number}, {{{sets}}}}},']
    for block in equation.submatrices:
        variable = block.variable
        if block.generic:
            (term,) = block.terms
            csno = next((node.coefficient.number for node in walk(term.value) if hasattr(node, "coefficient")), 0)
            lines.append(f"Generic{{{equation.number}, {variable.number}, {csno}}},  // {block.routine} "
                         f"{variable.name}")
        else:
            merging = ", true" if len(block.terms) > 1 else ""
            lines.append(f'Computed{{{block.routine}, {{"{block.routine.upper()}", {equation.statement}, '
                         f'"{equation.name}", {equation.number}, "{variable.name}", {variable.number}}}{merging}}},')
    return lines


# Why a driver takes no simulation switch, said once above each driver.
_DRIVER_NOTE = (
    "The blocks are computed in every call: the main program builds the equations only for a model whose",
    "Auxiliary Statement file says that it has a linear system, so the switch that would leave the blocks to",
    "consume their records alone is always on here.",
)


def _group_source(number: int, equations: list[Equation]) -> str:
    out = SourceText()
    out.include("modelrun/blocks/blocks.h", "generated/equations/equations.h", "generated/storage/model_names.h",
                "modelrun/storage/storage.h")
    driver, table = f"m{number:05}", f"group{number}"
    with out.namespace("yarv::equation"):
        with out.namespace():
            out.line()
            out.line("using namespace model;")
            for equation in equations:
                divisions = [division for block in equation.submatrices if not block.generic
                             for term in block.terms for division in _divisions_in_text_order(term.value)]
                logarithms = [node for block in equation.submatrices if not block.generic
                              for term in block.terms for node in _logarithms(term.value)]
                out.line()
                for line in textwrap.wrap(f"{equation.name}: {equation.form}", WIDTH - 3, subsequent_indent="    "):
                    out.line(f"// {line}")
                for block in equation.submatrices:
                    if not block.generic:
                        out.line()
                        _write_block(out, equation, block, divisions, logarithms)
            if equations:
                out.line()
                with out.block("constexpr Block kBlocks[] =", "};"):
                    for equation in equations:
                        for line in _blocks(equation):
                            out.line(line)
            out.line()
        out.line()
        out.line(f"extern const Group {table};")
        out.line(f'const Group {table}{{"{driver.upper()}", {"kBlocks" if equations else "{}"}}};')
        out.line()
    with out.namespace("yarv"):
        out.line()
        for line in _DRIVER_NOTE:
            out.line(f"// {line}")
        out.line(f"void {driver}(PassContext& context, ShockEntryFile& shock_file, Status& status) {{")
        out.line(f"  equation::run_group(equation::{table}, context, shock_file, status);")
        out.line("}")
        out.line()
    return out.text()


def _stand_ins(numbers: list[int]) -> str:
    out = SourceText()
    out.comment("The drivers of the groups that are not described yet: each stops the run in order.")
    out.include("generated/equations/equations.h")
    with out.namespace("yarv"):
        out.line()
        for number in numbers:
            driver = f"m{number:05}"
            out.line(f'void {driver}(PassContext&, ShockEntryFile&, Status& status) {{ not_built("{driver}", status); }}')
        out.line()
    return out.text()


def _group_list(numbers: list[int]) -> str:
    out = SourceText()
    out.include("modelrun/blocks/blocks.h")
    with out.namespace("yarv::equation"):
        out.line()
        for number in numbers:
            out.line(f"extern const Group group{number};")
        if numbers:
            out.line()
        groups = ", ".join(f"&group{number}" for number in numbers)
        with out.block("std::span<const Group* const> described_groups()"):
            out.line(f"static const Group* const groups[] = {{{groups or 'nullptr'}}};")
            out.line(f"return std::span(groups, {len(numbers)});")
        out.line()
    return out.text()


def equation_files(system: System) -> dict[str, str]:
    described = system.described_groups()
    groups = system.equation_groups()
    files = {f"generated/equations/group{number}.cpp": _group_source(number, groups[number]) for number in described}
    files["generated/equations/not_built.cpp"] = _stand_ins(
        [number for number in range(FIRST_GROUP, LAST_GROUP + 1) if number not in described])
    files["generated/equations/described_groups.cpp"] = _group_list(described)
    return files
