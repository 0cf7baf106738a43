#!/usr/bin/env python3
"""Draws mokurenp's bitmaps and writes them as XPM files into res/.

It also writes the application icon as PNG files for the desktop's icon
theme (data/icons/hicolor/<size>x<size>/apps/mokurenp.png), from the same
drawing; there the edge against the background is anti-aliased through the
alpha channel.  The same icon as a scalable SVG file
(data/icons/hicolor/scalable/apps/mokurenp.svg) is written from the same
shapes and colours, as vector paths and gradients instead of pixels.

Every image is described here as a small vector scene (polygons, strokes,
petals) and rasterised with supersampling, so edges inside an image are
anti-aliased while the outline against a transparent background stays crisp
(XPM has only on/off transparency).  The output is plain C and is included by
res/Images.cpp.

Usage:
    python3 scripts/draw_images.py            # (re)write res/*.xpm and the PNG and SVG icons
    python3 scripts/draw_images.py --check    # exit 1 if any of them is out of date
    python3 scripts/draw_images.py --out DIR  # write the XPM files somewhere else
    python3 scripts/draw_images.py --icons DIR  # write the icon tree somewhere else

Only the standard library is used, and the output is byte-for-byte stable.
"""

import argparse
import colorsys
import math
import os
import struct
import sys
import zlib

SUPERSAMPLE = 5  # samples per pixel along each axis

# --------------------------------------------------------------------------
# Colours


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    """Linear blend from colour a (t=0) to colour b (t=1)."""
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# Sticky note
NOTE_TOP = hex_rgb("#FFF09A")
NOTE_BOTTOM = hex_rgb("#FFF8C8")
NOTE_EDGE = hex_rgb("#C9AE45")
FLAP_CREASE = hex_rgb("#E9CF6A")
FLAP_TIP = hex_rgb("#FBEBA8")
# Magnolia (mokuren): deep purple-pink at the base, pale at the petal tips
PETAL_BASE = hex_rgb("#A83C72")
PETAL_TIP = hex_rgb("#F6C9DB")
PETAL_SIDE_BASE = hex_rgb("#8E2E61")
PETAL_SIDE_TIP = hex_rgb("#E9A6C3")
PETAL_VEIN = hex_rgb("#7E2656")
STEM = hex_rgb("#6E5A36")
BUD = hex_rgb("#8C8A5A")

# Caption buttons
BTN_FACE = hex_rgb("#EDF0F4")
BTN_FRAME = hex_rgb("#9AA6B5")
BTN_INK = hex_rgb("#34475C")
BTN_TRAY = hex_rgb("#C5D1DE")

# --------------------------------------------------------------------------
# Geometry helpers (all in pixel units of the target image)


def inside_polygon(x, y, pts):
    inside = False
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            xc = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < xc:
                inside = not inside
    return inside


def dist_segment(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else ((x - ax) * dx + (y - ay) * dy) / length2
    t = min(1.0, max(0.0, t))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py)


def dist_polyline(x, y, pts, closed=False):
    best = float("inf")
    n = len(pts)
    last = n if closed else n - 1
    for i in range(last):
        best = min(best, dist_segment(x, y, pts[i], pts[(i + 1) % n]))
    return best


def petal_half_width(t, half_width):
    """Half the width of a petal at t (0 at the base, 1 at the tip)."""
    return half_width * math.sin(math.pi * t ** 1.3) ** 0.9


def petal(x, y, base, tip, half_width):
    """Returns (t, s) if (x, y) lies in the petal, else None.

    t runs 0..1 from base to tip, s is -1..1 across the petal.  The outline is
    narrow at the base, widest about two thirds up and comes to a soft point,
    like a magnolia petal that has not yet opened.
    """
    bx, by = base
    tx, ty = tip
    ax, ay = tx - bx, ty - by
    length = math.hypot(ax, ay)
    ux, uy = ax / length, ay / length
    rx, ry = x - bx, y - by
    t = (rx * ux + ry * uy) / length
    if t <= 0.0 or t >= 1.0:
        return None
    across = rx * -uy + ry * ux
    width = petal_half_width(t, half_width)
    if width <= 0.0 or abs(across) >= width:
        return None
    return t, across / width


