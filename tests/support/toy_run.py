"""Runs yarv_toy, the program of the toy model in tests/toymodel, in a fresh directory with its database."""

import shutil
import subprocess
import tempfile
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY
from header_array import read_file
from header_array.checksums import encode_with_checksums
from solution_results import Solution
from time_limits import RUN
from told_once import check_told_once

TOY_BUILD = BUILD_DIRECTORY / "tests" / "toymodel"
TOY_PROGRAM = TOY_BUILD / "yarv_toy"
TOY_DESCRIPTION = REPOSITORY / "tests" / "toymodel"

FILES = """
file DATA = data.har ;
file PARAMETERS = parameters.har ;
updated file DATA = sim-updated.har ;
log file = yes ;
verbal description = A simulation of the toy model ;
"""


class ToyRun:
    """A directory with the toy database, in which a test runs Command files of its own.

    levels gives variables levels values as ORIG_LEVEL constants, by name, and change_variables makes variables
    ordinary changes: the toy model's only variables with levels values must stay endogenous, so a test that
    gives levels to exogenous ones runs a copy of the program beside Auxiliary files edited to say so."""

    def __init__(self, test, levels=None, change_variables=()):
        self.test = test
        self.directory = Path(test.enterContext(tempfile.TemporaryDirectory()))
        for name in ("data.har", "parameters.har"):
            shutil.copy(TOY_BUILD / name, self.directory)
        self.program = TOY_PROGRAM
        if levels or change_variables:
            self.program = self.directory / TOY_PROGRAM.name
            shutil.copy(TOY_PROGRAM, self.program)
            shutil.copy(TOY_PROGRAM.with_suffix(".axs"), self.directory)
            table = read_file(TOY_PROGRAM.with_suffix(".axt"))
            names = table["VCNM"].values
            for variable, level in (levels or {}).items():
                table["VCLV"].values[names.index(variable)] = -1
                table["VCLC"].values[names.index(variable)] = level
            for variable in change_variables:
                for header in ("VCTP", "CVTP", "BVTP"):  # every variable of the toy model is condensed
                    assert len(table[header].values) == len(names), header
                    table[header].values[names.index(variable)] = "c"
            # With checksums of its own, as the build would have written the table file so edited.
            self.program.with_suffix(".axt").write_bytes(encode_with_checksums(table.values()))

    def run(self, text, name="sim", options=()):
        """options: further words of the command line, such as "-deb=131"."""
        (self.directory / f"{name}.cmf").write_text(FILES + text)
        result = subprocess.run([self.program, "-cmf", f"{name}.cmf", *options], cwd=self.directory,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                errors="replace", timeout=RUN)
        return check_told_once(result)

    def succeed(self, text, name="sim", options=()):
        result = self.run(text, name, options)
        self.test.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return result

    def results(self, name="sim"):
        """The cumulative results of the Solution file, by component, such as 'q(food)'."""
        solution = Solution(self.directory / f"{name}.sl4")
        return {f"{variable}({','.join(elements)})": value
                for variable, rows in solution.results.items() for elements, value in rows}

    def subtotals(self, name="sim"):
        """The descriptions of the subtotal columns of the Solution file, and by component the total and the list of
        its subtotals, for the retained components."""
        solution = Solution(self.directory / f"{name}.sl4")
        columns = {}
        for variable in solution.variables.values():
            for component, values in variable.subtotals.items():
                label = f"{variable.name}({','.join(variable.components[component - 1])})"
                columns[label] = (variable.results[component], list(values))
        return solution.subtotal_descriptions, columns

    def updated(self, header, name="sim"):
        return list(read_file(self.directory / f"{name}-updated.har")[header].values)
