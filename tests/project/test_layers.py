"""Dependencies run one way, and only through public headers."""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LAYERS = re.search(r"set\(YARV_LAYERS([^)]*)\)", (ROOT / "cmake/subsystems.cmake").read_text())[1].split()


def includes_between_folders():
    for layer in LAYERS:
        for path in sorted((ROOT / layer).rglob("*")):
            if path.suffix in (".h", ".cpp"):
                for header in re.findall(r'#include "(\w+/[^"]+)"', path.read_text()):
                    if not header.startswith(layer + "/"):
                        yield layer, str(path.relative_to(ROOT)), pathlib.PurePath(header)


class LayerTest(unittest.TestCase):
    def test_no_folder_includes_one_above_it(self):
        upward = [f"{source}: {header}" for layer, source, header in includes_between_folders()
                  if header.parts[0] not in LAYERS[:LAYERS.index(layer)]]
        self.assertEqual(upward, [])

    def test_other_folders_are_reached_through_their_public_headers(self):
        private = [f"{source}: {header}" for _, source, header in includes_between_folders()
                   if header.stem != header.parent.name and header.parts[:2] != ("frame", "common")]
        self.assertEqual(private, [])

    def test_the_sparse_lu_uses_only_the_frame_and_its_libraries(self):
        # The LU is pure numerics: it knows no model, no file and no statement. What it needs from above comes
        # as a function or an interface from its caller. Of SuiteSparse it calls BTF alone; KLU and UMFPACK are
        # for the tests and the benchmarks.
        found = []
        for path in sorted((ROOT / "lu").rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            source = str(path.relative_to(ROOT))
            for quoted, angled in re.findall(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', path.read_text(), re.M):
                header = pathlib.PurePath(quoted or angled)
                if quoted and header.parts[0] not in ("lu", "frame"):
                    found.append(f"{source}: {header}")
                if angled and (header.parts[0] in LAYERS or (header.parts[0] == "suitesparse"
                                                             and header != pathlib.PurePath("suitesparse/btf.h"))):
                    found.append(f"{source}: <{header}>")
        self.assertEqual(found, [])

