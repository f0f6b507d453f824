#!/usr/bin/python3
"""Draws the card atlas (resources/cereal_rgb.jpg), its soft-edged alpha mask
(resources/cereal_mask.jpg) and the application icon (resources/vorlane.ico).

Sixteen invented cereal-box fronts in an 8 x 2 grid of 128 x 192 cells from the top-left of a
1024 x 512 image; the lower 128 rows stay black. Everything is drawn at four times the size
and scaled down, so the lettering stays crisp at card size. The output is deterministic:
run it again and the files come out byte for byte the same.

Needs Debian's python3-pil, fonts-dejavu-core and libjpeg-turbo-progs (jpegtran, for the
mask's restart markers).
"""

import io
import math
import os
import struct
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 1024, 512
CELL_W, CELL_H = 128, 192
COLUMNS, ROWS = 8, 2
SCALE = 4
# The box front inside its cell; the mask's soft edge is centred on this outline.
BOX_MARGIN = 10
BOX_RADIUS = 12
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_CONDENSED = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"

# name lines, box top colour, box bottom colour, lettering, lettering outline, motif, motif colours
BOXES = [
    (["MOON", "OATS"], (30, 40, 110), (70, 90, 190), (255, 236, 120), (20, 20, 60), "moon",
     [(250, 235, 170), (200, 190, 120)]),
    (["ZORBLES"], (230, 60, 40), (250, 150, 50), (255, 255, 255), (120, 20, 10), "bowl",
     [(255, 210, 40), (90, 200, 80), (60, 140, 240)]),
    (["HONEY", "HOOPLA"], (250, 190, 30), (240, 130, 20), (120, 50, 10), (255, 240, 200), "bee",
     [(250, 220, 60), (40, 30, 20)]),
    (["FIZZ", "BRAN"], (40, 160, 90), (20, 100, 60), (255, 255, 255), (10, 50, 30), "bowl",
     [(160, 100, 50), (190, 130, 70), (130, 80, 40)]),
    (["COCO", "COMETS"], (60, 30, 20), (120, 70, 40), (255, 200, 90), (30, 10, 0), "comet",
     [(255, 220, 120), (255, 130, 40)]),
    (["BERRY", "BLIMPS"], (200, 40, 120), (120, 30, 150), (255, 255, 255), (70, 0, 60), "blimp",
     [(90, 60, 200), (255, 120, 180)]),
    (["TOASTY", "TWIRLS"], (250, 240, 220), (230, 200, 150), (200, 60, 20), (255, 255, 255),
     "swirl", [(200, 130, 60), (140, 80, 30)]),
    (["OATBOTS"], (120, 130, 140), (60, 70, 90), (120, 255, 230), (10, 30, 40), "robot",
     [(200, 210, 220), (255, 80, 60)]),
    (["CHOCO", "YETIS"], (130, 200, 240), (230, 245, 255), (90, 40, 10), (255, 255, 255), "yeti",
     [(250, 250, 250), (110, 60, 30)]),
    (["PUFFINO"], (255, 120, 90), (255, 200, 120), (40, 20, 90), (255, 255, 255), "bowl",
     [(255, 240, 150), (255, 250, 200), (250, 220, 110)]),
    (["STAR", "NIBS"], (10, 10, 40), (40, 20, 90), (255, 255, 255), (200, 60, 160), "star",
     [(255, 230, 60), (255, 120, 200)]),
    (["PLUM", "PLANETS"], (90, 30, 110), (170, 70, 160), (255, 230, 120), (40, 0, 50), "planet",
     [(140, 60, 170), (255, 190, 80)]),
    (["LOOPY", "LLAMA"], (120, 210, 200), (40, 150, 160), (255, 90, 120), (255, 255, 255),
     "llama", [(255, 245, 225), (60, 40, 30)]),
    (["CINNA", "CYCLONE"], (190, 90, 30), (240, 170, 80), (255, 255, 240), (90, 30, 0), "swirl",
     [(150, 70, 20), (255, 220, 160)]),
    (["MAPLE", "MIGHTS"], (170, 30, 30), (230, 90, 40), (255, 220, 120), (70, 0, 0), "leaf",
     [(255, 160, 40), (255, 220, 90)]),
    (["CORN", "TOPIA"], (250, 220, 40), (90, 170, 220), (30, 60, 160), (255, 255, 255), "sun",
     [(255, 250, 200), (255, 150, 30)]),
]


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def darker(colour, f=0.6):
    return tuple(int(c * f) for c in colour)


