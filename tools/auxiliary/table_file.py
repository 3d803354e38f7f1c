"""The Auxiliary Table file: each table of the model description, one column per header."""

from itertools import accumulate

from header_array import Matrix, Strings, integers
from yarvmodel import Formula, RangeCheck, SetExpression

from .description import CREATED, argument_sets, numbers

# The program refuses files from another release or compiler; see frame/run_settings.h.
RELEASE = 114004
COMPILER_CODE = "GF64"
MODEL_SOURCE = "yarv.zuv"

_SET_OPERATORS = {"union": -3, "-": -6}


def table_file_headers(description):
    for table in (_identity, _statements, _coefficients, _coefficient_uses, _sets, _set_expressions, _subsets, _files,
                  _reads, _updates, _variables, _equations, _absent_features, _complementarities):
        yield from table(description)


def _flags(header, conditions, long_name):
    return Strings(header, ["y" if condition else "n" for condition in conditions], 1, long_name)


def _same(header, value, items, long_name, width=1):
    """A column with one value in every row."""
    column = [value] * len(items)
    return integers(header, column, long_name) if isinstance(value, int) else Strings(header, column, width, long_name)


def _declarations(items, kind, name_width, names, counts, sets):
    yield Strings(names, [item.name for item in items], name_width, f"{kind}: names")
    yield integers(counts, [len(item.sets) for item in items], f"{kind}: numbers of arguments")
    yield integers(sets, argument_sets(items), f"{kind}: argument sets")


def _labels(header, items, kind):
    return Strings(header, [item.label for item in items], 80, f"{kind}: labels")


def _starts(lengths):
    """Where each of a series of lists begins, counted from 1."""
    return list(accumulate(lengths, initial=1))[:-1]


def _identity(_):
    creation = "CREATION INFORMATION"
    yield Strings("XXCR", ["<write_auxiliary_files.py>", f"Release {RELEASE}"], 70, creation)
    yield Strings("XXCD", [CREATED], 70, creation)
    yield Strings("XXCP", [COMPILER_CODE], 6, "Compiler code")
    yield integers("XXPR", [1, RELEASE], "Program and Morvane Release version integers")
    yield Strings("DTXT", [CREATED], 40, "Creation time")
    yield Strings("TSFN", [MODEL_SOURCE, ""], 256, "Names of the ZUV file and the Stored-input file")
    yield Strings("90CD", ["y"], 1, "The code is of the library's generation")


def _statements(description):
    rows = description.statement_rows
    yield Strings("IGTP", [row.kind for row in rows], 2, "Statements: kinds")
    yield integers("IGTN", [row.number_in_kind for row in rows], "Statements: numbers within their kind")
    yield integers("IGLN", [row.line for row in rows], "Statements: lines")
    yield integers("NCSR", [len(row.coefficients) for row in rows], "Statements: lengths of the coefficient lists")
    yield integers("CSRI", description.statement_coefficients, "Statements: coefficient lists")
    yield _same("IGPS", "n", rows, "Statements: post-simulation")
    yield _same("FMHR", "n", description.formulas, "Formulas: use RAS")
    yield _same("FMRA", "n", description.formulas, "Formulas: use a random function")
    yield Strings("INNM", description.index_names, 12, "Names of the indices")


def _coefficients(description):
    items = description.model.coefficients
    own = [formula.target.coefficient.number for formula in description.model.statements(Formula) if formula.line]
    yield from _declarations(items, "Coefficients", 12, "CSNM", "CNIN", "CSTN")
    yield _labels("CSLB", items, "Coefficients")
    yield Strings("CSTP", ["i" if item.integer else "r" for item in items], 1, "Coefficients: types")
    yield integers("NUCS", [max(own, default=len(items))], "Number of coefficients before condensation")
    yield _same("CSOW", "n", items, "Coefficients: held outside memory")
    yield _same("CSAS", "a", items, "Coefficients: how much is given values")
    yield _same("CSPI", "n", items, "Coefficients: post-simulation")
    levels = description.levels_variables
    yield integers("CSDI", [levels[item].number if item in levels else 0 for item in items],
                   "Coefficients: levels variables")
    yield _same("CSMD", 0, items, "Coefficients: domains of mappings")
    yield _same("CSMC", 0, items, "Coefficients: codomains of mappings")
    yield _same("CSMT", "?", items, "Coefficients: kinds of mapping", width=2)
    # Bounds are in the records of the range checks, so the list of restrictions stays empty.
    yield _same("CSRP", 0, items, "Coefficients: positions of the value restrictions")
    yield integers("TPCR", [0], "Length of the list of value restrictions")
    yield Strings("CSRT", [], 1, "Value restrictions")


