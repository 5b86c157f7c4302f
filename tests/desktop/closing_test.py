#!/usr/bin/env python3
"""Two things a person sees around opening and closing games, under Xvfb:

- after File > Close ROM the screens show what they show without a game (black), not the closed
  game's last picture (the test picture's red upper screen and blue lower one);
- in the Japanese program Qt's own file chooser (Ctrl+O) reads Japanese ("ファイル名(&N):",
  "開く(&O)"), in the English one English (screenshots of both).

usage: closing_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI=true (or 1)."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402


def close_rom_case(exe, rom, out):
    work = os.path.join(out, "close_rom")
    p = lt.Program(exe, rom, work, "[Video]\nWindow Size=1\n", lt.env_for("en_US.UTF-8"))
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        before = dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
        upper = dt.box(before, dt.RED)
        dt.check(full(upper), "close rom: the game's red upper screen is shown first")
        # The menus are read when they open: one opened and closed before the dump is read.
        lt.press(p, ["alt+f"])
        dt.run("xdotool", "key", "Escape")
        keys, _ = ct.Pass(p, work).choose(328)
        dt.check(keys is not None, "close rom: File > Close ROM is reached by its keys")
        gone = lambda im: dt.box(im, dt.RED) is None and dt.box(im, dt.BLUE) is None
        image = dt.wait_for(p, "closed", gone)
        dt.check(gone(image), "close rom: the closed game's picture has left the screens")
        if upper:
            # Where the upper screen was, and the lower one below it: the black of no game.
            corners = [(upper[0] + 5, upper[1] + 5), (upper[2] - 5, upper[3] - 5),
                       (upper[0] + 5, upper[3] + 20), (upper[2] - 5, upper[3] + 180)]
            colours = [image.pixel(x, y) for x, y in corners]
            dt.check(all(c == (0, 0, 0) for c in colours), "close rom: the screens are black (%s)" % colours)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "close rom: quits with 0 (got %s)" % rc)


def file_chooser(exe, rom, out, lang, want, unwanted):
    work = os.path.join(out, "file_chooser_" + lang[:2])
    p = lt.Program(exe, rom, work, lt.WIDE, lt.env_for(lang))
    try:
        time.sleep(1.0)
        p.keys("ctrl+o")
        found = p.wait_window("QFileDialog")
        dt.check(bool(found), "file chooser (%s): Ctrl+O opens Qt's file chooser" % lang)
        if not found:
            return
        texts = found[0]["texts"] + [b["text"] for b in found[0]["buttons"]]
        dt.check(all(t in texts for t in want), "file chooser (%s): it reads %s (%s)" % (lang, want, texts))
        dt.check(not [t for t in unwanted if t in texts],
                 "file chooser (%s): none of %s is left (%s)" % (lang, unwanted, texts))
        dt.check(bool(lt.window_shot(work, "chooser", found[0])), "file chooser (%s): a screenshot" % lang)
        lt.close_dialogs(p)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "file chooser (%s): quits with 0 (got %s)" % (lang, rc))


def japanese_file_chooser_case(exe, rom, out):
    file_chooser(exe, rom, out, "ja_JP.UTF-8", ["ファイル名(&N):", "ファイルの種類:", "キャンセル"],
                 ["File &name:", "Files of type:", "&Open", "Cancel"])


def english_file_chooser_case(exe, rom, out):
    file_chooser(exe, rom, out, "en_US.UTF-8", ["File &name:", "Files of type:"], ["ファイル名(&N):"])


def main():
    dt.run_cases([close_rom_case, japanese_file_chooser_case, english_file_chooser_case], screen=lt.SCREEN)


if __name__ == "__main__":
    main()