def lighter(colour, f=0.5):
    return tuple(int(c + (255 - c) * f) for c in colour)


def box_rect(scale):
    m = BOX_MARGIN * scale
    return (m, m, CELL_W * scale - m - 1, CELL_H * scale - m - 1)


def gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=lerp(top, bottom, y / (h - 1)))
    return img


def fit_font(path, lines, max_w, max_h):
    size = max_h
    while size > 8:
        font = ImageFont.truetype(path, size)
        widest = max(font.getbbox(line)[2] - font.getbbox(line)[0] for line in lines)
        if widest <= max_w:
            return font
        size -= 2
    return ImageFont.truetype(path, size)


def draw_lettering(d, lines, x0, x1, y, fill, outline, s):
    font = fit_font(FONT_CONDENSED if max(len(l) for l in lines) > 5 else FONT_BOLD, lines,
                    x1 - x0, 24 * s if len(lines) > 1 else 22 * s)
    for line in lines:
        bbox = font.getbbox(line)
        w = bbox[2] - bbox[0]
        h = bbox[3] - bbox[1]
        x = (x0 + x1 - w) // 2 - bbox[0]
        d.text((x, y - bbox[1]), line, font=font, fill=fill, stroke_width=2 * s,
               stroke_fill=outline)
        y += h + 4 * s
    return y


def draw_pieces(d, cx, cy, rx, colours, s, ring=True):
    # cereal pieces heaped in the top of a bowl, placed on a fixed pattern
    spots = [(-0.75, 0.1), (-0.45, -0.25), (-0.15, 0.05), (0.15, -0.3), (0.45, 0.0),
             (0.75, 0.15), (-0.55, 0.35), (0.0, -0.5), (0.3, 0.35), (-0.3, -0.55),
             (0.6, -0.35), (-0.05, 0.4)]
    for i, (fx, fy) in enumerate(spots):
        x = cx + fx * rx
        y = cy + fy * rx * 0.45
        r = 6 * s
        c = colours[i % len(colours)]
        d.ellipse([x - r, y - r, x + r, y + r], fill=c, outline=darker(c), width=s)
        if ring:
            d.ellipse([x - r * 0.4, y - r * 0.4, x + r * 0.4, y + r * 0.4], fill=darker(c, 0.75))


def motif_bowl(d, cx, cy, s, colours, bowl_colour):
    rx, ry = 40 * s, 26 * s
    # milk and pieces, then the bowl over their lower half
    d.ellipse([cx - rx, cy - ry * 0.5, cx + rx, cy + ry * 0.5], fill=(250, 250, 245))
    draw_pieces(d, cx, cy - 4 * s, rx * 0.85, colours, s)
    d.chord([cx - rx, cy - ry, cx + rx, cy + ry * 1.6], 0, 180, fill=bowl_colour,
            outline=darker(bowl_colour), width=2 * s)
    d.rectangle([cx - 14 * s, cy + ry * 1.3, cx + 14 * s, cy + ry * 1.45], fill=darker(bowl_colour))
    # spoon
    d.line([(cx + 18 * s, cy - 2 * s), (cx + 44 * s, cy - 30 * s)], fill=(200, 200, 210),
           width=4 * s)
    d.ellipse([cx + 10 * s, cy - 8 * s, cx + 24 * s, cy + 2 * s], fill=(210, 210, 220))


def eyes(d, cx, cy, gap, r, s, pupil=(20, 20, 20)):
    for sx in (-1, 1):
        x = cx + sx * gap
        d.ellipse([x - r, cy - r, x + r, cy + r], fill=(255, 255, 255), outline=(20, 20, 20),
                  width=s)
        p = r * 0.5
        d.ellipse([x - p + s, cy - p + s, x + p + s, cy + p + s], fill=pupil)


def smile(d, cx, cy, w, s, colour=(30, 10, 10)):
    d.arc([cx - w, cy - w * 0.6, cx + w, cy + w * 0.6], 20, 160, fill=colour, width=3 * s)


