#!/usr/bin/env python3
"""Paths named relatively stay where they were named, though a script changes the working folder to
its own: the desktop started in a folder with `--gbaslot-rom cart.gba`, whose game's script (in a
script folder of its own) writes the cartridge's SRAM, resets the console with emu.reset() and
writes again. After the reset the cartridge is still in slot 2, the save is `cart.sav` beside the
ROM with both writes, and nothing is written in the script's folder. In English and Japanese.

usage: working_folder_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402

def gba_rom():
    """A GBA cartridge header the console takes: the fixed byte and the header's complement check."""
    rom = bytearray(0x400)
    rom[0xA0:0xA0 + 18] = b"VLTESTGBA   AVLE01"
    rom[0xB2] = 0x96
    c = 0
    for i in range(0xA0, 0xBD):
        c = (c - rom[i]) & 0xFF
    rom[0xBD] = (c - 0x19) & 0xFF
    return bytes(rom)


SCRIPT = """for _ = 1, 10 do emu.frameadvance() end
memory.writebyte(0x0A000010, 0x42)
emu.reset()
for _ = 1, 10 do emu.frameadvance() end
io.stdout:write(string.format("cartridge after the reset: %02X\\n", memory.readbyte(0x080000B2)))
memory.writebyte(0x0A000011, 0x43)
io.stdout:write("script done\\n")
io.stdout:flush()
"""


def relative_paths_case(exe, rom, out, lang):
    name = "relative_" + lang[:2]
    work = os.path.join(out, name)
    scripts = os.path.join(work, "lua")
    os.makedirs(scripts)
    with open(os.path.join(scripts, "desktop.lua"), "w") as f:
        f.write(SCRIPT)
    with open(os.path.join(work, "cart.gba"), "wb") as f:
        f.write(gba_rom())
    ini = "[Scripting]\nAutoLoad=1\n[PathSettings]\nLua=%s\n" % scripts
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_MESSAGES")}
    env["LANG"] = lang
    p = dt.Program(exe, rom, work, ini, extra=("--gbaslot-rom", "cart.gba"), env=env)
    log = os.path.join(work, "vexlora.log")

    def said():
        with open(log, encoding="utf-8", errors="replace") as f:
            return f.read()

    try:
        text = dt.until(said, lambda t: "script done" in t, 60.0)
    finally:
        rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))
    text = said()
    dt.check("cartridge after the reset: 96" in text,
             "%s: the cartridge is still in slot 2 after the reset (%r)" % (name, text[-400:]))
    save = os.path.join(work, "cart.sav")
    data = open(save, "rb").read() if os.path.exists(save) else b""
    dt.check(len(data) == 0x10000 and data[0x10] == 0x42 and data[0x11] == 0x43,
             "%s: cart.sav beside the ROM holds both writes (%d bytes)" % (name, len(data)))
    left = sorted(os.listdir(scripts))
    dt.check(left == ["desktop.lua"], "%s: nothing is written in the script's folder (%s)" % (name, left))


def english_case(exe, rom, out):
    relative_paths_case(exe, rom, out, "en_US.UTF-8")


def japanese_case(exe, rom, out):
    relative_paths_case(exe, rom, out, "ja_JP.UTF-8")


if __name__ == "__main__":
    dt.run_cases([english_case, japanese_case])
