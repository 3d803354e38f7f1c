"""The Johansen results of the finished program equal an independent double-precision solve of the same linear
system: the whole matrix from the Equations file of a run that builds the equations without simulating, the
closure and the shocks from the Solution file, both read back with the independent Header Array reader."""

import sys
import unittest

try:
    import numpy
    import scipy.sparse
    import scipy.sparse.linalg
except ImportError:
    # The suite may run under an interpreter of its own; the reference solver is Debian's, installed by
    # scripts/setup.sh for the system's Python of the same version.
    sys.path.append("/usr/lib/python3/dist-packages")
    import numpy
    import scipy.sparse
    import scipy.sparse.linalg

from database_files import REPOSITORY
from equation_system import EquationsFile, SolutionFile
from example_run import ExampleRun

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
"""

# A tariff cut, a productivity shock, a partly shocked endowment and a uniform tax shock at once, so that the
# right-hand side has columns of several variables, one of them partly exogenous.
SHOCKS = """shock t_import_src("good1","region1","region2") = -1 ;
shock aoreg("region1") = 2 ;
shock qo("labour","region2") = 5 ;
shock tx = uniform -0.5 ;
"""


def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


def matrix(equations):
    return scipy.sparse.csc_matrix(
        (numpy.array(equations.entries, dtype=numpy.float64), numpy.array(equations.row_numbers) - 1,
         numpy.array(equations.pointers)), shape=(equations.rows, len(equations.columns)))


def reference_solution(equations, solution):
    """The endogenous components of the condensed system, solved in double precision from A_n x = -A_x s."""
    exogenous = [number for number, column in enumerate(equations.columns) if solution.is_exogenous(column)]
    endogenous = sorted(set(range(len(equations.columns))) - set(exogenous))
    shocks = numpy.array([solution.shocks.get(equations.columns[number], 0.0) for number in exogenous])
    whole = matrix(equations)
    right = -(whole[:, exogenous] @ shocks)
    left = whole[:, endogenous].tocsc()
    assert left.shape[0] == left.shape[1], f"the closure leaves {left.shape} endogenous"
    solved = scipy.sparse.linalg.spsolve(left, right)
    return {equations.columns[number]: value for number, value in zip(endogenous, solved)}, shocks.tolist()


class LinearSystem(unittest.TestCase):
    def run_program(self, example, name, statements, options=()):
        (example.directory / f"{name}.cmf").write_text(FILES + standard_closure() + statements)
        result = example.run(f"{name}.cmf", list(options))
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])

    def test_johansen_results_equal_a_double_precision_solve_of_the_equations_file(self):
        for size in ("tiny", "small", "medium"):
            with self.subTest(size=size):
                example = ExampleRun(self, size)
                self.run_program(example, "system", "equations file = system ;\n" + SHOCKS, ["-nosim"])
                self.assertFalse((example.directory / "system.sl4").exists())
                self.run_program(example, "johansen", "method = johansen ;\nupdated file DATA = updated.har ;\n"
                                 + SHOCKS + "verbal description = the same system, solved ;\n")
                equations = EquationsFile(example.directory / "system.eq4")
                solution = SolutionFile(example.directory / "johansen.sl4")
                reference, shocks = reference_solution(equations, solution)
                self.assertEqual(len(shocks), len(equations.columns) - equations.rows)
                others = {name: value for (name, _), value in solution.shocks.items() if name != "tx"}
                self.assertEqual(others, {"t_import_src": -1.0, "aoreg": 2.0, "qo": 5.0})
                self.assertEqual(sorted(set(shocks) - {0.0}), [-1.0, -0.5, 2.0, 5.0])
                largest = max(abs(value) for value in reference.values())
                self.assertGreater(largest, 1.0)
                for column, value in reference.items():
                    # single precision: the program's entries, factors and results carry about 7 figures
                    self.assertAlmostEqual(solution.results[column], value, delta=1e-5 * abs(value) + 1e-6 * largest,
                                           msg=f"{column}")
                self.assertEqual(len(reference), equations.rows)


if __name__ == "__main__":
    unittest.main()
