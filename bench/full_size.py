#!/usr/bin/env python3
"""Runs a Gragg 2-4-6 tariff cut on a synthetic database of a given size and reports where the time and memory go.

    python3 bench/full_size.py [REGIONS,GOODS,MARGINS,ENDOWMENTS] [--directory DIR] [--no-klu]

The default size is that of the real users' database, 141,65,3,5. The program's terminal lines come as each is
written, so the time between them is the wall time of each phase of every step (formulas, equations, analyse,
factorise, solve, backsolve, update); each phase's CPU time is the program's own report of it (the CPU of all
threads). The memory peak is the largest resident size of the run. A second run builds the equations without
simulating and writes the Equations file of the whole matrix; its endogenous columns under the closure of the
simulation, the left-hand side of the first step, go to build/bench/lu_bench, which factorises that same matrix
with our LU and with KLU (and UMFPACK with --umfpack). Run it by hand, under a memory limit on a shared machine:

    (ulimit -v 12000000; nice -n 10 python3 bench/full_size.py 40,30,3,5)
"""

import argparse
import array
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY / "tools"))

from equation_system import EquationsFile, SolutionFile  # noqa: E402

BUILD = REPOSITORY / "build"
PROGRAM = BUILD  # the build folder whose program runs (--program)

COMMANDS = """file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
updated file DATA = bench-updated.har ;
method = gragg ;
steps = {steps} ;
{closure}
shock t_import_src("good1","region1","region2") = -1 ;
verbal description = Benchmark: region 2 cuts its tariff on good 1 from region 1 ;
"""

PASS = re.compile(r"Beginning pass number (\d+) of (\d+)-pass calculation")
PRELIMINARY = "Beginning the preliminary pass"
CPU = re.compile(r"\[CPU (?:time )?for (.+?) is +([-+.\dE]+) seconds\.\]")

# The program's name of each phase whose CPU it reports, our name, and the line that starts it. A phase without a
# start line starts where the phase before it ended.
PHASES = {
    "reads, formulas etc": ("formulas", PASS),
    "equations": ("equations", None),
    "MA48A": ("analyse", re.compile(r"\[Calling MA48AG")),
    "MA48B": ("factorise", re.compile(r"\[Calling MA48BG")),
    "MA48C/MA28I": ("solve", None),
    "solution accuracy check": ("accuracy check", None),
    "backsolve": ("backsolve", re.compile(r"Beginning the backsolve")),
    "update": ("update", re.compile(r"Beginning the update")),
}
ORDER = ("formulas", "equations", "analyse", "factorise", "solve", "accuracy check", "backsolve", "update")


class Step:
    def __init__(self, label, start):
        self.label, self.start, self.end = label, start, None
        self.wall = dict.fromkeys(ORDER, 0.0)
        self.cpu = dict.fromkeys(ORDER, 0.0)


