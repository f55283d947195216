#!/usr/bin/env python3
"""Draws the panel's bitmaps and writes them beside this script: as PNG for the
Qt panel, as BMP and one ICO for the Windows panel's resource compiler.

Glyphs of the numeric display (22 x 48, 4-bit), status symbols (8-bit), the
dialog's background texture (168 x 296, 8-bit) and the program icon (RGBA).
Uses only the standard library; the output is the same on every run, so the
committed images can be checked by running the script again:

    python3 panel/assets/make_assets.py          # rewrite the images
    python3 panel/assets/make_assets.py --check  # fail if an image is stale
"""
import random
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLUE = (0, 0, 255)
LIGHT_GREY = (192, 192, 192)


# ---------------------------------------------------------------- PNG output

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_indexed(width, height, depth, palette, rows):
    """Palette image; rows hold palette indices, depth is 4 or 8 bits."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        if depth == 8:
            raw.extend(row)
        else:
            padded = list(row) + [0] * (len(row) % 2)
            raw.extend((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def png_rgba(width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


# ------------------------------------------------------- BMP and ICO output

def bmp_rows(width, depth, rows):
    """Bottom-up rows of palette indices (4 or 8 bits), each padded to 4 bytes."""
    stride = (width * depth + 31) // 32 * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if depth == 8:
            line.extend(row)
        else:
            padded = list(row) + [0] * (len(row) % 2)
            line.extend((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
        out.extend(line + bytes(stride - len(line)))
    return bytes(out)


def bmp_indexed(width, height, depth, palette, rows):
    colours = palette[: 1 << depth]
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    pixels = bmp_rows(width, depth, rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(pixels), 2835, 2835,
                       len(colours), 0)
    offset = 14 + len(info) + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels


def ico(canvases):
    """An icon file with one 32-bit entry (colour and mask) per canvas."""
    entries, images_data = [], []
    for c in canvases:
        size = c.width
        colour = b"".join(bytes((b, g, r, a)) for row in reversed(c.px) for r, g, b, a in row)
        mask_stride = (size + 31) // 32 * 4
        mask = bytearray()
        for row in reversed(c.px):
            bits = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask.extend(bits)
        info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask),
                           0, 0, 0, 0)
        images_data.append(info + colour + bytes(mask))
        entries.append(size)
    offset = 6 + 16 * len(canvases)
    out = bytearray(struct.pack("<HHH", 0, 1, len(canvases)))
    for size, data in zip(entries, images_data):
        out.extend(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset))
        offset += len(data)
    for data in images_data:
        out.extend(data)
    return bytes(out)


# ------------------------------------------------------------ pixel drawing

class Canvas:
    """A grid of colour values with the few shapes the bitmaps need.

    A pixel belongs to a shape when its centre lies inside it."""

    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = value

    def rect(self, left, top, right, bottom, value):
        """Fills left <= x < right, top <= y < bottom."""
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, value)

    def outline(self, left, top, right, bottom, value):
        self.rect(left, top, right, top + 1, value)
        self.rect(left, bottom - 1, right, bottom, value)
        self.rect(left, top, left + 1, bottom, value)
        self.rect(right - 1, top, right, bottom, value)

    def polygon(self, points, value):
        for y in range(self.height):
            cy = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    crossings.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(self.width):
                    if a <= x + 0.5 < b:
                        self.put(x, y, value)

    def disc(self, cx, cy, radius, value):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.put(x, y, value)

    def ring(self, cx, cy, outer, inner, value):
        for y in range(self.height):
            for x in range(self.width):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if inner * inner < d <= outer * outer:
                    self.put(x, y, value)


# ------------------------------------------------------ digit glyphs, 4-bit

GLYPH_PALETTE = [WHITE, BLUE] + [BLACK] * 14
GLYPH_HEIGHT = 48
# The digits stand between these rows; the dot sits on the baseline.
TOP, MID, BASE = 4, 24, 44
LEFT, RIGHT = 2, 20
THICK = 5

# Seven segments: a top, b upper right, c lower right, d bottom, e lower left,
# f upper left, g middle.
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc",
    "5": "afgcd", "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg",
    "-": "g", "C": "afed",
}


def horizontal_segment(canvas, yc):
    h = THICK / 2
    canvas.polygon([(LEFT + 1, yc), (LEFT + 1 + h, yc - h), (RIGHT - 1 - h, yc - h),
                    (RIGHT - 1, yc), (RIGHT - 1 - h, yc + h), (LEFT + 1 + h, yc + h)], 1)


def vertical_segment(canvas, xc, y0, y1):
    h = THICK / 2
    canvas.polygon([(xc, y0 + 1), (xc + h, y0 + 1 + h), (xc + h, y1 - 1 - h),
                    (xc, y1 - 1), (xc - h, y1 - 1 - h), (xc - h, y0 + 1 + h)], 1)


def seven_segment(segments):
    c = Canvas(22, GLYPH_HEIGHT, 0)
    h = THICK / 2
    if "a" in segments:
        horizontal_segment(c, TOP + h)
    if "g" in segments:
        horizontal_segment(c, MID)
    if "d" in segments:
        horizontal_segment(c, BASE - h)
    if "f" in segments:
        vertical_segment(c, LEFT + h, TOP + h, MID)
    if "b" in segments:
        vertical_segment(c, RIGHT - h, TOP + h, MID)
    if "e" in segments:
        vertical_segment(c, LEFT + h, MID, BASE - h)
    if "c" in segments:
        vertical_segment(c, RIGHT - h, MID, BASE - h)
    return c


def dot_glyph():
    c = Canvas(6, GLYPH_HEIGHT, 0)
    c.rect(1, BASE - THICK, 1 + THICK, BASE, 1)
    return c


def degree_glyph():
    c = Canvas(11, GLYPH_HEIGHT, 0)
    c.ring(5.5, TOP + 4.5, 4.5, 2.2, 1)
    return c


# ---------------------------------------------------- status symbols, 8-bit

STATUS_PALETTE = [LIGHT_GREY, BLACK, WHITE, BLUE]
GREY_I, BLACK_I, WHITE_I, BLUE_I = range(4)


def datum_symbol(canvas, x0, fg, bg):
    """Two axes meeting in the lower left corner, with the datum point inside."""
    canvas.rect(x0, 0, x0 + 18, 18, bg)
    canvas.rect(x0 + 4, 3, x0 + 6, 15, fg)
    canvas.rect(x0 + 4, 13, x0 + 15, 15, fg)
    canvas.disc(x0 + 10.5, 8.5, 2.6, fg)


def delta_symbol(canvas, x0, fg, bg):
    canvas.rect(x0, 0, x0 + 18, 18, bg)
    canvas.polygon([(x0 + 9, 2), (x0 + 16, 15), (x0 + 2, 15)], fg)
    canvas.polygon([(x0 + 9, 6.5), (x0 + 13, 13), (x0 + 5, 13)], bg)


def display_mode_bitmap(datum_selected):
    c = Canvas(36, 18, GREY_I)
    if datum_selected:
        datum_symbol(c, 0, WHITE_I, BLUE_I)
        delta_symbol(c, 18, BLACK_I, GREY_I)
    else:
        datum_symbol(c, 0, BLACK_I, GREY_I)
        delta_symbol(c, 18, WHITE_I, BLUE_I)
    return c


def datum_bitmap():
    c = Canvas(18, 18, GREY_I)
    datum_symbol(c, 0, BLACK_I, GREY_I)
    return c


def page_bitmap(filled):
    """Three stacked sheets, back to front; the one of the page is black."""
    c = Canvas(36, 18, GREY_I)
    sheets = [(16, 1, 32, 11), (12, 4, 28, 14), (8, 7, 24, 17)]
    for index, (l, t, r, b) in enumerate(sheets):
        c.rect(l, t, r, b, BLACK_I if index == filled else GREY_I)
        c.outline(l, t, r, b, BLACK_I)
    return c


# ------------------------------------------------ background texture, 8-bit

def texture():
    """Grey-blue ground with light and dark speckles; seamless when tiled."""
    shades = 32
    palette = [(70 + 3 * i, 84 + 3 * i, 106 + 3 * i) for i in range(shades)]
    palette += [BLACK] * (256 - shades)
    rng = random.Random(133)
    width, height = 168, 296
    c = Canvas(width, height, 14)
    for y in range(height):
        for x in range(width):
            c.px[y][x] = min(shades - 1, max(0, int(rng.gauss(14, 2.2))))
    for _ in range(1400):
        x, y = rng.randrange(width), rng.randrange(height)
        shade = rng.choice((3, 5, 24, 27, 30))
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1))[: rng.choice((1, 2, 4))]:
            c.px[(y + dy) % height][(x + dx) % width] = shade
    return c, palette


# ------------------------------------------------------ program icon, RGBA

def icon(size):
    """A small device front: grey-blue housing, blue-on-white LCD, keys."""
    s = size / 32.0
    clear, housing, edge = (0, 0, 0, 0), (92, 108, 132, 255), (40, 48, 64, 255)
    lcd, digit, key = (255, 255, 255, 255), (0, 0, 255, 255), (16, 16, 16, 255)
    c = Canvas(size, size, clear)
    c.rect(round(1 * s), round(3 * s), round(31 * s), round(29 * s), edge)
    c.rect(round(2 * s), round(4 * s), round(30 * s), round(28 * s), housing)
    c.rect(round(4 * s), round(6 * s), round(28 * s), round(15 * s), lcd)
    for x in (6, 13, 20):
        c.outline(round(x * s), round(7 * s), round((x + 5) * s), round(14 * s), digit)
    for row in range(2):
        for col in range(4):
            x, y = 5 + 6 * col, 18 + 5 * row
            c.rect(round(x * s), round(y * s), round((x + 4) * s), round((y + 3) * s), key)
    return c


# ------------------------------------------------------------------ output

class Indexed:
    """A palette image, written as PNG and as BMP under the same base name."""

    def __init__(self, canvas, depth, palette):
        self.canvas, self.depth, self.palette = canvas, depth, palette


def indexed(canvas, depth, palette):
    return Indexed(canvas, depth, palette)


def images():
    glyph = lambda canvas: indexed(canvas, 4, GLYPH_PALETTE)
    status = lambda canvas: indexed(canvas, 8, STATUS_PALETTE + [BLACK] * 252)
    pictures = images_indexed(glyph, status)
    out = {}
    for name, image in pictures.items():
        c = image.canvas
        out[name + ".png"] = png_indexed(c.width, c.height, image.depth, image.palette, c.px)
        out[name + ".bmp"] = bmp_indexed(c.width, c.height, image.depth, image.palette, c.px)
    icons = [icon(size) for size in (16, 32, 48)]
    for canvas in icons:
        out[f"icon{canvas.width}.png"] = png_rgba(canvas.width, canvas.width,
                                                  [p for row in canvas.px for p in row])
    out["icon.ico"] = ico(icons)
    return out


def images_indexed(glyph, status):
    out = {}
    for ch in "0123456789":
        out[f"glyph_digit{ch}"] = glyph(seven_segment(SEGMENTS[ch]))
    out["glyph_blank"] = glyph(seven_segment(""))
    out["glyph_point"] = glyph(dot_glyph())
    out["glyph_minus"] = glyph(seven_segment(SEGMENTS["-"]))
    out["glyph_degree"] = glyph(degree_glyph())
    out["glyph_letter_c"] = glyph(seven_segment(SEGMENTS["C"]))
    out["status_actual_value"] = status(display_mode_bitmap(True))
    out["status_distance_to_go"] = status(display_mode_bitmap(False))
    out["status_datum"] = status(datum_bitmap())
    for page in range(3):
        out[f"status_page{page + 1}"] = status(page_bitmap(2 - page))
    tex, palette = texture()
    out["background"] = indexed(tex, 8, palette)
    return out


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    all_images = images()
    for index, (name, data) in enumerate(sorted(all_images.items()), 1):
        path = OUT / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
            continue
        path.write_bytes(data)
        print(f"[{index}/{len(all_images)}] wrote {path.name}", flush=True)
    if stale:
        print("make_assets: stale images: " + ", ".join(stale)
              + "; run python3 panel/assets/make_assets.py and commit them", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
