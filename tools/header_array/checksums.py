"""The checksums of the headers of a file, in a header "XXCS" of their own, last on the file.

Every record of the file counts with the header whose header record comes last before it (a header record is one
that does not begin with four blanks): its length as four little-endian bytes, then its bytes, into the 64-bit
FNV-1a checksum of that header. XXCS holds one entry of 20 characters for each header in file order: the header's
four characters and its checksum in 16 lower-case hexadecimal digits. A reader that finds the entries differ from
the file's own headers knows the file is not as it was written.
"""

from .headers import Strings
from .records import ints, join_records, split_records
from .writer import encode

CHECKSUM_HEADER = "XXCS"
ENTRY_WIDTH = 20
LONG_NAME = "Checksums of the headers above (header, FNV-1a of its records)"

_FNV_START = 14695981039346656037
_FNV_PRIME = 1099511628211
_MASK = 2**64 - 1


def fnv1a(data, checksum=_FNV_START):
    for byte in data:
        checksum = ((checksum ^ byte) * _FNV_PRIME) & _MASK
    return checksum


def is_header_record(record):
    return len(record) > 0 and record[:4].rstrip(b" ") != b""


def header_checksums(records):
    """(header, checksum) for each header of the records, in file order."""
    found = []
    for record in records:
        if is_header_record(record):
            found.append([record[:4].decode("latin-1"), _FNV_START])
        elif not found:
            # Records before the first header count with a header of no name: a sound file has none.
            found.append(["", _FNV_START])
        found[-1][1] = fnv1a(record, fnv1a(ints(len(record)), found[-1][1]))
    return [(name, checksum) for name, checksum in found]


def checksum_records(records):
    """The records of the header XXCS for a file of these records, which must not have one already."""
    records = list(records)
    if any(record == CHECKSUM_HEADER.encode() for record in records):
        raise ValueError("the records already end with their checksums")
    entries = [name.ljust(4)[:4] + f"{checksum:016x}" for name, checksum in header_checksums(records)]
    return split_records(encode([Strings(CHECKSUM_HEADER, entries, ENTRY_WIDTH, LONG_NAME)]))


def with_checksums(records):
    """The records followed by those of their checksums."""
    records = list(records)
    return records + checksum_records(records)


def encode_with_checksums(headers):
    """The bytes of a file of the headers (less any checksums they held) with their checksums."""
    kept = [header for header in headers if header.name != CHECKSUM_HEADER]
    return join_records(with_checksums(split_records(encode(kept))))


def without_checksums(records):
    """The records of a file up to its checksums: the file as a program without them wrote it."""
    records = list(records)
    return records[: records.index(CHECKSUM_HEADER.encode())] if CHECKSUM_HEADER.encode() in records else records


__all__ = ["CHECKSUM_HEADER", "encode_with_checksums", "header_checksums", "with_checksums", "without_checksums"]