# --------------------------------------------------------------------------
# Rasteriser


def render(width, height, scene):
    """Supersamples scene(x, y) -> colour or None into rows of pixels.

    A pixel is transparent (None) when most of its samples are; otherwise it
    is the average of its covered samples, rounded to whole 8-bit values.
    """
    n = SUPERSAMPLE
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc, covered = _sample(scene, px, py)
            if covered * 2 <= n * n:
                row.append(None)
            else:
                row.append(tuple(int(math.floor(v / covered + 0.5)) for v in acc))
        rows.append(row)
    return rows


def _sample(scene, px, py):
    """Sums the colours of the covered samples of pixel (px, py)."""
    n = SUPERSAMPLE
    acc = [0.0, 0.0, 0.0]
    covered = 0
    for j in range(n):
        for i in range(n):
            c = scene(px + (i + 0.5) / n, py + (j + 0.5) / n)
            if c is not None:
                covered += 1
                acc[0] += c[0]
                acc[1] += c[1]
                acc[2] += c[2]
    return acc, covered


def render_rgba(width, height, scene):
    """Like render(), but keeps the coverage as alpha: (r, g, b, a) pixels."""
    n = SUPERSAMPLE
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc, covered = _sample(scene, px, py)
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                rgb = tuple(int(math.floor(v / covered + 0.5)) for v in acc)
                alpha = int(math.floor(255.0 * covered / (n * n) + 0.5))
                row.append(rgb + (alpha,))
        rows.append(row)
    return rows


def scaled(scene, factor):
    """The scene drawn `factor` pixels per unit of its layout: the same shapes
    at a larger size, rasterised anew (not an enlarged copy of the pixels)."""
    return lambda x, y: scene(x / factor, y / factor)


def map_colours(rows, func):
    return [[None if c is None else func(c) for c in row] for row in rows]


# --------------------------------------------------------------------------
# Application icon: a pale yellow sticky note with its lower right corner
# folded over and a magnolia bud drawn on it.


class IconLayout:
    """The shapes of the application icon drawn s pixels per grid unit."""

    def __init__(self, s, px=1.0):
        self.px = px         # one device pixel: the width of the edges
        self.left, self.top, self.right, self.bottom = 2 * s, 2 * s, 30 * s, 30 * s
        left, top, right, bottom = self.left, self.top, self.right, self.bottom
        self.fold = fold = 9 * s
        self.body = [(left, top), (right, top), (right, bottom - fold),
                     (right - fold, bottom), (left, bottom)]
        self.flap = [(right, bottom - fold), (right - fold, bottom),
                     (right - fold, bottom - fold)]
        self.petals = [
            # outer petals first, the middle one overlaps them
            ((14.4 * s, 22.0 * s), (7.0 * s, 9.5 * s), 3.0 * s, PETAL_SIDE_BASE, PETAL_SIDE_TIP),
            ((15.6 * s, 22.0 * s), (23.0 * s, 9.5 * s), 3.0 * s, PETAL_SIDE_BASE, PETAL_SIDE_TIP),
            ((15.0 * s, 22.5 * s), (15.0 * s, 5.0 * s), 3.9 * s, PETAL_BASE, PETAL_TIP),
        ]
        # a bare twig: magnolias flower before their leaves open
        self.stem = [(15.0 * s, 21.5 * s), (14.6 * s, 25.0 * s), (16.0 * s, 29.0 * s)]
        self.twig = [(14.7 * s, 25.6 * s), (9.0 * s, 27.2 * s)]
        self.bud = ((9.6 * s, 27.2 * s), (5.6 * s, 23.8 * s), 1.6 * s)
        # half widths of the stem and the twig
        self.stem_half = 0.7 * s + 0.3 * px
        self.twig_half = 0.45 * s + 0.25 * px


