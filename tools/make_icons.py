#!/usr/bin/python3
"""Draws the game's icons: the track running to the horizon under the sky,
the blue and the red head joined by their chain, as PNGs written with zlib alone.

    tools/make_icons.py OUTPUT_DIR
    tools/make_icons.py OUTPUT_DIR --hicolor SIZE...

The first writes the page's: icon-192.png and icon-512.png (corners rounded
off, for launchers that show an icon as it is) and icon-maskable-512.png (the
sky to every edge, the heads inside the middle circle of 0.4 the side that
every mask leaves whole). The second writes the desktop's, rounded too, as the
icon theme lays them out: SIZExSIZE/apps/vorlingo.png for each size given.
The edges are smoothed by each pixel's distance to them, so no two runs differ.
"""
import argparse
import math
import pathlib
import struct
import zlib

SKY = (102, 191, 255)
GRASS = (0, 117, 44)
LINE = (200, 230, 200)
CHAIN = (130, 130, 130)
BLUE = (0, 121, 241)
RED = (230, 41, 55)

# Shapes in the unit square, y down: each a colour and a signed distance
# (negative inside) in units of the side.
HORIZON, NEAR = 0.3, 1.0
HEAD_Y, HEAD_R = 0.62, 0.11


def convex(points):
    """The largest of the distances to the edges' lines: exact inside, close enough near the corners."""
    edges = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        length = math.hypot(bx - ax, by - ay)
        edges.append(((by - ay) / length, (ax - bx) / length, (ax * (ay - by) + ay * (bx - ax)) / length))
    return lambda x, y: max(nx * x + ny * y + c for nx, ny, c in edges)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def track(half_top, half_bottom):
    return convex([(0.5 - half_top, HORIZON), (0.5 + half_top, HORIZON),
                   (0.5 + half_bottom, NEAR), (0.5 - half_bottom, NEAR)])


SHAPES = [(LINE, track(0.075, 0.7)), (GRASS, track(0.065, 0.62))]
SHAPES += [(CHAIN, circle(0.5 + 0.0625 * i, HEAD_Y, 0.024)) for i in range(-3, 4)]
SHAPES += [(BLUE, circle(0.5 - 0.22, HEAD_Y, HEAD_R)), (RED, circle(0.5 + 0.22, HEAD_Y, HEAD_R))]


def rounded_square(x, y, radius=0.18):
    qx, qy = abs(x - 0.5) - (0.5 - radius), abs(y - 0.5) - (0.5 - radius)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius


def cover(distance, size):
    """The part of a pixel inside a shape, from the distance of its centre to the edge."""
    return min(max(0.5 - distance * size, 0.0), 1.0)


def draw(size, maskable):
    rows = []
    for j in range(size):
        row = bytearray([0])   # no filter
        y = (j + 0.5) / size
        for i in range(size):
            x = (i + 0.5) / size
            r, g, b = SKY
            for (cr, cg, cb), shape in SHAPES:
                a = cover(shape(x, y), size)
                if a:
                    r, g, b = r + (cr - r) * a, g + (cg - g) * a, b + (cb - b) * a
            alpha = 1.0 if maskable else cover(rounded_square(x, y), size)
            row += bytes((round(r), round(g), round(b), round(alpha * 255)))
        rows.append(bytes(row))
    return png(size, b''.join(rows))


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)   # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(pixels, 9))
            + chunk(b'IEND', b''))


PAGE_ICONS = (('icon-192.png', 192, False), ('icon-512.png', 512, False), ('icon-maskable-512.png', 512, True))


def main():
    parser = argparse.ArgumentParser(description="Draws the game's icons.")
    parser.add_argument('output_dir', type=pathlib.Path)
    parser.add_argument('--hicolor', type=int, nargs='+', metavar='SIZE',
                        help="the desktop icon theme's, at these sizes, rather than the page's")
    args = parser.parse_args()
    out = args.output_dir
    icons = [(f'{n}x{n}/apps/vorlingo.png', n, False) for n in args.hicolor] if args.hicolor else PAGE_ICONS
    for name, size, maskable in icons:
        (out / name).parent.mkdir(parents=True, exist_ok=True)
        (out / name).write_bytes(draw(size, maskable))


if __name__ == '__main__':
    main()
