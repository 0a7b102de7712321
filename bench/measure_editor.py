#!/usr/bin/env python3
"""Runs the editor's actions on the files crafted_files.py writes, each in a process of its own
(build/bench/karvo_measure_gui_actions, offscreen), and prints for each the time of the action
itself (after the start and the opening of the file; the paints it leaves included), the
resident memory before and after it, and the process's peak, beside the size of the file.

    bench/measure_editor.py BUILD [FOLDER]

BUILD is the build folder; FOLDER (a new temporary folder when not given) receives the files; a
temporary one is removed at the end. An action that runs longer than KARVO_BENCH_TIME_LIMIT
seconds (300 by default) is stopped and reported so.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crafted_files  # noqa: E402

TIME_LIMIT = int(os.environ.get("KARVO_BENCH_TIME_LIMIT", "300"))

# (what it shows, the file it is measured beside, the arguments; {F} stands for the folder)
CASES = [
    ("open", "rising-10m.def", "open {F}/rising-10m.def"),
    ("open", "rising-66m.def", "open {F}/rising-66m.def"),
    ("open", "shared-10m.def", "open {F}/shared-10m.def"),
    ("open", "shared-300k.def", "open {F}/shared-300k.def"),
    ("open", "honest-135m.def", "open {F}/honest-135m.def"),
    ("show a row's text, 300 KB word", "text-300k.def", "show-text {F}/text-300k.def 1"),
    ("show a row's text, 1 MB word", "text-1m.def", "show-text {F}/text-1m.def 1"),
    ("show a row's text, 1 MB of words", "text-1m-words.def",
     "show-text {F}/text-1m-words.def 1"),
    ("show a row's text, 10 MB word", "rising-10m.def", "show-text {F}/rising-10m.def 1"),
    ("show a row's text, 16 MB of words", "text-16m-words.def",
     "show-text {F}/text-16m-words.def 1"),
    ("type 10 keys into it, the slowest", "text-16m-words.def", "type {F}/text-16m-words.def 1"),
    ("search 'hello'", "shared-300k.def", "search {F}/shared-300k.def hello"),
    ("search 20 characters", "shared-300k.def",
     "search {F}/shared-300k.def aaaaaaaaaaaaaaaaaaaB"),
    ("search 'hello', case sensitive", "shared-300k.def",
     "search {F}/shared-300k.def hello case-sensitive"),
    ("search 'hello'", "rising-66m.def", "search {F}/rising-66m.def hello"),
    ("search 'hello'", "honest-135m.def", "search {F}/honest-135m.def hello"),
    ("search 'hello', windows-932", "japanese-135m.def",
     "search {F}/japanese-135m.def hello --code-page=932"),
    ("search 'A', case sensitive, 932", "japanese-135m.def",
     "search {F}/japanese-135m.def A case-sensitive --code-page=932"),
    ("search 'ｶ' (no such row), 932", "japanese-135m.def",
     "search {F}/japanese-135m.def ｶ --code-page=932"),
    ("search 'hello', windows-932", "japanese-rising-1m.def",
     "search {F}/japanese-rising-1m.def hello --code-page=932"),
    ("search 'A', case sensitive, 932", "japanese-rising-1m.def",
     "search {F}/japanese-rising-1m.def A case-sensitive --code-page=932"),
    ("import all rows (into shared-64k)", "shared-16k.def",
     "import {F}/shared-64k.def {F}/shared-16k.def"),
    ("open", "stretched-2g.def", "open {F}/stretched-2g.def"),
    ("import all rows (into stretched-2g)", "stretched-2g.def",
     "import {F}/stretched-2g.def {F}/stretched-2g.def"),
]


def mb(n):
    return f"{n / 1e6:.1f} MB"


def run(program, args, folder):
    # Through time(1): a child of this Python process would count the memory the process had
    # when it forked as its own.
    report = os.path.join(folder, "time.out")
    argv = ["/usr/bin/time", "-o", report, "-f", "%e %M", "timeout", str(TIME_LIMIT), program]
    argv += args.format(F=folder).split()
    env = dict(os.environ, LC_ALL="C", QT_QPA_PLATFORM="offscreen")
    ran = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    with open(report) as f:
        whole, peak = f.read().split()[-2:]
    output = ran.stdout.decode(errors="replace")
    own = re.search(r"^[\w-]+: ([0-9.]+) s, resident ([0-9.]+) -> ([0-9.]+) MiB", output, re.M)
    if ran.returncode == 124:
        return f"stopped after {TIME_LIMIT} s", int(peak), ""
    if ran.returncode != 0 or not own:
        first = output.strip().splitlines()
        return f"exit {ran.returncode}" + (f": {first[-1][:80]}" if first else ""), int(peak), ""
    took, before, after = own.groups()
    extra = " ".join(line for line in output.splitlines() if not line.startswith(own.group(0)))
    return f"{float(took):.3f} s", int(peak), f"{before} -> {after} MiB  {extra}"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = os.path.join(os.path.abspath(sys.argv[1]), "bench", "karvo_measure_gui_actions")
    if not os.path.exists(program):
        print(f"{program} is not built (the editor's actions are not measured)")
        return
    own = len(sys.argv) == 2
    folder = tempfile.mkdtemp(prefix="karvo-editor-bench-") if own else sys.argv[2]
    try:
        at = lambda name: os.path.join(folder, name)
        crafted_files.editor_files(folder)
        crafted_files.rising(at("rising-10m.def"), 10_000_000)
        crafted_files.rising(at("rising-66m.def"), 66_000_000)
        crafted_files.shared(at("shared-64k.def"))
        crafted_files.honest(at("honest-135m.def"))
        crafted_files.japanese(at("japanese-135m.def"))
        crafted_files.japanese_rising(at("japanese-rising-1m.def"))
        crafted_files.stretched(at("stretched-2g.def"))
        print(f"{'editor action':<36} {'file':<18} {'size':>9} {'time':>11} {'peak':>10}"
              "  resident before -> after")
        for what, file, args in CASES:
            took, peak, rest = run(program, args, folder)
            print(f"{what:<36} {file:<18} {mb(os.path.getsize(at(file))):>9} {took:>11} "
                  f"{peak / 1024:>6.1f} MiB  {rest}", flush=True)
    finally:
        if own:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
