"""Writes Header Array files."""

import itertools
import math
from pathlib import Path

from .headers import MAX_RANK, NAME_WIDTH, Matrix, NameWidths, RealArray, Strings, labelled_sets
from .records import (
    WORDS_PER_RECORD,
    chunks,
    counted_down,
    ints,
    join_records,
    reals,
    string_records,
    tagged,
    text,
    texts,
)

LONG_NAME_WIDTH = 70
VERSION_2_NAME_LIMIT = 40


def write_file(path, headers, version=1):
    Path(path).write_bytes(encode(headers, version))


def encode(headers, version=1):
    """The bytes of a file of the headers. Only version 2 has room for long header, set and element names."""
    return join_records(record for header in headers for record in _header_records(header, version))


def _header_records(header, version):
    widths = NameWidths() if version == 1 else _measure_names(header)
    yield from _description_1(header) if version == 1 else _description_2(header, widths)
    match header:
        case Strings():
            yield from string_records(header.values, header.width)
        case Matrix():
            yield from _matrix_records(header)
        case RealArray():
            if header.dimensions is not None:
                yield from _label_records(header, widths, NAME_WIDTH if version == 1 else VERSION_2_NAME_LIMIT)
            yield from _sparse_records(header) if header.sparse else _full_records(header)


def _storage(header):
    return b"SPSE" if getattr(header, "sparse", False) else b"FULL"


def _shape(header):
    return ints(len(header.sizes), *header.sizes)


def _description_1(header):
    yield text(header.name, 4)
    yield tagged(text(header.data_type, 2), _storage(header), text(header.long_name, LONG_NAME_WIDTH), _shape(header))


def _description_2(header, widths):
    long_name = header.long_name or " "
    dimensions = getattr(header, "dimensions", None) or []
    yield text(header.name[:4], 4)
    yield tagged(b"02", _storage(header), text(long_name[:LONG_NAME_WIDTH], LONG_NAME_WIDTH), ints(1, 2))
    yield tagged(ints(5, len(header.name), len(long_name), widths.set, widths.element, widths.coefficient))
    yield tagged(ints(True, 2, len(labelled_sets(dimensions)), len(_written_elements(dimensions))))
    yield tagged(ints(0, 1))
    yield tagged(text(header.name, len(header.name)))
    yield tagged(text(header.data_type, 2), _storage(header), _shape(header))
    yield tagged(text(long_name, len(long_name)))
    yield tagged(ints(1 if header.data_type == "1C" else 4))


def _fixed_elements(dimensions):
    return [dimension.elements[0] for dimension in dimensions if dimension.code == "e"]


def _written_elements(dimensions):
    return [name for each in labelled_sets(dimensions) for name in each.elements] + _fixed_elements(dimensions)


def _measure_names(header):
    if header.data_type != "RE":
        return NameWidths()
    set_names = [dimension.set_name for dimension in header.dimensions]
    groups = set_names, _written_elements(header.dimensions), [header.coefficient]
    return NameWidths(*(max([1, *map(len, names)]) for names in groups))


def _label_records(header, widths, capacity_width):
    dimensions = header.dimensions
    blocks, fixed = labelled_sets(dimensions), _fixed_elements(dimensions)
    yield tagged(
        ints(len(blocks), True, len(dimensions)),
        text(header.coefficient, widths.coefficient),
        ints(True),
        texts([dimension.set_name for dimension in dimensions], widths.set),
        texts([dimension.code for dimension in dimensions], 1),
        ints(*(dimension.fixed_position for dimension in dimensions), len(fixed)),
        texts(fixed, widths.element),
    )
    for dimension in blocks:
        yield from string_records(dimension.elements, widths.element, capacity_width)


def _blocks(sizes, values, capacity):
    """Cuts an array into contiguous blocks that fit a record; yields each one's index ranges and values."""
    if len(values) <= capacity:
        yield [bound for size in sizes for bound in (1, size)], values
        return
    cut = max(rank for rank in range(len(sizes)) if math.prod(sizes[:rank]) <= capacity)
    slab = math.prod(sizes[:cut])
    whole = [bound for size in sizes[:cut] for bound in (1, size)]
    start = 0
    for outer in itertools.product(*(range(1, size + 1) for size in reversed(sizes[cut + 1 :]))):
        single = [bound for index in reversed(outer) for bound in (index, index)]
        for run in chunks(range(1, sizes[cut] + 1), capacity // slab):
            yield [*whole, run[0], run[-1], *single], values[start : start + slab * len(run)]
            start += slab * len(run)


def _matrix_records(header):
    pack = reals if header.data_type == "2R" else lambda values: ints(*values)
    blocks = _blocks(header.sizes, header.values, WORDS_PER_RECORD - 9)
    return counted_down([ints(*header.sizes, *ranges) + pack(values) for ranges, values in blocks])


def _full_records(header):
    payloads = [ints(MAX_RANK, *header.sizes)]
    for ranges, values in _blocks(header.sizes, header.values, WORDS_PER_RECORD - 4):
        payloads += [ints(*ranges), reals(values)]
    return counted_down(payloads)


def _sparse_records(header):
    positions = [position for position, value in enumerate(header.values, 1) if value != 0]
    yield tagged(ints(len(positions), 4, 4), text("", 80))
    yield from counted_down(
        [
            ints(len(positions), len(part), *part) + reals([header.values[position - 1] for position in part])
            for part in chunks(positions, WORDS_PER_RECORD // 2 - 4)
        ]
    )
