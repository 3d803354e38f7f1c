"""Runs the finished program on the example Command files and a database of the build."""

import shutil
import subprocess
import tempfile
from contextlib import contextmanager
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, built_database
from header_array import read_file, write_file


class ExampleRun:
    """A fresh directory that holds the examples and a database."""

    def __init__(self, test, size="tiny"):
        self.directory = Path(test.enterContext(tempfile.TemporaryDirectory()))
        for source in (built_database(size), REPOSITORY / "examples"):
            shutil.copytree(source, self.directory, dirs_exist_ok=True)

    def files(self):
        return {path.name for path in self.directory.iterdir()}

    @contextmanager
    def editing(self, file):
        headers = read_file(self.directory / file)
        yield headers
        write_file(self.directory / file, headers.values())

    def run(self, command_file="coefficients.cmf", options=(), program=BUILD_DIRECTORY / "yarv"):
        return subprocess.run([program, "-cmf", command_file, *options], cwd=self.directory,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", timeout=120)