def motif(d, kind, cx, cy, s, colours, box):
    a, b = colours[0], colours[1]
    if kind == "bowl":
        motif_bowl(d, cx, cy, s, colours, lighter(box[1], 0.6))
    elif kind == "moon":
        r = 34 * s
        cx -= 8 * s
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=a)
        d.ellipse([cx - r + 22 * s, cy - r - 8 * s, cx + r + 22 * s, cy + r - 8 * s],
                  fill=lerp(box[0], box[1], 0.55))
        for (fx, fy) in [(-0.5, -0.2), (-0.2, 0.45), (-0.6, 0.35)]:
            cr = 5 * s
            x, y = cx + fx * r, cy + fy * r
            d.ellipse([x - cr, y - cr, x + cr, y + cr], fill=b)
        draw_star(d, cx + 30 * s, cy + 22 * s, 7 * s, 3 * s, (255, 255, 255))
        draw_star(d, cx + 20 * s, cy - 30 * s, 5 * s, 2 * s, (255, 255, 255))
        eyes(d, cx - 16 * s, cy, 7 * s, 4 * s, s)
    elif kind == "bee":
        r = 24 * s
        d.ellipse([cx - 20 * s, cy - 40 * s, cx + 4 * s, cy - 16 * s], fill=(230, 245, 255),
                  outline=(100, 120, 140), width=s)
        d.ellipse([cx - 4 * s, cy - 42 * s, cx + 22 * s, cy - 16 * s], fill=(230, 245, 255),
                  outline=(100, 120, 140), width=s)
        d.ellipse([cx - r * 1.3, cy - r, cx + r * 1.3, cy + r], fill=a, outline=b, width=2 * s)
        for fx in (-0.4, 0.15):
            x = cx + fx * r * 1.3
            d.rectangle([x, cy - r * 0.9, x + 8 * s, cy + r * 0.9], fill=b)
        eyes(d, cx + 20 * s, cy - 6 * s, 5 * s, 5 * s, s)
        smile(d, cx + 20 * s, cy + 6 * s, 8 * s, s)
        d.polygon([(cx - r * 1.3, cy), (cx - r * 1.3 - 12 * s, cy - 4 * s),
                   (cx - r * 1.3 - 12 * s, cy + 4 * s)], fill=b)
    elif kind == "comet":
        for i in range(6):
            t = i / 5
            r = (26 - 14 * t) * s
            x = cx + 10 * s - 40 * s * t
            y = cy - 6 * s + 34 * s * t * 0.8
            d.ellipse([x - r, y - r, x + r, y + r], fill=lerp(b, box[0], t * 0.8))
        r = 24 * s
        d.ellipse([cx + 10 * s - r, cy - 6 * s - r, cx + 10 * s + r, cy - 6 * s + r], fill=a,
                  outline=(120, 70, 30), width=2 * s)
        eyes(d, cx + 12 * s, cy - 12 * s, 8 * s, 5 * s, s)
        smile(d, cx + 12 * s, cy + 2 * s, 10 * s, s)
    elif kind == "blimp":
        d.ellipse([cx - 46 * s, cy - 22 * s, cx + 40 * s, cy + 22 * s], fill=a,
                  outline=darker(a), width=2 * s)
        d.polygon([(cx + 34 * s, cy), (cx + 52 * s, cy - 20 * s), (cx + 52 * s, cy + 20 * s)],
                  fill=b)
        d.rounded_rectangle([cx - 14 * s, cy + 20 * s, cx + 12 * s, cy + 30 * s], 3 * s, fill=b)
        for i in range(4):
            x = cx - 32 * s + i * 16 * s
            d.ellipse([x - 5 * s, cy - 5 * s, x + 5 * s, cy + 5 * s], fill=(255, 80, 150))
    elif kind == "swirl":
        r0 = 36 * s
        pts = []
        for i in range(400):
            t = i / 399
            ang = t * 5.0 * math.pi
            r = r0 * (1 - t * 0.92)
            pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang) * 0.9))
        d.ellipse([cx - r0 - 4 * s, cy - r0 - 2 * s, cx + r0 + 4 * s, cy + r0 + 2 * s],
                  fill=b)
        d.line(pts, fill=a, width=9 * s, joint="curve")
        d.line(pts, fill=lighter(a, 0.45), width=3 * s, joint="curve")
    elif kind == "robot":
        d.line([(cx, cy - 40 * s), (cx, cy - 28 * s)], fill=(60, 60, 70), width=3 * s)
        d.ellipse([cx - 5 * s, cy - 46 * s, cx + 5 * s, cy - 36 * s], fill=b)
        d.rounded_rectangle([cx - 30 * s, cy - 28 * s, cx + 30 * s, cy + 26 * s], 8 * s, fill=a,
                            outline=(50, 55, 70), width=2 * s)
        for sx in (-1, 1):
            x = cx + sx * 13 * s
            d.ellipse([x - 8 * s, cy - 14 * s, x + 8 * s, cy + 2 * s], fill=(20, 30, 40))
            d.ellipse([x - 4 * s, cy - 10 * s, x + 4 * s, cy - 2 * s], fill=(120, 255, 230))
        d.rounded_rectangle([cx - 16 * s, cy + 8 * s, cx + 16 * s, cy + 16 * s], 3 * s, fill=b)
        for i in range(1, 4):
            x = cx - 16 * s + i * 8 * s
            d.line([(x, cy + 8 * s), (x, cy + 16 * s)], fill=darker(b), width=s)
    elif kind == "yeti":
        r = 32 * s
        for i in range(14):
            ang = math.pi * 2 * i / 14
            x, y = cx + math.cos(ang) * r * 0.9, cy + math.sin(ang) * r * 0.9
            d.ellipse([x - 10 * s, y - 10 * s, x + 10 * s, y + 10 * s], fill=a)
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=a)
        d.ellipse([cx - 20 * s, cy - 14 * s, cx + 20 * s, cy + 22 * s], fill=(170, 210, 235))
        eyes(d, cx, cy - 2 * s, 9 * s, 6 * s, s)
        d.chord([cx - 11 * s, cy + 2 * s, cx + 11 * s, cy + 18 * s], 0, 180, fill=(90, 30, 30))
        d.polygon([(cx - 6 * s, cy + 10 * s), (cx - 2 * s, cy + 10 * s), (cx - 4 * s, cy + 14 * s)],
                  fill=(255, 255, 255))
        d.polygon([(cx + 2 * s, cy + 10 * s), (cx + 6 * s, cy + 10 * s), (cx + 4 * s, cy + 14 * s)],
                  fill=(255, 255, 255))
        # a chocolate piece in its paw
        d.rounded_rectangle([cx + 20 * s, cy + 16 * s, cx + 38 * s, cy + 32 * s], 3 * s, fill=b,
                            outline=darker(b), width=s)
    elif kind == "star":
        draw_star(d, cx, cy, 38 * s, 16 * s, a, outline=b, width=2 * s)
        eyes(d, cx, cy - 2 * s, 7 * s, 5 * s, s)
        smile(d, cx, cy + 8 * s, 7 * s, s)
        for (fx, fy, r) in [(-40, -34, 4), (38, -30, 5), (-36, 30, 5), (40, 34, 3)]:
            draw_star(d, cx + fx * s, cy + fy * s, r * s, r * s // 2 + s, (255, 255, 255))
    elif kind == "planet":
        r = 28 * s
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=a, outline=darker(a), width=2 * s)
        d.chord([cx - r, cy - r, cx + r, cy + r], 200, 250, fill=lighter(a, 0.3))
        d.ellipse([cx - 12 * s, cy - 3 * s, cx - 4 * s, cy + 5 * s], fill=darker(a, 0.8))
        d.ellipse([cx + 6 * s, cy + 10 * s, cx + 16 * s, cy + 20 * s], fill=darker(a, 0.8))
        d.arc([cx - 50 * s, cy - 12 * s, cx + 50 * s, cy + 12 * s], -10, 190, fill=b,
              width=6 * s)
        d.arc([cx - 50 * s, cy - 12 * s, cx + 50 * s, cy + 12 * s], 190, 350, fill=b,
              width=6 * s)
        d.chord([cx - r, cy - r, cx + r, cy + r], 190, 350, fill=a)
        d.ellipse([cx - 34 * s, cy - 36 * s, cx - 26 * s, cy - 28 * s], fill=(255, 255, 255))
    elif kind == "llama":
        # neck and head
        d.rounded_rectangle([cx - 12 * s, cy - 18 * s, cx + 12 * s, cy + 40 * s], 8 * s, fill=a)
        d.ellipse([cx - 24 * s, cy - 38 * s, cx + 24 * s, cy], fill=a)
        d.polygon([(cx - 20 * s, cy - 30 * s), (cx - 14 * s, cy - 54 * s), (cx - 6 * s, cy - 34 * s)],
                  fill=a)
        d.polygon([(cx + 20 * s, cy - 30 * s), (cx + 14 * s, cy - 54 * s), (cx + 6 * s, cy - 34 * s)],
                  fill=a)
        d.ellipse([cx - 14 * s, cy - 14 * s, cx + 14 * s, cy + 4 * s], fill=(240, 200, 190))
        eyes(d, cx, cy - 24 * s, 10 * s, 5 * s, s)
        d.ellipse([cx - 5 * s, cy - 9 * s, cx - 1 * s, cy - 5 * s], fill=b)
        d.ellipse([cx + 1 * s, cy - 9 * s, cx + 5 * s, cy - 5 * s], fill=b)
        # a loop of cereal round its neck
        d.ellipse([cx - 16 * s, cy + 12 * s, cx + 16 * s, cy + 24 * s], outline=(255, 120, 40),
                  width=4 * s)
    elif kind == "leaf":
        pts = []
        for i in range(11):
            ang = -math.pi / 2 + i * 2 * math.pi / 10
            r = (38 if i % 2 == 0 else 18) * s
            pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
        d.polygon(pts, fill=a, outline=darker(a), width=2 * s)
        d.line([(cx, cy + 44 * s), (cx, cy - 26 * s)], fill=darker(a), width=3 * s)
        draw_pieces(d, cx, cy + 40 * s, 34 * s, [b, lighter(b, 0.3)], s, ring=False)
    elif kind == "sun":
        r = 24 * s
        for i in range(12):
            ang = 2 * math.pi * i / 12
            d.polygon([(cx + math.cos(ang - 0.18) * r, cy + math.sin(ang - 0.18) * r),
                       (cx + math.cos(ang) * r * 1.75, cy + math.sin(ang) * r * 1.75),
                       (cx + math.cos(ang + 0.18) * r, cy + math.sin(ang + 0.18) * r)], fill=b)
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=a, outline=b, width=2 * s)
        eyes(d, cx, cy - 4 * s, 8 * s, 5 * s, s)
        smile(d, cx, cy + 6 * s, 9 * s, s)


