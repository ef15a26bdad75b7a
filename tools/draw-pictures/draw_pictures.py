#!/usr/bin/env python3
"""Draws the program's pictures and writes them as XPM files into ui/resources/.

    tools/draw-pictures/draw_pictures.py [output folder]

The pictures are drawn from simple shapes (circles, rings, strokes), so they
can be changed here and written again; the XPM files are committed beside
this script. Only the Python standard library is used.

- row_icons.xpm        16 x 96: six list icons one below the other, drawn only in
                       navy, blue and light blue on white, because the program
                       recolours those three to the desktop's caption colour and
                       shows white as transparent.
- currency_symbols.xpm 46 x 70: the DM symbol above the EUR symbol on pure red,
                       which the program treats as transparent.
- error.xpm, information.xpm, question.xpm
                       48 x 48 message pictures on a transparent background.
"""

import math
import os
import sys

WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
BLUE = (0, 0, 255)
LIGHT_BLUE = (192, 192, 255)
RED = (255, 0, 0)
NONE = None  # transparent

SUPERSAMPLE = 4


class Image:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def paint(self, inside, colour, x0=0, y0=0, width=None, height=None):
        """Sets every pixel whose centre lies inside the shape (no blending)."""
        width = self.width if width is None else width
        height = self.height if height is None else height
        for y in range(y0, y0 + height):
            for x in range(x0, x0 + width):
                if inside(x + 0.5, y + 0.5):
                    self.pixels[y][x] = colour

    def paint_smooth(self, inside, colour, within=None):
        """Blends the colour by the share of the pixel the shape covers, over
        pixels that are already opaque (and, if given, inside `within`), so
        edges inside a picture are smooth while its outline stays crisp."""
        n = SUPERSAMPLE
        for y in range(self.height):
            for x in range(self.width):
                under = self.pixels[y][x]
                if under is None or (within and not within(x + 0.5, y + 0.5)):
                    continue
                hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n)
                           for i in range(n) for j in range(n))
                if hits:
                    self.pixels[y][x] = mix(under, colour, hits / (n * n))

    def blit(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.pixels[y0 + y][x0 + x] = other.pixels[y][x]


def mix(a, b, t):
    return tuple(round(a[k] + (b[k] - a[k]) * t) for k in range(3))


# ---- shapes: functions (x, y) -> bool on continuous coordinates -----------

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_outer, r_inner):
    return lambda x, y: r_inner ** 2 < (x - cx) ** 2 + (y - cy) ** 2 <= r_outer ** 2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def stroke(points, half_width):
    """A polyline with round ends."""
    pairs = list(zip(points, points[1:]))
    return lambda x, y: any(segment_distance(x, y, *a, *b) <= half_width for a, b in pairs)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def angle_of(x, y, cx, cy):
    """Angle in degrees, counter-clockwise from the right, y pointing down."""
    return math.degrees(math.atan2(cy - y, x - cx)) % 360


# ---- the list icons ---------------------------------------------------------

# A 14-pixel coin rim, drawn by hand: a computed ring this small comes out
# lumpy.
COIN = [
    "................",
    ".....######.....",
    "...##......##...",
    "..#..........#..",
    "..#..........#..",
    ".#............#.",
    ".#............#.",
    ".#............#.",
    ".#............#.",
    ".#............#.",
    ".#............#.",
    "..#..........#..",
    "..#..........#..",
    "...##......##...",
    ".....######.....",
    "................",
]


def coin_rim(x, y):
    return COIN[int(y)][int(x)] == "#"


def coin_face(x, y):
    row = COIN[int(y)]
    return "#" in row[:int(x)] and "#" in row[int(x) + 1:] and not coin_rim(x, y)


