#!/usr/bin/python3
# Reads the running editor as a screen reader does, through AT-SPI (pyatspi), with a table open
# and the keyboard focus in the grid: the names of the buttons, the edit box and the status
# bar, the grid as a table of the file's texts under its column titles, and the events a
# screen reader follows when the user moves to another cell and types into it.
# Usage: atspi_check.py PID TEXT...   (the table's texts, in entry order)
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
texts = sys.argv[2:]
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def editor_app():
    for _ in range(150):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.2)
    sys.exit("the editor never showed up on the accessibility bus")


def walk(acc):
    """Every object under acc; a table's cells are read through its table interface."""
    yield acc
    if acc.getRole() == pyatspi.ROLE_TABLE:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


app = editor_app()
objects = list(walk(app))
main = next((o for o in objects if o.getRole() == pyatspi.ROLE_FRAME and o.name == "Karvo Editor"),
            None)
check(main is not None, "the main window is a frame named \"Karvo Editor\"")
in_main = list(walk(main)) if main else []

buttons = [o for o in objects if o.getRole() == pyatspi.ROLE_PUSH_BUTTON]
check(all(b.name for b in buttons), "every button has a name: %s" % [b.name for b in buttons])
check(sorted(b.name for b in in_main if b.getRole() == pyatspi.ROLE_PUSH_BUTTON) ==
      sorted(['Open def file...', '"Save as" current def file ', 'Import strings...',
              'Search in list', 'Undo last modification', 'About the program', 'Exit program',
              'Validate modification']),
      "the main window's eight buttons are named by their hints")

edits = [o for o in in_main if o.getRole() == pyatspi.ROLE_TEXT and o.name == "Edit the string here"]
check(len(edits) == 1, "the edit box is named \"Edit the string here\"")
bars = [o for o in in_main if o.getRole() == pyatspi.ROLE_STATUS_BAR and o.name == "Info panel"]
check(len(bars) == 1 and bars[0].childCount == 3 and bars[0].getChildAtIndex(0).name ==
      "File loaded", "the status bar \"Info panel\" reads \"File loaded\" in its first panel")

tables = [o for o in in_main if o.getRole() == pyatspi.ROLE_TABLE]
check(len(tables) == 1 and tables[0].name == "String table of def file",
      "the grid is a table named \"String table of def file\"")
table = tables[0].queryTable() if tables else None
if table is not None:
    check(table.nRows == len(texts) and table.nColumns == 4,
          "the table has %d rows and 4 columns (%d x %d)" % (len(texts), table.nRows,
                                                             table.nColumns))
    titles = [table.getColumnHeader(c).name for c in range(4)]
    check(titles == ["Str.No", "StringID", "StringPos", "String Text"],
          "the columns are titled %s" % titles)
    offset = 8 * (len(texts) + 1)
    for r, text in enumerate(texts):
        row = [table.getAccessibleAt(r, c).name for c in range(4)]
        check(row == ["%04d" % (r + 1), str(501 + r), str(offset), text], "row %d reads %s" % (r, row))
        offset += len(text.encode("cp1252")) + 1
    current = table.getAccessibleAt(0, 3)
    check(current.getState().contains(pyatspi.STATE_FOCUSED), "the current cell has the focus")

# The events: Down moves the focus to the next row's text; typing there changes its name.
events = []


def on_event(event):
    try:
        events.append((event.type, event.source.getRole(), event.source.name, event.source))
    except Exception:  # the source may be gone already
        pass


def step(keys):
    subprocess.run(["xdotool"] + keys, check=True)
    return False


pyatspi.Registry.registerEventListener(on_event, "focus:", "object:state-changed:focused",
                                       "object:property-change:accessible-name")
GLib.timeout_add(1500, step, ["key", "Down"])
GLib.timeout_add(3000, step, ["type", "Q"])
GLib.timeout_add(4500, lambda: pyatspi.Registry.stop())
pyatspi.Registry.start()
pyatspi.Registry.deregisterEventListener(on_event, "focus:", "object:state-changed:focused",
                                         "object:property-change:accessible-name")

focused = [e for e in events if e[0].startswith("object:state-changed:focused") or e[0] == "focus:"]
check(any(role == pyatspi.ROLE_TABLE_CELL and name == texts[1] for _, role, name, _ in focused),
      "Down moved the focus to the cell \"%s\": %s" % (texts[1], focused))
# The cell typed into, the second row's text, is the one told of its new name, and no other.
renamed = [e[1:] for e in events if e[0].startswith("object:property-change:accessible-name")]
cells = [e for e in renamed if e[0] == pyatspi.ROLE_TABLE_CELL]
typed_into = table.getAccessibleAt(1, 3) if table is not None else None
check(cells and all(name == "Q" and cell == typed_into for _, name, cell in cells),
      "typing changed the name of the cell typed into, and of no other: %s" %
      [(role, name) for role, name, _ in renamed])
if table is not None:
    check(table.getAccessibleAt(1, 3).name == "Q", "the cell now reads \"Q\"")

sys.exit(1 if failures else 0)
