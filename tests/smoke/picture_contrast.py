#!/usr/bin/env python3
# Judges the button pictures in screenshots of the main and the search window: finds each
# picture where it is drawn, and checks that its outline can be seen against the button face.
# Each point of the picture's outline must have, within 2 pixels on the screen, a pixel whose
# contrast with the face is at least 3:1 (the contrast WCAG asks of the parts of a graphic
# needed to understand it). Dark outlines that melt into a dark face fail; a light edge around
# them, or a picture that follows the palette, passes.
# Usage: picture_contrast.py ASSETS_DIR MAIN.ppm SEARCH.ppm light|dark
import collections
import subprocess
import sys

RADIUS = 2
MIN_CONTRAST = 3.0
MIN_SHARE = 0.9


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval; comments skipped
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("%s: not an 8-bit binary PPM" % path)
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + 3 * w * h]
    return w, h, [tuple(pixels[i:i + 3]) for i in range(0, 3 * w * h, 3)]


def read_picture(path):
    """The picture's pixels as (r, g, b, a), through ImageMagick's PAM output."""
    data = subprocess.run(["convert", path, "-depth", "8", "PAM:-"], check=True,
                          capture_output=True).stdout
    header, body = data.split(b"ENDHDR\n", 1)
    info = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    w, h, depth = int(info[b"WIDTH"]), int(info[b"HEIGHT"]), int(info[b"DEPTH"])
    if depth != 4:
        sys.exit("%s: expected RGBA, got depth %d" % (path, depth))
    return w, h, [tuple(body[i:i + 4]) for i in range(0, 4 * w * h, 4)]


def luminance(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


class Shot:
    def __init__(self, path):
        self.w, self.h, self.px = read_ppm(path)

    def at(self, x, y):
        return self.px[y * self.w + x]

    def face(self, x0, y0, x1, y1):
        """The most common colour of a region: the face the buttons are drawn on."""
        counts = collections.Counter(self.at(x, y) for y in range(y0, y1) for x in range(x0, x1))
        return counts.most_common(1)[0][0]


def find_picture(shot, pic, face, y, xs):
    """Where the picture is drawn: the place in row y (give or take 2) and columns xs whose
    pixels are closest to the picture laid over the face."""
    w, h, px = pic
    expected = []
    for i, (r, g, b, a) in enumerate(px):
        if a:
            k = a / 255
            expected.append((i % w, i // w, tuple(k * c + (1 - k) * f for c, f in
                                                  zip((r, g, b), face))))

    def cost(x0, y0):
        if x0 < 0 or y0 < 0 or x0 + w > shot.w or y0 + h > shot.h:
            return float("inf")
        total = 0.0
        for dx, dy, e in expected:
            s = shot.at(x0 + dx, y0 + dy)
            total += (s[0] - e[0]) ** 2 + (s[1] - e[1]) ** 2 + (s[2] - e[2]) ** 2
        return total

    best = min((cost(x, y), x) for x in xs)
    bx = best[1]
    return min((cost(x, yy), x, yy) for yy in range(y - 2, y + 3) for x in range(bx - 1, bx + 2))


def outline_share(shot, pic, face, x0, y0):
    """The share of the picture's outline points that show against the face."""
    w, h, px = pic
    opaque = [[px[y * w + x][3] >= 128 for x in range(w)] for y in range(h)]

    def inside(x, y):
        return 0 <= x < w and 0 <= y < h and opaque[y][x]

    outline = [(x, y) for y in range(h) for x in range(w) if opaque[y][x] and not all(
        inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))]
    seen = 0
    for x, y in outline:
        sx, sy = x0 + x, y0 + y
        if any(contrast(shot.at(px_, py_), face) >= MIN_CONTRAST
               for py_ in range(max(0, sy - RADIUS), min(shot.h, sy + RADIUS + 1))
               for px_ in range(max(0, sx - RADIUS), min(shot.w, sx + RADIUS + 1))):
            seen += 1
    return seen / len(outline)


def main():
    assets, main_path, search_path, theme = sys.argv[1:5]
    failures = []
    main_shot, search_shot = Shot(main_path), Shot(search_path)

    # The main window: the tool bar's pictures (32 x 32, 4 pixels below the top of 40-pixel
    # buttons that start 2 pixels down), and Validate's at the bottom right (45 x 45 button).
    tool_face = main_shot.face(0, 2, main_shot.w, 42)
    validate_y = main_shot.h - 19 - 70 + 1 + 10 + 6
    cases = [(main_shot, name, tool_face, 6, range(0, main_shot.w - 32))
             for name in ("open", "save", "import", "search", "undo", "about", "exit")]
    cases.append((main_shot, "validate", main_shot.face(main_shot.w - 58, validate_y - 6,
                                                        main_shot.w - 1, validate_y + 38),
                  validate_y, range(main_shot.w - 60, main_shot.w - 32)))
    # The search window: three 24 x 24 pictures beside their captions, on 40-pixel buttons
    # at 183.
    search_face = search_shot.face(15, 183, 316, 223)
    cases += [(search_shot, name, search_face, 191, range(15, 316 - 24))
              for name in ("search_go", "search_new", "search_exit")]

    face_light = luminance(tool_face) > 0.5
    if face_light != (theme == "light"):
        sys.exit("the %s theme did not take: the tool bar's face is %s" % (theme, tool_face))
    for shot, name, face, y, xs in cases:
        pic = read_picture("%s/%s.png" % (assets, name))
        _, x0, y0 = find_picture(shot, pic, face, y, xs)
        share = outline_share(shot, pic, face, x0, y0)
        ok = share >= MIN_SHARE
        print("%s: %s at %d,%d on face #%02x%02x%02x: %.0f%% of the outline shows" % (
            "ok" if ok else "FAILED", name, x0, y0, *face, 100 * share))
        if not ok:
            failures.append(name)
    if failures:
        sys.exit("%s theme: outlines lost against the button face: %s" % (theme,
                                                                           ", ".join(failures)))


main()
