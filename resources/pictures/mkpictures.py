#!/usr/bin/env python3
"""Draws the program's pictures and writes them as 24-bit BMP files.

The controls load their pictures by name from the folder BMP\\ beside the program: the tree's
node kinds, the date picker's arrows, the flat buttons of the toolbar and the cash-box button.
Every picture is drawn here from a few shapes and the small letter set below, so that the
build makes them afresh and each name the controls ask for is there.

    mkpictures.py --list        the file names, one a line
    mkpictures.py FOLDER        writes every picture into FOLDER

Colours are (red, green, blue). Flat buttons draw their pictures with light grey (191, 191,
191) left out, so a button picture's background is that grey and no drawn pixel uses it; the
tree draws its pictures as they are over its white background.
"""

import os
import struct
import sys

TRANSPARENT = (191, 191, 191)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# --- the letter set: 5 x 7 cells, "#" drawn

GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    "&": [".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}
GLYPH_W, GLYPH_H = 5, 7


class Canvas:
    """A picture being drawn: pixels in rows, top row first."""

    def __init__(self, w, h, background):
        self.w, self.h = w, h
        self.px = [[background] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        """The rectangle with both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polygon(self, points, c):
        """Fills every pixel whose centre lies inside the polygon (even-odd)."""
        for y in range(self.h):
            cy = y + 0.5
            xs = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(self.w):
                    if a <= x + 0.5 < b:
                        self.put(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c, ring=None):
        """A filled ellipse around the pixel centre (cx, cy); with ring, only its edge that wide."""
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.0 and (ring is None or d >= ((rx - ring) / rx) ** 2):
                    self.put(x, y, c)

    def text(self, x, y, s, c, scale=1):
        for i, ch in enumerate(s):
            rows = GLYPHS[ch]
            for gy, row in enumerate(rows):
                for gx, cell in enumerate(row):
                    if cell == "#":
                        self.fill(x + (i * (GLYPH_W + 1) + gx) * scale, y + gy * scale,
                                  x + (i * (GLYPH_W + 1) + gx) * scale + scale - 1,
                                  y + gy * scale + scale - 1, c)

    def centred_text(self, cx, y, s, c, scale=1):
        width = (len(s) * (GLYPH_W + 1) - 1) * scale
        self.text(cx - width // 2, y, s, c, scale)

    def map(self, f):
        self.px = [[f(p) for p in row] for row in self.px]

    def bmp(self):
        row = (self.w * 3 + 3) // 4 * 4
        pixels = bytearray()
        for y in range(self.h - 1, -1, -1):  # bottom row first
            for r, g, b in self.px[y]:
                pixels += bytes((b, g, r))
            pixels += bytes(row - self.w * 3)
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        return header + info + bytes(pixels)


def lighter(c, amount):
    return tuple(min(255, v + amount) for v in c)


def darker(c, amount):
    return tuple(max(0, v - amount) for v in c)


def disabled(canvas):
    """The greyed look: every drawn pixel a light grey of its brightness, the background kept."""
    def grey(p):
        if p == TRANSPARENT:
            return p
        v = 150 + int((0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) * 0.3)
        if v == TRANSPARENT[0]:
            v -= 1
        return (v, v, v)
    canvas.map(grey)
    return canvas


# --- the tree's node kinds: 16 x 16 over white

TREE = 16
FOLDER_BODY, FOLDER_EDGE, FOLDER_INSIDE = (240, 200, 70), (150, 105, 20), (200, 150, 40)
NEW_MARK = (0, 150, 40)


def closed_folder(c):
    c.fill(1, 3, 6, 5, FOLDER_BODY)
    c.frame(1, 3, 6, 5, FOLDER_EDGE)
    c.fill(1, 5, 14, 13, FOLDER_BODY)
    c.frame(1, 5, 14, 13, FOLDER_EDGE)
    c.line(2, 6, 13, 6, lighter(FOLDER_BODY, 60))
    return c


def open_folder(c):
    c.fill(1, 3, 6, 5, FOLDER_INSIDE)
    c.frame(1, 3, 6, 5, FOLDER_EDGE)
    c.fill(1, 5, 13, 13, FOLDER_INSIDE)
    c.frame(1, 5, 13, 13, FOLDER_EDGE)
    flap = [(4, 8), (15.5, 8), (12.5, 14), (1, 14)]
    c.polygon(flap, FOLDER_BODY)
    c.line(4, 8, 15, 8, FOLDER_EDGE)
    c.line(15, 8, 12, 13, FOLDER_EDGE)
    c.line(1, 13, 12, 13, FOLDER_EDGE)
    c.line(4, 8, 1, 13, FOLDER_EDGE)
    return c


def new_mark(c):
    """A green plus in the top right corner: the item is new."""
    c.fill(10, 0, 15, 5, WHITE)
    c.fill(12, 0, 13, 5, NEW_MARK)
    c.fill(10, 2, 15, 3, NEW_MARK)
    return c


def leaf(c):
    page, edge, lines = (252, 252, 252), (90, 90, 110), (70, 110, 180)
    c.polygon([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)], page)
    c.line(3, 1, 9, 1, edge)
    c.line(9, 1, 12, 4, edge)
    c.line(12, 4, 12, 14, edge)
    c.line(3, 14, 12, 14, edge)
    c.line(3, 1, 3, 14, edge)
    c.line(9, 1, 9, 4, edge)
    c.line(9, 4, 12, 4, edge)
    for y in (6, 8, 10, 12):
        c.line(5, y, 10, y, lines)
    return c


def tree_head(c):
    """The root: a filing cabinet of three drawers."""
    body, edge, handle = (80, 110, 165), (30, 45, 80), (225, 225, 235)
    c.fill(2, 1, 13, 14, body)
    c.frame(2, 1, 13, 14, edge)
    for y in (5, 10):
        c.line(3, y, 12, y, edge)
    for y in (3, 7, 12):
        c.fill(6, y, 9, y, handle)
    c.line(3, 15, 12, 15, edge)
    return c


def found(c):
    """A magnifying glass: the item matched the search."""
    lens, rim, grip = (190, 225, 250), (20, 40, 110), (120, 60, 20)
    c.ellipse(6, 6, 5, 5, lens)
    c.ellipse(6, 6, 5.5, 5.5, rim, ring=1.4)
    c.line(9, 10, 14, 15, grip)
    c.line(10, 9, 15, 14, grip)
    c.line(10, 10, 14, 14, grip)
    return c


# --- the date picker's arrows and month ends: over the transparent grey

ARROW = (0, 40, 130)


def arrows(c, count, pointing_left, w=16, h=16):
    top, bottom, mid = 2, 14, 8
    width = 6 if count == 2 else 8
    start = (w - width * count) // 2
    for i in range(count):
        a = start + i * width
        b = a + width
        if pointing_left:
            c.polygon([(b, top), (b, bottom), (a, mid)], ARROW)
        else:
            c.polygon([(a, top), (a, bottom), (b, mid)], ARROW)
    return c


def month_end(c, at_start):
    """A bar and an arrow towards it: the month's first day (left) or its end (right)."""
    top, bottom, mid = 1, 11, 6
    if at_start:
        c.fill(2, top, 3, bottom - 1, ARROW)
        c.polygon([(11, top), (11, bottom), (4, mid)], ARROW)
    else:
        c.fill(10, top, 11, bottom - 1, ARROW)
        c.polygon([(3, top), (3, bottom), (10, mid)], ARROW)
    return c


# --- the toolbar: 32 x 32 buttons over the transparent grey

TOOL = 32


def tile(c, colour, label):
    """A rounded tile of the module's colour with its short name on it."""
    edge = darker(colour, 70)
    c.fill(2, 1, TOOL - 3, TOOL - 2, colour)
    c.fill(1, 2, TOOL - 2, TOOL - 3, colour)
    c.line(2, 0, TOOL - 3, 0, edge)
    c.line(2, TOOL - 1, TOOL - 3, TOOL - 1, edge)
    c.line(0, 2, 0, TOOL - 3, edge)
    c.line(TOOL - 1, 2, TOOL - 1, TOOL - 3, edge)
    for x, y in ((1, 1), (TOOL - 2, 1), (1, TOOL - 2), (TOOL - 2, TOOL - 2)):
        c.put(x, y, edge)
    c.line(2, 2, TOOL - 3, 2, lighter(colour, 70))
    lines = label.split("/")
    y = (TOOL - (len(lines) * (GLYPH_H + 3) - 3)) // 2
    for line in lines:
        c.centred_text(TOOL // 2, y, line, WHITE)
        y += GLYPH_H + 3
    return c


def cash_box(c, is_open, hovered):
    body = (200, 60, 50) if not is_open else (40, 140, 70)
    if hovered:
        body = lighter(body, 45)
    edge, metal, gold = darker(body, 90), (70, 70, 80), (240, 200, 40)
    if is_open:
        c.polygon([(5, 13), (27, 13), (24, 3), (8, 3)], darker(body, 40))
        c.line(8, 3, 24, 3, edge)
        c.line(8, 3, 5, 13, edge)
        c.line(24, 3, 27, 13, edge)
        c.fill(5, 14, 26, 28, body)
        c.frame(5, 14, 26, 28, edge)
        c.fill(6, 14, 25, 16, darker(body, 60))
        for x in (10, 16, 22):
            c.ellipse(x, 12, 2.6, 2.0, gold)
            c.ellipse(x, 12, 2.6, 2.0, darker(gold, 90), ring=0.8)
    else:
        c.fill(11, 4, 20, 5, metal)
        c.fill(11, 4, 12, 8, metal)
        c.fill(19, 4, 20, 8, metal)
        c.fill(4, 8, 27, 13, lighter(body, 30))
        c.frame(4, 8, 27, 13, edge)
        c.fill(5, 14, 26, 28, body)
        c.frame(5, 14, 26, 28, edge)
        c.fill(14, 17, 17, 22, gold)
        c.frame(14, 17, 17, 22, darker(gold, 110))
        c.put(15, 19, BLACK)
        c.put(16, 19, BLACK)
    return c


def phone(c):
    body, edge, key = (50, 55, 70), (10, 10, 20), (235, 235, 235)
    c.polygon([(5, 27), (27, 27), (23, 14), (9, 14)], body)
    c.line(5, 27, 26, 27, edge)
    for y in (18, 21, 24):
        for x in (12, 16, 20):
            c.fill(x - 1, y - 1, x, y, key)
    c.fill(4, 7, 27, 10, body)
    c.fill(4, 7, 9, 13, body)
    c.fill(22, 7, 27, 13, body)
    c.line(4, 7, 27, 7, lighter(body, 60))
    return c


def globe(c):
    sea, line, land = (40, 105, 200), (200, 225, 250), (60, 160, 70)
    c.ellipse(15.5, 15.5, 13, 13, sea)
    c.polygon([(9, 7), (15, 6), (16, 11), (12, 14), (8, 12)], land)
    c.polygon([(18, 16), (24, 15), (23, 23), (19, 25)], land)
    c.ellipse(15.5, 15.5, 6, 13, line, ring=1)
    c.line(3, 15, 28, 15, line)
    c.line(5, 9, 26, 9, line)
    c.line(5, 22, 26, 22, line)
    c.line(15, 3, 15, 28, line)
    c.ellipse(15.5, 15.5, 13.5, 13.5, (20, 50, 110), ring=1)
    return c


# Colours of the toolbars' modules.
HOTEL, RESERVE, FRONT, SALES, ACCOUNTS = (30, 90, 160), (110, 60, 150), (20, 120, 120), (190, 100, 20), (60, 110, 50)

# The toolbars' picture sets: a set name S stands for S + "1" (normal and hovered) and S + "3"
# (greyed); the sets whose one picture serves all three looks are listed as such.
SETS = [
    ("MK_RES", RESERVE, "RES/+"), ("RACTIV", RESERVE, "RES/ACT"), ("RESREG", RESERVE, "RES/REG"),
    ("PREASIG", RESERVE, "PRE/ASIG"), ("CHART", RESERVE, "CHART"), ("PRONOS", RESERVE, "PRON"),
    ("MONIT", RESERVE, "MONIT"), ("SOURCE1", RESERVE, "SOB/1"), ("SOURCE2", RESERVE, "SOB/2"),
    ("EVENTOS", RESERVE, "EVEN"),
    ("CHECKIN", FRONT, "IN"), ("CHECKOU", FRONT, "OUT"), ("WALK", FRONT, "WALK"),
    ("FOLIO", FRONT, "FOLIO"), ("MAEST", FRONT, "CTA/MAES"), ("AMA", FRONT, "AMA"),
    ("CAJA", FRONT, "CAJA"), ("BLOQ", FRONT, "BLOQ"), ("P_CALL", FRONT, "PROG"),
    ("HTOOLS", FRONT, "HERR"), ("EST_ACT", FRONT, "EST"), ("PAGO", HOTEL, "PAGO"),
    ("VENTAS", SALES, "VTAS"),
    ("CONTA7", ACCOUNTS, "CAT"), ("CONTA1", ACCOUNTS, "ASI/+"), ("CONTA2", ACCOUNTS, "ASI/HIST"),
    ("CONTA3", ACCOUNTS, "ASI/AUTO"), ("CONTA4", ACCOUNTS, "ASI/OK"), ("CONTA5", ACCOUNTS, "MAY"),
    ("CONTA6", ACCOUNTS, "DES/MAY"), ("CONTA9", ACCOUNTS, "BAL/COMP"), ("CONTA8", ACCOUNTS, "P&G"),
    ("CONTAA", ACCOUNTS, "BAL"),
]
SINGLES = [
    ("WAIT1", RESERVE, "WAIT"), ("H_INHOUS", SALES, "IN/HOUSE"), ("EXTRATIP", SALES, "TIP"),
]
# The big pictures some toolbar buttons show beside themselves instead of a tip.
BIG = [
    ("R_H_FL", RESERVE, "RES"), ("PRE_FL", RESERVE, "PRE"), ("IN_FL", FRONT, "IN"),
    ("OUT_FL", FRONT, "OUT"), ("AMA_FL", FRONT, "AMA"),
]


def big_picture(colour, label):
    c = Canvas(160, 100, (250, 250, 240))
    c.frame(0, 0, 159, 99, darker(colour, 60))
    c.fill(6, 6, 153, 93, colour)
    c.centred_text(80, 50 - GLYPH_H * 5 // 2, label, WHITE, scale=5)
    return c


def ticket():
    """The head of a closing ticket: a framed band with the suite's name and a cash box."""
    c = Canvas(160, 68, WHITE)
    c.frame(0, 0, 159, 67, BLACK)
    c.fill(3, 3, 156, 24, FRONT)
    c.centred_text(80, 7, "KORVANEL", WHITE, scale=2)
    c.centred_text(80, 34, "CIERRE", BLACK, scale=2)
    c.centred_text(80, 52, "CAJA", BLACK)
    return c


def pictures():
    """Every picture: {file name: canvas}."""
    out = {}
    tree = lambda: Canvas(TREE, TREE, WHITE)
    out["FOLDER"] = closed_folder(tree())
    out["FOLDOPEN"] = open_folder(tree())
    out["NEWCLOSE"] = new_mark(closed_folder(tree()))
    out["NEWOPEN"] = new_mark(open_folder(tree()))
    out["LEAF"] = leaf(tree())
    out["TVHEAD1"] = tree_head(tree())
    out["FOUND1"] = found(tree())

    small = lambda: Canvas(16, 16, TRANSPARENT)
    out["PREVY_S"] = arrows(small(), 2, True)
    out["PREVM_S"] = arrows(small(), 1, True)
    out["NEXTM_S"] = arrows(small(), 1, False)
    out["NEXTY_S"] = arrows(small(), 2, False)
    out["INIMES_S"] = month_end(Canvas(14, 12, TRANSPARENT), True)
    out["FINMES_S"] = month_end(Canvas(14, 12, TRANSPARENT), False)

    tool = lambda: Canvas(TOOL, TOOL, TRANSPARENT)
    for name, colour, label in SETS:
        out[name + "1"] = tile(tool(), colour, label)
        out[name + "3"] = disabled(tile(tool(), colour, label))
    for name, colour, label in SINGLES:
        out[name] = tile(tool(), colour, label)
    # The one toolbar that greys its programming button with a picture named "2".
    out["P_CALL2"] = disabled(tile(tool(), FRONT, "PROG"))
    for state, is_open in (("C_CLOSE", False), ("C_OPEN", True)):
        out[state + "1"] = cash_box(tool(), is_open, False)
        out[state + "2"] = cash_box(tool(), is_open, True)
        out[state + "3"] = disabled(cash_box(tool(), is_open, False))
    out["PHONE1"] = phone(tool())
    out["WEBSERV1"] = globe(tool())
    for name, colour, label in BIG:
        out[name] = big_picture(colour, label)
    out["TICKET"] = ticket()
    return {name + ".BMP": canvas for name, canvas in out.items()}


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        for name in sorted(pictures()):
            print(name)
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, canvas in pictures().items():
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(canvas.bmp())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
