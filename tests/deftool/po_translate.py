#!/usr/bin/python3
"""Edits a PO file as a translation tool would, through python3-polib.

    po_translate.py IN OUT [--fuzzy KEY] [--change-msgid KEY] [--drop-contexts]
                           [--set KEY=TEXT]... [--only-set] [--language CODE]

Every entry gets the msgstr "[fr] " + its msgid, or with --set the entry of context KEY gets
TEXT; with --only-set the others keep the msgstr they have. --fuzzy marks the entry of context KEY fuzzy; --change-msgid changes that entry's msgid
(as if its source text had changed since); --drop-contexts removes every msgctxt, as tools that
lose contexts do. The header's Language becomes CODE (fr without --language).
"""
import sys

import polib


def main(argv):
    src, dst = argv[1], argv[2]
    opts = argv[3:]
    fuzzy = opts[opts.index("--fuzzy") + 1] if "--fuzzy" in opts else None
    changed = opts[opts.index("--change-msgid") + 1] if "--change-msgid" in opts else None
    language = opts[opts.index("--language") + 1] if "--language" in opts else "fr"
    texts = dict(opts[i + 1].split("=", 1) for i, o in enumerate(opts) if o == "--set")
    po = polib.pofile(src)
    for entry in po:
        if entry.msgctxt in texts or "--only-set" not in opts:
            entry.msgstr = texts.get(entry.msgctxt, "[fr] " + entry.msgid)
        if entry.msgctxt == fuzzy:
            entry.flags.append("fuzzy")
        if entry.msgctxt == changed:
            entry.msgid += " (changed)"
        if "--drop-contexts" in opts:
            entry.msgctxt = None
    po.metadata["Language"] = language
    po.save(dst)


if __name__ == "__main__":
    main(sys.argv)
