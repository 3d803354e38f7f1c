"""The results tool: lists, compares and charts the results of Solution files by the names of their components.

    python3 tools/solution_results.py SOLUTION.sl4 qxs          # or, with tools/ on PYTHONPATH:
    python3 -m solution_results SOLUTION.sl4 qxs

Its modules: reading (the files, their variables, the names of simulations and columns), selecting (the components
that a command-line word asks for), tables (listings, comparisons, the welfare decomposition, text and CSV), charts
(bar charts, stacked decompositions, pages) and command_line (the options and what they run).
"""

from solution_file import Solution

from .charts import chart_figure, chart_figures, decomposition_figure, pyplot_module
from .reading import UserError, load, simulation_names
from .selecting import select

__all__ = ["Solution", "UserError", "chart_figure", "chart_figures", "decomposition_figure", "load", "pyplot_module",
           "select", "simulation_names"]
