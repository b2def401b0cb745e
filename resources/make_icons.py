#!/usr/bin/env python3
"""Draws the bundle's button images: sms.png and wap.png (90x90 points), backward.png and
forward.png (30x30 points), each at 1, 2 and 3 pixels per point ("@2x", "@3x"), so the window
draws them sharp at any of its scales. Shapes are given in points and sampled 4x4 per pixel for
smooth edges; the PNG is written with zlib only.

Usage: make_icons.py OUTPUT_DIR
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4])
                    for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def render(width, height, layers, density=1):
    """layers: (inside(x, y) -> bool, (r, g, b, a)) painted in order, source-over; x and y in
    points, width and height too. Returns (pixel width, pixel height, pixels)."""
    width, height = width * density, height * density
    pixels = bytearray(width * height * 4)
    step = 1.0 / SAMPLES
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) * step) / density
                    y = (py + (sy + 0.5) * step) / density
                    r = g = b = a = 0.0
                    for inside, (cr, cg, cb, ca) in layers:
                        if inside(x, y):
                            alpha = ca / 255.0
                            r = cr * alpha + r * (1 - alpha)
                            g = cg * alpha + g * (1 - alpha)
                            b = cb * alpha + b * (1 - alpha)
                            a = alpha + a * (1 - alpha)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            i = (py * width + px) * 4
            if alpha > 0:
                pixels[i:i + 4] = bytes([round(acc[0] / n / alpha), round(acc[1] / n / alpha),
                                         round(acc[2] / n / alpha), round(alpha * 255)])
    return width, height, pixels


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d1, d2, d3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
    return inside


def capsule(p, q, radius):
    def inside(x, y):
        dx, dy = q[0] - p[0], q[1] - p[1]
        t = ((x - p[0]) * dx + (y - p[1]) * dy) / (dx * dx + dy * dy)
        t = min(max(t, 0.0), 1.0)
        return (x - p[0] - t * dx) ** 2 + (y - p[1] - t * dy) ** 2 <= radius ** 2
    return inside


def arc(cx, cy, radius, thickness, start, end):
    """A band along a circle between two angles (degrees, counter-clockwise on screen)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) > thickness / 2:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (angle - start) % 360 <= (end - start) % 360
    return inside


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


GREEN = (76, 175, 80, 255)
DARK_GREEN = (37, 130, 70, 255)
WHITE = (255, 255, 255, 255)
ARROW = (70, 80, 95, 255)


def sms(density):
    bubble = any_of(ellipse(45, 42, 30, 22), triangle((24, 52), (34, 60), (18, 72)))
    dots = any_of(*(ellipse(x, 42, 4, 4) for x in (33, 45, 57)))
    return render(90, 90, [(rounded_rect(2, 2, 88, 88, 18), GREEN), (bubble, WHITE),
                           (dots, GREEN)], density)


def wap(density):
    bubble = any_of(ellipse(46, 43, 30, 29), triangle((22, 56), (32, 68), (14, 78)))
    # A handset: a band along a circle with a rounded ear and mouth piece at its ends.
    cx, cy, r = 46, 43, 16
    ends = []
    for angle in (115, 245):
        a = math.radians(angle)
        ex, ey = cx + r * math.cos(a), cy - r * math.sin(a)
        tx, ty = -math.sin(a), -math.cos(a)
        ends.append(capsule((ex - 4 * tx, ey - 4 * ty), (ex + 6 * math.cos(a) * 0.2, ey), 5))
    handset = any_of(arc(cx, cy, r, 6, 115, 245), *ends)
    return render(90, 90, [(rounded_rect(0, 0, 90, 90, 16), DARK_GREEN), (bubble, WHITE),
                           (handset, DARK_GREEN)], density)


def chevron(pointing_left, density):
    def mirror(p):
        return (30 - p[0], p[1]) if not pointing_left else p
    tip, top, bottom = mirror((9, 15)), mirror((20, 5)), mirror((20, 25))
    return render(30, 30, [(any_of(capsule(tip, top, 2.6), capsule(tip, bottom, 2.6)), ARROW)],
                  density)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    images = {"sms": sms, "wap": wap, "backward": lambda d: chevron(True, d),
              "forward": lambda d: chevron(False, d)}
    for name, draw in images.items():
        for density in (1, 2, 3):
            suffix = "" if density == 1 else "@%dx" % density
            write_png(os.path.join(out, name + suffix + ".png"), *draw(density))


if __name__ == "__main__":
    main()
