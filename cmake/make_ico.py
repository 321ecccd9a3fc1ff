#!/usr/bin/env python3
"""Packs square RGBA PNG images into one Windows icon (.ico).

    make_ico.py OUT.ico IMAGE.png...

Images under 256 pixels go in as 32-bit DIBs (with alpha), which every part of Windows
draws; the 256-pixel one stays PNG, as Windows Vista and later read it. Nothing but the
pixels goes in, so the icon is the same bytes from the same images.
"""

import struct
import sys
import zlib


def read_png(path):
    """(size, rows of RGBA bytes, the file's bytes) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA, non-interlaced"
    assert width == height, f"{path}: not square"
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up = previous[x]
            corner = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[x] = (row[x] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, rows, data


def dib(size, rows):
    """A 32-bit BGRA DIB, bottom-up, with its (empty) AND mask, as icons hold them."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(row[x + i] for x in range(0, len(row), 4) for i in (2, 1, 0, 3))
                      for row in reversed(rows))
    mask_stride = (size + 31) // 32 * 4
    return header + pixels + bytes(mask_stride * size)


def main():
    out, images = sys.argv[1], []
    for path in sys.argv[2:]:
        size, rows, data = read_png(path)
        images.append((size, data if size >= 256 else dib(size, rows)))
    images.sort(key=lambda image: image[0])
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(out, "wb") as f:
        f.write(directory + b"".join(blob for _, blob in images))


if __name__ == "__main__":
    main()
