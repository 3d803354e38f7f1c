"""One fault is told once: no routine's trace line follows an equal one, and no "%%" message comes twice.

A routine that writes its trace line and then has it written again, or a fault that two readers report in turn,
shows in the output as the same lines twice. Failed runs of the test helpers are checked here."""

import re

TRACE_LINE = re.compile(r"^\s*\(ERROR RETURN FROM ROUTINE: .*\)\s*$")


def messages(lines):
    """The "%%" messages of the output: each from a line that holds "%%" to the next empty line, trace line or
    line that holds "%%"."""
    found = []
    for number, line in enumerate(lines):
        if "%%" not in line:
            continue
        end = number + 1
        while end < len(lines) and lines[end].strip() and not TRACE_LINE.match(lines[end]) \
                and "%%" not in lines[end]:
            end += 1
        found.append((number + 1, "\n".join(lines[number:end])))
    return found


def told_twice(output):
    """What the output tells twice, as texts that name the lines; empty when every fault is told once."""
    lines = output.splitlines()
    twice = []
    traces = [(number, line.strip()) for number, line in enumerate(lines, 1) if TRACE_LINE.match(line)]
    for (_, before), (number, line) in zip(traces, traces[1:]):
        if line == before:
            twice.append(f"line {number}: {line} follows an equal trace line")
    seen = {}
    for number, text in messages(lines):
        if text in seen:
            twice.append(f"line {number}: the message of line {seen[text]} again:\n{text}")
        seen.setdefault(text, number)
    return twice


def check_told_once(result):
    """Fails when a failed run tells anything twice; gives the run back so that a helper can return it."""
    if result.returncode != 0:
        twice = told_twice(result.stdout or "")
        if twice:
            raise AssertionError("a failed run told this twice:\n" + "\n".join(twice) + "\n\n"
                                 + (result.stdout or "")[-3000:])
    return result
