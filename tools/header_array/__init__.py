"""Header Array files in Python, independent of the program's own C++ code so that each checks the other.

    write_file(path, [Strings("NAME", ["a", "b"]), integers("SIZE", [3]), RealArray("FLOW", (2, 3), values)])
    headers = read_file(path)        # dict by header name, in file order
    headers["FLOW"][1, 2]            # zero-based indices

    headers = read_4b_solution(path)  # a Solution file of write type "4b", under the names of an "ha" one
    headers = read_solution_file(path)  # a Solution file of either write type

`python3 -m header_array FILE [HEADER...]` lists a file, of either write type.
"""

from .four_byte import is_4b_file, read_4b_solution, read_solution_file
from .headers import Dimension, Matrix, RealArray, Strings, integers
from .reader import decode, read_file
from .records import FormatError
from .writer import encode, write_file

__all__ = [
    "Dimension",
    "FormatError",
    "Matrix",
    "RealArray",
    "Strings",
    "decode",
    "encode",
    "integers",
    "is_4b_file",
    "read_4b_solution",
    "read_file",
    "read_solution_file",
    "write_file",
]
