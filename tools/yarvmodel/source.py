"""The line structure that all files of the description share."""

from contextlib import contextmanager
from dataclasses import dataclass
from pathlib import Path


class DescriptionError(Exception):
    """A fault in the text of the model description."""


@dataclass(frozen=True)
class Entry:
    """A line that starts in the first column (head) and the indented lines below it (body)."""
    head: str
    body: str
    place: str

    @contextmanager
    def located(self):
        """Puts this entry's file and line in front of any fault found while it is interpreted."""
        try:
            yield
        except (DescriptionError, ValueError) as fault:
            raise DescriptionError(f"{self.place}: {fault}") from None


def read_entries(path: Path) -> list[Entry]:
    """The entries of a file; blank lines and lines that begin with '#' are left out."""
    entries = []
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        if not line[0].isspace():
            entries.append(Entry(text, "", f"{path.name}:{number}"))
        elif entries:
            last = entries[-1]
            entries[-1] = Entry(last.head, f"{last.body} {text}".strip(), last.place)
        else:
            raise DescriptionError(f"{path.name}:{number}: an indented line continues nothing")
    return entries
