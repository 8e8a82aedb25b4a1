#!/usr/bin/env python3
"""Decodes a snapshot PNG on its own and compares it with what the test expects.

usage: video_pngdecode.py FILE.png PIXELS.raw PALETTE.raw
PIXELS.raw holds the expected rows of 256 palette indices, PALETTE.raw the
expected 256 RGB triples. Exits 0 when the file matches, 1 (with the reason)
when it does not.
"""
import struct
import sys
import zlib


def fail(reason):
    print(reason)
    sys.exit(1)


def main():
    png = open(sys.argv[1], "rb").read()
    pixels = open(sys.argv[2], "rb").read()
    palette = open(sys.argv[3], "rb").read()
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        fail("bad signature")
    pos = 8
    chunks = []
    while pos < len(png):
        if pos + 8 > len(png):
            fail("truncated chunk header at %d" % pos)
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        data = png[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", png[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + data) & 0xFFFFFFFF != crc:
            fail("CRC mismatch in %s" % kind)
        chunks.append((kind, data))
        pos += 12 + length
    kinds = [k for k, _ in chunks]
    if kinds != [b"IHDR", b"PLTE", b"IDAT", b"IEND"]:
        fail("chunk order %s" % kinds)
    width, height, depth, colour, method, filt, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    rows = len(pixels) // 256
    if (width, height, depth, colour, method, filt, interlace) != (256, rows, 8, 3, 0, 0, 0):
        fail("header %s" % ((width, height, depth, colour, method, filt, interlace),))
    if chunks[1][1] != palette:
        fail("palette differs")
    raw = zlib.decompress(chunks[2][1])
    if len(raw) != rows * 257:
        fail("image data is %d bytes, not %d" % (len(raw), rows * 257))
    for y in range(rows):
        if raw[y * 257] != 0:
            fail("row %d has filter %d" % (y, raw[y * 257]))
        if raw[y * 257 + 1:(y + 1) * 257] != pixels[y * 256:(y + 1) * 256]:
            fail("row %d differs" % y)
    if chunks[3][1] != b"":
        fail("IEND carries data")


main()