def _coefficient_uses(description):
    items, system = description.model.coefficients, description.system
    after_solution = {coefficient for backsolve in system.backsolves for coefficient in backsolve.coefficients}
    after_solution |= {update.coefficient for update in system.updates}
    checked = {check.coefficient for check in description.model.statements(RangeCheck)}
    yield _same("CSSM", "y", items, "Coefficients: given room on the preliminary pass")
    yield _flags("CSIU", [item.updated for item in items], "Coefficients: updated")
    yield _flags("CSNU", [item in after_solution for item in items], "Coefficients: needed by backsolves or updates")
    yield _flags("CSRC", [item in checked for item in items], "Coefficients: needed by range checks")


def _sets(description):
    sets = description.model.sets
    fixed = [description.fixed_elements(each) for each in sets]
    addresses = [start if names else 0 for start, names in zip(_starts(map(len, fixed)), fixed)]
    files, headers = zip(*map(description.element_place, sets))
    yield Strings("STNM", [each.name for each in sets], 12, "Sets: names")
    yield _labels("STLB", sets, "Sets")
    yield Strings("ELST", [description.element_code(each) for each in sets], 1, "Sets: source of the elements")
    yield integers("SZUB", map(len, fixed), "Sets: numbers of fixed elements")
    yield integers("ELAD", addresses, "Sets: addresses of the fixed elements")
    yield Strings("STEL", [name for names in fixed for name in names], 12, "Fixed elements")
    yield integers("STEF", files, "Sets: files of the elements")
    yield Strings("STEH", list(headers), 4, "Sets: headers of the elements")
    yield _same("STPS", "n", sets, "Sets: post-simulation")
    yield _same("STTP", "n", sets, "Sets: intertemporal or not")
    yield _same("STTM", "", sets, "Intertemporal sets: stems", width=6)
    for header in ("STIS", "STIE", "STSI", "STEI"):
        yield _same(header, 0, sets, "Intertemporal sets: limits")


def _set_expressions(description):
    def terms(source):
        if not isinstance(source, SetExpression):
            return []
        return [source.left.number, _SET_OPERATORS[source.operator], source.right.number]

    expressions = [terms(description.choices.elements[each]) for each in description.model.sets]
    yield integers("NTSE", map(len, expressions), "NTermsSetExp")
    yield integers("SXPA", [term for expression in expressions for term in expression], "SetExpArray")
    yield _same("NSSG", 0, expressions, "NumSetSingleton")
    yield Strings("SSGA", [], 12, "SetSingletonArray")


def _subsets(description):
    subsets = description.model.subsets
    yield integers("SSLS", [subset.small.number for subset in subsets], "Subsets: small sets")
    yield integers("SSBS", [subset.big.number for subset in subsets], "Subsets: big sets")
    yield _same("SSEF", 0, subsets, "Subsets by numbers: files")
    yield _same("SSEH", "", subsets, "Subsets by numbers: headers", width=4)
    yield _same("SSPS", "n", subsets, "Subsets: post-simulation")


def _files(description):
    files = description.choices.files
    updated = {place.file for coefficient, place in description.choices.reads.items() if coefficient.updated}
    yield Strings("FLLN", files, 20, "Files: logical names")
    yield _same("FLSM", "y", files, "Files: in use")
    yield _same("FLTP", "old", files, "Files: types", width=3)
    yield _same("FLFM", "h", files, "Files: forms")
    yield _same("FLST", "u", files, "Files: named by the model or not")
    yield _same("FLAN", "", files, "Files: actual names", width=40)
    yield _same("FLTO", "row", files, "Text files: order", width=3)
    yield _same("FLSP", ",", files, "Text files: separators")
    yield _flags("FLUS", [*(file in updated for file in files), False], "Files, then the terminal: updated")


