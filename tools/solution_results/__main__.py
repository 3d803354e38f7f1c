"""python3 -m solution_results: the results tool (see command_line)."""

from .command_line import main

main()
