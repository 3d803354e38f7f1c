"""Checks the model's homogeneity on a database, for a modeller who edits model/: runs two simulations through
the program under the standard closure, a uniform change of all prices (the numeraire, p_endw_world) and a
uniform growth of all endowments and of the population (the scale), and lists every result that departs from
the move that model/variables.txt gives the variable under that shock ("moves 0 1" and the like).

    python3 tools/homogeneity.py build/databases/small
    python3 tools/homogeneity.py DATABASE --program build/yarv --shock 10 --tolerance 1e-3 --method gragg --steps "2 4 6"
    python3 tools/homogeneity.py DATABASE --closure real_wage.txt --only numeraire    # another closure

A move of 0 or 1 means a change of 0 or of the shock; moves that depend on the data ("by", "level") are counted,
not checked. The exit code is 0 when nothing departs, 1 when something does (or the database or the program is
missing), 2 when a simulation fails.
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from solution_file import Solution  # noqa: E402
from yarvmodel import MODEL_DIRECTORY, load_model  # noqa: E402

REPOSITORY = Path(__file__).resolve().parent.parent
DATA_FILES = ("sets.har", "data.har", "parameters.har")

SHOCKS = {  # the fact of model/variables.txt that each shock checks, and its statements
    "numeraire": (0, "shock p_endw_world = {shock} ;\n"),
    "scale": (1, "shock pop = uniform {shock} ;\nshock qo(ENDOWMENTS,REGIONS) = uniform {shock} ;\n"),
}


def command_file(name, shock, method, steps, closure=""):
    statements = "".join(f"file {logical} = {file} ;\n" for logical, file in
                         (("SETS", "sets.har"), ("DATA", "data.har"), ("PARAMETERS", "parameters.har")))
    statements += f"updated file DATA = {name}-updated.har ;\n"
    statements += (REPOSITORY / "examples" / "standard_closure.cmf").read_text() + closure
    statements += f"method = {method} ;\nsteps = {steps} ;\n" + SHOCKS[name][1].format(shock=shock)
    return statements + f"verbal description = Homogeneity: the {name} moves by {shock} ;\n"


def simulate(directory, name, program, shock, method, steps, closure=""):
    (directory / f"{name}.cmf").write_text(command_file(name, shock, method, steps, closure))
    result = subprocess.run([str(program), "-cmf", f"{name}.cmf"], cwd=directory, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if result.returncode != 0:
        errors = [line.strip() for line in result.stdout.splitlines() if "E-" in line or "%%" in line]
        raise RuntimeError(f"the {name} simulation failed with exit code {result.returncode}: "
                           f"{errors[-1] if errors else 'see ' + str(directory / (name + '.log'))}")
    return Solution(directory / f"{name}.sl4")


def departures(model, solution, fact, shock, tolerance):
    """The components whose result departs from their variable's move, and the count of those checked and of
    those whose move depends on the data."""
    found, checked, unchecked = [], 0, 0
    for described in model.variables:
        move = described.moves[fact]
        try:
            variable = solution.variable(described.name)
        except KeyError:
            continue  # condensed out of the system
        for component in variable.results:
            if move not in ("0", "1"):
                unchecked += 1
                continue
            expected, value = shock * float(move), variable.results[component]
            checked += 1
            if abs(value - expected) > tolerance * max(1.0, abs(expected)):
                found.append((variable.component_name(component), move, expected, value))
    return found, checked, unchecked


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("database", type=Path, help="a folder that holds sets.har, data.har and parameters.har")
    parser.add_argument("--program", type=Path, default=REPOSITORY / "build" / "yarv")
    parser.add_argument("--model", type=Path, default=MODEL_DIRECTORY, help="the model description (model/)")
    parser.add_argument("--shock", type=float, default=10.0)
    parser.add_argument("--tolerance", type=float, default=1e-3, help="relative, of the shock")
    parser.add_argument("--method", default="johansen")
    parser.add_argument("--steps", default="1")
    parser.add_argument("--keep", type=Path, help="run in this (new) folder and keep its files")
    parser.add_argument("--closure", type=Path,
                        help="a file of statements (swap, exogenous, endogenous) that change the standard closure")
    parser.add_argument("--only", choices=tuple(SHOCKS), help="one of the two simulations (a closure that makes an "
                        "endowment endogenous cannot take the scale's shocks)")
    arguments = parser.parse_args()
    try:
        closure = arguments.closure.read_text() if arguments.closure else ""
    except OSError as problem:
        sys.exit(f"homogeneity: cannot read {arguments.closure} ({problem.strerror})")

    missing = [file for file in DATA_FILES if not (arguments.database / file).is_file()]
    if missing:
        sys.exit(f"homogeneity: {arguments.database} has no {', '.join(missing)}")
    if not arguments.program.is_file():
        sys.exit(f"homogeneity: no program {arguments.program} (build it, or name it with --program)")
    model = load_model(arguments.model)
    with tempfile.TemporaryDirectory() as scratch:
        directory = arguments.keep or Path(scratch)
        directory.mkdir(parents=True, exist_ok=True)
        for file in DATA_FILES:
            shutil.copy(arguments.database / file, directory)
        departed = 0
        for name, (fact, _) in SHOCKS.items():
            if arguments.only and name != arguments.only:
                continue
            try:
                solution = simulate(directory, name, arguments.program.resolve(), arguments.shock, arguments.method,
                                    arguments.steps, closure)
            except RuntimeError as problem:
                print(f"homogeneity: {problem}", file=sys.stderr)
                sys.exit(2)
            found, checked, unchecked = departures(model, solution, fact, arguments.shock, arguments.tolerance)
            print(f"{name}: {checked} components checked, {len(found)} depart"
                  f" ({unchecked} with moves that depend on the data not checked)")
            for component, move, expected, value in found:
                print(f"  {component}: moves {move}, so {expected:.6g}, but changed by {value:.6g}")
            departed += len(found)
    sys.exit(1 if departed else 0)


if __name__ == "__main__":
    main()
