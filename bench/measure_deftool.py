#!/usr/bin/env python3
"""Runs deftool's commands on the files crafted_files.py writes and prints, for each, the time
it took and its peak memory beside the size of its inputs (apparent and on disk).

    bench/measure_deftool.py DEFTOOL [FOLDER]

FOLDER (a new temporary folder when not given) receives the files and what the commands write;
a temporary one is removed at the end.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crafted_files  # noqa: E402

# A command that runs longer than this is stopped and reported so.
TIME_LIMIT = int(os.environ.get("KARVO_BENCH_TIME_LIMIT", "300"))

# (what it shows, the inputs, the arguments after deftool; {F} stands for the folder)
CASES = [
    ("import-po, entries inside one long text", ["rising-594k.def", "header-only.po"],
     "import-po {F}/rising-594k.def {F}/header-only.po {F}/out.def"),
    ("import-po, entries inside one long text", ["rising-10m.def", "header-only.po"],
     "import-po {F}/rising-10m.def {F}/header-only.po {F}/out.def"),
    ("import-po, a PO of '#:' lines", ["one-entry.def", "references-10m.po"],
     "import-po {F}/one-entry.def {F}/references-10m.po {F}/out.def"),
    ("import-po, 'a' and 1 MB of combining marks", ["one-entry.def", "marks-1m.po"],
     "import-po {F}/one-entry.def {F}/marks-1m.po {F}/out.def --code-page 1258"),
    ("export-po, entries inside one long text", ["rising-10m.def"],
     "export-po {F}/rising-10m.def {F}/out.po"),
    ("export-po, entries sharing a text", ["shared-64k.def"],
     "export-po {F}/shared-64k.def {F}/out.po"),
    ("export-po, an honest table", ["honest-135m.def"],
     "export-po {F}/honest-135m.def {F}/honest-135m.po"),
    ("import-po, an honest table", ["honest-135m.def", "honest-135m.po"],
     "import-po {F}/honest-135m.def {F}/honest-135m.po {F}/out.def"),
    ("check, a sparse file", ["sparse.def"], "check {F}/sparse.def"),
    ("check, entries inside one long text", ["rising-66m.def"], "check {F}/rising-66m.def"),
    ("check, an honest table", ["honest-135m.def"], "check {F}/honest-135m.def"),
    # Texts far apart across the holes of a sparse file: each command costs their bytes.
    ("dump, texts across 2 GiB of holes", ["stretched-2g.def"], "dump {F}/stretched-2g.def"),
    ("check, texts across 2 GiB of holes", ["stretched-2g.def"], "check {F}/stretched-2g.def"),
    ("export-po, texts across 2 GiB of holes", ["stretched-2g.def"],
     "export-po {F}/stretched-2g.def {F}/out.po"),
    ("import-po, texts across 2 GiB of holes", ["stretched-2g.def", "header-only.po"],
     "import-po {F}/stretched-2g.def {F}/header-only.po {F}/out.def"),
    # Within twice their inputs and 64 MiB, however many directives a translation holds; and an
    # import within the table, the translations and 64 MiB.
    ("import-po, a translation of 20 M %d", ["directives-20m.def", "directives-20m.po"],
     "import-po {F}/directives-20m.def {F}/directives-20m.po {F}/out.def"),
    ("export-po, a text of 20 M %d", ["directives-20m.def"],
     "export-po {F}/directives-20m.def {F}/out.po"),
    ("import-po, 512 MiB of texts all translated", ["translated-512m.def", "translated-512m.po"],
     "import-po {F}/translated-512m.def {F}/translated-512m.po {F}/out.def"),
]


def mb(n):
    return f"{n / 1e6:.1f} MB"


def run(deftool, args, folder):
    # Through time(1): a child of this Python process would count the memory the process had
    # when it forked as its own.
    report = os.path.join(folder, "time.out")
    argv = ["/usr/bin/time", "-o", report, "-f", "%e %M", "timeout", str(TIME_LIMIT), deftool]
    argv += args.format(F=folder).split()
    ran = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=dict(os.environ, LC_ALL="C"))
    with open(report) as f:
        took, peak = f.read().split()[-2:]
    first = ran.stderr.decode(errors="replace").strip().splitlines()
    code = ran.returncode
    result = f"stopped after {TIME_LIMIT} s" if code == 124 else f"exit {code}"
    return float(took), int(peak), result + (f": {first[0][:90]}" if first else "")


def write_inputs(folder):
    at = lambda name: os.path.join(folder, name)
    crafted_files.rising(at("rising-594k.def"), 70000)
    crafted_files.rising(at("rising-10m.def"), 10_000_000)
    crafted_files.rising(at("rising-66m.def"), 66_000_000)
    crafted_files.rising(at("sparse.def"), 1_000_000,
                         hole=(1 << 30) - crafted_files.TEXT_AREA - 1_000_000)
    crafted_files.shared(at("shared-64k.def"))
    crafted_files.honest(at("honest-135m.def"))
    crafted_files.stretched(at("stretched-2g.def"))
    crafted_files.deftool_files(folder)
    crafted_files.directives(at("directives-20m.def"), at("directives-20m.po"), 20_000_000)
    crafted_files.translated(at("translated-512m.def"), at("translated-512m.po"), 8192)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    deftool = os.path.abspath(sys.argv[1])
    own = len(sys.argv) == 2
    folder = tempfile.mkdtemp(prefix="karvo-deftool-bench-") if own else sys.argv[2]
    try:
        write_inputs(folder)
        print(f"{'command':<42} {'inputs (apparent / on disk)':<30} {'time':>8} {'peak':>10}")
        for what, inputs, args in CASES:
            paths = [os.path.join(folder, name) for name in inputs]
            apparent = sum(os.stat(p).st_size for p in paths)
            disk = sum(os.stat(p).st_blocks * 512 for p in paths)
            took, peak, result = run(deftool, args, folder)
            print(f"{what:<42} {mb(apparent) + ' / ' + mb(disk):<30} {took:>6.2f} s "
                  f"{peak / 1024:>6.1f} MiB  {result}", flush=True)
            for name in ("out.def", "out.po"):
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
    finally:
        if own:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
