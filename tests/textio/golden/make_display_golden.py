"""Writes the expected Display files of arrays of one to seven dimensions on the tiny database.

The layout is worked out here from the rules of the Display file alone, without the program: labelled tables in
column blocks with row and column totals, part headings, page breaks and collapsed runs of identical rows. The
settings are those of display_golden_test.cpp: width 100, length 40, 3 decimals, pages continued (page 1 with 15
lines used), identical rows collapsed, one-dimensional arrays across the page.

    PYTHONPATH=tools python3 tests/textio/golden/make_display_golden.py build/databases/tiny
"""

import struct
import sys
from pathlib import Path

from header_array import read_file

WIDTH, LENGTH, DECIMALS = 100, 40, 3
FIRST_PAGE, FIRST_LINES = 1, 15
MIN_ROWS = 9
FIELD = max(9, 6, DECIMALS + 6)  # the width of a value field
LABEL = 17

# Synthetic arrays: their sets, the header whose values they repeat, and how many positions share one value.
SYNTHETIC = {
    5: ("SYN5", ["GOODS", "REGIONS", "REGIONS", "ENDOWMENTS", "REGIONS"], "VIMS", 1),
    6: ("SYN6", ["ENDOWMENTS", "GOODS", "REGIONS", "MARGINS", "REGIONS", "GOODS"], "EVFA", 1),
    7: ("SYN7", ["GOODS", "REGIONS", "ENDOWMENTS", "REGIONS", "MARGINS", "GOODS", "REGIONS"], "VIMS", 3),
}
READ = {1: "SAVE", 2: "VDGA", 3: "EVFA", 4: "VTMF"}


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def label_of(k):
    return f"An array of {k} dimensions from the tiny database"


