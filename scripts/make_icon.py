#!/usr/bin/env python3
"""Draws the program's icon, a tilted tag with a hole, into a multi-size .ico.

Usage: scripts/make_icon.py [OUTPUT]   (default: app/vellumark.ico beside this script's repository)

Only the standard library: the shape is rasterised here with supersampling for smooth edges, the
small sizes are stored as 32-bit bitmaps (which every Windows version reads) and the 256 size as a
PNG, which keeps the file small. The output depends only on this script, so running it again gives
the same bytes and the committed icon can be checked against it.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
FILL = (242, 153, 56)  # warm orange body of the tag
EDGE = (120, 62, 20)  # dark brown border and hole ring
SUPERSAMPLE = 4
TILT_DEGREES = -35.0  # the point of the tag leans down to the left

# The tag in its own frame, in units of the icon's width: a label with a pointed left end. Convex,
# listed counter-clockwise in y-down screen space, so one distance per edge describes it.
TAG = [(-0.46, 0.0), (-0.22, -0.23), (0.42, -0.23), (0.42, 0.23), (-0.22, 0.23)]
HOLE_CENTRE = (-0.2, 0.0)
HOLE_RADIUS = 0.065


def edges(polygon):
    """Each edge as an outward unit normal and an offset: n.p - c > 0 outside that edge."""
    result = []
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(polygon, polygon[1:] + polygon[:1]))
    sign = 1.0 if area > 0 else -1.0
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        nx, ny = (y1 - y0) * sign, -(x1 - x0) * sign
        length = math.hypot(nx, ny)
        nx, ny = nx / length, ny / length
        result.append((nx, ny, nx * x0 + ny * y0))
    return result


def shade(size):
    """RGBA rows, top row first, of the tag drawn at SIZE pixels."""
    tag_edges = edges(TAG)
    border = max(0.045, 1.15 / size)  # at least about one pixel, so the small sizes keep an outline
    angle = math.radians(TILT_DEGREES)
    cos_a, sin_a = math.cos(angle), math.sin(angle)
    samples = SUPERSAMPLE * SUPERSAMPLE
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            fill = edge = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    # Into the tag's own frame: centre the icon, then undo the tilt.
                    ux = (px + (sx + 0.5) / SUPERSAMPLE) / size - 0.5
                    uy = (py + (sy + 0.5) / SUPERSAMPLE) / size - 0.5
                    x = cos_a * ux + sin_a * uy
                    y = -sin_a * ux + cos_a * uy
                    outside = max(nx * x + ny * y - c for nx, ny, c in tag_edges)
                    hole = math.hypot(x - HOLE_CENTRE[0], y - HOLE_CENTRE[1]) - HOLE_RADIUS
                    if outside > 0 or hole < 0:
                        continue
                    if outside > -border or hole < border * 0.8:
                        edge += 1
                    else:
                        fill += 1
            covered = fill + edge
            if covered == 0:
                row += b"\0\0\0\0"
                continue
            colour = [(f * fill + e * edge) // covered for f, e in zip(FILL, EDGE)]
            row += bytes(colour + [255 * covered // samples])
        rows.append(bytes(row))
    return rows


def bmp_entry(size, rows):
    """A 32-bit DIB as an .ico stores it: double height for the AND mask, bottom row first."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(
        bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i], row[i + 3]))
        for row in reversed(rows))
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[x * 4 + 3] == 0:  # transparent: let the background through on old systems too
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def png_entry(size, rows):
    """An RGBA PNG, each row with filter type 0."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(sizes):
    images = []
    for size in sizes:
        rows = shade(size)
        images.append((size, png_entry(size, rows) if size >= 256 else bmp_entry(size, rows)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        side = size if size < 256 else 0  # 0 stands for 256 in the one-byte fields
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "app", "vellumark.ico")
    with open(output, "wb") as file:
        file.write(icon(SIZES))


if __name__ == "__main__":
    main()
