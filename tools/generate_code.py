"""Writes the generated sources of generated/ from the model description. Run it after changing model/.

    generate_code.py                       writes the files that differ
    generate_code.py --check [--stamp F]   writes nothing; fails, naming them, when any differ (F on success)
    --root DIR                             the tree whose generated/ is meant, instead of this repository
    --model DIR                            the model description to read, instead of model/
    generate_code.py --list                writes nothing; names the files that the generator writes
"""

import argparse
import sys
from pathlib import Path

from codegen import BANNER, generated_files
from yarvmodel import MODEL_DIRECTORY, load_model

REPOSITORY = Path(__file__).resolve().parents[1]


def stale_files(root=REPOSITORY, model=MODEL_DIRECTORY):
    """Every file that the generator writes, with its text, when the copy under root differs from it."""
    expected = generated_files(load_model(model))
    for name, text in expected.items():
        path = root / name
        if not path.exists() or path.read_text() != text:
            yield name, text


def leftover_files(root=REPOSITORY, model=MODEL_DIRECTORY):
    """Generated files in generated/ that the generator no longer writes."""
    expected = set(generated_files(load_model(model)))
    for path in sorted((root / "generated").rglob("*")):
        name = str(path.relative_to(root))
        if path.suffix in (".h", ".cpp") and name not in expected and path.read_text().startswith(BANNER):
            yield name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="change nothing; fail when a file is stale")
    parser.add_argument("--list", action="store_true", help="change nothing; name the files that are generated")
    parser.add_argument("--stamp", type=Path, help="with --check, the file to touch when all are current")
    parser.add_argument("--root", type=Path, default=REPOSITORY, help="the tree whose generated/ is meant")
    parser.add_argument("--model", type=Path, default=MODEL_DIRECTORY, help="the directory of the model description")
    options = parser.parse_args()
    if options.list:
        print(";".join(sorted(generated_files(load_model(options.model)))))
        return 0
    stale = list(stale_files(options.root, options.model))
    if options.check:
        leftovers = list(leftover_files(options.root, options.model))
        for name, _ in stale:
            print(f"{name} does not match the model description", file=sys.stderr)
        for name in leftovers:
            print(f"{name} is no longer generated: delete it", file=sys.stderr)
        if stale or leftovers:
            print("run python3 tools/generate_code.py, then build again", file=sys.stderr)
            return 1
        if options.stamp:
            options.stamp.write_text("generated/ matches the model description\n")
        return 0
    for name, text in stale:
        (options.root / name).parent.mkdir(parents=True, exist_ok=True)
        (options.root / name).write_text(text)
        print("wrote", name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
