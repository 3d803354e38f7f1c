"""Generates the model's arrays, their catalogues, and the names by which generated routines know them."""

from dataclasses import dataclass
from itertools import groupby

from yarvmodel import Coefficient, Model, Subset, Variable

from .source_text import SourceText

LAST_OF_FIRST_HALF = 300


@dataclass(frozen=True)
class StoredArray:
    module: str
    name: str
    owner: Coefficient | Variable
    element_type: str = "float"

    @property
    def dimensions(self) -> list[str]:
        names = [model_set.name for model_set in self.owner.sets]
        if not names or (isinstance(self.owner, Variable) and self.owner.first_extent_is_one):
            return ["kOneElement", *names[1:]]
        return names

    @property
    def declaration(self) -> str:
        return f"Array<{self.element_type}, {len(self.dimensions)}> {self.name};"


def subset_name(subset: Subset) -> str:
    return f"{subset.small.name}_in_{subset.big.name}"


def _catalogues(model: Model) -> dict[str, list[StoredArray]]:
    return {
        "coefficient": [StoredArray("yarv_c11" if c.number <= LAST_OF_FIRST_HALF else "yarv_c12", f"c{c.number:05}",
                                    c, "int" if c.integer else "float") for c in model.coefficients],
        "update": [StoredArray("yarv_u11", f"u{c.number:05}", c) for c in model.coefficients if c.updated],
        "variable": [StoredArray("yarv_v1", f"v{v.number:05}", v) for v in model.variables if v.has_values],
    }


def _declare(out: SourceText, arrays: list[StoredArray], form: str):
    for module, members in groupby(arrays, lambda array: array.module):
        with out.namespace(f"yarv::{module}"):
            for array in members:
                out.line(form.format(array))


def _arrays_header(catalogues) -> str:
    out = SourceText()
    out.comment("The arrays of the coefficients (c), updated coefficients (u) and variables (v), by serial number.")
    out.line("#pragma once")
    out.line()
    out.include("frame/frame.h")
    for arrays in catalogues.values():
        _declare(out, arrays, "extern {0.declaration}  // {0.owner.name}")
    return out.text()


def _catalogue_source(kind: str, arrays: list[StoredArray]) -> str:
    out = SourceText()
    out.include("generated/storage/model_names.h", "modelrun/storage/storage.h")
    _declare(out, arrays, "{0.declaration}")
    with out.namespace("yarv"):
        out.line("using namespace model;")
        out.line()
        with out.block("constexpr StoredArray kArrays[] =", "};"):
            for array in arrays:
                out.line(f"{{{array.owner.number}, &{array.module}::{array.name}, "
                         f"{{{', '.join(array.dimensions)}}}}},")
        out.line(f"const StorageCatalogue {kind}_arrays = kArrays;")
    return out.text()


def _names_header(model: Model, coefficients: list[StoredArray]) -> str:
    out = SourceText()
    out.comment("The model's own names for its set numbers, subset numbers and coefficient arrays.")
    out.line("#pragma once")
    out.line()
    out.include("generated/storage/arrays.h")
    with out.namespace("yarv::model"):
        for model_set in model.sets:
            out.line(f"inline constexpr int {model_set.name} = {model_set.number};")
        out.line()
        for subset in model.subsets:
            out.line(f"inline constexpr int {subset_name(subset)} = {subset.number};")
        out.line()
        for array in coefficients:
            out.line(f"inline constexpr auto& {array.owner.name} = {array.module}::{array.name};")
    return out.text()


def storage_files(model: Model) -> dict[str, str]:
    catalogues = _catalogues(model)
    files = {"arrays.h": _arrays_header(catalogues), "model_names.h": _names_header(model, catalogues["coefficient"])}
    files |= {f"{kind}_arrays.cpp": _catalogue_source(kind, arrays) for kind, arrays in catalogues.items()}
    return {f"generated/storage/{name}": text for name, text in files.items()}
