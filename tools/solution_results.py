"""The results tool, as `python3 tools/solution_results.py ...`: the package solution_results/ beside this file holds
it (`python3 -m solution_results ...` with tools/ on PYTHONPATH is the same). Importing solution_results finds the
package, not this file. `--help` says what the tool does."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from solution_results.command_line import main  # noqa: E402

if __name__ == "__main__":
    main()