# A petal's colour runs from its base colour, at PETAL_RAMP_START of its
# length, to its tip colour PETAL_RAMP_LENGTH further. Its rim, beyond
# PETAL_RIM of its half width, is darkened towards PETAL_VEIN by
# PETAL_RIM_SHADE.
PETAL_RAMP_START = 0.15
PETAL_RAMP_LENGTH = 0.8
PETAL_RIM = 0.8
PETAL_RIM_SHADE = 0.45
# The bud's colour runs from BUD towards PETAL_SIDE_BASE, this far at its tip.
BUD_RAMP = 0.8


def icon_scene(size):
    s = size / 32.0          # drawing is laid out on a 32 unit grid
    layout = IconLayout(s)
    px = layout.px
    right, bottom = layout.right, layout.bottom
    top = layout.top
    fold = layout.fold
    body, flap = layout.body, layout.flap
    petals = layout.petals
    stem, twig, bud = layout.stem, layout.twig, layout.bud

    def scene(x, y):
        if inside_polygon(x, y, flap):
            # The back of the folded corner: darker along the crease.
            d = dist_segment(x, y, flap[0], flap[1])
            if (x > right - px and y < bottom - fold + px) or d < px:
                return NOTE_EDGE
            if x > right - fold and x < right - fold + px or \
               y > bottom - fold and y < bottom - fold + px:
                return NOTE_EDGE
            return mix(FLAP_TIP, FLAP_CREASE, d / (fold * 0.7071))
        if not inside_polygon(x, y, body):
            return None
        if dist_polyline(x, y, body, closed=True) < px:
            return NOTE_EDGE
        paper = mix(NOTE_TOP, NOTE_BOTTOM, (y - top) / (bottom - top))

        colour = paper
        if dist_polyline(x, y, stem) < layout.stem_half or \
           dist_polyline(x, y, twig) < layout.twig_half:
            colour = STEM
        hit = petal(x, y, bud[0], bud[1], bud[2])
        if hit is not None:
            colour = mix(BUD, PETAL_SIDE_BASE, hit[0] * BUD_RAMP)
        for base, tip, half, c_base, c_tip in petals:
            hit = petal(x, y, base, tip, half)
            if hit is None:
                continue
            t, across = hit
            colour = mix(c_base, c_tip,
                         (t - PETAL_RAMP_START) / PETAL_RAMP_LENGTH)
            # a darker rim keeps overlapping petals apart
            if abs(across) > PETAL_RIM:
                colour = mix(colour, PETAL_VEIN, PETAL_RIM_SHADE)
        return colour

    return scene


def fade(colour):
    """Washed-out version of a colour: mostly desaturated, pushed to white."""
    h, l, sat = colorsys.rgb_to_hls(*(c / 255.0 for c in colour))
    r, g, b = colorsys.hls_to_rgb(h, l, sat * 0.35)
    grey = (r * 255.0, g * 255.0, b * 255.0)
    light = mix(grey, (255.0, 255.0, 255.0), 0.5)
    return tuple(int(math.floor(v + 0.5)) for v in light)


# --------------------------------------------------------------------------
# Caption buttons, 15x15 on an opaque light face. The scenes are laid out in
# units of the 15x15 image; a screen scaled to twice the pixels per point
# (GDK_SCALE=2) shows the same scene drawn at 30x30 (the files *_2x.xpm).

BUTTON_SIZE = 15
BUTTON_SCALES = (1, 2)


def button_frame(x, y):
    """A frame one unit wide with its corner units cut off; None inside it."""
    column, row = int(x), int(y)
    last = BUTTON_SIZE - 1
    on_x = column in (0, last)
    on_y = row in (0, last)
    if on_x and on_y:
        return BTN_FACE
    if on_x or on_y:
        return BTN_FRAME
    return None


def resize_scene():
    tray = [(3.5, 8.0), (3.5, 11.5), (11.5, 11.5), (11.5, 8.0)]
    chevron = [(4.6, 3.9), (7.5, 6.8), (10.4, 3.9)]

    def scene(x, y):
        frame = button_frame(x, y)
        if frame is not None:
            return frame
        if dist_polyline(x, y, tray) < 0.55:
            return BTN_INK
        if 3.5 < x < 11.5 and 9.5 < y < 11.5:
            return BTN_TRAY
        if dist_polyline(x, y, chevron) < 0.7:
            return BTN_INK
        return BTN_FACE

    return scene