def arrays(database):
    data = read_file(Path(database) / "data.har")
    sets = {}
    for header in READ.values():
        for dimension in data[header].dimensions:
            sets.setdefault(dimension.set_name, list(dimension.elements))
    result = {}
    for k, header in READ.items():
        array = data[header]
        result[k] = (header, [d.set_name for d in array.dimensions], list(array.values))
    for k, (name, names, source, repeat) in SYNTHETIC.items():
        values = list(data[source].values)
        count = 1
        for each in names:
            count *= len(sets[each])
        result[k] = (name, names, [values[(n // repeat) % len(values)] for n in range(count)])
    return sets, result


def centred(text, width):
    if len(text) > width:
        return text[:width - 2] + ".."
    left = (width - len(text)) // 2
    return (" " * left + text).ljust(width)


def value_field(value):
    field = f"{value:{FIELD}.{DECIMALS}f}"
    return field if len(field) == FIELD else "*" * FIELD


class Display:
    def __init__(self, sets):
        self.sets = sets
        self.lines = []
        self.page = FIRST_PAGE
        self.used = FIRST_LINES

    def out(self, line):
        self.lines.append(line.rstrip(" ") or " ")

    # ---- one coefficient ----
    def display(self, name, set_names, values, label):
        sizes = [len(self.sets[s]) for s in set_names]
        subscript = "(" + ",".join(set_names) + ")"
        self.top = ["Page %1 of this Display file", "-" * (WIDTH - 4)]
        self.part = ["+" * 200, f"Display of (all of) '{name}{subscript}'.",
                     f" This coefficient is of size {'x'.join(map(str, sizes))}.", label, ""]
        self.once = len(self.part)
        self.print_all = True
        varying = [k for k, size in enumerate(sizes) if size >= 2]
        rows_dim = varying[0] if varying else None
        cols_dim = varying[1] if len(varying) > 1 else None
        looped = varying[2:]
        combinations = [[]]
        for k in looped:  # the first looped dimension changes fastest
            combinations = [c + [p] for p in range(1, sizes[k] + 1) for c in combinations]
        for combination in combinations:
            at = dict(zip(looped, combination))
            selectors, positions = [], []
            for k, size in enumerate(sizes):
                if k in (rows_dim, cols_dim):
                    selectors.append(set_names[k])
                    positions.append(f"1-{size}")
                elif k in at:
                    selectors.append('"' + self.sets[set_names[k]][at[k] - 1] + '"')
                    positions.append(str(at[k]))
                else:
                    selectors.append(set_names[k])
                    positions.append("1")
            headings = [f" Next submatrix contains numbers from {name}({','.join(selectors)}) part, which are",
                        f"  positions ({', '.join(positions)}) of {name}{subscript}."]

            def value(i, j):
                place = [1] * len(sizes)
                for k, p in at.items():
                    place[k] = p
                if rows_dim is not None:
                    place[rows_dim] = i
                if cols_dim is not None:
                    place[cols_dim] = j
                offset, stride = 0, 1
                for k, size in enumerate(sizes):
                    offset += (place[k] - 1) * stride
                    stride *= size
                return values[offset]

            nrows = sizes[rows_dim] if rows_dim is not None else 1
            ncols = sizes[cols_dim] if cols_dim is not None else 1
            row_set = set_names[rows_dim] if rows_dim is not None else None
            col_set = set_names[cols_dim] if cols_dim is not None else None
            if len(varying) == 1:  # across the page
                matrix = [[value(j, 1) for j in range(1, nrows + 1)]]
                nrows, ncols, row_set, col_set = 1, nrows, None, row_set
            else:
                matrix = [[value(i, j) for j in range(1, ncols + 1)] for i in range(1, nrows + 1)]
            self.table(matrix, nrows, ncols, row_set, col_set, headings)
            self.print_all = False

    # ---- one table ----
    def table(self, matrix, nrows, ncols, row_set, col_set, headings):
        form = 1
        if nrows == 1 and ncols == 1:
            form = 2
        elif nrows == 1:
            form = 5
        elif ncols == 1:
            form = 4
        part = self.part + headings
        body = LENGTH - len(self.top) - 0 - 2
        per_block = min((WIDTH - LABEL) // (FIELD + 1), ncols if form in (2, 4) else ncols + 1)
        nclast = ncols % per_block if form in (1, 5) else 0
        end = ncols + 1 if form in (1, 5) else ncols
        print_all = self.print_all
        grand = 0.0
        lpad = (FIELD - 3) // 2
        rpad = FIELD - 3 - lpad
        start = 1
        while start <= end:
            first, last = start, min(start + per_block - 1, ncols)
            totals_only = start > ncols
            with_totals = not totals_only and form in (1, 5) and nclast >= 1 and last == ncols
            shows_totals = with_totals or totals_only
            if totals_only or col_set is None:
                collab = ""
            else:
                collab = (" No. Name" if row_set else " No.").ljust(LABEL)
                collab += "".join(centred(self.sets[col_set][c - 1], FIELD + 1) for c in range(first, last + 1))
            numbers = "  COLUMN".ljust(LABEL) + "".join(
                " " * lpad + f"{c:4d}" + " " * rpad for c in range(first, last + 1))
            if with_totals:
                heading = (numbers + " " * lpad + "ROW",
                           "  ROW".ljust(LABEL) + " " * ((FIELD + 1) * (last - first + 1)) + " " * lpad + "TOTALS")
            elif totals_only:
                heading = (" " * LABEL + " " * lpad + "ROW", "  ROW".ljust(LABEL) + " " * lpad + "TOTALS")
            else:
                heading = (numbers, "  ROW")

            def row_total(i):
                total = 0.0
                for j in range(ncols):
                    total = f32(total + matrix[i][j])
                return total

            def shown(i):
                cells = [] if totals_only else [matrix[i][c - 1] for c in range(first, last + 1)]
                return cells + ([row_total(i)] if shows_totals else [])

            def print_row(i):
                number = i + 1
                if row_set:
                    text = f"{number:4d} " + self.sets[row_set][i][:12].ljust(12)
                else:
                    text = f"     {number:5d}".ljust(LABEL)
                self.out(text + "".join(value_field(v) + " " for v in shown(i)))
                self.used += 1

            def check(i):
                nonlocal print_all
                lead = 0 if print_all else self.once
                new = False
                if i != 0:
                    left, after = body - self.used, nrows - 1 - i
                    new = left <= after and (left <= 0 or (left <= MIN_ROWS and after - left < MIN_ROWS))
                    if not new:
                        return False
                else:
                    new = body - MIN_ROWS - 1 <= self.used + len(part) - lead + (1 if collab.strip() else 0)
                if new:
                    self.page += 1
                    self.out("\f")
                    for line in self.top:
                        self.out(line.replace("%1", str(self.page))[:WIDTH - 1])
                    self.used = len(self.top)
                lead = 0 if print_all else self.once
                if lead < len(part):
                    self.out("")
                    for line in part[lead:]:
                        self.out(line[:WIDTH - 1])
                    self.used += len(part) - lead + 1
                    print_all = False
                self.out("")
                self.out(heading[0])
                self.out(heading[1])
                self.used += 3
                if collab.strip():
                    self.out(collab)
                    self.used += 1
                return new

            last_printed = -1
            for i in range(nrows):
                new = check(i)
                if i == 0 or new:
                    if new and i - 1 > last_printed:
                        self.out(" " * 22 + f"NEXT {i - 1 - last_printed} ROWS ARE IDENTICAL WITH ROW {last_printed + 1}.")
                        self.used += 1
                    print_row(i)
                    last_printed = i
                    continue
                if shown(i) == shown(i - 1):
                    continue
                if i - 1 > last_printed:
                    self.out(" " * 22 + f"NEXT {i - 1 - last_printed} ROWS ARE IDENTICAL WITH ROW {last_printed + 1}.")
                    self.used += 1
                print_row(i)
                last_printed = i
            if nrows - 1 > last_printed:
                self.out(" " * 22 + f"NEXT {nrows - 1 - last_printed} ROWS ARE IDENTICAL WITH ROW {last_printed + 1}.")
                self.used += 1

            if form in (1, 4):
                if totals_only:
                    cells, title, text = [grand], "   MATRIX", "   TOTAL"
                else:
                    cells = []
                    for c in range(first, last + 1):
                        total = 0.0
                        for i in range(nrows):
                            total = f32(total + matrix[i][c - 1])
                        cells.append(total)
                        grand = f32(grand + total)
                    if with_totals:
                        cells.append(grand)
                    title, text = "   COLUMN", "   TOTALS"
                self.out("")
                self.out(title)
                self.out(text.ljust(LABEL) + "".join(value_field(v) + " " for v in cells))
                self.used += 3
            start += per_block


def main(database, directory=Path(__file__).parent):
    sets, all_arrays = arrays(database)
    for k, (name, set_names, values) in all_arrays.items():
        display = Display(sets)
        display.display(name, set_names, values, label_of(k))
        (directory / f"display_{k}d.txt").write_text("".join(line + "\n" for line in display.lines))


if __name__ == "__main__":
    main(sys.argv[1])
