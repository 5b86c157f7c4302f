#!/usr/bin/env python3
"""The menus and hotkeys made from the command table, under Xvfb, used by their keys as a person
does, read from the program's window dump (VEXLORA_UI_DUMP; each item with its command number):

- the keys the hotkeys are bound to stand in the items' shortcut column (a binding of the ini file,
  none for an unbound one) and run the item, in English and in Japanese (screenshots of the open
  menus);
- after a window size chosen from the View menu, under a window manager, Tab still fast-forwards
  (the speed shown beside the menus goes well past x1.0) and the hotkeys still reach the program.

usage: commands_test.py VEXLORA ROM OUTDIR"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

SCREEN = (1280, 1024)


def rows_in_menus(menus):
    """(path of plain texts, item) of every command item, in menu order."""
    def walk(items, path):
        for i in items:
            if i["separator"]:
                continue
            here = path + (lt.plain(i["text"]),)
            if "items" in i:
                yield from walk(i["items"], here)
            elif "id" in i:
                yield here, i
    for m in menus:
        yield from walk(m["items"], (lt.plain(m["text"]),))


def shortcut_case(exe, rom, out, lang, open_text, pause_text):
    """A binding from the ini file in the shortcut column, none for an unbound hotkey, and the
    bound keys running the item."""
    work = os.path.join(out, "shortcuts_" + lang[:2])
    ini = lt.WIDE + "[Hotkeys]\nOpenROM=80\nOpenROM MOD=6\nPause=0\n"
    p = lt.Program(exe, rom, work, ini, lt.env_for(lang))
    try:
        lt.press(p, ["alt+f"])
        time.sleep(0.5)
        main = p.main_window()
        found = {lt.plain(i["text"]): i["text"] for _, i in rows_in_menus(main["menus"] if main else [])}
        dt.check(found.get(open_text, "").endswith("\tCtrl + Shift + P"),
                 "%s: the open item shows its rebound keys (%r)" % (lang, found.get(open_text)))
        dt.check(pause_text in found and "\t" not in found[pause_text],
                 "%s: the pause item shows no keys for its unbound hotkey (%r)" % (lang, found.get(pause_text)))
        dt.root_shot(work, "file_menu")
        # The menu closed, then the menu bar left (it keeps the keys while it is walked).
        dt.run("xdotool", "key", "Escape")
        time.sleep(0.2)
        dt.run("xdotool", "key", "Escape")
        time.sleep(0.3)
        before = {w["id"] for w in p.windows(0)}
        p.keys("ctrl+shift+p")
        chooser = []
        deadline = time.time() + 8
        while not chooser and time.time() < deadline:
            chooser = [w for w in p.windows(0.3) if w["id"] not in before and w["class"] == "QFileDialog"]
        dt.check(bool(chooser), "%s: Ctrl+Shift+P opens the open dialog as its item does" % lang)
        lt.close_dialogs(p)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (lang, rc))


def speed(p):
    """The speed the window shows beside its menus (x1.0 while it shows none: within 5 % of the
    console's own), read from the dump; None without a main window."""
    main = p.main_window()
    if main is None:
        return None
    shown = [float(m.group(1)) for t in main["texts"] for m in [re.fullmatch(r"x(\d+(?:\.\d+)?)", t)] if m]
    return shown[0] if shown else 1.0


def focus_case(exe, rom, out):
    """Tab after the View menu, under a window manager as a person has one: held, it
    fast-forwards; a hotkey still runs."""
    work = os.path.join(out, "focus")
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    time.sleep(1.0)
    p = lt.Program(exe, rom, work, "[Video]\nWindow Size=1\n", lt.env_for("en_US.UTF-8"))
    try:
        full = lambda b, w=256: b is not None and (b[2] - b[0], b[3] - b[1]) == (w, w * 3 // 4)
        dt.wait_for(p, "before", lambda im: full(dt.box(im, dt.RED)))
        keys, _ = lt.find_path(p.main_window()["menus"], ("View", "Window Size", "2x"))
        dt.check(keys is not None, "focus: the View menu holds Window Size > 2x")
        if keys is None:
            return
        lt.press(p, keys)
        dt.wait_for(p, "resized", lambda im: full(dt.box(im, dt.RED), 512))
        # Tab held: the game runs past real time.
        dt.run("xdotool", "keydown", "Tab")
        time.sleep(3.0)
        fast = speed(p)
        dt.run("xdotool", "keyup", "Tab")
        dt.check(fast is not None and fast >= 1.3, "focus: Tab held fast-forwards after the View menu (x%s)" % fast)
        time.sleep(2.5)
        normal = speed(p)
        dt.check(normal is not None and normal < 1.2, "focus: back to real time when let go (x%s)" % normal)
        # Page Down swaps the screens.
        dt.run("xdotool", "key", "Tab")
        dt.run("xdotool", "key", "Next")
        image = dt.wait_for(p, "swapped", lambda im: full(dt.box(im, dt.RED), 512) and full(dt.box(im, dt.BLUE), 512)
                            and dt.box(im, dt.RED)[1] > dt.box(im, dt.BLUE)[1])
        red, blue = dt.box(image, dt.RED), dt.box(image, dt.BLUE)
        dt.check(red is not None and blue is not None and red[1] > blue[1],
                 "focus: Tab and then Page Down swap the screens (%s, %s)" % (red, blue))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "focus: quits with 0 (got %s)" % rc)
        if manager:
            manager.terminate()
            manager.wait()


def shortcuts_english_case(exe, rom, out):
    shortcut_case(exe, rom, out, "en_US.UTF-8", "Open ROM...", "Pause")


def shortcuts_japanese_case(exe, rom, out):
    shortcut_case(exe, rom, out, "ja_JP.UTF-8", "ROMを開く(O)...", "一時停止(P)")


def main():
    dt.run_cases([focus_case, shortcuts_english_case, shortcuts_japanese_case], screen=SCREEN)


if __name__ == "__main__":
    main()
