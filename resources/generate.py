#!/usr/bin/env python3
"""Draws the program's pictures and writes them as Windows resource files.

    python3 resources/generate.py [OUTPUT_FOLDER]   (default: the folder of this script)

Writes app.ico, globe.ico, about.ico, the toolbar strips (toolbar.bmp at 16 pixels, then
toolbar20.bmp ... toolbar48.bmp) and sqlwait.cur. Every size is drawn from the shapes at that size,
for the display scales from 100 % (96 dpi) up; nothing is stretched from another size. Standard
library only: the shapes are filled by sampling each pixel 4 x 4 times, and the files are written
byte by byte.
The output is committed beside this script; run it again after changing a drawing.
"""

import math
import os
import struct
import sys

SAMPLES = 4  # per pixel and axis


# ---------------------------------------------------------------------------------------------
# Shapes: each is a function (x, y) -> bool in pixel coordinates, where pixel (i, j) covers the
# square [i, i + 1) x [j, j + 1).


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, r_outer, r_inner):
    return lambda x, y: r_inner**2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r_outer**2


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y):
                if x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
        return hit

    return inside


def line(ax, ay, bx, by, width):
    """A stroke with round ends."""
    half = width / 2.0
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half * half

    return inside


def polyline(points, width):
    parts = [line(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return union(*parts)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def cog(cx, cy, r_outer, r_root, teeth, r_hole, phase=0.0):
    """A toothed wheel: flat-topped teeth, half of each period tooth, half gap."""

    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d < r_hole or d > r_outer:
            return False
        if d <= r_root:
            return True
        angle = (math.atan2(dy, dx) - phase) % (2 * math.pi)
        period = 2 * math.pi / teeth
        return (angle % period) < period * 0.5

    return inside


def glyph(rows, x0, y0, cell=1.0):
    """Pixel art: '#' cells are inside. For letters that must stay crisp at 16 pixels."""

    def inside(x, y):
        col = int(math.floor((x - x0) / cell))
        row = int(math.floor((y - y0) / cell))
        return 0 <= row < len(rows) and 0 <= col < len(rows[row]) and rows[row][col] == "#"

    return inside


# ---------------------------------------------------------------------------------------------
# A canvas of colour plus coverage. Painting is "over"; the colour is kept unmixed with the
# transparent background, so the edges show no dark or magenta fringe once the coverage is cut
# into the 1-bit mask.


class Canvas:
    def __init__(self, width, height, unit=1.0):
        """`unit` is the pixels one unit of the shapes' coordinates covers."""
        self.w, self.h = width, height
        self.unit = unit
        self.rgb = [[(0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]
        self.alpha = [[0.0] * width for _ in range(height)]

    def fill(self, shape, colour, ox=0.0, oy=0.0):
        """Paints `shape` (offset by ox, oy) with a colour or a function (x, y) -> colour."""
        step = 1.0 / SAMPLES
        for j in range(self.h):
            for i in range(self.w):
                hits = 0
                for sj in range(SAMPLES):
                    for si in range(SAMPLES):
                        x = (i + (si + 0.5) * step) / self.unit
                        y = (j + (sj + 0.5) * step) / self.unit
                        if shape(x - ox, y - oy):
                            hits += 1
                if not hits:
                    continue
                a = hits / float(SAMPLES * SAMPLES)
                c = colour((i + 0.5) / self.unit, (j + 0.5) / self.unit) if callable(colour) else colour
                da = self.alpha[j][i]
                out = a + da * (1 - a)
                dr = self.rgb[j][i]
                self.rgb[j][i] = tuple((c[k] * a + dr[k] * da * (1 - a)) / out for k in range(3))
                self.alpha[j][i] = out

    def opaque(self, i, j):
        return self.alpha[j][i] >= 0.5

    def pixel(self, i, j):
        return tuple(int(round(max(0, min(255, v)))) for v in self.rgb[j][i])


def scaled(canvas_size, design=32.0):
    """Maps design units (a 32 x 32 grid) to pixels of a picture `canvas_size` wide."""
    return canvas_size / design


def shade(c, f):
    """Lighter (f > 0) or darker (f < 0) version of colour c."""
    if f >= 0:
        return tuple(v + (255 - v) * f for v in c)
    return tuple(v * (1 + f) for v in c)


def vertical_gradient(top, bottom, y0, y1):
    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / float(y1 - y0 or 1)))
        return tuple(top[k] + (bottom[k] - top[k]) * t for k in range(3))

    return colour


def radial_light(base, cx, cy, r):
    """A ball lit from the upper left."""

    def colour(x, y):
        d = math.hypot(x - (cx - r * 0.35), y - (cy - r * 0.35)) / (r * 1.6)
        return shade(base, 0.55 * (1 - d) if d < 1 else -0.25 * min(1, d - 1))

    return colour


# ---------------------------------------------------------------------------------------------
# The pictures.

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
BEZEL = (96, 100, 110)
SCREEN_TOP = (90, 170, 255)
SCREEN_BOTTOM = (20, 70, 190)


def monitor(c, s, x, y, w, h, dim=False):
    """A computer monitor with its stand, left top at (x, y), `w` x `h` design units for the
    case (stand and base below it)."""
    bezel = shade(BEZEL, 0.25) if dim else BEZEL
    top = shade(SCREEN_TOP, -0.15) if dim else SCREEN_TOP
    bottom = shade(SCREEN_BOTTOM, -0.15) if dim else SCREEN_BOTTOM
    # Whole pixels keep the case edges sharp at 16 and 48 pixels.
    px = lambda v: float(round(v * s))
    edge = max(1.0, round(1.6 * s))
    c.fill(rounded_rect(px(x), px(y), px(x + w), px(y + h), max(0.5, s)), bezel)
    c.fill(
        rect(px(x) + edge, px(y) + edge, px(x + w) - edge, px(y + h) - edge),
        vertical_gradient(top, bottom, px(y), px(y + h)),
    )
    # A highlight along the screen's upper edge makes it read as glass at 32 and 48 pixels.
    if s >= 1:
        c.fill(
            rect(px(x) + edge, px(y) + edge, px(x + w) - edge, px(y) + edge + round(s)),
            shade(top, 0.45),
        )
    mid = x + w / 2.0
    c.fill(rect(px(mid - 1.2), px(y + h), px(mid + 1.2), px(y + h + 2)), shade(bezel, -0.2))
    c.fill(rounded_rect(px(mid - 4), px(y + h + 2), px(mid + 4), px(y + h + 3.6), 0.5 * s), bezel)


def draw_app_icon(size):
    """Two monitors joined by a network cable."""
    c = Canvas(size, size)
    s = scaled(size)
    cable = (230, 170, 20)
    width = max(1.6, 2.2 * s)
    # The cable runs from the back monitor's base down and across into the front one.
    c.fill(polyline([(9 * s, 19 * s), (9 * s, 25 * s), (14 * s, 25 * s)], width), cable)
    monitor(c, s, 0.5, 1, 17, 13)
    monitor(c, s, 14.5, 13, 17, 13)
    return c


def draw_globe(size):
    """The main window's blue globe: a lit sphere with meridians and parallels."""
    c = Canvas(size, size)
    s = scaled(size)
    cx = cy = 16 * s
    r = 15 * s - 0.3  # a hair under the full width, or single pixels poke out at the poles
    c.fill(ellipse(cx, cy, r), (10, 50, 150))
    c.fill(ellipse(cx, cy, r - 1), radial_light((30, 110, 230), cx, cy, r))
    grid = (150, 200, 255)
    w = 1.0
    inner = ellipse(cx, cy, r - 1)
    cx = cy = 16 * s - 0.5  # grid lines on whole pixels
    lines = [
        rect(cx - w / 2, cy - r, cx + w / 2, cy + r),  # central meridian
        rect(cx - r, cy - w / 2, cx + r, cy + w / 2),  # equator
        minus(ellipse(cx, cy, r * 0.55, r), ellipse(cx, cy, r * 0.55 - w, r - w)),
        rect(cx - r, cy - r * 0.5 - w / 2, cx + r, cy - r * 0.5 + w / 2),
        rect(cx - r, cy + r * 0.5 - w / 2, cx + r, cy + r * 0.5 + w / 2),
    ]
    for shape in lines:
        c.fill(lambda x, y, shape=shape: shape(x, y) and inner(x, y), grid)
    # A glint on the lit side.
    c.fill(ellipse(cx - r * 0.42, cy - r * 0.45, r * 0.24, r * 0.16), (235, 245, 255))
    return c


def draw_about_icon(size=32):
    """A grey modem-like network box with an antenna, and a red round warning badge."""
    c = Canvas(size, size)
    s = scaled(size)
    grey = (170, 172, 178)
    # Antenna: a rod and a ball, rising from the box's top at the left.
    c.fill(line(7 * s, 13 * s, 4 * s, 2.5 * s, 1.6 * s), (60, 60, 66))
    c.fill(ellipse(4 * s, 2.6 * s, 2.3 * s), (40, 40, 46))
    # The box: top face, right face, front face.
    c.fill(polygon([(1 * s, 14 * s), (5 * s, 10 * s), (29 * s, 10 * s), (25 * s, 14 * s)]),
           shade(grey, 0.35))
    c.fill(polygon([(25 * s, 14 * s), (29 * s, 10 * s), (29 * s, 19 * s), (25 * s, 23 * s)]),
           shade(grey, -0.35))
    c.fill(rect(1 * s, 14 * s, 25 * s, 23 * s), vertical_gradient(grey, shade(grey, -0.2), 14 * s,
                                                                    23 * s))
    c.fill(minus(rect(1 * s, 14 * s, 25 * s, 23 * s), rect(2 * s, 15 * s, 24 * s, 22 * s)),
           (90, 92, 98))
    # Lights along the front.
    small = size <= 20  # the caption's sizes: whole pixels, or the lights and the mark blur
    for i, colour in enumerate([(40, 220, 60), (40, 220, 60), (250, 200, 40)]):
        if small:
            x, y, n = round((4 + i * 3) * s), round(18 * s), max(1, round(2 * s))
            c.fill(rect(x, y, x + n, y + n), colour)
        else:
            c.fill(rect((4 + i * 3) * s, 18 * s, (6 + i * 3) * s, 20 * s), colour)
    # The badge over the lower right corner.
    bx, by, br = 24.5 * s, 24.5 * s, 7.3 * s
    if small:
        bx = by = math.floor(24.5 * s) + 0.5  # the mark's column is one pixel's middle
    c.fill(ellipse(bx, by, br), (140, 0, 0))
    c.fill(ellipse(bx, by, br - 1 * s), radial_light((225, 25, 25), bx, by, br))
    yellow = (255, 230, 0)
    if small:
        top = math.floor(by - br + 1 * s) + 1
        dot = math.floor(by + br - 1 * s) - 1
        c.fill(rect(bx - 0.5, top, bx + 0.5, dot - 1), yellow)
        c.fill(rect(bx - 0.5, dot, bx + 0.5, dot + 1), yellow)
        return c
    c.fill(polygon([(bx - 1.7 * s, by - 5 * s), (bx + 1.7 * s, by - 5 * s), (bx + 1 * s, by + 1.3 * s),
                    (bx - 1 * s, by + 1.3 * s)]), yellow)
    c.fill(ellipse(bx, by + 3.6 * s, 1.3 * s), yellow)
    return c


# Toolbar pictures: drawn on a 16 x 16 grid, which is the pixels of the 16-pixel size and is
# spread over the larger sizes by the canvas's unit.

QUESTION = [
    ".####.",
    "##..##",
    "....##",
    "...##.",
    "..##..",
    "..##..",
    "......",
    "..##..",
]


def tool_plus_exclamation(c):
    green = (20, 170, 40)
    plus = union(rect(1, 6, 11, 10), rect(4, 3, 8, 13))
    c.fill(plus, (0, 100, 20))
    c.fill(union(rect(2, 7, 10, 9), rect(5, 4, 7, 12)), green)
    c.fill(rect(12, 2, 15, 10), BLACK)
    c.fill(rect(12, 12, 15, 15), BLACK)


def tool_question(c):
    c.fill(ellipse(8, 8, 7.3), (10, 50, 150))
    c.fill(ellipse(8, 8, 6.6), radial_light((30, 100, 230), 8, 8, 7))
    c.fill(glyph(QUESTION, 5, 4), WHITE)


def tool_power(c):
    orange = (240, 80, 20)
    c.fill(rounded_rect(0.5, 0.5, 15.5, 15.5, 2.5), (150, 40, 0))
    c.fill(rounded_rect(1.5, 1.5, 14.5, 14.5, 2), vertical_gradient(shade(orange, 0.3), orange, 1, 15))
    arc = minus(ring(8, 8.6, 5, 3.4), polygon([(8, 8.6), (3.5, 0), (12.5, 0)]))
    c.fill(arc, WHITE)
    c.fill(rect(7.2, 2.5, 8.8, 8.5), WHITE)


def tool_diamond(colour):
    def draw(c):
        c.fill(polygon([(8, 1), (15, 8), (8, 15), (1, 8)]), shade(colour, -0.35))
        c.fill(polygon([(8, 2.4), (13.6, 8), (8, 13.6), (2.4, 8)]), colour)

    return draw


def tool_cogs(c):
    grey = (130, 134, 142)
    c.fill(cog(6.5, 6.5, 6.3, 4.6, 8, 1.7, phase=0.2), shade(grey, -0.4))
    c.fill(cog(6.5, 6.5, 5.5, 3.9, 8, 2.3, phase=0.2), grey)
    c.fill(cog(12, 12, 3.9, 2.7, 6, 0.9, phase=0.3), (150, 110, 0))
    c.fill(cog(12, 12, 3.2, 2.1, 6, 1.1, phase=0.3), (250, 210, 30))


def tool_window_magnifier(c):
    c.fill(rect(0, 1, 13, 13), (70, 70, 80))
    c.fill(rect(1, 5, 12, 12), WHITE)
    c.fill(rect(1, 2, 12, 5), vertical_gradient((70, 140, 255), (10, 50, 170), 2, 5))
    c.fill(rect(9, 3, 11, 4), WHITE)  # the title bar's close box
    c.fill(line(11, 11, 14.5, 14.5, 2.4), (110, 60, 20))
    c.fill(ellipse(9, 9, 4), (40, 40, 40))
    c.fill(ellipse(9, 9, 2.9), (190, 230, 255))
    c.fill(ellipse(8.2, 8.2, 1), WHITE)


def tool_monitors(c):
    # These share the 32-unit monitor drawing at half size, which places its edges on whole
    # pixels itself: it draws on the pixel grid.
    unit, c.unit = c.unit, 1.0
    s = 0.5 * unit
    monitor(c, s, 9, 0, 22, 16, dim=True)
    monitor(c, s, 0, 8.5, 22, 16)
    c.unit = unit


TOOLBAR = [
    tool_plus_exclamation,
    tool_question,
    tool_power,
    tool_diamond((235, 60, 110)),
    tool_diamond((40, 100, 230)),
    tool_cogs,
    tool_window_magnifier,
    tool_monitors,
]

# The busy cursor: an hourglass ('X' black outline and sand, 'o' white glass), the letters SQL
# under it. Its hot spot is the top-left corner, so the picture starts there.
HOURGLASS = [
    "XXXXXXXXXXXXXXX",
    "XoooooooooooooX",
    "XXXXXXXXXXXXXXX",
    ".XoooooooooooX.",
    ".XoXXXXXXXXXoX.",
    ".XooXXXXXXXooX.",
    "..XooXXXXXooX..",
    "...XooXXXooX...",
    "....XooXooX....",
    ".....XoXoX.....",
    ".....XoXoX.....",
    "....XooXooX....",
    "...XoooXoooX...",
    "..XoooooooooX..",
    ".XooooXXXooooX.",
    ".XoooXXXXXoooX.",
    ".XoXXXXXXXXXoX.",
    "XXXXXXXXXXXXXXX",
    "XoooooooooooooX",
    "XXXXXXXXXXXXXXX",
]

LETTERS = {
    "S": [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
}


def sqlwait_art_32():
    """The 32-pixel cursor as rows of 'X' (black), 'o' (white) and '.' (transparent)."""
    size = 32
    art = [["."] * size for _ in range(size)]
    for j, row in enumerate(HOURGLASS):
        for i, ch in enumerate(row):
            art[j][i] = ch
    # The letters are drawn bold (each stroke doubled to the right) in black with a white rim,
    # so they read on dark and light backgrounds alike.
    black = set()
    x0, y0 = 1, 22
    for n, letter in enumerate("SQL"):
        for j, row in enumerate(LETTERS[letter]):
            for i, ch in enumerate(row):
                if ch == "#":
                    black.add((x0 + n * 7 + i, y0 + j))
                    black.add((x0 + n * 7 + i + 1, y0 + j))
    for x, y in black:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if 0 <= x + dx < size and 0 <= y + dy < size:
                    art[y + dy][x + dx] = "o"
    for x, y in black:
        art[y][x] = "X"
    return ["".join(row) for row in art]


def covered(shape, size):
    """The pixels of a `size` x `size` grid that `shape` covers at least half of."""
    step = 1.0 / SAMPLES
    grid = set()
    for j in range(size):
        for i in range(size):
            hits = sum(1 for sj in range(SAMPLES) for si in range(SAMPLES)
                       if shape(i + (si + 0.5) * step, j + (sj + 0.5) * step))
            if hits * 2 >= SAMPLES * SAMPLES:
                grid.add((i, j))
    return grid


def eroded(pixels, by):
    """The pixels at least `by` steps (left, right, up or down) inside the set."""
    for _ in range(by):
        pixels = {(i, j) for (i, j) in pixels
                  if all(p in pixels for p in ((i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)))}
    return pixels


def grown(pixels, by, size):
    """The pixels within `by` steps of the set, in every direction, diagonals included."""
    return {(i + dx, j + dy) for (i, j) in pixels for dx in range(-by, by + 1)
            for dy in range(-by, by + 1) if 0 <= i + dx < size and 0 <= j + dy < size}


# The letters' strokes on a 4 x 6 grid (the strokes' centre lines), drawn at each size with a
# stroke of that size's width, so that the larger cursors get letters of their own.
SQL_STROKES = {
    "S": [[(4, 0.9), (3.1, 0), (0.9, 0), (0, 0.9), (0, 2.1), (0.9, 3), (3.1, 3), (4, 3.9),
           (4, 5.1), (3.1, 6), (0.9, 6), (0, 5.1)]],
    "Q": [[(0.9, 0), (3.1, 0), (4, 0.9), (4, 5.1), (3.1, 6), (0.9, 6), (0, 5.1), (0, 0.9),
           (0.9, 0)], [(2.3, 4.3), (4.2, 6.2)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
}


def sqlwait_art_drawn(size):
    """The cursor drawn at `size` pixels (the larger displays' 40, 48 and 64) from its shapes: the
    outline, glass and sand of the hourglass and the letters' strokes are measured in pixels of
    that size, the outlines a whole number of pixels thick."""
    u = size / 32.0
    line_width = max(1, int(u))  # black outlines
    gap = max(1, int(u + 0.5))  # white between outline and sand, and inside the caps
    half = int(7 * u)
    width = 2 * half + 1  # odd, so the sand's stream has a middle column
    height = int(20 * u)
    cx, mid = width / 2.0, height / 2.0
    cap = 2 * line_width + gap
    black, white = set(), set()

    # The glass: straight for a while under each cap, then narrowing to the waist.
    inset, straight, waist, waist_half = gap, 3 * u, 2.5 * u, 1.0 * u
    # It reaches into the caps by their outline, so that it opens onto their inner edge.
    top, bottom = cap - line_width, height - cap + line_width
    left = [(inset, top), (inset, top + straight), (cx - waist, mid - waist_half),
            (cx - waist, mid + waist_half), (inset, bottom - straight), (inset, bottom)]
    outline = left + [(width - x, y) for (x, y) in reversed(left)]
    glass = covered(polygon(outline), size)
    inside = eroded(glass, line_width)
    black |= glass - inside
    white |= inside
    for y0 in (0, height - cap):  # the caps
        outer = covered(rect(0, y0, width, y0 + cap), size)
        inner = covered(rect(line_width, y0 + line_width, width - line_width,
                             y0 + cap - line_width), size)
        black |= outer - inner
        white = (white - outer) | inner
        black -= inner

    # The sand: what is left in the top bulb, the stream through the waist and the pile below.
    room = eroded(inside, gap) - covered(rect(0, 0, width, cap + gap), size) - covered(
        rect(0, height - cap - gap, width, height), size)
    stream_half = 0.5 if u < 2 else 1.5
    upper = {(i, j) for (i, j) in room if j + 0.5 < mid - waist_half - u}
    stream = covered(rect(cx - stream_half, mid - waist_half - u, cx + stream_half,
                          bottom - 3 * u), size)
    pile = covered(polygon([(cx - 1.5 * u, bottom - 3 * u), (cx + 1.5 * u, bottom - 3 * u),
                            (width, bottom), (0, bottom)]), size) & room
    sand = upper | (stream & inside) | pile
    white -= sand
    black |= sand

    # The letters under it, black with a white rim so that they read on any background.
    stroke = 1.35 * u
    glyph_height = 7 * u
    k = (glyph_height - stroke) / 6.0
    advance = 4 * k + stroke + 1.5 * u
    x0, y0 = u + stroke / 2.0, height + 2 * u + stroke / 2.0
    letters = set()
    for n, letter in enumerate("SQL"):
        for points in SQL_STROKES[letter]:
            placed = [(x0 + n * advance + x * k, y0 + y * k) for (x, y) in points]
            letters |= covered(polyline(placed, stroke), size)
    white |= grown(letters, 1, size) - black
    black |= letters
    white -= letters
    # The letters' counters are white too, however wide: nothing inside the picture shows through.
    outside = set()
    todo = [(i, j) for i in range(size) for j in (0, size - 1)] + [
        (i, j) for j in range(size) for i in (0, size - 1)]
    while todo:
        p = todo.pop()
        if p in outside or p in black or p in white:
            continue
        if not (0 <= p[0] < size and 0 <= p[1] < size):
            continue
        outside.add(p)
        i, j = p
        todo += [(i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1)]
    white |= {(i, j) for i in range(size) for j in range(size)} - outside - black

    art = [["."] * size for _ in range(size)]
    for (i, j) in white:
        art[j][i] = "o"
    for (i, j) in black:
        art[j][i] = "X"
    return ["".join(row) for row in art]


def sqlwait_art(size):
    """The cursor at `size` pixels. The 32-pixel one, the 96-dpi display's, is the hand-set
    pixel art; the larger ones are drawn at their own size."""
    return sqlwait_art_32() if size == 32 else sqlwait_art_drawn(size)


# ---------------------------------------------------------------------------------------------
# File formats.


def bitmap_info_header(width, height, bits, image_size, colours=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, colours, 0)


def rows_24(canvas, background):
    """Bottom-up 24-bit rows, each padded to four bytes; uncovered pixels get `background`."""
    out = bytearray()
    for j in reversed(range(canvas.h)):
        row = bytearray()
        for i in range(canvas.w):
            r, g, b = canvas.pixel(i, j) if canvas.opaque(i, j) else background
            row += bytes((b, g, r))
        row += b"\0" * (-len(row) % 4)
        out += row
    return bytes(out)


def rows_1(width, height, bit):
    """Bottom-up 1-bit rows padded to four bytes; bit(i, j) gives each pixel's bit."""
    out = bytearray()
    for j in reversed(range(height)):
        row = bytearray((width + 7) // 8)
        for i in range(width):
            if bit(i, j):
                row[i // 8] |= 0x80 >> (i % 8)
        row += b"\0" * (-len(row) % 4)
        out += row
    return bytes(out)


def icon_image(canvas):
    """One icon image: header (height doubled for the mask), 24-bit colour, AND mask."""
    colour = rows_24(canvas, (0, 0, 0))  # transparent pixels must be black under the mask
    mask = rows_1(canvas.w, canvas.h, lambda i, j: not canvas.opaque(i, j))
    header = bitmap_info_header(canvas.w, canvas.h * 2, 24, len(colour) + len(mask))
    return header + colour + mask


def icon_file(canvases):
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def cursor_image(art, size):
    """One monochrome cursor image: 'X' black, 'o' white, anything else transparent."""

    def at(i, j):
        return art[j][i] if j < len(art) and i < len(art[j]) else "."

    xor = rows_1(size, size, lambda i, j: at(i, j) == "o")
    and_mask = rows_1(size, size, lambda i, j: at(i, j) not in "Xo")
    palette = struct.pack("<4B4B", 0, 0, 0, 0, 255, 255, 255, 0)
    return bitmap_info_header(size, size * 2, 1, len(xor) + len(and_mask)) + palette + xor + and_mask


def cursor_file(sizes, hotspot=(0, 0)):
    images = [cursor_image(sqlwait_art(n), n) for n in sizes]
    out = struct.pack("<HHH", 0, 2, len(images))
    offset = 6 + 16 * len(images)
    for n, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 2, 0, hotspot[0], hotspot[1], len(image),
                           offset)
        offset += len(image)
    return out + b"".join(images)


def bmp_file(canvas, background):
    pixels = rows_24(canvas, background)
    info = bitmap_info_header(canvas.w, canvas.h, 24, len(pixels))
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def toolbar_strip(size=16):
    strip = Canvas(size * len(TOOLBAR), size)
    for index, draw in enumerate(TOOLBAR):
        tile = Canvas(size, size, size / 16.0)
        draw(tile)
        for j in range(size):
            for i in range(size):
                strip.rgb[j][index * size + i] = tile.rgb[j][i]
                strip.alpha[j][index * size + i] = tile.alpha[j][i]
    return strip


MAGENTA = (255, 0, 255)  # the toolbar's transparent colour

# The sizes the display scales ask for: the small icons and the toolbar's pictures are 16 pixels
# at 100 %, 20 at 125 %, 24 at 150 %, 32 at 200 %, 40 at 250 %, 48 at 300 %; the large icons
# 32, 40, 48 and 64, and so does the cursor.
SMALL_AND_LARGE = (16, 20, 24, 32, 40, 48, 64)
CURSOR_SIZES = (32, 40, 48, 64)
TOOLBAR_SIZES = (16, 20, 24, 32, 40, 48)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        "app.ico": icon_file([draw_app_icon(n) for n in SMALL_AND_LARGE]),
        "globe.ico": icon_file([draw_globe(n) for n in SMALL_AND_LARGE]),
        "about.ico": icon_file([draw_about_icon(n) for n in SMALL_AND_LARGE]),
        "toolbar.bmp": bmp_file(toolbar_strip(16), MAGENTA),
        "sqlwait.cur": cursor_file(CURSOR_SIZES),
    }
    for n in TOOLBAR_SIZES[1:]:
        files["toolbar%d.bmp" % n] = bmp_file(toolbar_strip(n), MAGENTA)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
