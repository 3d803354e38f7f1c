"""Lists results of a Solution file (of either write type) by the names of their components, with the subtotal
columns beside the total, the shocks and the exogenous components marked as such, and each variable's kind
(percentage change or change).

    python3 tools/solution_results.py SOLUTION.sl4 welfare gdp_volume      # every component of those variables
    python3 tools/solution_results.py SOLUTION.sl4 'qxs(good1,region1,region2)'   # one component
    python3 tools/solution_results.py SOLUTION.sl4 'qxs(good1,*,region2)'  # good1's exports to region2, from each
    python3 tools/solution_results.py SOLUTION.sl4 'qxs(MARGINS,*,*)'      # the goods of a subset of GOODS
    python3 tools/solution_results.py SOLUTION.sl4 --largest 5 qxs         # the five largest changes of qxs
    python3 tools/solution_results.py SOLUTION.sl4 qxs --csv > qxs.csv     # for a spreadsheet
    python3 tools/solution_results.py A.sl4 --compare B.sl4 --compare C.sl4 welfare   # simulations side by side
    python3 tools/solution_results.py SOLUTION.sl4 --decomposition welfare # the welfare decomposition by region,
                                                   # of the total and of each subtotal (of each file with --compare)
    python3 tools/solution_results.py SOLUTION.sl4 qxs --chart qxs.png     # a bar chart of qxs's components
    python3 tools/solution_results.py SOLUTION.sl4 qxs pm --largest 8 --chart top.png   # two variables, side by side
    python3 tools/solution_results.py SOLUTION.sl4 --decomposition welfare --chart ev.png  # stacked, by region

(python3 -m solution_results, with tools/ on PYTHONPATH, is the same command.) A variable is named alone, or with
an argument for each of its sets in brackets: an element, * for every element, or the name of a subset of the
set; names are matched regardless of case, and the components listed keep the names as the Solution file spells
them. Quote the brackets and the * from the shell.

With --compare, given once for each other file, a column for each simulation (named by its verbal description, or
by the file's name without its folder and suffix when it has none), then the difference of each from the first
file; a component that is shocked or exogenous is marked for each file, "(exogenous in both files)" or, where the
closures differ, "(exogenous in A.sl4, endogenous in B.sl4)". A shocked component's subtotal columns show the part
of its shock that each subtotal takes (all of it or nothing).

A chart sorts each variable's components by size, names them by their elements (a route as "good1 from region1 to
region2": the model writes the source region before the destination), draws the subtotals (or the simulations of
--compare) as grouped bars with a legend under the bars, puts the unit on the axis and the simulation's
description under the title. A variable of more than 50 components shows its 50 largest changes by magnitude, and
says so, unless --largest asks for another number or --all for every one. Panels side by side share one scale
(unless --own-scales, or their units differ, which the chart then says). A chart too tall for a screen is written
as pages, qxs-01.png, qxs-02.png and so on, each on the same scale; the tool says which. The chart of
--decomposition stacks the contributions of each region, the gains to the right of 0 and the losses to the left,
and marks their total, the variable itself. A decomposition that a file cannot give (the variables it needs are not
on the file, or the run did not retain its contributions) is refused, and says why.

A Solution file of a run with "SSL = all ;" or "SSL = last ;" holds, beside the total (the extrapolated result),
the results of the separate calculations: they are shown as such ("4-step calculation"), after any subtotals, and
a chart labels each bar with its calculation ("2-step", "extrapolated") and its own value.

Values are printed to six significant figures; --csv writes nine, all that a Solution file's single-precision
values hold, and gives each element of a component a column of its own; with --compare it is one table with a
column for each file, and a status column for each ("status: NAME"). An exogenous component's value is its shock,
or 0 when it is not shocked; an endogenous component that the Solution file does not retain is left blank.
"""

import argparse
import csv
import signal
import sys

from .charts import CHART_BARS, chart_figures, decomposition_figure, save_chart, save_pages
from .reading import UserError, load, simulation_names
from .selecting import select
from .tables import (comparison, csv_heading, decomposition, element_columns, full_figure, listing, print_table,
                     region_table, write_csv)