def hide_scene():
    # A closed eye: the lid as a downward curve with three short lashes.
    def lid_point(u):
        return 7.5 + 5.0 * u, 5.6 + 2.4 * (1.0 - u * u)

    lid = [lid_point(i / 12.0 - 1.0) for i in range(25)]
    lashes = []
    for u in (-0.62, 0.0, 0.62):
        x0, y0 = lid_point(u)
        # along the outward normal of the curve
        nx, ny = 4.8 * u / 5.0, 1.0
        norm = math.hypot(nx, ny)
        lashes.append(((x0, y0), (x0 + 2.4 * nx / norm, y0 + 2.4 * ny / norm)))

    def scene(x, y):
        frame = button_frame(x, y)
        if frame is not None:
            return frame
        if dist_polyline(x, y, lid) < 0.65:
            return BTN_INK
        for a, b in lashes:
            if dist_segment(x, y, a, b) < 0.5:
                return BTN_INK
        return BTN_FACE

    return scene


def to_red(colour):
    """Moves a colour to the red hue while keeping its lightness."""
    if colour == BTN_FACE:
        return colour
    _h, l, sat = colorsys.rgb_to_hls(*(c / 255.0 for c in colour))
    r, g, b = colorsys.hls_to_rgb(0.0, l, max(sat, 0.75))
    return tuple(int(math.floor(v * 255.0 + 0.5)) for v in (r, g, b))


# --------------------------------------------------------------------------
# XPM output

# Pixel characters: printable ASCII without the quote and backslash that would
# need escaping inside a C string, and without '?' to stay clear of trigraphs.
XPM_CHARS = "".join(chr(c) for c in range(33, 127) if chr(c) not in "\"\\?")


def xpm_text(name, rows):
    height = len(rows)
    width = len(rows[0])
    counts = {}
    for row in rows:
        for c in row:
            counts[c] = counts.get(c, 0) + 1
    colours = sorted((c for c in counts if c is not None),
                     key=lambda c: (-counts[c], c))
    has_none = None in counts
    total = len(colours) + (1 if has_none else 0)
    cpp = 1
    while len(XPM_CHARS) ** cpp < total:
        cpp += 1

    def code(index):
        out = ""
        for _ in range(cpp):
            out = XPM_CHARS[index % len(XPM_CHARS)] + out
            index //= len(XPM_CHARS)
        return out

    keys = {}
    lines = []
    if has_none:
        keys[None] = " " * cpp
        lines.append('"%s c None",' % keys[None])
    for i, c in enumerate(colours):
        keys[c] = code(i)
        lines.append('"%s c #%02X%02X%02X",' % ((keys[c],) + c))

    out = ["/* XPM */",
           "/* Generated by scripts/draw_images.py - do not edit. */",
           "static const char* const %s_xpm[] = {" % name,
           "/* columns rows colors chars-per-pixel */",
           '"%d %d %d %d",' % (width, height, total, cpp),
           ] + lines + ["/* pixels */"]
    for y, row in enumerate(rows):
        sep = "," if y + 1 < height else ""
        out.append('"%s"%s' % ("".join(keys[c] for c in row), sep))
    out.append("};")
    return "\n".join(out) + "\n"


# --------------------------------------------------------------------------
# PNG output (8-bit RGBA, no interlace), written with zlib and struct only


