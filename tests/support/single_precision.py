"""The single-precision arithmetic of the checks that work a run's values out again: numpy's float32, and a sum
taken as the program takes it."""

import sys

from database_files import Database
from example_run import ExampleRun
from header_array import read_file

try:
    import numpy
except ImportError:
    # The reference arithmetic is Debian's, installed by scripts/setup.sh for the system's Python.
    sys.path.append("/usr/lib/python3/dist-packages")
    import numpy

f32 = numpy.float32


def total(term, count):
    """sum(k: term(k)) for k from 1 to count: from 0.0, in ascending order, in one accumulator."""
    result = f32(0)
    for k in range(1, count + 1):
        result = f32(result + term(k))
    return result


def coefficient_values(test, size):
    """The element lists of the database of the given size and the coefficient values that a run of
    coefficients.cmf on it writes to its CVL file, by header."""
    example = ExampleRun(test, size)
    result = example.run("coefficients.cmf")
    test.assertEqual(result.returncode, 0, result.stdout[-3000:])
    return Database(example.directory).elements, read_file(example.directory / "coefficients.cvl")
