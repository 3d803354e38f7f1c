"""Finds the routines that a lack of memory leaves without their report and trace line: runs a Command file
with the program of the check build (YARV_UNWIND_CHECK), once with nothing refused to count the run's requests
for memory, then once for each of many of those requests with that one refused, and lists the routines that
the refusal left by an exception, each with the chain of routines it passed up, the requests that showed it
and the program's calls that made the first of them.

    cmake -S . -B build-unwind -G Ninja -DYARV_UNWIND_CHECK=ON && cmake --build build-unwind
    python3 tools/unwind_check/sweep.py --program build-unwind/yarv build/databases/tiny examples/tariff_cut.cmf
    python3 tools/unwind_check/sweep.py --program build-unwind/yarv --runs 4000 --jobs 8 DATABASE COMMAND_FILE
    python3 tools/unwind_check/sweep.py --exit-code 1 DATABASE FAILING_COMMAND_FILE
    python3 tools/unwind_check/sweep.py --sites DATABASE COMMAND_FILE

With --sites the requests refused are not spread over the run: each is the first request made from its chain
of calls, one for each place of the program that the run asks for memory from, whatever the number of runs.

A routine of a sound program catches the lack of memory in its own guard (frame/allocation.h), reports it and
writes its trace line; what this lists is each place where that is not so. Only the program's own routines
with a trace name are seen. The exit code is 0 when none is listed, 1 otherwise.
"""

import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path


# Routines that leave a lack of memory to their callers' guards by design, each with the place that gives the
# reason: a chain that such routines begin is shown from the first routine after them, and one of them alone is
# no finding.
PASS_IT_UP = {
    "QVTOG": "frame/formatter.cpp (the memory of a message)",
    "QVTOW": "frame/formatter.cpp (the memory of a message)",
    "OPSEQ2": "frame/open_close.cpp (opseq2)",
    "OPSEQ": "files/units/open_file.cpp (opseq, for the reason of opseq2)",
    "ZGPROG": "driver/run_driver.cpp (carry_out)",
    "QVCTA2": "statements/component_names.cpp (qvcta2, as qvatc2: the text becomes its caller's name or message)",
}


def run(program, database, command_file, work, refused, others=(), sites=None):
    folder = Path(tempfile.mkdtemp(dir=work))
    for data in [*Path(database).glob("*.har"), *others]:
        shutil.copy(data, folder)
    shutil.copy(command_file, folder / "run.cmf")
    notes = folder / "unwound.txt"
    environment = dict(os.environ, YARV_REFUSE_ALLOCATION=str(refused), YARV_UNWIND_FILE=str(notes),
                       OMP_NUM_THREADS="1")
    if sites is not None:
        environment["YARV_ALLOCATION_SITES"] = str(sites)
    try:
        completed = subprocess.run([str(Path(program).resolve()), "-cmf", "run.cmf"], cwd=folder,
                                   env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=600)
        code = completed.returncode
    except subprocess.TimeoutExpired:
        # A run must end by itself, whatever was refused: one that does not is a finding of its own.
        code = None
    lines = notes.read_text().splitlines() if notes.exists() else []
    if code is None:
        lines.append("(no end within 600 s)")
    shutil.rmtree(folder, ignore_errors=True)
    count = next((int(line.split()[1]) for line in lines if line.startswith("#allocations")), None)
    calls = [line for line in lines if "[0x" in line]
    unwound = [line for line in lines if not line.startswith("#") and "[0x" not in line]
    # A routine whose guard caught the refusal under the same trace name (a part of it that names itself alike)
    # has written its report and its trace line: the inner objects of that name that the exception left are
    # no finding.
    caught = next((line.split(" ", 1)[1] for line in lines if line.startswith("#caught ")), None)
    if caught is not None:
        unwound = [name for name in unwound if name != caught]
    while unwound and unwound[0].strip() in PASS_IT_UP:
        unwound.pop(0)
    return code, count, unwound, calls


def program_calls(calls, depth):
    """The first of the program's own calls that made the refused request, demangled."""
    names = []
    for line in calls:
        if "(" in line and "+0x" in line:
            names.append(line[line.index("(") + 1:line.index("+0x")])
    names = [name for name in names if name]
    demangled = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
    own = [name for name in demangled.splitlines()
           if name.startswith("yarv::") and "unwind" not in name and "operator new" not in name]
    return [name.split("(")[0] for name in own[:depth]]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("database")
    parser.add_argument("command_file")
    parser.add_argument("--program", default="build-unwind/yarv")
    parser.add_argument("--runs", type=int, default=2000, help="refused requests, spread over the run")
    parser.add_argument("--sites", action="store_true",
                        help="refuse the first request of each chain of calls that asks for memory instead")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--with", dest="others", action="append", default=[],
                        help="another file that the Command file reads, copied beside it")
    parser.add_argument("--shapes", type=int, default=3, help="chains shown for each routine")
    parser.add_argument("--depth", type=int, default=6, help="calls shown for each chain")
    parser.add_argument("--exit-code", type=int, default=0,
                        help="the exit code of the run with nothing refused: 1 sweeps a run that fails as it "
                             "should, through its error reports")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        sites = Path(work) / "sites.txt" if arguments.sites else None
        code, total, _, _ = run(arguments.program, arguments.database, arguments.command_file, work, 0,
                                arguments.others, sites)
        if code != arguments.exit_code or not total:
            print(f"The run with nothing refused ended with exit code {code}, not {arguments.exit_code}",
                  file=sys.stderr)
            return 1
        if sites is not None:
            # A run with servants lists the places of each of its processes, by their own counts of requests:
            # each number listed is refused in every process, as any refused request is.
            requests = sorted({int(line) for line in sites.read_text().split()})
            print(f"{total} requests for memory; refusing the first of each of {len(requests)} chains of calls")
        else:
            stride = max(1, total // arguments.runs)
            requests = range(1, total + 1, stride)
            print(f"{total} requests for memory; refusing {len(requests)} of them, one in {stride}")
        with ThreadPoolExecutor(arguments.jobs) as pool:
            results = list(pool.map(lambda n: (n, run(arguments.program, arguments.database,
                                                      arguments.command_file, work, n, arguments.others)),
                                    requests))
    chains = collections.defaultdict(list)
    first_calls = {}
    for request, (_, _, unwound, calls) in results:
        if unwound:
            chain = " > ".join(unwound)
            chains[unwound[0]].append((request, chain))
            first_calls.setdefault(chain, calls)
    for routine in sorted(chains, key=lambda name: -len(chains[name])):
        seen = chains[routine]
        shapes = collections.Counter(chain for _, chain in seen)
        print(f"{routine}: {len(seen)} refusals, first at request {seen[0][0]}")
        for chain, times in shapes.most_common(arguments.shapes):
            print(f"    {times} x {chain}")
            for call in program_calls(first_calls[chain], arguments.depth):
                print(f"        at {call}")
    print(f"{len(chains)} routines left by a refused request")
    return 1 if chains else 0


if __name__ == "__main__":
    sys.exit(main())