def run_program(directory, name, options=()):
    """Runs the program on a Command file; returns its lines with the time each came, the wall time, its exit code
    and its peak memory."""
    started = time.monotonic()
    process = subprocess.Popen([PROGRAM / "yarv", "-cmf", f"{name}.cmf", *options], cwd=directory,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    lines = [(time.monotonic() - started, line.rstrip("\n")) for line in process.stdout]
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return lines, time.monotonic() - started, process.returncode, usage.ru_maxrss * 1024


def steps_of(lines):
    """The phases of every step, from the lines and their times."""
    steps, step, previous_end, starts = [], None, 0.0, {}
    for moment, line in lines:
        if PRELIMINARY in line:
            step = Step("preliminary pass", moment)
            steps.append(step)
        if match := PASS.search(line):
            step = Step(f"{match[2]}-step pass {match[1]}", moment)
            steps.append(step)
        for name, (_, pattern) in PHASES.items():
            if pattern is not None and pattern.search(line):
                starts[name] = moment
        if step is None or not (match := CPU.search(line)):
            continue
        if match[1].startswith("step "):
            step.end = moment
        if match[1] not in PHASES:
            continue
        phase, pattern = PHASES[match[1]]
        start = starts.pop(match[1], None) if pattern is not None else previous_end
        step.wall[phase] += moment - (start if start is not None else previous_end)
        step.cpu[phase] += float(match[2])
        previous_end = moment
    return steps


def write_first_lhs(directory, path):
    """The first step's left-hand side, the endogenous columns of the Equations file, in lu_bench's form."""
    equations = EquationsFile(directory / "system.eq4")
    solution = SolutionFile(directory / "bench.sl4")
    pointers, rows, values = array.array("i", [0]), array.array("i"), array.array("f")
    for number, column in enumerate(equations.columns):
        if solution.is_exogenous(column):
            continue
        first, last = equations.pointers[number], equations.pointers[number + 1]
        rows.extend(row - 1 for row in equations.row_numbers[first:last])
        values.extend(equations.entries[first:last])
        pointers.append(len(rows))
    order = len(pointers) - 1
    if order != equations.rows:
        raise SystemExit(f"the closure leaves {order} endogenous columns for {equations.rows} rows")
    with open(path, "wb") as file:
        array.array("i", [order, len(rows)]).tofile(file)
        for part in (pointers, rows, values):
            part.tofile(file)
    return order, len(rows)


def report_steps(steps):
    print(f"\n{'step':24}" + "".join(f"{phase:>16}" for phase in ORDER) + f"{'step':>10}")
    print(f"{'':24}" + "".join(f"{'wall / cpu':>16}" for _ in ORDER) + f"{'wall':>10}")
    for step in steps:
        cells = "".join(f"{step.wall[phase]:7.2f} /{step.cpu[phase]:7.2f}" for phase in ORDER)
        length = (step.end - step.start) if step.end is not None else float("nan")
        print(f"{step.label:24}{cells}{length:10.2f}")
    passes = [step for step in steps if step.label != "preliminary pass" and step.end is not None]
    if not passes:
        return None, None
    lu = [step.wall["analyse"] + step.wall["factorise"] + step.wall["solve"] for step in passes]
    lengths = [step.end - step.start for step in passes]
    print(f"\nLU (analyse, factorise, solve): {sum(lu):.1f} s of the {sum(lengths):.1f} s of the {len(passes)} steps "
          f"({100 * sum(lu) / sum(lengths):.0f}%); first step {lu[0]:.1f} s of {lengths[0]:.1f} s")
    # The first step of the later calculations starts from the same data as the first one, and reuses its LU.
    later = [number for number, step in enumerate(passes) if number > 0 and step.cpu["factorise"] > 0]
    if later:
        mean_lu = sum(lu[n] for n in later) / len(later)
        print(f"the {len(later)} later steps that factorise, on average: LU {mean_lu:.2f} s "
              f"of {sum(lengths[n] for n in later) / len(later):.2f} s; " + ", ".join(
                  f"{phase} {sum(passes[n].wall[phase] for n in later) / len(later):.2f} s" for phase in ORDER))
    mean_factorise = sum(passes[n].wall["factorise"] for n in later) / len(later) if later else float("nan")
    return passes[0].wall["analyse"], mean_factorise


def last_number(lines, pattern):
    """The number at the end of the last line that holds the pattern (or of the line after it)."""
    for number in range(len(lines) - 1, -1, -1):
        if pattern in lines[number][1]:
            text = lines[number][1] + " " + (lines[number + 1][1] if number + 1 < len(lines) else "")
            found = re.findall(r"(\d+)\s*\.?\)", text)
            return int(found[0]) if found else None
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("size", nargs="?", default="141,65,3,5")
    parser.add_argument("--directory", type=Path, help="where the database and the run go")
    parser.add_argument("--steps", default="2 4 6")
    parser.add_argument("--no-klu", action="store_true", help="time only our LU on the first step's matrix, "
                        "without KLU")
    parser.add_argument("--keep-matrix", action="store_true", help="keep the first step's left-hand side in "
                        "first_lhs.bin of the directory, for lu_bench")
    parser.add_argument("--run-only", action="store_true", help="only the simulation, without the first step's "
                        "matrix and its timing by lu_bench")
    parser.add_argument("--umfpack", action="store_true", help="compare with UMFPACK too (far slower)")
    parser.add_argument("--statement", action="append", default=[],
                        help="a Command-file statement to add, such as \"ma48 compress = yes ;\"")
    parser.add_argument("--start-mmnz", type=int, help="the starting room of the LU (start with MMNZ = N), so that "
                        "the analyse need not compress once the program stops enlarging it")
    parser.add_argument("--program", type=Path, help="the build folder whose yarv and lu_bench to run (by default "
                        "build/; the databases stay in build/)")
    arguments = parser.parse_args()
    global PROGRAM
    PROGRAM = (arguments.program or BUILD).resolve()
    directory = arguments.directory or BUILD / "bench" / "full_size" / arguments.size.replace(",", "-")
    directory.mkdir(parents=True, exist_ok=True)

    if not (directory / "data.har").exists():
        started = time.monotonic()
        subprocess.run([sys.executable, REPOSITORY / "tools" / "make_database.py", arguments.size, directory],
                       check=True)
        print(f"database {arguments.size} made in {time.monotonic() - started:.1f} s")
    for name in ("yarv.axs", "yarv.axt"):
        shutil.copy(PROGRAM / name, directory)
    closure = (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
    commands = COMMANDS.format(steps=arguments.steps, closure=closure)
    if arguments.start_mmnz:
        arguments.statement.append(f"start with MMNZ = {arguments.start_mmnz} ;")
    commands = "".join(statement + "\n" for statement in arguments.statement) + commands
    (directory / "bench.cmf").write_text(commands)
    (directory / "system.cmf").write_text(commands.replace("updated file DATA = bench-updated.har ;",
                                                           "equations file = system ;"))

    lines, wall, code, peak = run_program(directory, "bench")
    (directory / "bench.out").write_text("".join(f"{moment:10.3f} {line}\n" for moment, line in lines))
    print(f"size {arguments.size}: exit code {code}, {wall:.1f} s wall, memory peak {peak / 2**20:.0f} MiB "
          f"(the program's lines with their times in {directory / 'bench.out'})")
    # The program's own figures of the last step: the order, the entries and the room of the LU, the memory.
    for pattern in ("Total number of endogenous", "Total number of nonzero entries", "Total memory currently used",
                    "Minimum size of MMNZ and MMNZ1"):
        number = max((number for number, (_, line) in enumerate(lines) if pattern in line), default=None)
        if number is not None:
            text = lines[number][1].strip()
            print("  " + (text if text.endswith(".)") else text + " " + lines[number + 1][1].strip()))
    steps = steps_of(lines)
    last_end = max((step.end for step in steps if step.end is not None), default=0.0)
    analyse, mean_factorise = report_steps(steps)
    summary = (f"summary: rows {last_number(lines, 'Total number of endogenous')}, "
               f"LU entries {last_number(lines, 'Minimum size of MMNZ and MMNZ1')}, analyse {analyse:.1f} s, "
               f"mean later factorise {mean_factorise:.2f} s, whole run {wall:.1f} s, memory peak {peak / 2**20:.0f} MiB")
    print(f"after the last step (extrapolation, writing the files): {wall - last_end:.1f} s")
    if code != 0:
        print("\n".join(line for _, line in lines[-30:]))
        raise SystemExit(code)
    if arguments.run_only:
        print(summary)
        return
    started = time.monotonic()
    system_lines, _, code, system_peak = run_program(directory, "system", ["-nosim"])
    if code != 0:
        print("\n".join(line for _, line in system_lines[-30:]))
        raise SystemExit(code)
    print(f"\nequations without simulating: {time.monotonic() - started:.1f} s, memory peak "
          f"{system_peak / 2**20:.0f} MiB")
    matrix = directory / "first_lhs.bin"
    order, entries = write_first_lhs(directory, matrix)
    print(f"\nThe first step's left-hand side, N = {order}, NE = {entries}, with our LU and KLU:")
    sys.stdout.flush()
    environment = dict(os.environ) if arguments.umfpack else {**os.environ, "LU_BENCH_NO_UMFPACK": "1"}
    if arguments.no_klu:
        environment["LU_BENCH_OURS_ONLY"] = "1"
    compared = subprocess.run([PROGRAM / "bench" / "lu_bench", "1", matrix], stdout=subprocess.DEVNULL, cwd=directory,
                              env=environment)
    if not arguments.keep_matrix:
        matrix.unlink()
    if compared.returncode != 0:
        raise SystemExit(f"lu_bench stopped with exit code {compared.returncode}")
    print(summary)


if __name__ == "__main__":
    main()
