"""Reads Solution files of write type "4b", strictly.

Such a file is a run of arrays, each opened by a record that holds only its 4-character name and followed
directly by its data records, which carry no description: the layout of each array is known by its name.
The identity headers and a few others are written with a description even there, and are read as on a
Header Array file. The arrays come back under the names that the same values have on a Header Array
("ha") Solution file, so that the two can be compared name by name: the list of a pointer list under the
list's own name (OREL, ORNL, SHCL, CMNL), the shock values under SHOC, VNCP apart from VARS, the four subset
vectors of SSI1 apart, and subtotal s under the names that a Header Array file gives to a group of one
subtotal (00sC, 00sL, 00sS), with the descriptions under STDS.
"""

from pathlib import Path

from .headers import Matrix, Strings
from .reader import decode, read_file
from .records import TAG, FormatError, Fields, join_records, split_records

_DESCRIPTION_TYPES = {b"1C", b"2I", b"2R", b"RE", b"RL", b"02"}
_STORAGES = {b"FULL", b"SPSE"}
DESCRIPTION_WIDTH = 77  # of a subtotal's and a levels column's description

_STRING_ARRAYS = {"VCNM", "VCS0", "VCT0", "VCL0", "VDSC", "STNM", "STLB", "STIM", "ELST", "STTP", "VCLB", "VCST",
                  "VCTP", "LVOK", "ANCL"}
_INTEGER_ARRAYS = {"VCNI", "VCSP", "VCSN", "PCUM", "SIST", "VCNA", "VCAR", "SSMP"}
_REAL_ARRAYS = {"LINS", "LEVB", "LEVA"}
_POINTER_LISTS = {"OREX", "ORND", "SHCK", "CMND"}
_RENAMED = {"STSZ": "SSZ"}  # the same vector under another name on a Header Array file


def _require(condition, problem):
    if not condition:
        raise FormatError(problem)


def is_4b_file(path):
    """True when the file's write type (header XXWT, among its first six headers) is "4b" or is absent."""
    names = 0
    records = split_records(Path(path).read_bytes())
    for position, record in enumerate(records):
        if record[:4] == TAG:
            continue
        names += 1
        if record[:4] == b"XXWT":
            header = decode(join_records(records[position : position + 3]))[0]
            return header.values[0] == "4b"
        if names == 6:
            break
    return True