def draw_star(d, cx, cy, r_out, r_in, fill, outline=None, width=0):
    pts = []
    for i in range(10):
        ang = -math.pi / 2 + i * math.pi / 5
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    d.polygon(pts, fill=fill, outline=outline, width=width)


def draw_box(box):
    lines, top, bottom, letter, letter_outline, kind, colours = box
    s = SCALE
    w, h = CELL_W * s, CELL_H * s
    x0, y0, x1, y1 = box_rect(s)
    rim = darker(bottom, 0.55)
    # Just outside the box the rim colour goes on, so the mask's soft edge fades rim rather
    # than black; the cell's border stays black, so nothing bleeds into the rows below the grid.
    cell = Image.new("RGB", (w, h), (0, 0, 0))
    d = ImageDraw.Draw(cell)
    spread = 7 * s
    d.rounded_rectangle([x0 - spread, y0 - spread, x1 + spread, y1 + spread],
                        BOX_RADIUS * s + spread, fill=rim)
    front = gradient(x1 - x0 + 1, y1 - y0 + 1, top, bottom)
    cell.paste(front, (x0, y0))
    d.rounded_rectangle([x0, y0, x1, y1], BOX_RADIUS * s, outline=rim, width=3 * s)
    # a lighter band behind the lettering
    band = lighter(top, 0.18) if sum(top) < 600 else darker(top, 0.93)
    d.rounded_rectangle([x0 + 6 * s, y0 + 6 * s, x1 - 6 * s, y0 + 64 * s], 8 * s, fill=band)
    text_bottom = draw_lettering(d, lines, x0 + 9 * s, x1 - 9 * s, y0 + 11 * s if len(lines) > 1
                                 else y0 + 24 * s, letter, letter_outline, s)
    del text_bottom
    cx = (x0 + x1) // 2
    cy = y0 + 112 * s
    motif(d, kind, cx, cy, s, colours, (top, bottom))
    # the foot of the box: a small badge and a stripe
    d.rectangle([x0 + 3 * s, y1 - 16 * s, x1 - 3 * s, y1 - 6 * s], fill=letter_outline)
    d.rectangle([x0 + 3 * s, y1 - 14 * s, x1 - 3 * s, y1 - 8 * s], fill=letter)
    badge = (x1 - 22 * s, y0 + 70 * s)
    draw_star(d, badge[0], badge[1], 12 * s, 8 * s, (255, 40, 60), outline=(255, 255, 255),
              width=s)
    return cell.resize((CELL_W, CELL_H), Image.LANCZOS)


