#!/usr/bin/python3
"""Carries real translation catalogs through a game's table, as a translator would.

    real_catalogs.py DEFTOOL [--packages P,...] [--languages L,...] [--code-page]
                     [--fitting-only] [--quiet]

For each installed catalog /usr/share/locale/L/LC_MESSAGES/P.mo (turned back into a PO file by
msgunfmt), the English texts of its translated entries become a windows-1252 table (those that
windows-1252 holds, without the control characters a load drops), deftool exports the table, the
catalog's translations fill the PO file as a PO editor would, its Language L, and deftool
imports it with no option, into the code page of L (--keep-going, so that everything is
counted; with --code-page, naming the code page on the command line as well; with
--fitting-only, only the entries whose translations fit, and without --keep-going, as a deftool
that has none would take them). Every translation that the code page holds, and whose printf directives match its
source's, must be taken: checked here with Python's own codecs, independently of deftool.

Prints, per language: the entries, those whose translation fits the code page, those taken,
and the refusals by kind. Exits 1 where a translation that fits was not taken (or one that does
not was), 77 where no catalog was found.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

import polib

# Python's codec of each code page, as the locale rule gives it to a language.
CODECS = {874: "cp874", 1250: "cp1250", 1251: "cp1251", 1252: "cp1252", 1253: "cp1253",
          1254: "cp1254", 1255: "cp1255", 1256: "cp1256", 1257: "cp1257", 1258: "cp1258",
          932: "cp932", 936: "gbk", 949: "cp949", 950: "cp950"}
# Characters windows-932 takes in two forms (the system's converter writes the same pair for
# both), of which Python's codec takes one.
TWO_FORMS_932 = dict(zip("〜‖−¢£¬—", "～∥－￠￡￢―"))

DEFAULT_PACKAGES = ["coreutils", "glib20", "gtk30", "iso_3166-1"]
DEFAULT_LANGUAGES = ["ru", "uk", "el", "he", "th", "ja", "ko", "zh_CN", "zh_TW", "pl", "tr", "de",
                     "fr", "vi"]


# The code page of each language, by the locale rule (see the README's "Languages and code
# pages"), that deftool takes from a PO file's Language.
LANGUAGE_PAGES = {"ru": 1251, "uk": 1251, "bg": 1251, "el": 1253, "he": 1255, "th": 874,
                  "ja": 932, "ko": 949, "zh_CN": 936, "zh_TW": 950, "pl": 1250, "cs": 1250,
                  "tr": 1254, "de": 1252, "fr": 1252, "es": 1252, "vi": 1258, "ar": 1256,
                  "lt": 1257}


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, errors="replace",
                          env=dict(os.environ, LC_ALL="C"),
                          **kw)


def escape(text):
    return text.replace("\\", "\\\\")


def build(deftool, folder, texts, path):
    lines = "".join(f"{i + 1:04d}\t{i + 1}\t0\t{escape(t[0])}\n" for i, t in enumerate(texts))
    lines += f"{len(texts) + 1:04d}\t99999999\t0\tEndOfFile!\n"
    tsv = os.path.join(folder, "table.txt")
    with open(tsv, "w", encoding="utf-8") as f:
        f.write(lines)
    ran = run([deftool, "build", "--utf8", "--code-page", "1252", tsv, path])
    if ran.returncode != 0:
        sys.exit(f"real_catalogs: build failed: {ran.stderr}")


def usable(msgid):
    """Whether windows-1252 holds the text, with no byte that a load drops (0x01 to 0x14)."""
    try:
        data = msgid.encode("cp1252")
    except UnicodeEncodeError:
        return False
    return msgid and not any(1 <= b <= 0x14 for b in data)


# The tone marks that windows-1258 holds apart, behind the letter they go on.
TONE_MARKS_1258 = "\u0300\u0301\u0303\u0309\u0323"


def tones_apart(text):
    """A Vietnamese text as windows-1258 holds it: a letter it has no byte for as the letter
    without its tone mark and the tone mark behind it, as Windows writes it."""
    out = []
    for c in unicodedata.normalize("NFC", text):
        try:
            c.encode("cp1258")
            out.append(c)
            continue
        except UnicodeEncodeError:
            pass
        decomposed = unicodedata.normalize("NFD", c)
        tones = "".join(m for m in decomposed if m in TONE_MARKS_1258)
        base = unicodedata.normalize("NFC", "".join(m for m in decomposed if m not in tones))
        out.append(base + tones)
    return "".join(out)


def fits(text, codec):
    """Whether the code page holds the translation, composed or as it is, with no byte a load
    drops."""
    for form in (unicodedata.normalize("NFC", text), text):
        if codec == "cp932":
            form = "".join(TWO_FORMS_932.get(c, c) for c in form)
        if codec == "cp1258":
            form = tones_apart(form)
        try:
            data = form.encode(codec)
        except UnicodeEncodeError:
            continue
        return not any(1 <= b <= 0x14 for b in data)
    return False


def carry(deftool, folder, language, entries, given, keep_going=True):
    """Imports the catalog's translations through a table; returns what deftool told."""
    texts = [(e.msgid,) for e in entries]
    table = os.path.join(folder, "table.def")
    build(deftool, folder, texts, table)
    pot = os.path.join(folder, "table.pot")
    ran = run([deftool, "export-po", table, pot])
    if ran.returncode != 0:
        sys.exit(f"real_catalogs: export-po failed: {ran.stderr}")
    po = polib.pofile(pot)
    for entry in po:
        entry.msgstr = entries[int(entry.msgctxt) - 1].msgstr
    po.metadata["Language"] = language
    tr = os.path.join(folder, "tr.po")
    po.save(tr)
    argv = [deftool, "import-po", table, tr, os.path.join(folder, "out.def")]
    argv += ["--keep-going"] if keep_going else []
    ran = run(argv + (["--code-page", str(given)] if given else []))
    return ran.stderr


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("deftool")
    parser.add_argument("--packages", default=",".join(DEFAULT_PACKAGES))
    parser.add_argument("--languages", default=",".join(DEFAULT_LANGUAGES))
    parser.add_argument("--code-page", action="store_true")
    parser.add_argument("--fitting-only", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    deftool = os.path.abspath(args.deftool)
    found = 0
    wrong = []
    missing = {}  # the characters each code page lacked
    print(f"{'language':<10}{'page':>6}{'catalogs':>9}{'entries':>9}{'fit':>8}{'taken':>8}"
          f"{'lacking':>9}{'format':>8}{'source':>8}")
    with tempfile.TemporaryDirectory() as folder:
        for language in args.languages.split(","):
            page = LANGUAGE_PAGES[language]
            codec = CODECS[page]
            totals = dict(catalogs=0, entries=0, fit=0, taken=0, lacking=0, format=0, source=0)
            for package in args.packages.split(","):
                mo = f"/usr/share/locale/{language}/LC_MESSAGES/{package}.mo"
                if not os.path.exists(mo):
                    continue
                unpacked = os.path.join(folder, "catalog.po")
                if run(["msgunfmt", mo, "-o", unpacked]).returncode != 0:
                    continue
                catalog = polib.pofile(unpacked)
                entries = [e for e in catalog if e.msgid and e.msgstr and not e.msgid_plural
                           and not e.obsolete and usable(e.msgid)]
                if not entries:
                    continue
                found += 1
                if args.fitting_only:
                    entries = [e for e in entries if fits(e.msgstr, codec)]
                told = carry(deftool, folder, language, entries, page if args.code_page else 0,
                             not args.fitting_only)
                fit = [fits(e.msgstr, codec) for e in entries]
                counted = re.search(r"^(\d+) translated", told, re.M)
                taken = int(counted.group(1)) if counted else 0
                # The lines that name an entry: "tr.po:LINE: the translation of N ...".
                refused = {}
                for m in re.finditer(r"the translation of (\d+) (holds|has|lacks|takes|is) (.*)",
                                     told):
                    kind = "lacking" if "lacks." in m.group(3) or "drops" in m.group(3) \
                        else "format"
                    refused[int(m.group(1))] = kind
                sources = len(re.findall(r"the source text of|\) holds ", told))
                lacking = [k for k, v in refused.items() if v == "lacking"]
                formats = [k for k, v in refused.items() if v == "format"]
                # Every translation that fits and whose directives match is taken; none that
                # doesn't fit is.
                for k in lacking:
                    for c in unicodedata.normalize("NFC", entries[k - 1].msgstr):
                        if not fits(c, codec) and not args.quiet:
                            missing.setdefault(language, set()).add(c)
                    if fit[k - 1]:
                        wrong.append(f"{language} {package}: entry {k} fits {codec} but was refused")
                expected = sum(fit) - sum(1 for k in formats if fit[k - 1])
                if taken != expected:
                    wrong.append(f"{language} {package}: {taken} taken, {expected} fit")
                totals["catalogs"] += 1
                totals["entries"] += len(entries)
                totals["fit"] += sum(fit)
                totals["taken"] += taken
                totals["lacking"] += len(lacking)
                totals["format"] += len(formats)
                totals["source"] += sources
            if totals["catalogs"]:
                print(f"{language:<10}{page:>6}{totals['catalogs']:>9}{totals['entries']:>9}"
                      f"{totals['fit']:>8}{totals['taken']:>8}{totals['lacking']:>9}"
                      f"{totals['format']:>8}{totals['source']:>8}", flush=True)
    for language, characters in missing.items():
        shown = " ".join(sorted(c if c.isprintable() else f"U+{ord(c):04X}" for c in characters))
        print(f"{language} lacks: {shown}")
    for w in wrong:
        print("real_catalogs: " + w, file=sys.stderr)
    if not found:
        print("real_catalogs: no catalog of these packages is installed", file=sys.stderr)
        sys.exit(77)
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
