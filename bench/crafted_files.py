#!/usr/bin/env python3
"""Writes the definition files that measure what a load costs in memory and time, and those
that measure the editor's actions (see editor_files()).

    bench/crafted_files.py FOLDER

  rising-594k.def, rising-10m.def, rising-66m.def
      65,535 entries at rising offsets (one byte apart) inside one long text, so that every
      entry's text runs to the same far terminator.
  sparse.def
      the same over about 1 MB of data, followed by a hole up to 1 GiB: 1.5 MB on disk.
  stretched-2g.def
      267 one-letter texts spread over 2 GiB of holes (about 1 MB on disk), each just behind
      what a loader that reads on in ever larger pieces (4 KiB, doubling up to 8 MiB) would
      have read for the text before it, so that such a loader keeps every hole.
  shared-64k.def
      65,535 entries sharing one 64 KiB text (576 KiB).
  honest-135m.def
      65,535 entries of 2,048-byte texts laid out as the editor writes them (134.8 MB).
  japanese-135m.def
      the same in windows-932: Japanese texts of kana, kanji and punctuation, whose trail bytes
      include the letters A to Z and a to z (as in "、" 81 41 and "カ" 83 4A), among ASCII words.
  japanese-rising-1m.def
      65,535 entries at rising offsets inside one 1 MB Japanese text (windows-932), so that
      entries start on lead and on trail bytes alike.

For deftool's commands (deftool_files):
  one-entry.def
      a table of one entry (identifier 1, "Hello") and its end marker.
  references-10m.po
      a PO file for one-entry.def whose only entry has 10 MB of "#:" lines of one-letter words
      before it.
  header-only.po
      a PO file of nothing but its header.
  marks-1m.po
      a PO file for one-entry.def whose translation is "a" and 1 MB of combining marks of two
      classes in turn (U+0301 U+0323, both in windows-1258), which composing puts in order.
  directives-20m.def, directives-20m.po (directives())
      a table whose one text is 20 million "%d", and a PO file translating it as it is, flagged
      c-format (40 MB and 80 MB).
  translated-512m.def, translated-512m.po (translated())
      65,535 entries of 8 KiB texts (512 MiB) and a PO file translating every one with a text
      as long (1 GiB).
"""
import os
import struct
import sys

ENTRIES = 65535
TEXT_AREA = 8 * (ENTRIES + 1)


def index(offsets):
    out = bytearray(struct.pack("<II", ENTRIES, 0))
    for i, pos in enumerate(offsets):
        out += struct.pack("<iI", i, pos)
    return out


def rising(path, text_len, hole=0):
    with open(path, "wb") as f:
        f.write(index(TEXT_AREA + i for i in range(ENTRIES)))
        f.write(b"x" * text_len)
        if hole:
            # The terminator is the first byte of the hole.
            f.truncate(TEXT_AREA + text_len + hole)
        else:
            f.write(b"\0")


def stretched(path, size=1 << 31):
    start = 8 * (267 + 1)
    offsets, read_end = [start], start + 4096
    while len(offsets) < 267:
        offsets.append(min(read_end + 511, size - 2))
        read_end += min(read_end - start, 8 << 20)
    with open(path, "wb") as f:
        f.write(struct.pack("<II", len(offsets), 0))
        for i, pos in enumerate(offsets):
            f.write(struct.pack("<iI", i, pos))
        for pos in offsets:
            f.seek(pos)
            f.write(b"a\0")
        f.truncate(size)


def shared(path, text=b"S" * 65536):
    with open(path, "wb") as f:
        f.write(index([TEXT_AREA] * ENTRIES))
        f.write(text + b"\0")


def long_text(path, text):
    """Three entries, the first of them `text`."""
    texts = [text, b"Short", b"EndOfFile!"]
    out = bytearray(struct.pack("<II", len(texts), 0))
    pos = 8 * (len(texts) + 1)
    for i, t in enumerate(texts):
        out += struct.pack("<iI", i, pos)
        pos += len(t) + 1
    with open(path, "wb") as f:
        f.write(out)
        for t in texts:
            f.write(t + b"\0")


