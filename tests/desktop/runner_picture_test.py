#!/usr/bin/env python3
"""The window shows what the headless runner's screenshot shows, under Xvfb: a public homebrew
image that draws a still 3D scene (grey walls and shades the 3D renderer computes in more than
five bits a channel); the runner's screenshot after 400 frames and the desktop window's screens
are the same pixels, colours included, at the desktop's default settings.

usage: runner_picture_test.py VEXLORA DESKTOP_ROM OUTDIR RUNNER TESTROMS"""
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402


def read_png(path):
    """An 8-bit RGB PNG (as the runner writes them) as an Image."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise ValueError("not an 8-bit RGB PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, out, prev = zlib.decompress(idat), width * 3, bytearray(), bytearray(width * 3)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out += row
        prev = row
    return dt.xwd.Image(width, height, bytes(out))


def find(big, small):
    """The top row at which small stands in big's left columns, or None."""
    rows = [small.rgb[y * small.width * 3:(y + 1) * small.width * 3] for y in range(small.height)]
    for top in range(0, big.height - small.height + 1):
        if all(big.rgb[((top + y) * big.width) * 3:((top + y) * big.width + small.width) * 3] == rows[y]
               for y in range(small.height)):
            return top
    return None


def colours(image):
    return {image.rgb[i:i + 3] for i in range(0, len(image.rgb), 3)}


def main():
    exe, rom, out, runner, testroms = [os.path.abspath(a) for a in sys.argv[1:6]]
    game = os.path.join(testroms, "homebrew", "raycasting_example_4.nds")
    if not os.path.exists(game):
        dt.skip_or_fail("missing test image " + game)
    dt.enter_xvfb(rom)
    dt.shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    expected_path = os.path.join(out, "runner.png")
    subprocess.run([runner, game, "--frames", "400", "--screenshot", expected_path], check=True,
                   capture_output=True)
    expected = read_png(expected_path)
    print("runner's colours:", sorted(tuple(c) for c in colours(expected)))
    p = dt.Program(exe, game, os.path.join(out, "window"), "[Video]\nWindow Size=1\n")
    try:
        image = dt.wait_for(p, "window", lambda im: find(im, expected) is not None, 15)
        top = find(image, expected)
        if top is None:
            print("window's colours:", sorted(tuple(c) for c in colours(image.crop(0, 0, 256, image.height))))
        dt.check(top is not None, "the window's screens are the runner's screenshot, pixel for pixel")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "quits with 0 (got %s)" % rc)
    print("%d failure(s); screenshots in %s" % (len(dt.failures), out))
    sys.exit(1 if dt.failures else 0)


if __name__ == "__main__":
    main()
