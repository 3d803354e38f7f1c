"""Turns the model description into the C++ of generated/."""

from yarvmodel import Model, load_system

from .equations import equation_files
from .groups import group_files
from .solution_groups import solution_group_files
from .source_text import BANNER
from .storage import storage_files


def generated_files(model: Model) -> dict[str, str]:
    """The text of every generated file, by its path from the top of the repository."""
    return storage_files(model) | group_files(model) | solution_group_files(model) | equation_files(load_system(model))
