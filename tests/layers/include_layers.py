#!/usr/bin/env python3
"""Checks the includes of the program's sources against its layers.

    include_layers.py [SOURCE_ROOT]

SOURCE_ROOT is the folder holding one folder per library or program (src/ of the checkout by
default). A library's interface headers are in LIB/include/LIB/; everything else in LIB/ is its
own. Each include written "..." must be found, and fails when it
  - reaches a library that is not below the one including it (a layer higher up, or one beside),
  - names a header of another library that is not in that library's interface,
  - brings a private header into an interface header (its users could not compile it),
  - or closes a circle: a unit (a header and the sources that implement it; name_win and
    name_posix are the systems' parts of unit name) that includes another which, directly or
    through others, includes it back.
Every fault is printed, one a line, naming the file and the include; exit status 1 when there
is any, 0 otherwise.
"""

import os
import re
import sys
from pathlib import Path

# What each folder may include besides itself: the layers, bottom up (see DESIGN.md).
LAYERS = {
    "deffile": set(),
    "models": {"deffile"},
    "controls": {"models", "deffile"},
    "forms": {"controls", "models", "deffile"},
    "KarvoEditor": {"forms", "controls", "models", "deffile"},
    "deftool": {"deffile"},
}

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SYSTEM_PART = re.compile(r"_(win|posix)$")


def unit_of(path: Path, library: str) -> str:
    return library + "/" + SYSTEM_PART.sub("", path.stem)


class Sources:
    def __init__(self, root: Path):
        self.root = root
        self.faults = []
        self.libraries = sorted(d.name for d in root.iterdir() if d.is_dir())
        for library in self.libraries:
            if library not in LAYERS:
                self.faults.append(f"{library}/: a folder in no layer (add it to LAYERS)")

    def library_of(self, path: Path) -> str:
        return path.relative_to(self.root).parts[0]

    def is_interface(self, path: Path) -> bool:
        library = self.library_of(path)
        return path.is_relative_to(self.root / library / "include" / library)

    def files(self):
        for library in self.libraries:
            for dirpath, _, names in os.walk(self.root / library):
                for name in sorted(names):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield Path(dirpath) / name

    def resolve(self, including: Path, written: str):
        """The file an include names, looked for as the compiler does: beside the including
        file, in its library's folder (for the library's own sources), then in the libraries'
        interfaces. None where it is none of those."""
        library = self.library_of(including)
        places = [including.parent / written]
        if not self.is_interface(including):
            places.append(self.root / library / written)
        places += [self.root / other / "include" / written for other in self.libraries]
        for place in places:
            if place.is_file():
                return place.resolve()
        return None

    def named_private(self, written: str):
        """The library whose private header an include names by its path ("deffile/sysio.h"),
        if it does."""
        first = written.split("/", 1)[0]
        if first in self.libraries and (self.root / written).is_file():
            return first
        return None

    def check(self):
        edges = {}  # unit -> {unit it includes: (file, include) that makes the edge}
        for path in self.files():
            library = self.library_of(path)
            name = path.relative_to(self.root)
            unit = unit_of(path, library)
            edges.setdefault(unit, {})
            text = path.read_text(encoding="utf-8", errors="replace")
            for written in INCLUDE.findall(text):
                target = self.resolve(path, written)
                where = f'{name}: #include "{written}"'
                if target is None:
                    other = self.named_private(written)
                    if self.is_interface(path) and (self.root / library / written).is_file():
                        self.faults.append(f"{where}: an interface header includes a private one")
                    elif other and other != library:
                        self.faults.append(
                            f"{where}: a private header of {other} "
                            f"(its interface is {other}/include/{other}/)")
                    else:
                        self.faults.append(f"{where}: no such file where the compiler looks")
                    continue
                other = self.library_of(target)
                if other != library:
                    below = sorted(LAYERS.get(library, ()))
                    if other not in below:
                        self.faults.append(
                            f"{where}: {library} may not include {other} "
                            f"(it includes only {', '.join(below) or 'itself'})")
                    elif not self.is_interface(target):
                        self.faults.append(
                            f"{where}: a private header of {other} "
                            f"(its interface is {other}/include/{other}/)")
                    continue
                if self.is_interface(path) and not self.is_interface(target):
                    self.faults.append(f"{where}: an interface header includes a private one")
                included = unit_of(target, other)
                if included != unit:
                    edges[unit].setdefault(included, where)
        self.report_circles(edges)
        return self.faults

    def report_circles(self, edges):
        # Tarjan's strongly connected components: each of more than one unit is a circle.
        index, low, stack, on_stack, counter = {}, {}, [], set(), [0]
        components = []

        def visit(v):
            index[v] = low[v] = counter[0]
            counter[0] += 1
            stack.append(v)
            on_stack.add(v)
            for w in sorted(edges.get(v, {})):
                if w not in index:
                    visit(w)
                    low[v] = min(low[v], low[w])
                elif w in on_stack:
                    low[v] = min(low[v], index[w])
            if low[v] == index[v]:
                component = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    component.append(w)
                    if w == v:
                        break
                if len(component) > 1:
                    components.append(sorted(component))

        sys.setrecursionlimit(max(1000, 4 * len(edges) + 100))
        for v in sorted(edges):
            if v not in index:
                visit(v)
        for component in sorted(components):
            members = set(component)
            ways = [edges[a][b] for a in component for b in sorted(edges[a]) if b in members]
            self.faults.append(f"units that include each other: {', '.join(component)}: "
                               + "; ".join(ways))


def main(argv):
    root = Path(argv[1] if len(argv) > 1 else Path(__file__).resolve().parents[2] / "src")
    if not root.is_dir():
        print(f"include_layers: no folder {root}", file=sys.stderr)
        return 2
    faults = Sources(root.resolve()).check()
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
