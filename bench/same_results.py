#!/usr/bin/env python3
"""Records the results of the LU on a set of runs, or compares them byte for byte with a record.

    python3 bench/same_results.py record DIR [--program BUILD] [--large]
    python3 bench/same_results.py compare DIR [--program BUILD] [--large]

Each run solves the tariff cut of examples/tariff_cut.cmf on the synthetic databases of the build (with one and
with all threads, with compression on, and with a small starting store that makes the analyse pause again and
again), and, with --large, on the 20,20,3,5 and 40,30,3,5 databases of bench/full_size.py. The Solution file, the
SLC file and the updated data of every run are kept. build/bench/lu_dump writes the pivot sequence, the counts and the factors
of a set of matrices (and, with --large, of the first step's left-hand sides of the large runs). `compare` runs
everything again with the program of BUILD (by default build/) and says which files differ, byte for byte but for the times at which they were written and the program's path.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY / "bench"))
sys.path.insert(0, str(REPOSITORY / "tools"))

VARIANTS = {
    "plain": ("", {}),
    "one-thread": ("", {"OMP_NUM_THREADS": "1"}),
    "compress": ("ma48 compress = yes ;\n", {}),
    "small-store": ("start with MMNZ = 2000 ;\n", {}),
}
LARGE = ("20,20,3,5", "40,30,3,5")


def run(program, directory, name, environment=None, options=()):
    for auxiliary in ("yarv.axs", "yarv.axt"):
        shutil.copy(program / auxiliary, directory)
    result = subprocess.run([program / "yarv", "-cmf", f"{name}.cmf", *options], cwd=directory,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                            env={**os.environ, **(environment or {})})
    if result.returncode != 0:
        raise SystemExit(f"{directory / name}: exit code {result.returncode}")


def database_runs(program, work, large):
    tariff = (REPOSITORY / "examples" / "tariff_cut.cmf").read_text()
    sizes = [(size, REPOSITORY / "build" / "databases" / size) for size in ("tiny", "small", "medium")]
    if large:
        sizes += [(size, REPOSITORY / "build" / "bench" / "full_size" / size.replace(",", "-")) for size in LARGE]
    for size, source in sizes:
        if not (source / "data.har").exists():
            subprocess.run([sys.executable, REPOSITORY / "tools" / "make_database.py", size, source], check=True)
        for variant, (statement, environment) in VARIANTS.items():
            if size in LARGE and variant not in ("plain", "one-thread"):
                continue
            directory = work / f"{size.replace(',', '-')}-{variant}"
            directory.mkdir(parents=True, exist_ok=True)
            for name in ("sets.har", "data.har", "parameters.har"):
                shutil.copy(source / name, directory)
            (directory / "run.cmf").write_text(statement + tariff.replace("log file = yes ;\n", ""))
            run(program, directory, "run", environment)
            yield directory / "run.sl4"
            yield directory / "run.slc"
            yield directory / "run-updated.har"
        if size in LARGE:
            import full_size
            directory = work / f"{size.replace(',', '-')}-lhs"
            directory.mkdir(parents=True, exist_ok=True)
            for name in ("sets.har", "data.har", "parameters.har"):
                shutil.copy(source / name, directory)
            equations = tariff.replace("updated file DATA = <cmf>-updated.har ;", "equations file = system ;")
            (directory / "bench.cmf").write_text(tariff)
            (directory / "system.cmf").write_text(equations)
            run(program, directory, "bench")
            run(program, directory, "system", options=["-nosim"])
            full_size.write_first_lhs(directory, directory / "first_lhs.bin")


# The times at which the files were written, the path of the program that wrote them and that of the folder of the
# run, the only bytes that may differ (the paths in blank-padded fields).
WRITTEN_AT = re.compile(rb"at \d\d:\d\d:\d\d on \d\d-[A-Z]{3}-\d{4}")
PROGRAM = re.compile(rb"/[\w/.-]*/yarv *")
FOLDER = re.compile(rb"/[\w/.-]*/(?:record|now)(?:/[\w.-]+)* *")


# The checksums of its headers that a file of the run's own carries (header name, FNV-1a of its records): those of
# the headers that hold the times differ with them, and every header is compared itself.
CHECKSUM = re.compile(rb"(XX[A-Z0-9]{2})[0-9a-f]{16}")


def same(first, second):
    def read(path):
        data = WRITTEN_AT.sub(b"at 00:00:00 on 00-XXX-0000", path.read_bytes())
        if path.suffix == ".slc":
            data = CHECKSUM.sub(rb"\1<checksum>", data)
        return FOLDER.sub(b"<folder>", PROGRAM.sub(b"<program>", data))
    return read(first) == read(second)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("action", choices=("record", "compare", "check"),
                        help="check compares the files of the last compare again without running anything")
    parser.add_argument("directory", type=Path)
    parser.add_argument("--program", type=Path, default=REPOSITORY / "build", help="the build folder to run")
    parser.add_argument("--dump", type=Path, default=REPOSITORY / "build" / "bench" / "lu_dump")
    parser.add_argument("--large", action="store_true")
    arguments = parser.parse_args()
    work = arguments.directory / ("record" if arguments.action == "record" else "now")
    if arguments.action == "check":
        files = sorted(path for path in work.rglob("*") if path.name.endswith((".sl4", ".slc", "-updated.har", "dump.bin")))
    else:
        if work.exists():
            shutil.rmtree(work)
        work.mkdir(parents=True)
        files = list(database_runs(arguments.program.resolve(), work, arguments.large))
        matrices = sorted(str(path) for path in work.glob("*-lhs/first_lhs.bin"))
        subprocess.run([arguments.dump, work / "lu_dump.bin", *matrices], check=True, stdout=subprocess.DEVNULL)
        files.append(work / "lu_dump.bin")
    if arguments.action == "record":
        print(f"recorded {len(files)} files in {work}")
        return
    record = arguments.directory / "record"
    different = [path for path in files if not same(path, record / path.relative_to(work))]
    for path in different:
        print(f"differs: {path.relative_to(work)}")
    print(f"{len(files) - len(different)} of {len(files)} files the same")
    raise SystemExit(1 if different else 0)


if __name__ == "__main__":
    main()
