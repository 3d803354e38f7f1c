"""The linear system of a run, read with the independent Header Array reader: the whole matrix of an Equations
file in column order, and the closure, shocks and cumulative results of a Solution file, by variable and
component (components numbered from 1 within each variable)."""

from header_array import read_file


def names(header):
    return [value.strip() for value in header.values]


def pointer_list(headers, name, sizes):
    """The components of the class that a pointer list gives, by variable: the counts under `name`, the components
    of the variables that are partly in the class under its list header (the name with an L for its fourth
    letter)."""
    listed = iter(headers[name[:3] + "L"].values)
    components = []
    for count, size in zip(headers[name].values, sizes, strict=True):
        if not 0 <= count <= size:
            raise ValueError(f"{name}: {count} of {size} components")
        components.append(list(range(1, size + 1)) if count == size else [next(listed) for _ in range(count)])
    if next(listed, None) is not None:
        raise ValueError(f"{name}: entries left over in its list")
    return components


class EquationsFile:
    """The matrix of the condensed system: `columns` names the variable and component of each column; the entries
    of column c are entries[pointers[c]:pointers[c + 1]], in the rows (from 1) of row_numbers."""

    def __init__(self, path):
        headers = read_file(path)
        self.rows = headers["NROW"].values[0]
        self.entries, self.row_numbers = headers["NONZ"].values, headers["RPOS"].values
        self.columns = [(name, component) for name, size in zip(names(headers["VARS"]), headers["VNCP"].values)
                        for component in range(1, size + 1)]
        self.pointers = [pointer - 1 for pointer in headers["CPTR"].values] + [len(self.entries)]
        if len(self.pointers) != len(self.columns) + 1 or any(a > b for a, b in zip(self.pointers, self.pointers[1:])):
            raise ValueError(f"{path}: the column pointers do not fit the columns")
        if len(self.row_numbers) != len(self.entries) or not all(1 <= row <= self.rows for row in self.row_numbers):
            raise ValueError(f"{path}: row numbers do not fit the entries or the rows")


class SolutionFile:
    """The closure, the shocks and the cumulative results of a Solution file, by variable name and component."""

    def __init__(self, path):
        headers = read_file(path)
        variables, sizes = names(headers["VARS"]), list(headers["VNCP"].values)
        self.exogenous = {name: set(components)
                          for name, components in zip(variables, pointer_list(headers, "OREX", sizes))}
        self.shocks, self.results = {}, {}
        shock_values, taken = headers["SHOC"].values, 0
        for name, components, start in zip(variables, pointer_list(headers, "SHCK", sizes), headers["PSHK"].values,
                                           strict=True):
            if components and start != taken + 1:
                raise ValueError(f"{name}: its shocks start at {start}, not {taken + 1}")
            for component in components:
                self.shocks[name, component] = shock_values[taken]
                taken += 1
        if taken != len(shock_values):
            raise ValueError(f"{taken} shocked components but {len(shock_values)} shocks")
        values = headers["CUMS"].values
        for name, components, start in zip(variables, pointer_list(headers, "CMND", sizes), headers["PCUM"].values,
                                           strict=True):
            for offset, component in enumerate(components):
                self.results[name, component] = values[start - 1 + offset]

    def is_exogenous(self, column):
        name, component = column
        return component in self.exogenous[name]
