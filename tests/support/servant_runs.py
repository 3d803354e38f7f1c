"""Runs of the tariff-cut example with servants: the Command file, the results and the processes."""

import os
from pathlib import Path

from header_array import read_file

# Headers that tell when, where and from which command line a file was written, and the checksums of a file's
# headers, which cover those too.
RUN_IDENTITY = {"XXTD", "XXHS", "XXCR", "XXCD", "PGNM", "WDIR", "CMDL", "CMDF", "CMFN", "TSFN", "XXCS"}


def with_servants(example, servants, subintervals=1, steps="2 4 6", statements=""):
    """The tariff cut with calculations left to servants, or done alone when servants is 0."""
    command_file = example.directory / "tariff_cut.cmf"
    extra = f"servants = {servants} ;\n" if servants else ""
    extra += f"subintervals = {subintervals} ;\n" + statements
    command_file.write_text(command_file.read_text().replace("steps = 2 4 6 ;", f"steps = {steps} ;\n" + extra))


def values(path):
    return {name: header for name, header in read_file(path).items() if name not in RUN_IDENTITY}


def children_of(pid):
    found = []
    for entry in Path("/proc").iterdir():
        try:
            # The fields after the command's name, which is in brackets: state, then the parent's id.
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid:
            found.append(int(entry.name))
    return found


def processes_in(directory):
    """The processes whose working directory is the directory."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if Path(os.readlink(entry / "cwd")) == directory.resolve():
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def on_one_core():
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
