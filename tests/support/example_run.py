"""Runs the finished program on the example Command files and a database of the build."""

import os
import shutil
import subprocess
import tempfile
import time
from contextlib import contextmanager
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, built_database
from header_array import read_file, write_file
from time_limits import RUN
from told_once import check_told_once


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
        result = subprocess.run([program, "-cmf", command_file, *options], cwd=self.directory,
                                stdin=subprocess.DEVNULL if answers is None else None, input=answers,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                                timeout=RUN)
        return check_told_once(result)

    def start(self, command_file="tariff_cut.cmf", options=(), output_name="terminal.txt", session=False,
              environment=None):
        """The program started and left running; its output goes to a file, which never fills up as a pipe
        would. A new session makes it the leader of a process group of its own, with its servants."""
        output = open(self.directory / output_name, "w+")
        run = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", command_file, *options], cwd=self.directory,
                               stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                               start_new_session=session, env={**os.environ, **(environment or {})})
        return run, output

    def log_holds(self, text, name="tariff_cut.log"):
        """An event for wait_for: the LOG file holds the text."""
        def event():
            try:
                return text in (self.directory / name).read_text(errors="replace")
            except OSError:
                return False
        return event


def wait_for(event, run, what, seconds=RUN):
    """Until the event has happened; the run must not end before it."""
    deadline = time.monotonic() + seconds
    while not event():
        if run.poll() is not None or time.monotonic() > deadline:
            raise AssertionError(f"the run ended (exit code {run.returncode}) before {what}")
        time.sleep(0.005)


def output_of(run, output, seconds=RUN):
    """The whole output of a started run, once it has ended."""
    run.wait(timeout=seconds)
    output.seek(0)
    return output.read()
