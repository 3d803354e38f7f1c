"""Header Array files in Python, independent of the program's own C++ code so that each checks the other.

    write_file(path, [Strings("NAME", ["a", "b"]), integers("SIZE", [3]), RealArray("FLOW", (2, 3), values)])
    headers = read_file(path)        # dict by header name, in file order
    headers["FLOW"][1, 2]            # zero-based indices

`python3 -m header_array FILE [HEADER...]` lists a file.
"""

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
    "read_file",
    "write_file",
]