def coin_icon(sign, style):
    """A 16 x 16 coin with a plus (balance went up) or minus (went down).

    style "card":    navy rim, light blue face shaded blue inside the lower
                     right of the rim: a record the card still holds.
    style "archive": blue rim, white face: a record known only from the
                     archive file.
    style "gap":     dotted navy rim, white face, blue sign: transactions that
                     are missing from the balance chain.
    """
    icon = Image(16, 16, WHITE)
    if style == "card":
        icon.paint(coin_face, LIGHT_BLUE)
        near_rim = lambda x, y: any(coin_rim(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        shade = lambda x, y: coin_face(x, y) and near_rim(x, y) and x + y > 18
        icon.paint(shade, BLUE)
        icon.paint(coin_rim, NAVY)
        sign_colour = NAVY
    elif style == "archive":
        icon.paint(coin_rim, BLUE)
        sign_colour = BLUE
    else:
        icon.paint(lambda x, y: coin_rim(x, y) and (int(x) + int(y)) % 2 == 1, NAVY)
        sign_colour = BLUE
    icon.paint(rect(4, 7, 12, 9), sign_colour)
    if sign == "+":
        icon.paint(rect(7, 4, 9, 12), sign_colour)
    return icon


def icon_strip():
    # The order is the list's: archive up, archive down, card up, card down,
    # gap up, gap down.
    icons = [coin_icon("+", "archive"), coin_icon("-", "archive"),
             coin_icon("+", "card"), coin_icon("-", "card"),
             coin_icon("+", "gap"), coin_icon("-", "gap")]
    strip = Image(16, 96, WHITE)
    for i, icon in enumerate(icons):
        strip.blit(icon, 0, 16 * i)
    return strip


# ---- the currency symbols ---------------------------------------------------

SYMBOL = (255, 255, 255)
SYMBOL_EDGE = (16, 24, 64)


def outlined_symbol(shape):
    """A 46 x 35 white symbol with a dark one-pixel edge on red, so it reads
    on both ends of the button's colour ramp."""
    sym = Image(46, 35, RED)
    sym.paint(shape, SYMBOL)
    for y in range(35):
        for x in range(46):
            if sym.pixels[y][x] != RED:
                continue
            near = [(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
            if any(0 <= u < 46 and 0 <= v < 35 and sym.pixels[v][u] == SYMBOL for u, v in near):
                sym.pixels[y][x] = SYMBOL_EDGE
    # The button takes its transparent colour from the bottom-left pixel.
    sym.pixels[34][0] = RED
    return sym


def letter_d(x0, y0, w, h, t):
    def inside(x, y):
        u, v = x - x0, y - y0
        straight = w * 0.4
        outer = 0 <= u <= straight and 0 <= v <= h or \
            u > straight and ((u - straight) / (w - straight)) ** 2 + ((v - h / 2) / (h / 2)) ** 2 <= 1
        a, b = w - straight - t, h / 2 - t
        hole = t <= u <= straight and t <= v <= h - t or \
            u > straight and ((u - straight) / a) ** 2 + ((v - h / 2) / b) ** 2 <= 1
        return outer and not hole
    return inside


def letter_m(x0, y0, w, h, t):
    half = t / 2
    legs = union(rect(x0, y0, x0 + t, y0 + h), rect(x0 + w - t, y0, x0 + w, y0 + h))
    middle = (x0 + w / 2, y0 + h * 0.62)
    v = stroke([(x0 + half, y0 + half), middle, (x0 + w - half, y0 + half)], half)
    return lambda x, y: (legs(x, y) or v(x, y)) and y0 <= y <= y0 + h


def dm_symbol():
    h, t = 17, 3.2
    d = letter_d(8, 9, 13, h, t)
    m = letter_m(23, 9, 16, h, t)
    return outlined_symbol(union(d, m))


def euro_symbol():
    cx, cy = 25.5, 17.5
    r_outer, r_inner = 11.8, 8.6
    c = lambda x, y: ring(cx, cy, r_outer, r_inner)(x, y) and 40 < angle_of(x, y, cx, cy) < 320
    bars = union(rect(cx - 15.5, cy - 4.5, cx + 3, cy - 2.0), rect(cx - 15.5, cy + 1.5, cx + 1, cy + 4.0))
    return outlined_symbol(union(c, bars))


def currency_symbols():
    image = Image(46, 70, RED)
    image.blit(dm_symbol(), 0, 0)
    image.blit(euro_symbol(), 0, 35)
    return image


# ---- the message pictures ---------------------------------------------------

def badge(light, dark, rim):
    """A 48 x 48 round badge: lit from the top left, dark rim, transparent
    around it (the outline is crisp because the background is unknown)."""
    image = Image(48, 48, NONE)
    cx = cy = 23.5
    r = 21.8
    for y in range(48):
        for x in range(48):
            px, py = x + 0.5, y + 0.5
            if (px - cx) ** 2 + (py - cy) ** 2 > r * r:
                continue
            # distance from a light spot up left, 0 at the spot, 1 at the far rim
            t = min(1.0, math.hypot(px - (cx - 8), py - (cy - 8)) / (r + 8))
            image.pixels[y][x] = mix(light, dark, t)
    image.paint_smooth(ring(cx, cy, r + 1, r - 1.4), rim)
    return image, cx, cy


def error_picture():
    image, cx, cy = badge((240, 90, 80), (170, 10, 10), (110, 0, 0))
    d = 8.5
    cross = union(stroke([(cx - d, cy - d), (cx + d, cy + d)], 3.0),
                  stroke([(cx - d, cy + d), (cx + d, cy - d)], 3.0))
    image.paint_smooth(cross, WHITE)
    return image


def info_picture():
    image, cx, cy = badge((110, 160, 240), (20, 60, 170), (10, 30, 110))
    dot = disc(cx, cy - 10.5, 3.3)
    stem = stroke([(cx, cy - 3), (cx, cy + 11)], 2.8)
    foot = rect(cx - 6, cy + 10, cx + 6, cy + 13)
    image.paint_smooth(union(dot, stem, foot), WHITE)
    return image


def question_picture():
    image, cx, cy = badge((110, 160, 240), (20, 60, 170), (10, 30, 110))
    hx, hy, hr = cx, cy - 6.0, 7.0
    hook = lambda x, y: abs(math.hypot(x - hx, y - hy) - hr) <= 2.8 and \
        not 190 < angle_of(x, y, hx, hy) < 300
    end = (hx + hr * math.cos(math.radians(300)), hy - hr * math.sin(math.radians(300)))
    stem = stroke([end, (cx, cy + 4.0), (cx, cy + 6.0)], 2.8)
    dot = disc(cx, cy + 13.0, 3.2)
    image.paint_smooth(union(hook, stem, dot), WHITE)
    return image


# ---- XPM output ---------------------------------------------------------------

CODE_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=@^~"


def write_xpm(image, name, path):
    colours = sorted({c for row in image.pixels for c in row}, key=lambda c: (c is not None, c or ()))
    cpp = 1 if len(colours) <= len(CODE_CHARS) else 2
    codes = {}
    for i, c in enumerate(colours):
        codes[c] = CODE_CHARS[i] if cpp == 1 else CODE_CHARS[i // len(CODE_CHARS)] + CODE_CHARS[i % len(CODE_CHARS)]
    lines = ["/* XPM */", f"static const char* {name}[] = {{",
             f'"{image.width} {image.height} {len(colours)} {cpp}",']
    for c in colours:
        value = "None" if c is None else "#%02X%02X%02X" % c
        lines.append(f'"{codes[c]} c {value}",')
    rows = ['"' + "".join(codes[c] for c in row) + '"' for row in image.pixels]
    lines.append(",\n".join(rows))
    lines.append("};")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "ui", "resources")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "row_icons": icon_strip(),
        "currency_symbols": currency_symbols(),
        "error": error_picture(),
        "information": info_picture(),
        "question": question_picture(),
    }
    for name, image in pictures.items():
        write_xpm(image, name, os.path.join(out, name + ".xpm"))


if __name__ == "__main__":
    main()
