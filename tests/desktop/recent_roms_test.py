#!/usr/bin/env python3
"""The recent games and the open dialog as a person uses them, under Xvfb:
- the recent-games menu shortens a long path in its middle (its beginning and file name kept);
- the toolbar's open button has an arrow that opens the same list, and its entry opens the game;
- a game chosen in the open dialog (Ctrl+O) makes its folder the one proposed next time when
  "lastVisit" is on, and leaves the folder setting alone when it is off;
- one game given by different paths is listed once, by its absolute path.

usage: recent_roms_test.py VEXLORA ROM OUTDIR"""
import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402


def dump(path):
    try:
        return json.load(open(path))["windows"]
    except (OSError, ValueError, KeyError):
        return []


def menu_items(windows):
    def walk(items):
        for i in items:
            yield i
            yield from walk(i.get("items", []))
    for w in windows:
        for m in w["menus"]:
            yield from walk(m.get("items", []))


def wait_title(p, part, seconds=10.0):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if part in dt.run("xdotool", "getwindowname", p.window):
            return True
        time.sleep(0.05)
    return False


def recent_case(exe, rom, out, lang, last_visit):
    work = os.path.join(out, "recent_" + lang[:2])
    long_folder = os.path.join(work, "games", *(["a_folder_with_a_rather_long_name"] * 6))
    os.makedirs(long_folder, exist_ok=True)
    other = os.path.join(long_folder, "other.nds")
    shutil.copy(rom, other)
    start = os.path.join(work, "start")
    os.makedirs(start, exist_ok=True)
    path = os.path.join(work, "ui.json")
    ini = ("[General]\nRecent Rom 0=%s\nRecent Rom 1=%s\n[PathSettings]\nRoms=%s\nlastVisit=%d\n"
           % (other, rom, start, last_visit))
    p = dt.Program(exe, None, work, ini, env={"VEXLORA_UI_DUMP": path, "LANG": lang})
    try:
        deadline = time.time() + 10
        entries = []
        while time.time() < deadline and not entries:
            entries = [i["text"] for i in menu_items(dump(path)) if i["text"].endswith("other.nds")]
            time.sleep(0.25)
        dt.check(len(entries) == 1 and "…" in entries[0] and entries[0].startswith(work[:20]),
                 "%s: the long path is shortened in its middle (%s)" % (lang, entries))
        dt.check(any(i["text"] == rom for i in menu_items(dump(path))), "%s: a short path stands whole" % lang)
        # The arrow at the open button's right edge: the list, its first entry opens the game.
        buttons = [b for w in dump(path) for b in w["buttons"] if b["text"].startswith(("ROMを開く", "Open ROM"))]
        dt.check(len(buttons) == 1, "%s: the toolbar's open button (%s)" % (lang, buttons))
        if buttons:
            b = buttons[0]
            dt.run("xdotool", "mousemove", str(b["x"] + 12), str(b["y"]), "click", "1")
            opened = p.wait_ui(lambda d: d["popups"], 5.0)
            dt.check(bool(opened and opened["popups"]), "%s: the arrow opens the list" % lang)
            popup = opened["popups"][-1]["id"] if opened and opened["popups"] else None
            deadline = time.time() + 5
            while popup and popup not in dt.visible_windows() and time.time() < deadline:
                time.sleep(0.05)
            time.sleep(0.2)  # the picture of the list painted
            dt.root_shot(work, "toolbar_recent")
            dt.run("xdotool", "key", "Down", "Return")
            dt.check(wait_title(p, "other.nds"), "%s: the arrow's first entry opens the game" % lang)
        # The open dialog: the game typed in; the folder proposed next depends on lastVisit.
        p.keys("ctrl+o")
        # Typed only once the dialog is there and has the focus: under load it takes seconds,
        # and keys typed before it reach the main window's hotkeys.
        chooser = lambda d: [w for w in d["windows"] if w["class"] == "QFileDialog"]
        data = p.wait_ui(chooser, 15.0)
        dialogs = chooser(data) if data else []
        dt.check(len(dialogs) == 1, "%s: Ctrl+O opens the open dialog" % lang)
        if dialogs:
            dt.focus_window(p, dialogs[0]["id"])
        dt.run("xdotool", "key", "ctrl+a")
        dt.run("xdotool", "type", "--delay", "20", rom)
        dt.run("xdotool", "key", "Return")
        dt.check(wait_title(p, os.path.basename(rom)), "%s: the game chosen in the dialog opens" % lang)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)
    saved = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    folder = os.path.dirname(rom) if last_visit else start
    dt.check(any(line.rstrip("/") == "Roms=" + folder for line in saved.splitlines()),
             "%s: with lastVisit=%d the games' folder is %s" % (lang, last_visit, folder))


def same_game_case(exe, rom, out):
    """One game given three ways (a relative path, one through "..", a link to it) is one entry of
    the recent list, by its absolute path; a game opened again moves to the top."""
    work = os.path.join(out, "same_game")
    games = os.path.join(work, "games")
    os.makedirs(games, exist_ok=True)
    a, b = os.path.join(games, "a.nds"), os.path.join(games, "b.nds")
    for path in (a, b):
        shutil.copy(rom, path)
    link = os.path.join(work, "link.nds")
    if not os.path.lexists(link):
        os.symlink(a, link)
    real_a, real_b = os.path.realpath(a), os.path.realpath(b)
    # Each started from the work folder, the settings kept from one start to the next.
    for n, given in enumerate(("games/a.nds", "games/../games/b.nds", "./games/../link.nds", "games//a.nds")):
        p = dt.Program(exe, given, work, "" if n == 0 else None, env={"LANG": "en_US.UTF-8"})
        try:
            dt.check(wait_title(p, "VexLora - "), "same game: %s opens" % given)
        finally:
            dt.check(p.quit() == 0, "same game: quits with 0 after %s" % given)
    saved = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    recent = [line.split("=", 1)[1] for line in saved.splitlines() if line.startswith("Recent Rom ") and "=" in line]
    recent = [r for r in recent if r]
    dt.check(recent == [real_a, real_b], "same game: the list is %s (want %s)" % (recent, [real_a, real_b]))


def main():
    def japanese_case(exe, rom, out):
        recent_case(exe, rom, out, "ja_JP.UTF-8", 0)

    def english_case(exe, rom, out):
        recent_case(exe, rom, out, "en_US.UTF-8", 1)

    dt.run_cases([japanese_case, english_case, same_game_case])


if __name__ == "__main__":
    main()