class _Array:
    """The data records of one array, taken from left to right."""

    def __init__(self, name, records):
        self.name = name
        self._records = records
        self._position = 0

    def record(self):
        """The fields of the next record."""
        _require(self._position < len(self._records), f"{self.name}: a record is missing")
        self._position += 1
        return Fields(self._records[self._position - 1])

    def one(self, take):
        """What `take` reads from the whole of the next record."""
        fields = self.record()
        value = take(fields)
        fields.finish()
        return value

    def _run(self, take):
        """A vector as a run of records that count down to 1, each with the total and its own count."""
        values, remaining = [], None
        while True:
            fields = self.record()
            countdown, total, count = fields.ints(3)
            _require(remaining is None or countdown == remaining - 1, f"{self.name}: records do not count down")
            _require(0 <= count <= total, f"{self.name}: bad count in a record")
            values += take(fields, count)
            fields.finish()
            remaining = countdown
            if countdown == 1:
                break
        _require(len(values) == total, f"{self.name}: values are missing")
        return values

    def integers(self):
        return self._run(lambda fields, count: fields.ints(count))

    def reals(self):
        return self._run(lambda fields, count: fields.reals(count))

    def strings(self, width=None):
        """The strings and their width, which the records give when the layout does not."""
        widths = set()

        def take(fields, count):
            length = width or (fields.left() // count if count else 0)
            widths.add(length)
            return fields.texts(count, length)

        values = self._run(take)
        found = widths - {0}
        _require(len(found) <= 1, f"{self.name}: strings of several widths")
        return values, width or next(iter(found), 0)

    def finish(self):
        _require(self._position == len(self._records), f"{self.name}: records are left over")


def _integers(name, values):
    return Matrix(name, (len(values), 1), values, data_type="2I")


def _reals(name, values, columns=1):
    return Matrix(name, (len(values) // columns, columns), values, data_type="2R")


def _pointer_list(array, counts_name):
    list_name = counts_name[:3] + "L"
    return [_integers(counts_name, array.integers()), _integers(list_name, array.integers())]


def _text_header(array):
    lines, width = array.one(lambda fields: fields.ints(2))
    return [Strings(array.name, [array.one(lambda fields: fields.text(width)) for _ in range(lines)], width)]


def _subtotals(array):
    slots = array.one(lambda fields: fields.int())
    retained = array.one(lambda fields: fields.int())
    headers, descriptions = [_integers("STLS", [slots, retained])], []
    for slot in range(1, slots + 1):
        _require(array.one(lambda fields: fields.int()) == slot, f"STLS: subtotal {slot} is out of order")
        descriptions.append(array.one(lambda fields: fields.text(DESCRIPTION_WIDTH)))
        counts, listed, results = array.integers(), array.integers(), array.reals()
        _require(len(results) == retained, f"STLS: subtotal {slot} has {len(results)} results")
        group = f"{slot:03d}"
        headers += [_integers(group + "C", counts), _integers(group + "L", listed), _reals(group + "S", results)]
    if slots:
        headers.append(Strings("STDS", descriptions, DESCRIPTION_WIDTH))
    return headers


def _cumulative(array):
    retained = array.one(lambda fields: fields.int())
    values = array.reals()
    _require(len(values) == retained, f"CUMS: {len(values)} values where {retained} are announced")
    return [_reals("CUMS", values)]


def _levels_block(array):
    columns = array.one(lambda fields: fields.int())
    retained = array.one(lambda fields: fields.int())
    values = []
    for column in range(1, columns + 1):
        _require(array.one(lambda fields: fields.ints(2)) == [0, column], f"STLV: column {column} is out of order")
        array.one(lambda fields: fields.text(DESCRIPTION_WIDTH))
        array.integers()  # the retained components, as in CMND and CMNL
        array.integers()
        column_values = array.reals()
        _require(len(column_values) == retained, f"STLV: column {column} has {len(column_values)} values")
        values += column_values
    return [_reals("STLV", values, columns)]


def _model(array):
    model, version, identifier = array.one(lambda fields: (fields.text(8), fields.int(), fields.text(60)))
    return [Strings("MODL", [model, str(version), identifier], 60)]


def _interpret(name, array):
    if name in _STRING_ARRAYS or (name.startswith("E") and name[1:].isdigit()):
        return [Strings(name, *array.strings())]
    if name in _INTEGER_ARRAYS or name in _RENAMED:
        return [_integers(_RENAMED.get(name, name), array.integers())]
    if name in _REAL_ARRAYS:
        return [_reals(name, array.reals())]
    if name in _POINTER_LISTS:
        headers = _pointer_list(array, name)
        return headers + [_reals("SHOC", array.reals())] if name == "SHCK" else headers
    readers = {
        "VARS": lambda: [Strings("VARS", *array.strings(15)), _integers("VNCP", array.integers())],
        "SSI1": lambda: [_integers(part, array.integers()) for part in ("SSLS", "SSBS", "SSIO", "SSMS")],
        "MODL": lambda: _model(array),
        "UVAL": lambda: [_reals("UVAL", [array.one(lambda fields: fields.reals(1)[0])])],
        "CINA": lambda: [Strings("CINA", array.one(lambda fields: fields.texts(2, 1)), 1)],
        "CREI": lambda: [Strings("CREI", array.one(lambda fields: fields.texts(3, 70)), 70)],
        "CMDF": lambda: _text_header(array),
        "STLS": lambda: _subtotals(array),
        "CUMS": lambda: _cumulative(array),
        "LV61": lambda: [],
        "STLV": lambda: _levels_block(array),
    }
    _require(name in readers, f"no known layout for array {name}")
    return readers[name]()


def _described(records):
    """True when the array opens with a description record, as on a Header Array file."""
    return bool(records) and records[0][:4] == TAG and records[0][4:6] in _DESCRIPTION_TYPES \
        and records[0][6:10] in _STORAGES


def _arrays(data):
    """(name record, data records) of each array, in file order."""
    arrays = []
    for record in split_records(data):
        if record[:4] == TAG:
            _require(arrays, "the file does not begin with a name record")
            arrays[-1][1].append(record)
        else:
            arrays.append((record, []))
    return arrays


def read_4b_solution(path):
    """The headers of a "4b" Solution file by name, in file order."""
    headers = {}
    for name_record, records in _arrays(Path(path).read_bytes()):
        if _described(records):
            found = decode(join_records([name_record, *records]))
        else:
            _require(len(name_record) == 4, f"expected a 4-character name, found {name_record[:8]!r}")
            name = name_record.decode("latin-1")
            array = _Array(name, records)
            found = _interpret(name, array)
            array.finish()
        for header in found:
            _require(header.name not in headers, f"header {header.name} occurs twice")
            headers[header.name] = header
    return headers


def read_solution_file(path):
    """The headers of a Solution file of either write type."""
    return (read_4b_solution if is_4b_file(path) else read_file)(path)
