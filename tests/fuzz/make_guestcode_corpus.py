#!/usr/bin/env python3
"""Seeds for fuzz_guestcode from real code: the ARM9 and ARM7 binaries of built guest programs.

fuzz_guestcode runs the first half of an input on the ARM9 and the second half on the ARM7, so
each seed is the start of a program's ARM9 binary followed by as much of its ARM7 binary.
  tests/fuzz/make_guestcode_corpus.py OUT_DIR build/release/tests/roms/*.nds
"""
import os
import struct
import sys

HALF = 2048  # bytes of each binary: short seeds keep the runs quick


def binaries(image):
    arm9_off, _, _, arm9_size, arm7_off, _, _, arm7_size = struct.unpack_from("<8I", image, 0x20)
    return image[arm9_off:arm9_off + arm9_size], image[arm7_off:arm7_off + arm7_size]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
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
