"""Where a running process stands: for a test that gives a run up as hung, so that its failure message says
what each thread of the run was doing when it was given up."""

import shutil
import subprocess
from pathlib import Path

from time_limits import scaled

# What one look may print: gdb's backtraces of a run with some twenty threads fit easily.
MOST_CHARACTERS = 40000


def _read(path):
    try:
        return Path(path).read_text(errors="replace").strip()
    except OSError as error:
        return f"({error.strerror})"


def kernel_view(pid):
    """Each thread's state, CPU ticks (user, system), wait channel and kernel stack, from /proc; the kernel
    stack needs privileges that a test may not have, and then says so."""
    lines = []
    seen = {}  # kernel stack: the first thread that had it
    tasks = sorted(Path(f"/proc/{pid}/task").glob("*"), key=lambda task: int(task.name))
    for task in tasks:
        stat = _read(task / "stat")
        name, _, rest = stat.partition("(")[2].rpartition(")")
        fields = rest.split()
        state, user, system = (fields[0], fields[11], fields[12]) if len(fields) > 12 else ("?", "?", "?")
        lines.append(f"thread {task.name} ({name}): state {state}, ticks {user} user {system} system, "
                     f"waiting in {_read(task / 'wchan') or '-'}")
        stack = _read(task / "stack")
        if stack in seen:
            lines.append(f"    (the kernel stack of thread {seen[stack]})")
            continue
        seen[stack] = task.name
        lines.extend(f"    {line}" for line in stack.splitlines())
    return "\n".join(lines) if lines else f"(no threads of process {pid} to be seen)"


def debugger_view(pid, seconds=None):
    """gdb's backtrace of every thread, when gdb is installed and may attach; None otherwise."""
    seconds = scaled(60) if seconds is None else seconds
    gdb = shutil.which("gdb")
    if gdb is None:
        return None
    try:
        result = subprocess.run([gdb, "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off", "-ex",
                                 "thread apply all bt"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace", timeout=seconds)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"(gdb gave no backtraces: {error})"
    # The threads' backtraces, without what gdb says about the libraries that it reads.
    text = result.stdout
    first = text.find("\nThread ")
    return text[first + 1:] if first >= 0 else text


def thread_stacks(pid):
    """The kernel's view of each thread of the process, then gdb's backtraces where it can give them."""
    parts = [f"---- the threads of process {pid}, as the kernel sees them ----", kernel_view(pid)]
    backtraces = debugger_view(pid)
    if backtraces is not None:
        parts += ["---- their backtraces (gdb) ----", backtraces.strip()]
    # The kernel's view again: a thread that spins shows its ticks grown since the first look.
    parts += ["---- the kernel's view again ----", kernel_view(pid)]
    return "\n".join(parts)[-MOST_CHARACTERS:]