def _reads(description):
    reads = description.reads
    places = [description.choices.reads[read.coefficient] for read in reads]
    arguments = [numbers(read.coefficient.sets) + [0] * 7 for read in reads]
    by_column = [sets[position] for position in range(7) for sets in arguments]
    yield integers("RDFN", map(description.choices.file_number, places), "Reads: files")
    yield Strings("RDHD", [place.header for place in places], 4, "Reads: headers")
    yield Matrix("RDAG", (len(reads), 7), by_column, "Reads: argument sets")
    yield _flags("RDIN", [not read.follows_initial_formula for read in reads], "Reads: done on the first pass")
    yield _same("RDLN", "", reads, "Reads: long names", width=70)


def _updates(description):
    updates = description.system.updates
    operands = [[update.coefficient.number, *(-each.number for each in update.variables)] for update in updates]
    yield integers("PGCN", [0] * 10 + [len(updates), 0, 0], "Program counts: the eleventh is the number of updates")
    yield Strings("UDTP", ["p" if update.percent else "c" for update in updates], 1, "Updates: kinds")
    yield integers("UDLC", [update.coefficient.number for update in updates], "Updates: coefficients")
    yield integers("UDNC", map(len, operands), "Updates: lengths of the operand lists")
    yield integers("UDCP", _starts(map(len, operands)), "Updates: starts of the operand lists")
    yield integers("UDCV", [each for some in operands for each in some], "Updates: coefficients, and minus variables")


def _variables(description):
    items, used = description.model.variables, description.variable_coefficients
    yield from _declarations(items, "Variables", 15, "VCNM", "VNIN", "VSTN")
    yield _labels("VCLB", items, "Variables")
    yield Strings("VCST", [description.system.status(item) for item in items], 1, "Variables: statuses")
    yield _flags("VCPG", [item.has_values for item in items], "Variables: have components")
    yield integers("NCSV", map(len, used), "Variables: lengths of the coefficient lists")
    yield integers("CSMV", [number for some in used for number in some], "Variables: coefficients of the submatrices")
    levels = {variable: coefficient for coefficient, variable in description.levels_variables.items()}
    yield integers("VCLV", [levels[item].number if item in levels else 0 for item in items],
                   "Variables: source of the levels values")
    yield _same("VCLC", "", items, "Variables: constant levels values", width=16)
    for header, statuses in (("VCTP", "cbo"), ("CVTP", "c"), ("BVTP", "cb")):
        selected = description.variables_with_status(statuses)
        kinds = ["c" if item in description.choices.change_variables else "p" for item in selected]
        yield Strings(header, kinds, 1, f"Variables of status {'/'.join(statuses)}: change or percentage change")


def _equations(description):
    items = description.system.equations
    yield from _declarations(items, "Equations", 20, "EQNM", "ENIN", "ESTN")
    yield _same("EQLB", "", items, "Equations: labels", width=80)
    yield Strings("EQST", ["c" if item.submatrices else "b" for item in items], 1, "Equations: statuses")
    yield _flags("EQPG", [item.submatrices for item in items], "Equations: have rows")
    yield integers("ENSB", [len(item.submatrices) for item in items], "Equations: numbers of submatrices")
    yield integers("EOIN", description.occurrences, "Submatrices: variable, occurrences, start of their arguments")
    yield integers("VOIN", [], "Occurrences: arguments")
    yield integers("VOSI", [], "Occurrences: argument sets")


def _absent_features(_):
    yield integers("NOMF", [0], "Number of mappings")
    yield Strings("CITS", ["n"], 1, "Conditions converted to sums")


def _complementarities(description):
    items = description.model.complementarities
    yield Matrix("CPIN", (11, len(items)), [value for item in items for value in _complementarity_integers(item)],
                 "Complementarities: integers")
    yield Strings("CPCH", list(map(_complementarity_text, items)), 63, "Complementarities: characters")


def _bound_number(bound):
    return bound.coefficient.number if bound and bound.coefficient else 0


def _complementarity_integers(item):
    """The VAR and EXP coefficients, the linear and expression variables, the bound coefficients and the dummy;
    a bound given by a variable, with its difference variable, is not described, so entries 8 to 11 are 0."""
    return [item.variable_levels.number, item.expression_levels.number, item.variable.number, item.expression.number,
            _bound_number(item.lower), _bound_number(item.upper), item.dummy.number, 0, 0, 0, 0]


def _complementarity_text(item):
    def form(bound):
        return "a" if bound and bound.coefficient else "s"

    def text(bound):
        return (bound.text if bound else "").ljust(20)

    return f"{item.kind}{form(item.lower)}{form(item.upper)}{item.name:<20}{text(item.lower)}{text(item.upper)}"
