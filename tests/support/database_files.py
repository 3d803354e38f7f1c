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


def built_database(size):
    return BUILD_DIRECTORY / "databases" / size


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
