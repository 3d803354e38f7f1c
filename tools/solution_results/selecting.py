"""Which components of a variable the command line asks for: a whole variable (qxs), one component
(qxs(good1,region1,region2)), or a slice, each argument an element, * for every element of its set, or the name of a
subset of its set (qxs(MARGINS,*,region2)). Names are matched regardless of case, as the model's are; the
components keep the element names as the Solution file spells them."""

import re
from dataclasses import dataclass

from .reading import UserError, variable_of

SELECTION = re.compile(r"\s*([^\s(),]+)\s*(?:\((.*)\))?\s*")
ORDINALS = ["first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth"]


@dataclass
class Selection:
    variable: object  # the Variable of solution_file
    components: list[int]  # the components (from 1) asked for, in the variable's order
    text: str | None = None  # the selection as written, in the file's names, or None for the whole variable

    @property
    def name(self):
        """What the selection is called: the variable's name, or the selection with its arguments."""
        return self.text or self.variable.name


def signature(variable):
    """The variable with its argument sets, as in qxs(GOODS,REGIONS,REGIONS)."""
    return f"{variable.name}({','.join(variable.sets)})" if variable.sets else variable.name


def sets_and_elements(solution, variable):
    """The elements of each set of a variable's arguments, for a message."""
    seen = dict.fromkeys(variable.sets)
    return "; ".join(f"{name}: {', '.join(solution.sets.get(name, []))}" for name in seen)


def ordinal(place):
    return ORDINALS[place] if place < len(ORDINALS) else f"argument {place + 1}"


def argument_elements(solution, variable, place, argument, text):
    """The elements (as the file spells them) that one argument of a selection stands for."""
    set_name = variable.sets[place]
    elements = solution.sets.get(set_name, [])
    if argument == "*":
        return list(elements)
    by_name = {element.lower(): element for element in elements}
    if argument.lower() in by_name:
        return [by_name[argument.lower()]]
    subsets = {name.lower(): name for name in solution.sets}
    if argument.lower() in subsets:
        subset = solution.sets[subsets[argument.lower()]]
        if all(element.lower() in by_name for element in subset):
            return [by_name[element.lower()] for element in subset]
        raise UserError(f"{text}: the set {subsets[argument.lower()]} is not a subset of {set_name}, the "
                        f"{ordinal(place)} argument of {signature(variable)} ({sets_and_elements(solution, variable)})")
    raise UserError(f"{text}: {argument} is neither an element of {set_name}, the {ordinal(place)} argument of "
                    f"{signature(variable)}, nor a subset of it ({sets_and_elements(solution, variable)})")


def select(solution, text):
    """The Selection that a command-line word asks for."""
    match = SELECTION.fullmatch(text)
    if not match:
        raise UserError(f"cannot read {text} as a variable or its components: write qxs, "
                        f"qxs(good1,region1,region2), qxs(good1,*,region2) or qxs(MARGINS,*,*)")
    name, inside = match.groups()
    variable = variable_of(solution, name)
    if inside is None:
        return Selection(variable, list(range(1, len(variable.components) + 1)))
    arguments = [argument.strip().strip('"').strip() for argument in inside.split(",")] if inside.strip() else []
    if "" in arguments or len(arguments) != len(variable.sets):
        if not variable.sets:
            raise UserError(f"{text}: {variable.name} has no arguments: name it alone")
        count = len(variable.sets)
        raise UserError(f"{text}: {signature(variable)} takes {count} argument{'s' if count != 1 else ''}, each an "
                        f"element, * or a subset of its set ({sets_and_elements(solution, variable)})")
    chosen = [argument_elements(solution, variable, place, argument, text) for place, argument in enumerate(arguments)]
    wanted = [set(elements) for elements in chosen]
    components = [number for number, elements in enumerate(variable.components, 1)
                  if all(element in allowed for element, allowed in zip(elements, wanted))]
    written = [argument if argument == "*" else
               (chosen[place][0] if len(chosen[place]) == 1 and argument.lower() == chosen[place][0].lower() else
                next(name for name in solution.sets if name.lower() == argument.lower()))
               for place, argument in enumerate(arguments)]
    return Selection(variable, components, f"{variable.name}({','.join(written)})")
