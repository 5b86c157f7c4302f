#!/usr/bin/env python3
"""Seeds for fuzz_guestcode from real code: the ARM9 and ARM7 binaries of built guest programs.

fuzz_guestcode runs the first half of an input on the ARM9 and the second half on the ARM7, so
each seed is the start of a program's ARM9 binary followed by as much of its ARM7 binary.
  tests/fuzz/make_guestcode_corpus.py OUT_DIR build/release/tests/roms/*.nds
With no images it writes the seed of the 3D mode: port writes that draw a lit triangle and
run the box, position and vector tests.
"""
import os
import struct
import sys

HALF = 2048  # bytes of each binary: short seeds keep the runs quick


def binaries(image):
    arm9_off, _, _, arm9_size, arm7_off, _, _, arm7_size = struct.unpack_from("<8I", image, 0x20)
    return image[arm9_off:arm9_off + arm9_size], image[arm7_off:arm7_off + arm7_size]


def seed_3d():
    """First byte: bit 5 selects the 3D mode; then (selector, kind, value) records."""
    def cmd(port, value):
        return struct.pack("<BBI", (port - 0x400) // 4, 0, value & 0xFFFFFFFF)
    r = cmd(0x440, 0) + cmd(0x454, 0) + cmd(0x440, 2) + cmd(0x454, 0)
    r += cmd(0x580, 0xBFFF0000)                       # viewport 0,0 to 255,191
    r += cmd(0x4C8, 0x1FF << 20) + cmd(0x4CC, 0x7FFF)  # light 0: direction, colour
    r += cmd(0x4C0, 0x7FFF7FFF) + cmd(0x4C4, 0x80007FFF)  # diffuse/ambient, specular + table
    r += cmd(0x4A4, 0x001F00C1)                       # light 0, both faces, alpha 31
    r += cmd(0x500, 0)                                # triangles
    for x, y in ((0, 0), (0x1000, 0), (0, 0x1000)):
        r += cmd(0x484, 0x1FF << 20) + cmd(0x48C, y << 16 | x) + cmd(0x48C, 0)
    r += cmd(0x504, 0)
    r += cmd(0x5C0, 0) + cmd(0x5C0, 0x10000000) + cmd(0x5C0, 0x10001000)  # box test
    r += cmd(0x5C4, 0) + cmd(0x5C4, 0)                # position test
    r += cmd(0x5C8, 0x1FF)                            # vector test
    r += struct.pack("<BBI", 0x87, 2, 0)              # read GXSTAT
    r += cmd(0x540, 0)                                # swap buffers
    return bytes([0x20 | 10]) + r


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) == 2:
        with open(os.path.join(out, "gfx3d_ports"), "wb") as f:
            f.write(seed_3d())
        return
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            arm9, arm7 = binaries(f.read())
        n = min(HALF, len(arm9), len(arm7)) & ~3
        if n == 0:
            continue
        name = os.path.splitext(os.path.basename(path))[0]
        with open(os.path.join(out, name), "wb") as f:
            f.write(arm9[:n] + arm7[:n])


if __name__ == "__main__":
    main()