def words(size):
    line = b"The quick brown fox jumps over the lazy dog, then naps; "
    return (line * (size // len(line) + 1))[:size]


def editor_files(folder):
    """The files of the editor's actions (bench/measure_editor.py):

      shared-16k.def, shared-300k.def, shared-10m.def
          65,535 entries sharing one text: 16 KiB of "I" (540 KB), 300 KB of "a" (824 KB),
          10 MB of "x" (10.5 MB).
      text-300k.def, text-1m.def, text-1m-words.def, text-16m-words.def
          three entries, the first a long text: 300 KB or 1 MB of one word, or 1 MB or 16 MB
          of words.
    """
    at = lambda name: os.path.join(folder, name)
    shared(at("shared-16k.def"), b"I" * 16384)
    shared(at("shared-300k.def"), b"a" * 300_000)
    shared(at("shared-10m.def"), b"x" * 10_000_000)
    long_text(at("text-300k.def"), b"x" * 300_000)
    long_text(at("text-1m.def"), b"x" * 1_000_000)
    long_text(at("text-1m-words.def"), words(1_000_000))
    long_text(at("text-16m-words.def"), words(16_000_000))


def honest(path):
    with open(path, "wb") as f:
        f.write(index(TEXT_AREA + i * 2049 for i in range(ENTRIES)))
        line = bytes(0x21 + (i % 90) for i in range(2048)) + b"\0"
        for _ in range(ENTRIES - 1):
            f.write(line)
        f.write(b"EndOfFile!" + b"!" * 2038 + b"\0")


# Japanese as a windows-932 table holds it: pairs whose trail bytes are letters (、 81 41, カ 83 4A,
# ニ 83 6A, ア 83 41), others that are not, and ASCII between them.
JAPANESE = ("ゲームを保存しました、カードを選んでください。ニューゲーム アイテム "
            "Level 10 セーブデータ。").encode("cp932")


def whole_characters(text, size):
    """The first `size` bytes of a windows-932 text, its last character kept whole (spaces pad)."""
    cut = text[:size].decode("cp932", errors="ignore").encode("cp932")
    return cut + b" " * (size - len(cut))


def japanese(path):
    with open(path, "wb") as f:
        f.write(index(TEXT_AREA + i * 2049 for i in range(ENTRIES)))
        line = whole_characters(JAPANESE * (2048 // len(JAPANESE) + 1), 2048)
        for _ in range(ENTRIES - 1):
            f.write(line + b"\0")
        f.write(b"EndOfFile!" + b"!" * 2038 + b"\0")


def japanese_rising(path, text_len=1_000_000):
    with open(path, "wb") as f:
        f.write(index(TEXT_AREA + i * (text_len // ENTRIES) for i in range(ENTRIES)))
        f.write(whole_characters(JAPANESE * (text_len // len(JAPANESE) + 1), text_len) + b"\0")


def deftool_files(folder):
    at = lambda name: os.path.join(folder, name)
    with open(at("one-entry.def"), "wb") as f:
        f.write(struct.pack("<IIiIiI", 2, 0, 1, 24, 2, 30) + b"Hello\0EndOfFile!\0")
    header = b'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
    with open(at("header-only.po"), "wb") as f:
        f.write(header)
    with open(at("references-10m.po"), "wb") as f:
        f.write(header + b"\n")
        line = b"#:" + b" a" * 39 + b"\n"
        f.write(line * (10_000_000 // len(line)))
        f.write(b'msgctxt "1"\nmsgid "Hello"\nmsgstr "Salut"\n')
    with open(at("marks-1m.po"), "wb") as f:
        marks = "\u0301\u0323".encode() * (1_000_000 // 4)
        f.write(header + b'\nmsgctxt "1"\nmsgid "Hello"\nmsgstr "a' + marks + b'"\n')


def directives(table_path, po_path, count):
    """A table of one text of `count` "%d" (and its end marker), and its translation."""
    text = b"%d" * count
    with open(table_path, "wb") as f:
        f.write(struct.pack("<IIiIiI", 2, 0, 1, 24, 2, 24 + len(text) + 1))
        f.write(text + b"\0EndOfFile!\0")
    header = b'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
    with open(po_path, "wb") as f:
        f.write(header + b'\n#, c-format\nmsgctxt "1"\nmsgid "' + text + b'"\nmsgstr "' + text +
                b'"\n')


def translated(table_path, po_path, text_len):
    """65,535 entries of texts of `text_len` bytes laid out as the editor writes them, and a PO
    file translating each with a text as long."""
    with open(table_path, "wb") as f:
        f.write(index(TEXT_AREA + i * (text_len + 1) for i in range(ENTRIES)))
        for i in range(ENTRIES - 1):
            f.write((b"%08d" % i) * (text_len // 8) + b"\0")
        f.write(b"EndOfFile!\0")
    with open(po_path, "wb") as f:
        f.write(b'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n')
        for i in range(ENTRIES - 1):
            f.write(b'\nmsgctxt "%d"\nmsgid "%s"\nmsgstr "%s"\n'
                    % (i, (b"%08d" % i) * (text_len // 8), (b"T%07d" % i) * (text_len // 8)))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    editor_files(folder)
    at = lambda name: os.path.join(folder, name)
    rising(at("rising-594k.def"), 70000)
    rising(at("rising-10m.def"), 10_000_000)
    rising(at("rising-66m.def"), 66_000_000)
    rising(at("sparse.def"), 1_000_000, hole=(1 << 30) - TEXT_AREA - 1_000_000)
    shared(at("shared-64k.def"))
    honest(at("honest-135m.def"))
    japanese(at("japanese-135m.def"))
    japanese_rising(at("japanese-rising-1m.def"))
    stretched(at("stretched-2g.def"))
    deftool_files(folder)


if __name__ == "__main__":
    main()
