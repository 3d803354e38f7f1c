"""Puts the catalogues and the statement groups together."""

from dataclasses import dataclass, field
from pathlib import Path

from .catalogues import Catalogues, read_catalogues
from .complementarities import Complementarity, load_complementarities
from .statement_parser import read_statements
from .statements import Group

MODEL_DIRECTORY = Path(__file__).resolve().parents[2] / "model"


@dataclass
class Model(Catalogues):
    groups: list[Group] = field(default_factory=list)
    directory: Path = MODEL_DIRECTORY
    complementarities: list[Complementarity] = field(default_factory=list)

    def statements(self, kind=object) -> list:
        """The statements of all groups in the order of a pass, or only those of one class."""
        return [statement for group in self.groups for statement in group.statements if isinstance(statement, kind)]


def model_directory(model: Catalogues, directory: Path | None = None) -> Path:
    """The directory given, else the one from which the model was read."""
    return Path(directory) if directory is not None else getattr(model, "directory", MODEL_DIRECTORY)


def load_model(directory: Path = MODEL_DIRECTORY) -> Model:
    directory = Path(directory)
    model = Model(directory=directory)
    read_catalogues(directory, model)
    for path in sorted((directory / "statements").glob("group*.txt")):
        model.groups.append(Group(int(path.stem.removeprefix("group")), read_statements(path, model)))
    model.complementarities = load_complementarities(model, directory)
    return model
