#!/usr/bin/python3
"""Edits a PO file as a translation tool would, through python3-polib.

    po_translate.py IN OUT [--fuzzy KEY] [--change-msgid KEY] [--drop-contexts]

Every entry gets the msgstr "[fr] " + its msgid. --fuzzy marks the entry of context KEY fuzzy;
--change-msgid changes that entry's msgid (as if its source text had changed since);
--drop-contexts removes every msgctxt, as tools that lose contexts do.
"""
import sys

import polib


def main(argv):
    src, dst = argv[1], argv[2]
    opts = argv[3:]
    fuzzy = opts[opts.index("--fuzzy") + 1] if "--fuzzy" in opts else None
    changed = opts[opts.index("--change-msgid") + 1] if "--change-msgid" in opts else None
    po = polib.pofile(src)
    for entry in po:
        entry.msgstr = "[fr] " + entry.msgid
        if entry.msgctxt == fuzzy:
            entry.flags.append("fuzzy")
        if entry.msgctxt == changed:
            entry.msgid += " (changed)"
        if "--drop-contexts" in opts:
            entry.msgctxt = None
    po.metadata["Language"] = "fr"
    po.save(dst)


if __name__ == "__main__":
    main(sys.argv)
