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
file DATA = {data} ;
file PARAMETERS = parameters.har ;
"""

# Every way of solving a step: the factors of the matrix or of its transpose, with and without iterative
# refinement, which would otherwise make up for a faulty solve, and with the equations scaled, whose factors
# the right-hand side and the solution must take the right way round for the transpose (refinement and the
# residual checks work on the scaled system, so they cannot see a right-hand side scaled by the wrong factors).
PATHS = {"": "", "nir": "NIR = yes ;\n", "transpose": "LU decompose transpose = yes ;\n",
         "transpose_nir": "LU decompose transpose = yes ;\nNIR = yes ;\n",
         "scaled": "scale equations = yes ;\n",
         "transpose_scaled": "LU decompose transpose = yes ;\nscale equations = yes ;\n",
         "transpose_scaled_nir": "LU decompose transpose = yes ;\nscale equations = yes ;\nNIR = yes ;\n"}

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
    def run_program(self, example, name, statements, options=(), data="data.har"):
        (example.directory / f"{name}.cmf").write_text(FILES.format(data=data) + standard_closure() + statements)
        result = example.run(f"{name}.cmf", list(options))
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])

    def test_johansen_results_equal_a_double_precision_solve_of_the_equations_file(self):
        # The medium database, slower, takes the factors of the matrix only, which a step takes by default.
        for size in ("tiny", "small", "medium"):
            example = ExampleRun(self, size)
            self.run_program(example, "system", "equations file = system ;\n" + SHOCKS, ["-nosim"])
            self.assertFalse((example.directory / "system.sl4").exists())
            equations = EquationsFile(example.directory / "system.eq4")
            for path, statements in PATHS.items():
                if size == "medium" and path.startswith("transpose"):
                    continue
                with self.subTest(size=size, path=path):
                    self.check_solution(example, equations, f"johansen{path}", path,
                                        "method = johansen ;\n" + statements)

    def test_the_steps_of_a_multi_step_run_equal_a_double_precision_solve_of_their_own_systems(self):
        # Three Euler steps, each run on its own as a one-step Euler on the data that the steps before it
        # updated, so that the Equations file of the same data gives each step's own system: the later steps
        # solve matrices that differ from the first one's, on every solve path.
        example = ExampleRun(self, "small")
        data = "data.har"
        for step in (1, 2, 3):
            self.run_program(example, f"system{step}", f"equations file = system{step} ;\n" + SHOCKS, ["-nosim"],
                             data=data)
            equations = EquationsFile(example.directory / f"system{step}.eq4")
            for path, statements in PATHS.items():
                with self.subTest(step=step, path=path):
                    self.check_solution(example, equations, f"step{step}{path}", path,
                                        "method = euler ;\nsteps = 1 ;\n" + statements, data=data)
            data = f"step{step}.har"
        first, last = (EquationsFile(example.directory / f"system{step}.eq4") for step in (1, 3))
        self.assertEqual(first.rows, last.rows)
        self.assertNotEqual((first.pointers, first.entries), (last.pointers, last.entries))

    def check_solution(self, example, equations, name, path, statements, data="data.har"):
        self.run_program(example, name, f"updated file DATA = {name}.har ;\n" + statements + SHOCKS
                         + "verbal description = the same system, solved ;\n", data=data)
        solution = SolutionFile(example.directory / f"{name}.sl4")
        reference, shocks = reference_solution(equations, solution)
        self.assertEqual(len(shocks), len(equations.columns) - equations.rows)
        others = {variable: value for (variable, _), value in solution.shocks.items() if variable != "tx"}
        self.assertEqual(others, {"t_import_src": -1.0, "aoreg": 2.0, "qo": 5.0})
        self.assertEqual(sorted(set(shocks) - {0.0}), [-1.0, -0.5, 2.0, 5.0])
        largest = max(abs(value) for value in reference.values())
        self.assertGreater(largest, 1.0)
        # single precision: the program's entries, factors and results carry about 7 figures, of which a solve
        # without refinement loses up to four on these systems (a faulty solve then fails the program's own
        # check of the residuals)
        relative = 5e-3 if path.endswith("nir") else 1e-5
        for column, value in reference.items():
            self.assertAlmostEqual(solution.results[column], value, delta=relative * (abs(value) + 0.1 * largest),
                                   msg=f"{column}")
        self.assertEqual(len(reference), equations.rows)


if __name__ == "__main__":
    unittest.main()
