"""Runs the finished program on the example Command files and a database of the build."""

import shutil
import subprocess
import tempfile
from contextlib import contextmanager
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, built_database
from header_array import read_file, write_file


def example_files():
    """The files of examples/ that the repository holds, without what runs of the examples left there."""
    examples = REPOSITORY / "examples"
    try:
        listed = subprocess.run(["git", "ls-files", "-z", "--", "."], cwd=examples, capture_output=True, text=True,
                                check=True).stdout.split("\0")
        tracked = [examples / name for name in listed if name and "/" not in name and not name.startswith(".")]
    except (OSError, subprocess.CalledProcessError):
        tracked = []
    # Outside a checkout, the Command files and their description are what the repository holds.
    return tracked or sorted([*examples.glob("*.cmf"), examples / "README.md"])


class ForTheClass:
    """Lets runs made in setUpClass serve every test of a class: their directories last as long as the class."""

    def __init__(self, test_class):
        self.enterContext = test_class.enterClassContext


class ExampleRun:
    """A fresh directory that holds the examples and a database."""

    def __init__(self, test, size="tiny"):
        self.directory = Path(test.enterContext(tempfile.TemporaryDirectory()))
        shutil.copytree(built_database(size), self.directory, dirs_exist_ok=True)
        for source in example_files():
            shutil.copy(source, self.directory)

    def files(self):
        return {path.name for path in self.directory.iterdir()}

    @contextmanager
    def editing(self, file):
        headers = read_file(self.directory / file)
        yield headers
        write_file(self.directory / file, headers.values())

    def run(self, command_file="coefficients.cmf", options=(), program=BUILD_DIRECTORY / "yarv", answers=None):
        """Runs the program; answers, when given, are the lines it reads from the terminal."""
        return subprocess.run([program, "-cmf", command_file, *options], cwd=self.directory,
                              stdin=subprocess.DEVNULL if answers is None else None, input=answers,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                              timeout=120)
