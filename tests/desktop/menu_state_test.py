#!/usr/bin/env python3
"""The menus' state as a person sees it when opening them, under Xvfb, read from the program's
window dump (VEXLORA_UI_DUMP) and looked at in a screenshot of the open File menu:
- while an AVI recording runs its item reads "AVI録画停止" ("Stop AVI Recording" in English);
  without one, "AVI録画";
- the screen-ratio items are greyed outside the side-by-side layout;
- automatic frame skipping is greyed while the skip count is 0;
- the hotkeys '.' and ',' turn the frame counter and the input display on and off (their View
  items' ticks follow), numpad minus switches the 3D renderer between OpenGL and software.

usage: menu_state_test.py VEXLORA ROM OUTDIR"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

AUTO_SKIP = "自動スキップ最小化(&A)"
RATIOS = ["1.0 : 1.0", "1.1 : 0.9", "1.2 : 0.8", "1.3 : 0.7", "1.4 : 0.6", "1.5 : 0.5"]


def items(menus):
    for m in menus:
        for i in m.get("items", []):
            yield i
            yield from items([i])


def dump(path, ready, seconds=10.0):
    deadline = time.time() + seconds
    found = {}
    while time.time() < deadline:
        try:
            data = json.load(open(path))
            found = {i["text"].split("\t")[0]: i for w in data["windows"] for i in items(w["menus"])}
            if ready(found):
                return found
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(0.05)
    return found


def menu_case(exe, rom, out, name, ini, extra, lang, expect):
    work = os.path.join(out, name)
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "ui.json")
    env = {"VEXLORA_UI_DUMP": path, "LANG": lang}
    p = dt.Program(exe, rom, work, ini, extra=extra, env=env)
    try:
        # The items a case wants usable are so once the game runs (a loaded machine takes a while to
        # start it): the dump read then, the greyed ones looked at in the same dump.
        found = dump(path, lambda f: all(t in f and (enabled is not True or f[t]["enabled"]) for t, enabled in expect),
                     30.0)
        for text, enabled in expect:
            dt.check(text in found, "%s: the item %r is shown" % (name, text))
            if text in found and enabled is not None:
                dt.check(found[text]["enabled"] == enabled,
                         "%s: %r %s" % (name, text, "usable" if enabled else "greyed"))
        # The File menu open, to look at.
        menus = p.main_window()["menus"]
        lt.open_popup(p, ["alt+f"], menus[0]["text"])
        time.sleep(0.2)  # the picture of the menu painted
        dt.root_shot(work, "file_menu")
        p.keys("Escape")
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % name)


def hotkey_case(exe, rom, out):
    work = os.path.join(out, "hotkeys")
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "ui.json")
    shown = ["フレームカウンタ表示(&C)", "入力表示(&I)"]
    p = dt.Program(exe, rom, work, "[3D]\nRenderer=2\n", env={"VEXLORA_UI_DUMP": path})
    try:
        before = dump(path, lambda f: all(t in f for t in shown))
        dt.check(all(t in before and not before[t]["checked"] for t in shown), "hotkeys: the displays start off")
        p.keys("period", "comma", "KP_Subtract")
        after = dump(path, lambda f: all(t in f and f[t]["checked"] for t in shown))
        for t in shown:
            dt.check(t in after and after[t]["checked"], "hotkeys: %r turned on by its key" % t)
        p.keys("period")
        again = dump(path, lambda f: shown[0] in f and not f[shown[0]]["checked"])
        time.sleep(0.2)  # a frame drawn without the counter
        dt.root_shot(work, "frame_counter_off")
        dt.check(shown[0] in again and not again[shown[0]]["checked"], "hotkeys: '.' again turns the counter off")
    finally:
        dt.check(p.quit() == 0, "hotkeys: quits with 0")
    ini = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    dt.check("Renderer=1" in ini, "hotkeys: numpad minus chose OpenGL after the software renderer")


def slot_case(exe, rom, out, lang):
    """The save-slot items: a saved slot shows its number, four blanks and when it was saved; a
    missing one only its number. Slot 3's file is there before the start, slot 5 is saved by its
    key while the game runs."""
    work = os.path.join(out, "slots_" + lang[:2])
    states = os.path.join(work, "states")
    os.makedirs(states, exist_ok=True)
    path = os.path.join(work, "ui.json")
    with open(os.path.join(states, "desktop.vl3"), "wb") as f:
        f.write(b"not read until loaded")
    stamp = 1704164645  # 2-Jan-2024 03:04:05 UTC
    os.utime(os.path.join(states, "desktop.vl3"), (stamp, stamp))
    ini = "[PathSettings]\nStates=%s\nStateSlots=%s\n" % (states, states)
    p = dt.Program(exe, rom, work, ini, env={"VEXLORA_UI_DUMP": path, "LANG": lang, "TZ": "UTC"})
    try:
        slot3 = "&3    02-Jan-2024 03:04:05"
        found = dump(path, lambda f: slot3 in f)
        dt.check(slot3 in found, "slots %s: slot 3 shows when it was saved" % lang)
        dt.check("&1" in found and "&5" in found, "slots %s: missing slots show only their numbers" % lang)
        today = time.strftime("%d-%b-%Y", time.gmtime())
        has5 = lambda f: any(t.startswith("&5    " + today) for t in f)
        for attempt in range(3):  # a key typed before the window has the focus is lost
            p.keys("shift+F5")
            found = dump(path, has5, seconds=4.0)
            if has5(found):
                break
        dt.check(has5(found), "slots %s: slot 5 saved by Shift+F5 shows today's date" % lang)
        # The File menu's save submenu open, to look at.
        lt.press(p, ["alt+f"])
        p.keys(*(["Down"] * 9), "Right")
        p.wait_ui(lambda d: len(d["popups"]) == 2, 5.0)
        time.sleep(0.3)  # the picture of the menus painted
        dt.root_shot(work, "save_slots")
        p.keys("Escape", "Escape")
    finally:
        dt.check(p.quit() == 0, "slots %s: quits with 0" % lang)


def main():
    exe, rom, out = [os.path.abspath(a) for a in sys.argv[1:4]]
    dt.enter_xvfb(rom)
    dt.shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    movie = os.path.join(out, "movie.avi")
    ja, en = "ja_JP.UTF-8", "en_US.UTF-8"
    # Upper above lower, no frames skipped, recording from the start.
    menu_case(exe, rom, out, "recording", "[Video]\nFrameSkip=0\n", ("--avi", movie), ja,
              [("AVI録画停止", True), (AUTO_SKIP, False)] + [(r, False) for r in RATIOS])
    menu_case(exe, rom, out, "recording_en", "[Video]\nFrameSkip=0\n", ("--avi", movie), en,
              [("Stop AVI Recording", True)])
    # Side by side, two frames skipped, not recording.
    menu_case(exe, rom, out, "side_by_side", "[Video]\nLCDsLayout=1\nWindow Size=2\nFrameSkip=2\n", (), ja,
              [("AVI録画", True), (AUTO_SKIP, True)] + [(r, True) for r in RATIOS])
    # The items built since they were greyed: vertical sync, the named savestates, the cursor.
    menu_case(exe, rom, out, "built_items", "[Video]\nVSync=1\n", (), ja,
              [("垂直同期(&V)", True), ("ステートセーブ(名前付き)...", True), ("ステートロード(名前付き)...", True),
               ("カーソル自動非表示", True)])
    hotkey_case(exe, rom, out)
    slot_case(exe, rom, out, ja)
    slot_case(exe, rom, out, en)
    print("%d failure(s); screenshots in %s" % (len(dt.failures), out))
    sys.exit(1 if dt.failures else 0)


if __name__ == "__main__":
    main()