def make_picture():
    atlas = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0))
    for k, box in enumerate(BOXES):
        atlas.paste(draw_box(box), ((k % COLUMNS) * CELL_W, (k // COLUMNS) * CELL_H))
    return atlas


def make_mask():
    s = SCALE
    cell = Image.new("L", (CELL_W * s, CELL_H * s), 0)
    ImageDraw.Draw(cell).rounded_rectangle(box_rect(s), BOX_RADIUS * s, fill=255)
    cell = cell.resize((CELL_W, CELL_H), Image.LANCZOS)
    # a Gaussian of radius 4.5 takes the edge from about 1 to about 254 over some 20 pixels
    cell = cell.filter(ImageFilter.GaussianBlur(4.5))
    mask = Image.new("L", (WIDTH, HEIGHT), 0)
    for k in range(COLUMNS * ROWS):
        mask.paste(cell, ((k % COLUMNS) * CELL_W, (k // COLUMNS) * CELL_H))
    return mask


def filler(length, seed):
    # fixed pseudo-random bytes (with 0xFF in them), so a source that fails to skip them trips
    out = bytearray()
    x = seed
    for _ in range(length):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def mask_extra_segments():
    # APP1, APP13, APP1 that the decoder steps over (300, 1304, 4678 bytes after their
    # length fields), then an Adobe APP14 that it reads in full
    app1a = b"Vorlane\0" + filler(300 - 8, 1)
    app13 = b"Photoshop 3.0\0" + filler(1304 - 14, 2)
    app1b = b"http://ns.adobe.com/xap/1.0/\0" + filler(4678 - 29, 3)
    app14 = b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 0)
    return (segment(0xE1, app1a) + segment(0xED, app13) + segment(0xE1, app1b) +
            segment(0xEE, app14))


def encode_picture(img):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=90, subsampling=2, optimize=False, progressive=False)
    return buf.getvalue()


def encode_mask(img):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=92, optimize=False, progressive=False)
    # one restart interval per row of 8 x 8 blocks: 128 MCUs
    data = subprocess.run(["jpegtran", "-restart", "128B", "-copy", "none"],
                          input=buf.getvalue(), stdout=subprocess.PIPE, check=True).stdout
    assert data[:4] == b"\xff\xd8\xff\xe0" and data[6:11] == b"JFIF\0", "JFIF header expected"
    app0_end = 4 + struct.unpack(">H", data[4:6])[0]
    app0 = bytearray(data[2:app0_end])
    app0[9:11] = b"\x01\x02"  # JFIF 1.02
    return data[:2] + bytes(app0) + mask_extra_segments() + data[app0_end:]


def icon_entry(img):
    """One 4-bit icon image: BITMAPINFOHEADER, 16-colour palette, XOR pixels, AND mask."""
    rgb = img.convert("RGB")
    alpha = img.getchannel("A")
    pal_img = rgb.quantize(colors=16, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = pal_img.getpalette()[:48]
    palette += [0] * (48 - len(palette))
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    quads = b"".join(bytes([palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], 0])
                     for i in range(16))
    xor_rows = []
    and_rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(0, w, 2):
            hi = pal_img.getpixel((x, y)) if alpha.getpixel((x, y)) >= 128 else 0
            lo = pal_img.getpixel((x + 1, y)) if alpha.getpixel((x + 1, y)) >= 128 else 0
            row.append((hi << 4) | lo)
        row += b"\0" * (-len(row) % 4)
        xor_rows.append(bytes(row))
        bits = bytearray((w + 7) // 8)
        for x in range(w):
            if alpha.getpixel((x, y)) < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        bits += b"\0" * (-len(bits) % 4)
        and_rows.append(bytes(bits))
    return header + quads + b"".join(xor_rows) + b"".join(and_rows)


def make_icon(picture):
    # the first box, cut from the atlas and set upright in a transparent square
    box = picture.crop((BOX_MARGIN, BOX_MARGIN, CELL_W - BOX_MARGIN, CELL_H - BOX_MARGIN))
    images = []
    for size in (32, 16):
        bh = size
        bw = max(2, int(round(box.width * bh / box.height)))
        small = box.resize((bw, bh), Image.LANCZOS)
        canvas = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        canvas.paste(small, ((size - bw) // 2, 0))
        images.append((size, icon_entry(canvas)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    out = sys.argv[1] if len(sys.argv) > 1 else root
    picture = make_picture()
    files = {
        "cereal_rgb.jpg": encode_picture(picture),
        "cereal_mask.jpg": encode_mask(make_mask()),
        "vorlane.ico": make_icon(picture),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