def run(arguments):
    solutions = [load(arguments.solution)] + [load(path) for path in arguments.compare or []]
    names = simulation_names(solutions)
    writer = csv.writer(sys.stdout) if arguments.csv else None
    if arguments.decomposition:
        heading, columns, tables = decomposition(solutions, names, arguments.decomposition)
        if writer:
            writer.writerow(["region", "result"] + columns)
            for title, rows, _ in tables:
                for region, _, values in rows:
                    writer.writerow([region, title] + [full_figure(value) for value in values])
        else:
            for _, rows, what in tables:
                print_table(region_table(f"{arguments.decomposition}, {what}: {heading}", columns, rows), "region")
    selections = [select(solutions[0], text) for text in arguments.variables]
    elements = element_columns([selection.variable for selection in selections])
    for number, selection in enumerate(selections):
        if len(solutions) > 1:
            table = comparison(solutions, names, selection, arguments.largest)
        else:
            table = listing(solutions[0], selection, arguments.largest)
        if writer:
            if number == 0:
                writer.writerow(csv_heading(elements, table, names))
            write_csv(writer, selection.variable, table, len(elements))
        else:
            print_table(table)
    if arguments.chart and arguments.decomposition:
        save_chart(arguments.chart, decomposition_figure(solutions, names, arguments.decomposition,
                                                         arguments.own_scales))
    elif arguments.chart:
        figures = chart_figures(solutions, names, selections, arguments.largest, arguments.all, arguments.own_scales)
        paths = save_pages(arguments.chart, figures)
        if len(paths) > 1:
            print(f"The chart is too tall for one image: it is drawn on {len(paths)} pages, in order "
                  f"{', '.join(paths)}", file=sys.stderr if writer else sys.stdout)


def main():
    parser = argparse.ArgumentParser(prog="solution_results", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solution")
    parser.add_argument("variables", nargs="*", metavar="variable",
                        help="a variable, or some of its components: qxs, qxs(good1,region1,region2), "
                             "qxs(good1,*,region2), qxs(MARGINS,*,*)")
    parser.add_argument("--largest", type=int, metavar="N", help="only the N largest changes, by magnitude")
    parser.add_argument("--csv", action="store_true", help="comma-separated values, for a spreadsheet")
    parser.add_argument("--compare", metavar="OTHER.sl4", action="append",
                        help="another Solution file, side by side; give it once for each file")
    parser.add_argument("--decomposition", metavar="VARIABLE",
                        help="tables by region of the parts of welfare: of the total and of each subtotal, or of "
                             "each file and its difference from the first with --compare")
    parser.add_argument("--chart", metavar="FILE.png|FILE.svg",
                        help="a bar chart of the variables' components, side by side, sorted by size, with the "
                             "subtotals (or the files of --compare) as grouped bars; with --decomposition, the "
                             "contributions of each region stacked, and their total marked")
    parser.add_argument("--all", action="store_true",
                        help=f"a chart draws every component, not the {CHART_BARS} largest of a variable that has "
                             f"more (on several pages when they do not fit on one)")
    parser.add_argument("--own-scales", action="store_true",
                        help="each panel of a chart on a scale of its own, not one scale for all")
    arguments = parser.parse_intermixed_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a listing cut short by its reader (| head) ends quietly
    try:
        if not arguments.variables and not arguments.decomposition:
            raise UserError("name at least one variable, or --decomposition welfare")
        if arguments.largest is not None and arguments.largest < 1:
            raise UserError(f"--largest takes a count of 1 or more, not {arguments.largest}")
        if arguments.chart and arguments.decomposition and arguments.variables:
            raise UserError("--chart draws either the variables or the decomposition: ask for one chart at a time")
        if arguments.all and not arguments.chart:
            raise UserError("--all says how many components a chart draws: it goes with --chart")
        if arguments.own_scales and not arguments.chart:
            raise UserError("--own-scales says how a chart's panels are scaled: it goes with --chart")
        run(arguments)
    except UserError as problem:
        print(f"solution_results: {problem}", file=sys.stderr)
        sys.exit(1)
