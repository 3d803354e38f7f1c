"""The running results of a multi-step calculation, pass by pass, as the finished program lists them with debug
switch 1 on the Extrapolation Accuracy file: recomputed here from the step solutions of the same listing by the
rules of each method (Euler sums, the midpoint leapfrog, Gragg's extra pass and average), percentage changes
compounding with the total before the step, for the total and for each subtotal column. The last pass gives the
cumulative results and subtotals of the Solution file."""

import re
import struct
import unittest

from example_run import ExampleRun
from solution_file import Solution

STEPS = 3
SUBTOTALS = 2
# The listing prints six or seven significant digits.
RELATIVE, ABSOLUTE = 2e-5, 2e-6


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def listed_blocks(text):
    """The FULSOL and MSTSOL blocks: (pass, subtotal column or 0, kind, {variable: lines of words})."""
    blocks, step, subtotal = [], None, 0
    variable = None
    for line in text.splitlines():
        heading = re.match(r"\s+------> KSTEP =\s+(\d+) NSTEP =\s+\d+(?: SUBTOTAL =\s+(\d+))?", line)
        if heading:
            step, subtotal, variable = int(heading.group(1)), int(heading.group(2) or 0), None
        elif line.strip() in ("FULSOL", "MSTSOL"):
            blocks.append((step, subtotal, line.strip(), {}))
            variable = None
        elif (named := re.match(r"\s+--> variable '(\S+)'", line)) and blocks:
            variable = named.group(1)
            blocks[-1][3][variable] = []
        elif variable and line.strip():
            blocks[-1][3][variable].append(line.split())
    return blocks


def values_of(lines, size, columns):
    """{component: [value of each column]}: all components column after column, or a line of the component's
    number and its values for each listed component."""
    if lines and re.fullmatch(r"\d+", lines[0][0]):
        return {int(words[0]): [float(word) for word in words[1:]] for words in lines}
    words = [float(word) for line in lines for word in line]
    assert len(words) == size * columns, (len(words), size, columns)
    return {c: [words[j * size + c - 1] for j in range(columns)] for c in range(1, size + 1)}


class StepAccumulation(unittest.TestCase):
    def run_method(self, method):
        example = ExampleRun(self)
        text = (example.directory / "subtotals.cmf").read_text()
        text = text.replace("method = gragg ;", f"method = {method} ;\ndebug options = 1 ;\n"
                                                 "extrapolation accuracy file = yes ;")
        text = text.replace("steps = 2 4 6 ;", f"steps = {STEPS} ;")
        (example.directory / "accumulation.cmf").write_text(text)
        result = example.run("accumulation.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return (listed_blocks((example.directory / "accumulation.xac").read_text(errors="replace")),
                Solution(example.directory / "accumulation.sl4"))

    def test_each_pass_adds_its_step_by_the_rules_of_its_method(self):
        for method, word in (("euler", "euler"), ("midpoint", "midpt"), ("gragg", "gragg")):
            with self.subTest(method=method):
                blocks, solution = self.run_method(method)
                kinds = {name: ("p" if v.kind == "percentage change" else "c", len(v.components))
                         for name, v in solution.variables.items()}
                columns = SUBTOTALS + 1
                passes = sorted({block[0] for block in blocks})
                self.assertEqual(passes, list(range(1, STEPS + (2 if word == "gragg" else 1))))
                running, previous = {}, {}
                checked = compounded = 0
                for kpass in passes:
                    steps = {}
                    for step, subtotal, kind, listed in blocks:
                        if step != kpass or kind != "FULSOL":
                            continue
                        for name, lines in listed.items():
                            for component, (value,) in values_of(lines, kinds[name][1], 1).items():
                                steps[name, component, subtotal + 1] = single(value)
                    self.assertEqual({key[2] for key in steps}, set(range(1, columns + 1)))
                    # The subtotal columns first, the total last: they compound with the total before the step.
                    for column in [*range(2, columns + 1), 1]:
                        for (name, component, at), s in steps.items():
                            if at != column:
                                continue
                            key = (name, component, column)
                            if kpass == 1:
                                running[key], previous[key] = s, 0.0
                                continue
                            percentage = kinds[name][0] == "p"
                            cur, prev = running[key], previous[key]
                            base = running[name, component, 1] if percentage else 0.0
                            if word == "euler":
                                new = (cur + s) + s * base / 100.0 if percentage else single(cur + s)
                            elif kpass <= STEPS:
                                new = (prev + 2 * s) + 2 * s * base / 100.0
                            else:
                                new = 0.5 * (((cur + prev) + s) + s * base / 100.0)
                            if percentage and column > 1 and abs(s * base / 100.0) > 1e-4 * max(abs(new), 1e-3):
                                compounded += 1
                            previous[key] = cur
                            running[key] = single(new)
                    listed = next(block[3] for block in blocks if block[0] == kpass and block[2] == "MSTSOL")
                    for name, lines in listed.items():
                        for component, values in values_of(lines, kinds[name][1], columns).items():
                            for column, value in enumerate(values, start=1):
                                mine = running[name, component, column]
                                self.assertLessEqual(abs(mine - value), max(RELATIVE * abs(value), ABSOLUTE),
                                                     (kpass, name, component, column))
                                checked += 1
                # Subtotals whose compounding with the total shows in the listed digits.
                self.assertGreater(compounded, 100)
                self.assertGreater(checked, 5000)
                # One calculation of one subinterval: its last running results are the Solution file's.
                compared = 0
                for name, variable in solution.variables.items():
                    for component, result in variable.results.items():
                        for column, value in enumerate([result, *variable.subtotals[component]], start=1):
                            mine = running[name, component, column]
                            self.assertLessEqual(abs(mine - value), max(RELATIVE * abs(value), ABSOLUTE),
                                                 (name, component, column))
                        compared += 1
                self.assertGreater(compared, 1000)


if __name__ == "__main__":
    unittest.main()
