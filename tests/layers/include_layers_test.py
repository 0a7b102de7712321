#!/usr/bin/env python3
"""The include check on small trees of sources: a tree that keeps the layers passes, and each
kind of fault, made once in it, fails the check with a line naming the include."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "include_layers.py"

# A tree that keeps every rule: file -> the includes it writes.
GOOD = {
    "deffile/include/deffile/codepage.h": ["utf8.h"],
    "deffile/include/deffile/utf8.h": [],
    "deffile/codepage.cpp": ["deffile/codepage.h", "tables.h"],
    "deffile/tables.h": [],
    "deffile/tables.cpp": ["tables.h", "deffile/utf8.h"],
    "deffile/tables_win.cpp": ["tables.h"],
    "controls/include/controls/grid.h": ["deffile/codepage.h"],
    "controls/grid.cpp": ["controls/grid.h", "paint.h"],
    "controls/paint.h": [],
    "controls/paint.cpp": ["paint.h", "deffile/utf8.h"],
    "forms/include/forms/window.h": [],
    "forms/window.cpp": ["forms/window.h", "controls/grid.h", "deffile/codepage.h"],
    "deftool/commands.h": [],
    "deftool/main.cpp": ["commands.h", "deffile/codepage.h"],
    "KarvoEditor/main.cpp": ["forms/window.h", "deffile/codepage.h"],
}

# Each fault: the includes a file gets on top of (or instead of) the good tree's, and what the
# check must say of it.
FAULTS = [
    ("up a layer", {"deffile/tables.cpp": ["tables.h", "controls/grid.h"]},
     ['deffile/tables.cpp: #include "controls/grid.h": deffile may not include controls']),
    ("the programs' windows from the controls", {"controls/paint.cpp": ["forms/window.h"]},
     ['controls/paint.cpp: #include "forms/window.h": controls may not include forms']),
    ("across, deftool to the controls", {"deftool/main.cpp": ["controls/grid.h"]},
     ['deftool/main.cpp: #include "controls/grid.h": deftool may not include controls']),
    ("another library's private header", {"controls/grid.cpp": ["deffile/tables.h"]},
     ['controls/grid.cpp: #include "deffile/tables.h": a private header of deffile']),
    ("another library's private header by a relative path",
     {"forms/window.cpp": ["../controls/paint.h"]},
     ['forms/window.cpp: #include "../controls/paint.h": a private header of controls']),
    ("a private header in an interface", {"deffile/include/deffile/codepage.h": ["tables.h"]},
     ['deffile/include/deffile/codepage.h: #include "tables.h": '
      "an interface header includes a private one"]),
    ("two units that include each other",
     {"controls/paint.cpp": ["paint.h", "controls/grid.h"]},
     ["units that include each other: controls/grid, controls/paint"]),
    ("a circle through a system's part of a unit",
     {"deffile/tables_win.cpp": ["tables.h", "deffile/codepage.h"]},
     ["units that include each other: deffile/codepage, deffile/tables"]),
    ("a circle of three", {"controls/ruler.h": [],
                           "controls/ruler.cpp": ["ruler.h", "controls/grid.h"],
                           "controls/paint.cpp": ["paint.h", "ruler.h"]},
     ["units that include each other: controls/grid, controls/paint, controls/ruler"]),
    ("a file that is nowhere", {"forms/window.cpp": ["forms/window.h", "forms/gone.h"]},
     ['forms/window.cpp: #include "forms/gone.h": no such file where the compiler looks']),
    ("a folder in no layer", {"plugins/x.cpp": []}, ["plugins/: a folder in no layer"]),
]


def write_tree(root: Path, tree):
    for name, includes in tree.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f'#include "{i}"\n' for i in includes) + "int x;\n")


def run_check(root: Path):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True,
                          timeout=60)


class IncludeLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(Path(folder), GOOD)
            ran = run_check(Path(folder))
            self.assertEqual((ran.returncode, ran.stdout), (0, ""), ran.stderr)

    def test_each_fault_fails_naming_its_include(self):
        for what, change, said in FAULTS:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                write_tree(Path(folder), GOOD | change)
                ran = run_check(Path(folder))
                self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
                lines = ran.stdout.splitlines()
                for line in said:
                    self.assertTrue(any(l.startswith(line) for l in lines),
                                    f"no line {line!r} in {lines}")
                # The fault alone is told: nothing of the rest of the tree.
                self.assertEqual(len(lines), len(said), lines)


if __name__ == "__main__":
    unittest.main()
