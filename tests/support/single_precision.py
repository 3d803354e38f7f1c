"""The single-precision arithmetic of the checks that work a run's values out again: numpy's float32, and a sum
taken as the program takes it."""

import sys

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
