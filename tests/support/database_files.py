"""A database on disk, seen as the model sees it."""

import os
from pathlib import Path

from formula_evaluator import Evaluator
from header_array import read_file
from yarvmodel import FixedElements, Place, SetExpression, load_choices, load_model

MODEL = load_model()
CHOICES = load_choices(MODEL)
REPOSITORY = Path(__file__).resolve().parents[2]
BUILD_DIRECTORY = Path(os.environ.get("YARV_BUILD_DIR", REPOSITORY / "build"))
# The sanitizer build runs many times slower: long numerical runs there prove nothing that the release build's
# don't, so the tests leave out their largest cases.
SANITIZED = os.environ.get("YARV_SANITIZED") == "1"
# A build that asks for it (the sanitizer build does, by its CMake option YARV_TEST_SMALLEST_DATABASES) runs the
# heavy tests of the program on the smallest database that reaches what they test; the release build keeps the
# sizes. The sanitizer build looks for faults of memory and undefined behaviour, which a small database reaches as
# well as a large one.
SMALLEST_DATABASES = os.environ.get("YARV_TEST_SMALLEST_DATABASES") == "1"


def built_database(size):
    return BUILD_DIRECTORY / "databases" / size


def database_of(size, smallest):
    """The database of a heavy test: its size, or the smallest one that reaches what it tests where the build asks
    for the smallest databases."""
    return smallest if SMALLEST_DATABASES else size


def sizes_of(sizes, smallest):
    """The databases that a test runs on, one after the other: all of the sizes, or only those up to the smallest
    that reaches what it tests where the build asks for the smallest databases."""
    return sizes[:sizes.index(smallest) + 1] if SMALLEST_DATABASES else sizes


class Database:
    """elements[set name] lists the set's elements; data[coefficient name] is the array that is read for it."""

    def __init__(self, directory):
        files = {file: read_file(Path(directory, f"{file.lower()}.har")) for file in CHOICES.files}
        self.data = {c.name: files[place.file][place.header] for c, place in CHOICES.reads.items() if place.file}
        self.elements = {}
        for model_set in MODEL.sets:
            self.elements[model_set.name] = self._elements_from(CHOICES.elements[model_set], files)

    def _elements_from(self, source, files):
        match source:
            case Place():
                return files[source.file][source.header].values
            case FixedElements():
                return list(source.names)
            case SetExpression(operator="union"):
                return list(dict.fromkeys(self.elements[source.left.name] + self.elements[source.right.name]))
            case SetExpression(operator="-"):
                removed = self.elements[source.right.name]
                return [name for name in self.elements[source.left.name] if name not in removed]
        return [name for name, flag in zip(self.elements["ENDOWMENTS"], self.data["IS_SLUGGISH"].values) if flag > 0]

    def evaluate(self):
        """An Evaluator that holds every coefficient after the first pass."""
        evaluator = Evaluator(MODEL, self.elements)
        evaluator.first_pass({name: array.values for name, array in self.data.items()})
        return evaluator
