"""Unformatted sequential records and the fields inside them."""

import struct

TAG = b"    "  # begins every record that is not a header or marker
WORDS_PER_RECORD = 8000
CHARACTERS_PER_RECORD = 30000


class FormatError(ValueError):
    """The bytes are not a well-formed file."""


def text(value, width):
    """A blank-padded text field. Too long a text is refused, never cut."""
    if len(value) > width:
        raise ValueError(f"{value!r} is longer than {width} characters")
    return value.encode("latin-1").ljust(width)


def texts(values, width):
    return b"".join(text(value, width) for value in values)


def ints(*values):
    """Integer fields; True and False give logical fields."""
    return struct.pack(f"<{len(values)}i", *values)


def reals(values):
    return struct.pack(f"<{len(values)}f", *values)


def tagged(*fields):
    return TAG + b"".join(fields)


def counted_down(payloads):
    """A run of tagged records, each led by the number of records still to come."""
    return [tagged(ints(len(payloads) - done), payload) for done, payload in enumerate(payloads)]


def chunks(values, capacity):
    """Consecutive slices of the values; no values still give one, empty, slice."""
    return [values[start : start + capacity] for start in range(0, max(len(values), 1), capacity)]


def string_records(values, width, capacity_width=None):
    """The records of a vector of strings; some writers size them for a wider string than they write."""
    capacity = (CHARACTERS_PER_RECORD - 4) // (capacity_width or width)
    return counted_down([ints(len(values), len(part)) + texts(part, width) for part in chunks(values, capacity)])


def join_records(records):
    """The bytes of a file: each record between two copies of its length."""
    return b"".join(ints(len(record)) + record + ints(len(record)) for record in records)


def split_records(data):
    records, start = [], 0
    while start < len(data):
        length = data[start : start + 4]
        end = start + 4 + int.from_bytes(length, "little")
        if len(length) < 4 or data[end : end + 4] != length:
            raise FormatError(f"broken record frame at byte {start}")
        records.append(data[start + 4 : end])
        start = end + 4
    return records


class Fields:
    """Takes the fields of one tagged record from left to right."""

    def __init__(self, record):
        if record[:4] != TAG:
            raise FormatError(f"expected a blank tag, found {record[:4]!r}")
        self._record = record
        self._position = 4

    def _take(self, size):
        if not 0 <= size <= len(self._record) - self._position:
            raise FormatError("record too short")
        self._position += size
        return self._record[self._position - size : self._position]

    def text(self, width):
        return self._take(width).decode("latin-1").rstrip(" ")

    def texts(self, count, width):
        return [self.text(width) for _ in range(count)]

    def int(self):
        return self.ints(1)[0]

    def ints(self, count):
        field = self._take(4 * count)
        return list(struct.unpack(f"<{count}i", field))

    def reals(self, count):
        field = self._take(4 * count)
        return list(struct.unpack(f"<{count}f", field))

    def left(self):
        """The number of bytes not yet taken."""
        return len(self._record) - self._position

    def finish(self):
        if self._position != len(self._record):
            raise FormatError("record too long")


class RecordStream:
    """Hands out the records of a file in order."""

    def __init__(self, data):
        self._records = split_records(data)
        self._position = 0

    def at_end(self):
        return self._position == len(self._records)

    def raw(self):
        if self.at_end():
            raise FormatError("unexpected end of file")
        self._position += 1
        return self._records[self._position - 1]

    def fields(self):
        return Fields(self.raw())

    def run(self):
        """Yields the fields of each record of a counted-down run, and checks that the caller took them all."""
        fields = self.fields()
        remaining = fields.int()
        while True:
            yield fields
            fields.finish()
            if remaining == 1:
                return
            fields, remaining = self.fields(), remaining - 1
            if fields.int() != remaining:
                raise FormatError("records do not count down")

    def strings(self, width):
        """A vector of strings."""
        values = []
        for fields in self.run():
            total, count = fields.ints(2)
            values += fields.texts(count, width)
        if len(values) != total:
            raise FormatError(f"{len(values)} strings where {total} were announced")
        return values
