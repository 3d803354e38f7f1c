"""Reads Header Array files strictly: anything left over, missing or out of order is a FormatError."""

import math
from dataclasses import dataclass, field
from pathlib import Path

from .headers import MAX_RANK, Dimension, Matrix, NameWidths, RealArray, Strings, labelled_sets
from .records import FormatError, RecordStream


@dataclass
class _Description:
    name: str
    data_type: str
    storage: str
    long_name: str
    sizes: list[int]
    widths: NameWidths = field(default_factory=NameWidths)


def read_file(path):
    """The headers of a file by name, in file order."""
    headers = {}
    for header in decode(Path(path).read_bytes()):
        _require(header.name not in headers, f"header {header.name} occurs twice")
        headers[header.name] = header
    return headers


def decode(data):
    """The list of headers in the bytes of a file."""
    stream, headers = RecordStream(data), []
    while not stream.at_end():
        description = _read_description(stream)
        _require(description.data_type in _READERS, f"unknown data type {description.data_type}")
        headers.append(_READERS[description.data_type](stream, description))
    return headers


def _require(condition, problem):
    if not condition:
        raise FormatError(problem)


def _read_description(stream):
    name = stream.raw()
    _require(len(name) == 4 and name.strip(), f"expected a header record, found {name[:8]!r}")
    fields = stream.fields()
    description = _Description(
        name.decode("latin-1").rstrip(), fields.text(2), fields.text(4), fields.text(70), fields.ints(fields.int())
    )
    fields.finish()
    return _read_version_2(stream) if description.data_type == "02" else description


def _read_version_2(stream):
    _, name_length, long_name_length, *widths = stream.fields().ints(6)
    stream.raw()  # numbers of sets and elements
    for _ in range(stream.fields().int()):
        stream.raw()
    name = stream.fields().text(name_length)
    fields = stream.fields()
    data_type, storage, sizes = fields.text(2), fields.text(4), fields.ints(fields.int())
    long_name = stream.fields().text(long_name_length)
    stream.raw()  # bytes per element
    return _Description(name, data_type, storage, long_name, sizes, NameWidths(*widths))


def _read_strings(stream, description):
    count, width = description.sizes
    values = stream.strings(width)
    _require(len(values) == count, "the number of strings differs from the description")
    return Strings(description.name, values, width, description.long_name)


def _block_length(sizes, ranges, values_before):
    """The number of values in a block, which must begin where the one before it ended."""
    firsts, lasts = ranges[::2], ranges[1::2]
    start = sum((first - 1) * math.prod(sizes[:rank]) for rank, first in enumerate(firsts))
    _require(start == values_before, "blocks are not contiguous")
    return math.prod(last - first + 1 for first, last in zip(firsts, lasts))


def _read_matrix(stream, description):
    values = []
    for fields in stream.run():
        _require(fields.ints(2) == description.sizes, "matrix sizes differ from the description")
        count = _block_length(description.sizes, fields.ints(4), len(values))
        values += fields.ints(count) if description.data_type == "2I" else fields.reals(count)
    _require(len(values) == math.prod(description.sizes), "values are missing")
    return Matrix(description.name, description.sizes, values, description.long_name, description.data_type)


def _read_real_array(stream, description):
    coefficient, dimensions = _read_labels(stream, description.widths) if description.data_type == "RE" else ("", None)
    sparse = description.storage == "SPSE"
    values = (_read_sparse if sparse else _read_full)(stream, description.sizes)
    return RealArray(
        description.name, description.sizes, values, description.long_name, dimensions, coefficient, sparse
    )


def _read_labels(stream, widths):
    fields = stream.fields()
    block_count, _, rank = fields.ints(3)
    coefficient, has_elements = fields.text(widths.coefficient), fields.int()
    set_names, codes, positions = fields.texts(rank, widths.set), fields.texts(rank, 1), fields.ints(rank)
    fixed_elements = fields.texts(fields.int(), widths.element)
    fields.finish()
    dimensions = [Dimension(name) for name in set_names]
    if not has_elements:
        return coefficient, dimensions
    _require(len(fixed_elements) == codes.count("e"), "wrong number of single elements")
    blocks = {}
    for dimension, code, position in zip(dimensions, codes, positions):
        if code == "e":
            dimension.elements, dimension.fixed_position = [fixed_elements.pop(0)], position
        elif code == "k":
            key = dimension.set_name.upper()
            if key not in blocks:
                blocks[key] = stream.strings(widths.element)
            dimension.elements = blocks[key]
    _require(len(labelled_sets(dimensions)) == block_count, "wrong number of element-name blocks")
    return coefficient, dimensions


def _read_full(stream, sizes):
    values = []
    for number, fields in enumerate(stream.run()):
        if number == 0:
            _require(fields.ints(1 + MAX_RANK) == [MAX_RANK, *sizes], "array sizes differ from the description")
        elif number % 2 == 1:
            count = _block_length(sizes, fields.ints(2 * MAX_RANK), len(values))
        else:
            values += fields.reals(count)
    _require(len(values) == math.prod(sizes), "values are missing")
    return values


def _read_sparse(stream, sizes):
    total = stream.fields().int()
    values, positions = [0.0] * math.prod(sizes), [0]
    for fields in stream.run():
        announced, count = fields.ints(2)
        _require(announced == total, "the number of nonzeros changes")
        for position, value in zip(fields.ints(count), fields.reals(count)):
            _require(positions[-1] < position <= len(values), "positions do not ascend within the array")
            positions.append(position)
            values[position - 1] = value
    _require(len(positions) - 1 == total, "nonzeros are missing")
    return values


_READERS = {"1C": _read_strings, "2I": _read_matrix, "2R": _read_matrix, "RE": _read_real_array, "RL": _read_real_array}