def png_bytes(rows):
    height = len(rows)
    width = len(rows[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + \
            struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type: none
        for pixel in row:
            raw.extend(pixel)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# --------------------------------------------------------------------------
# SVG output: the application icon's scene as vector shapes, laid out on the
# 32 unit grid as the 32x32 PNG icon. Each pixel rule of icon_scene() has its
# shape here: an edge one pixel wide inside an outline is a stroke twice as
# wide clipped to the outline, a colour ramp is a linear gradient, a darker
# rim is a translucent ring over the petal.

SVG_PETAL_STEPS = 48  # points along each side of a petal's outline


def svg_num(value):
    text = "%.3f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def svg_colour(colour):
    return "#%02X%02X%02X" % tuple(int(math.floor(v + 0.5)) for v in colour)


def svg_points(pts):
    return " ".join("%s,%s" % (svg_num(x), svg_num(y)) for x, y in pts)


def petal_outline(base, tip, half_width, scale=1.0):
    """The outline of a petal (see petal()), its width times scale."""
    bx, by = base
    ax, ay = tip[0] - bx, tip[1] - by
    length = math.hypot(ax, ay)
    nx, ny = -ay / length, ax / length   # the direction of positive `across`
    steps = SVG_PETAL_STEPS
    pts = []
    for side in (1.0, -1.0):
        for i in range(steps + 1):
            t = i / steps if side > 0 else 1.0 - i / steps
            w = side * scale * petal_half_width(t, half_width)
            pts.append((bx + t * ax + w * nx, by + t * ay + w * ny))
    return pts


def svg_gradient(ident, start, end, colour_a, colour_b):
    return ('<linearGradient id="%s" gradientUnits="userSpaceOnUse" '
            'x1="%s" y1="%s" x2="%s" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</linearGradient>' % (ident, svg_num(start[0]), svg_num(start[1]),
                                   svg_num(end[0]), svg_num(end[1]),
                                   svg_colour(colour_a), svg_colour(colour_b)))


def along(base, tip, t):
    return (base[0] + t * (tip[0] - base[0]), base[1] + t * (tip[1] - base[1]))


def icon_svg():
    """The application icon as SVG text."""
    layout = IconLayout(1.0)
    px = layout.px
    body, flap = layout.body, layout.flap
    defs = []
    shapes = []

    defs.append('<clipPath id="body-clip"><polygon points="%s"/></clipPath>'
                % svg_points(body))
    defs.append('<clipPath id="flap-clip"><polygon points="%s"/></clipPath>'
                % svg_points(flap))

    # The paper: lighter towards the bottom.
    defs.append(svg_gradient("paper", (0, layout.top), (0, layout.bottom),
                             NOTE_TOP, NOTE_BOTTOM))
    shapes.append('<polygon points="%s" fill="url(#paper)"/>' % svg_points(body))

    # The twig with the stem, round at the ends as their pixel rule (a
    # distance from a line) is.
    for line, half in ((layout.stem, layout.stem_half),
                       (layout.twig, layout.twig_half)):
        shapes.append('<polyline points="%s" fill="none" stroke="%s" '
                      'stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>'
                      % (svg_points(line), svg_colour(STEM), svg_num(2 * half)))

    # The bud, then the petals, each over what was drawn before.
    base, tip, half = layout.bud
    defs.append(svg_gradient("bud", base, tip, BUD,
                             mix(BUD, PETAL_SIDE_BASE, BUD_RAMP)))
    shapes.append('<polygon points="%s" fill="url(#bud)"/>'
                  % svg_points(petal_outline(base, tip, half)))
    for n, (base, tip, half, c_base, c_tip) in enumerate(layout.petals):
        ident = "petal%d" % n
        defs.append(svg_gradient(
            ident, along(base, tip, PETAL_RAMP_START),
            along(base, tip, PETAL_RAMP_START + PETAL_RAMP_LENGTH), c_base, c_tip))
        shapes.append('<polygon points="%s" fill="url(#%s)"/>'
                      % (svg_points(petal_outline(base, tip, half)), ident))
        outer = petal_outline(base, tip, half)
        inner = petal_outline(base, tip, half, PETAL_RIM)
        shapes.append('<path d="M%s Z M%s Z" fill="%s" fill-opacity="%s" '
                      'fill-rule="evenodd"/>'
                      % (svg_points(outer), svg_points(inner),
                         svg_colour(PETAL_VEIN), svg_num(PETAL_RIM_SHADE)))

    # The note's edge, inside its outline.
    shapes.append('<polygon points="%s" fill="none" stroke="%s" stroke-width="%s" '
                  'clip-path="url(#body-clip)"/>'
                  % (svg_points(body), svg_colour(NOTE_EDGE), svg_num(2 * px)))

    # The folded corner: its colour runs from the fold line towards the
    # corner, and it has an edge of its own.
    (x0, y0), (x1, y1) = flap[0], flap[1]
    mid = ((x0 + x1) / 2.0, (y0 + y1) / 2.0)
    length = math.hypot(x1 - x0, y1 - y0)
    inward = ((y1 - y0) / length, (x0 - x1) / length)
    if (flap[2][0] - mid[0]) * inward[0] + (flap[2][1] - mid[1]) * inward[1] < 0:
        inward = (-inward[0], -inward[1])
    reach = layout.fold * 0.7071
    defs.append(svg_gradient("flap", mid,
                             (mid[0] + reach * inward[0], mid[1] + reach * inward[1]),
                             FLAP_TIP, FLAP_CREASE))
    shapes.append('<polygon points="%s" fill="url(#flap)"/>' % svg_points(flap))
    shapes.append('<polygon points="%s" fill="none" stroke="%s" stroke-width="%s" '
                  'clip-path="url(#flap-clip)"/>'
                  % (svg_points(flap), svg_colour(NOTE_EDGE), svg_num(2 * px)))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Generated by scripts/draw_images.py - do not edit. -->",
             '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
             'viewBox="0 0 32 32">',
             "<title>mokurenp</title>",
             "<defs>"] + defs + ["</defs>"] + shapes + ["</svg>"]
    return "\n".join(lines) + "\n"


ICON_SIZES = (16, 32, 48)


def build_icons():
    """(path below the hicolor folder, file bytes) of the application icon:
    PNG files of each size and the scalable SVG file."""
    icons = [(os.path.join("%dx%d" % (size, size), "apps", "mokurenp.png"),
              png_bytes(render_rgba(size, size, icon_scene(size))))
             for size in ICON_SIZES]
    icons.append((os.path.join("scalable", "apps", "mokurenp.svg"),
                  icon_svg().encode("utf-8")))
    return icons


def build_images():
    icon16 = render(16, 16, icon_scene(16))
    images = [
        ("app_icon32", render(32, 32, icon_scene(32))),
        ("app_icon16", icon16),
        ("app_icon16fade", map_colours(icon16, fade)),
    ]
    for factor in BUTTON_SCALES:
        suffix = "" if factor == 1 else "_%dx" % factor
        size = BUTTON_SIZE * factor
        resize = render(size, size, scaled(resize_scene(), factor))
        images += [
            ("btn_resize" + suffix, resize),
            ("btn_resize_full" + suffix, map_colours(resize, to_red)),
            ("btn_hide" + suffix, render(size, size, scaled(hide_scene(), factor))),
        ]
    return images


def main(argv):
    default_out = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               os.pardir, "res")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out,
                        help="directory for the .xpm files (default: res/)")
    default_icons = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                 os.pardir, "data", "icons", "hicolor")
    parser.add_argument("--icons", default=default_icons,
                        help="hicolor folder for the PNG and SVG icons "
                             "(default: data/icons/hicolor/)")
    parser.add_argument("--check", action="store_true",
                        help="only compare with the existing files")
    args = parser.parse_args(argv)
    out_dir = os.path.normpath(args.out)
    icons_dir = os.path.normpath(args.icons)

    outputs = [(os.path.join(out_dir, name + ".xpm"),
                xpm_text(name, rows).encode("ascii"))
               for name, rows in build_images()]
    outputs += [(os.path.join(icons_dir, rel), data)
                for rel, data in build_icons()]

    stale = []
    for path, data in outputs:
        if args.check:
            try:
                with open(path, "rb") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != data:
                stale.append(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    if stale:
        for path in stale:
            print("out of date: %s" % path, file=sys.stderr)
        print("run scripts/draw_images.py to regenerate", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
