"""Puts a world's sets, flows and parameters on the files and headers that the model description names."""

from itertools import product
from pathlib import Path
from random import Random

from header_array import Dimension, RealArray, Strings, integers, write_file
from yarvmodel import Place, load_choices, load_model

from .flows import balanced_flows
from .parameters import parameters

LONG_NAME_WIDTH = 70


def write_database(world, directory, seed=1, zeros=False):
    """Writes one file per logical file, named after it: sets.har, data.har and parameters.har. With `zeros`, the
    flows have the empty cells that the model accepts (see balanced_flows)."""
    model = load_model()
    choices = load_choices(model)
    random = Random(seed)
    values = balanced_flows(world, random, zeros) | parameters(world, random)
    headers = {file: [] for file in choices.files}
    for model_set, source in choices.elements.items():
        if isinstance(source, Place):
            elements = list(world.sets[model_set.name])
            headers[source.file].append(Strings(source.header, elements, long_name=model_set.label))
    for coefficient, place in choices.reads.items():
        if place.file:
            headers[place.file].append(_array(coefficient, place.header, values[coefficient.name], world))
    Path(directory).mkdir(parents=True, exist_ok=True)
    for file, contents in headers.items():
        write_file(Path(directory, f"{file.lower()}.har"), contents)


def _array(coefficient, header, values, world):
    dimensions = [Dimension(each.name, list(world.sets[each.name])) for each in coefficient.sets]
    last_index_first = product(*(dimension.elements for dimension in reversed(dimensions)))
    flat = [values[key[::-1]] for key in last_index_first]
    long_name = coefficient.label[:LONG_NAME_WIDTH]
    if coefficient.integer:
        return integers(header, flat, long_name)
    sizes = [len(dimension.elements) for dimension in dimensions]
    return RealArray(header, sizes, flat, long_name, dimensions, coefficient.name)
