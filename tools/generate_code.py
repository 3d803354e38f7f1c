"""Writes the generated sources of generated/ from the model description. Run it after changing model/."""

from pathlib import Path

from codegen import generated_files
from yarvmodel import load_model

REPOSITORY = Path(__file__).resolve().parents[1]


def main():
    for name, text in generated_files(load_model()).items():
        path = REPOSITORY / name
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
            print("wrote", name)


if __name__ == "__main__":
    main()
