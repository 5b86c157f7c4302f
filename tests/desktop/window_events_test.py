#!/usr/bin/env python3
"""The main window's own events as a person meets them, under Xvfb:
- files dragged from another program onto the window go to their handlers: a savestate is
  loaded (the touch mark made after it was saved goes), a script opens in a script window and
  draws, a RAM watch list opens in the RAM watch window, a movie that cannot be read is refused
  with a message, a game image is opened;
- in full screen with "Auto-Hide Cursor" on the pointer hides when it rests over the screens
  and shows again when it moves;
- a script's message line shows on the screens;
- Shift and Ctrl+Print Screen copy the screens to the clipboard (with Ctrl a block of text below);
- the title names the game by its banner's title;
- a game opened with "AutoLoad" on starts its own script; a save folder that cannot be made is
  warned of;
- a savestate saved and loaded under a name chosen in a dialog.

usage: window_events_test.py VEXLORA ROM OUTDIR PEER TESTROMS"""
import json
import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

YELLOW = (255, 255, 0)
SCRIPT = """gui.register(function()
    gui.box(10, 10, 60, 40, "#FFFF00FF", "#FFFF00FF")
end)
"""


def ui(path, ready, seconds=10.0):
    deadline = time.time() + seconds
    data = {"windows": []}
    while time.time() < deadline:
        try:
            data = json.load(open(path))
            if ready(data):
                return data
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(0.25)
    return data


def texts(data):
    return [t for w in data["windows"] for t in w["texts"]]


# The helper of the last drop: it hands the files over after the drag has ended, when the target
# asks for them, so it stays until the next drop (the caller has seen the drop's effect by then)
# or the end of the case.
helpers = []


def end_helpers():
    while helpers:
        h = helpers.pop()
        h.kill()
        h.wait()


def drop(p, drag_source, *files, finished=True):
    """Drags files from the helper window (at 880, 660) and lets go over the program's screens.
    The drag reads only the moves after it has started: the pointer goes slowly and wiggles over
    the target before the release. With finished, until the helper says the drag has ended (a
    drop whose handler opens a message box ends when the box is closed); a drop the target
    refused (its answer to the pointer's place had not come) is tried again."""
    end_helpers()
    src = subprocess.Popen([drag_source, *files], stdout=subprocess.PIPE, text=True)
    helpers.append(src)
    said = queue.Queue()
    threading.Thread(target=lambda: [said.put(line.strip()) for line in src.stdout], daemon=True).start()

    def wait_for_line(wanted, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                line = said.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                break
            if line in wanted:
                return line
        return None
    try:
        wait_for_line({"shown"}, 10.0)
        dt.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^drag source$")
        for attempt in range(3):
            ox, oy = p.origin()
            tx, ty = ox + 128, oy + 150
            dt.run("xdotool", "mousemove", "930", "690", "mousedown", "1")
            wait_for_line({"dragging"}, 5.0)
            for i in range(1, 11):
                dt.run("xdotool", "mousemove", str(930 + (tx - 930) * i // 10), str(690 + (ty - 690) * i // 10))
                time.sleep(0.05)
            for dx in (1, 0, 1, 0):
                dt.run("xdotool", "mousemove", str(tx + dx), str(ty))
                time.sleep(0.1)
            dt.run("xdotool", "mouseup", "1")
            if not finished or wait_for_line({"dropped", "refused"}, 10.0) != "refused":
                break
            print("     the drop was refused; dragged again")
    except BaseException:
        end_helpers()
        raise


def marks(image, lower):
    l, t, r, b = lower
    return sum(1 for y in range(t, b) for x in range(l, r) if image.pixel(x, y) == dt.WHITE)


def drop_case(exe, rom, out, drag_source):
    work = os.path.join(out, "drops")
    os.makedirs(work, exist_ok=True)
    states = os.path.join(work, "states")
    dump = os.path.join(work, "ui.json")
    script = os.path.join(work, "yellow.lua")
    with open(script, "w") as f:
        f.write(SCRIPT)
    watch = os.path.join(work, "list.wch")
    with open(watch, "w") as f:
        f.write("\n1\n00000\t02300000\tb\tu\t0\tpresses\n")
    movie = os.path.join(work, "broken.vlm")
    with open(movie, "w") as f:
        f.write("not a movie\n")
    ini = "[Video]\nWindow Size=1\n[PathSettings]\nStates=%s\nStateSlots=%s\n" % (states, states)
    p = dt.Program(exe, rom, work, ini, env={"VEXLORA_UI_DUMP": dump})
    try:
        image = dt.wait_for(p, "start", lambda im: dt.box(im, dt.BLUE) is not None)
        lower = dt.box(image, dt.BLUE)
        state = os.path.join(states, "desktop.vl1")
        for attempt in range(3):  # a key typed before the window has the focus is lost
            p.keys("shift+F1")
            deadline = time.time() + 5
            while not os.path.exists(state) and time.time() < deadline:
                time.sleep(0.2)
            if os.path.exists(state):
                break
        dt.check(os.path.exists(state), "drops: Shift+F1 saved slot 1 as %s" % state)
        ox, oy = p.origin()
        dt.run("xdotool", "mousemove", str(ox + lower[0] + 100), str(oy + lower[1] + 80), "click", "1")
        image = dt.wait_for(p, "marked", lambda im: marks(im, lower) > 0)
        dt.check(marks(image, lower) > 0, "drops: a click marks the lower screen")
        # The savestate from before the click: the mark goes.
        drop(p, drag_source, state)
        image = dt.wait_for(p, "state_dropped", lambda im: marks(im, lower) == 0)
        dt.check(marks(image, lower) == 0, "drops: the dropped savestate is loaded (the later mark is gone)")
        # A script: its window opens on it, and it draws.
        drop(p, drag_source, script)
        drawn = lambda im: dt.box(im, YELLOW) == (lower[0] + 10, lower[1] + 10, lower[0] + 61, lower[1] + 41)
        image = dt.wait_for(p, "script_dropped", drawn)
        dt.check(drawn(image), "drops: the dropped script runs (its yellow box on the lower screen: %s)"
                 % (dt.box(image, YELLOW),))
        data = ui(dump, lambda d: any(w["title"] == "yellow.lua" for w in d["windows"]))
        dt.check(any(w["title"] == "yellow.lua" for w in data["windows"]),
                 "drops: a script window is open")
        # The same script again: no second window (none after a moment either).
        drop(p, drag_source, script)
        data = p.ui(time.time() + 0.5)
        dt.check(sum(w["title"] == "yellow.lua" for w in data["windows"]) == 1,
                 "drops: the script dropped again opens no second window")
        # A RAM watch list: the RAM watch window opens with it.
        drop(p, drag_source, watch)
        data = ui(dump, lambda d: any(w["title"] == "RAMウォッチ" for w in d["windows"]))
        dt.check(any(w["title"] == "RAMウォッチ" for w in data["windows"]), "drops: the RAM watch window opens")
        time.sleep(0.2)  # the picture of the window painted
        dt.root_shot(work, "watch_dropped")
        # A movie that is not one: refused with its reason, the game goes on (the drag ends when
        # the message is closed).
        drop(p, drag_source, movie, finished=False)
        data = ui(dump, lambda d: any("Could not play" in t for t in texts(d)))
        dt.check(any("Could not play" in t and "broken.vlm" in t for t in texts(data)),
                 "drops: the broken movie is refused with a message")
        dt.root_shot(work, "movie_refused")
    finally:
        end_helpers()
        dt.check(p.quit() == 0, "drops: quits with 0")
    saved = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    dt.check("Recent Watch 1=" + watch in saved, "drops: the watch list is the recent watch file")


def game_drop_case(exe, rom, out, drag_source):
    """Started without a game, a game image dropped on the window opens."""
    work = os.path.join(out, "game_drop")
    os.makedirs(work, exist_ok=True)
    p = dt.Program(exe, None, work, "[Video]\nWindow Size=1\n")
    try:
        drop(p, drag_source, rom)
        image = dt.wait_for(p, "game_dropped", lambda im: dt.box(im, dt.RED) is not None)
        dt.check(dt.box(image, dt.RED) is not None, "game drop: the dropped game runs (upper screen red)")
    finally:
        end_helpers()
        dt.check(p.quit() == 0, "game drop: quits with 0")


def cursor_case(exe, rom, out):
    work = os.path.join(out, "cursor")
    os.makedirs(work, exist_ok=True)
    dump = os.path.join(work, "ui.json")
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Display]\nAuto-Hide Cursor=1\n",
                   env={"VEXLORA_UI_DUMP": dump})
    try:
        data = ui(dump, lambda d: True)
        p.keys("alt+Return")
        # Full screen: the view takes the whole window, past the size of one screen at 1x.
        dt.wait_for(p, "full_screen", lambda im: dt.box(im, dt.RED) is not None and
                    dt.box(im, dt.RED)[2] - dt.box(im, dt.RED)[0] > 256)
        # Over the screens (without a window manager the window keeps its place and size).
        ox, oy = p.origin()
        dt.run("xdotool", "mousemove", str(ox + 100), str(oy + 300))
        time.sleep(0.2)
        dt.run("xdotool", "mousemove", str(ox + 110), str(oy + 310))
        hidden = lambda d: any(w.get("blankCursor") for w in d["windows"])
        data = ui(dump, hidden, seconds=15.0)
        dt.root_shot(work, "full_screen")
        dt.check(hidden(data), "cursor: hidden after resting in full screen")
        dt.run("xdotool", "mousemove", str(ox + 120), str(oy + 320))
        data = ui(dump, lambda d: not hidden(d))
        dt.check(not hidden(data), "cursor: shown again when it moves")
    finally:
        dt.check(p.quit() == 0, "cursor: quits with 0")


MESSAGE_SCRIPT = """local n = 0
while true do
    if n % 30 == 0 then emu.message("VexLora message line") end
    n = n + 1
    emu.frameadvance()
end
"""


def message_case(exe, rom, out, drag_source):
    """A script's message line (emu.message) shows on the upper screen as the on-screen display's
    text, in white from x 5, y 120."""
    work = os.path.join(out, "message")
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "message.lua")
    with open(script, "w") as f:
        f.write(MESSAGE_SCRIPT)
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n")
    try:
        image = dt.wait_for(p, "start", lambda im: dt.box(im, dt.RED) is not None)
        upper = dt.box(image, dt.RED)

        def text_pixels(im):
            l, t = upper[0], upper[1]
            return sum(1 for y in range(t + 118, t + 140) for x in range(l, l + 200) if im.pixel(x, y) == dt.WHITE)
        dt.check(text_pixels(image) == 0, "message: no text before the script")
        drop(p, drag_source, script)
        image = dt.wait_for(p, "message", lambda im: text_pixels(im) > 50)
        dt.check(text_pixels(image) > 50, "message: the line is drawn on the upper screen (%d white pixels)"
                 % text_pixels(image))
    finally:
        end_helpers()
        dt.check(p.quit() == 0, "message: quits with 0")


def read_ppm(path):
    """(width, height, rgb bytes) of a binary PPM as Qt writes it."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


def clipboard_case(exe, rom, out, peer):
    """Shift+Print Screen puts both screens on the clipboard; Ctrl+Print Screen adds the block of
    the program's and the game's state below them. Another program reads the clipboard."""
    work = os.path.join(out, "clipboard")
    os.makedirs(work, exist_ok=True)
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n")
    try:
        dt.wait_for(p, "start", lambda im: dt.box(im, dt.RED) is not None)
        for keys, name, height in (("shift+Print", "screens", 384), ("ctrl+Print", "with_information", 496)):
            p.keys(keys)
            ppm = os.path.join(work, name + ".ppm")
            # Read until the picture of this key is there (the one before stays until then).
            deadline = time.time() + 10
            while True:
                got = subprocess.run([peer, "--paste", ppm]).returncode == 0
                if (got and read_ppm(ppm)[1] == height) or time.time() > deadline:
                    break
                time.sleep(0.1)
            subprocess.run([peer, "--paste", os.path.join(work, name + ".png")])
            dt.check(got, "clipboard: %s leaves a picture on the clipboard" % keys)
            if not got:
                continue
            w, h, rgb = read_ppm(ppm)
            px = lambda x, y: tuple(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3])
            dt.check((w, h) == (256, height), "clipboard: %s gives %dx%d (%dx%d)" % (keys, 256, height, w, h))
            dt.check(px(10, 10) == dt.RED and px(10, 300) == dt.BLUE,
                     "clipboard: %s: the upper screen above the lower" % keys)
            if height > 384:
                ink = sum(1 for y in range(384, h) for x in range(w) if px(x, y) != dt.WHITE)
                dt.check(ink > 200, "clipboard: the information block is written (%d pixels of text)" % ink)
    finally:
        dt.check(p.quit() == 0, "clipboard: quits with 0")


def title_case(exe, out, testroms):
    """The window's title names the game by its banner's title as one line."""
    work = os.path.join(out, "title")
    os.makedirs(work, exist_ok=True)
    game = os.path.join(testroms, "homebrew", "multi-simple.nds")
    if not os.path.exists(game):
        dt.skip_case("title", "missing test image " + game)
        return
    p = dt.Program(exe, game, work, "[Video]\nWindow Size=1\n[Firmware]\nLanguage=1\n")
    try:
        want = "VexLora - multi-simple built with devkitARM http://devkitpro.org"
        deadline, name = time.time() + 10, ""
        while time.time() < deadline and name != want:
            name = dt.run("xdotool", "getwindowname", p.window).rstrip("\n")
            time.sleep(0.3)
        dt.check(name == want, "title: %r (wanted %r)" % (name, want))
    finally:
        dt.check(p.quit() == 0, "title: quits with 0")


def game_open_case(exe, rom, out, lang):
    """Opening a game: with "AutoLoad" on the script named after it in the scripts' folder starts
    (it draws a yellow box); a save folder that cannot be made gives the battery save warning, and
    the game runs."""
    work = os.path.join(out, "game_open_" + lang[:2])
    scripts = os.path.join(work, "lua")
    os.makedirs(scripts, exist_ok=True)
    with open(os.path.join(scripts, "desktop.lua"), "w") as f:
        f.write(SCRIPT)
    blocker = os.path.join(work, "not_a_folder")
    with open(blocker, "w") as f:
        f.write("a file where the save folder should be\n")
    dump = os.path.join(work, "ui.json")
    ini = ("[Video]\nWindow Size=1\n[Scripting]\nAutoLoad=1\n[PathSettings]\nLua=%s\nBattery=%s\n"
           % (scripts, os.path.join(blocker, "saves")))
    p = dt.Program(exe, rom, work, ini, env={"VEXLORA_UI_DUMP": dump, "LANG": lang})
    try:
        image = dt.wait_for(p, "started", lambda im: dt.box(im, YELLOW) is not None)
        dt.check(dt.box(image, YELLOW) is not None, "%s: the game's own script starts with it" % lang)
        warned = lambda d: any("Could not get read/write access to the battery save file!" in t for t in texts(d))
        data = ui(dump, warned)
        dt.check(warned(data), "%s: the battery save warning is shown" % lang)
        time.sleep(0.2)  # the picture of the warning painted
        dt.root_shot(work, "warning")
        image = dt.wait_for(p, "running", lambda im: dt.box(im, dt.RED) is not None)
        dt.check(dt.box(image, dt.RED) is not None, "%s: the game runs" % lang)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)


def named_state_case(exe, rom, out):
    """The File menu's named savestate items: a state saved under a name typed in the dialog, and
    loaded back from it (the touch mark made after the save goes)."""
    work = os.path.join(out, "named_state")
    os.makedirs(work, exist_ok=True)
    state = os.path.join(work, "before the touch.vlt")
    # In English: the Japanese menu bar gives File and Frame Skip the same Alt+F, and a second
    # Alt+F goes on to the other menu.
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n", env={"LANG": "en_US.UTF-8"})
    try:
        image = dt.wait_for(p, "start", lambda im: dt.box(im, dt.BLUE) is not None)
        lower = dt.box(image, dt.BLUE)

        def menu_dialog(downs, path):
            """The file chooser the File menu's item opens, the path typed in it once it has the
            keys; true once it has closed and its caller has run on."""
            lt.press(p, ["alt+f", *(["Down"] * downs), "Return"])
            chooser = lambda d: [w["id"] for w in d["windows"] if w["class"] == "QFileDialog"]
            data = p.wait_ui(chooser)
            if not data or not chooser(data):
                return False
            at = chooser(data)[0]
            p.wait_ui(lambda d: any(w["id"] == at and w.get("active") for w in d["windows"]), 5.0)
            dt.run("xdotool", "key", "ctrl+a")
            dt.run("xdotool", "type", "--delay", "20", path)
            dt.run("xdotool", "key", "Return")
            data = p.wait_ui(lambda d: not chooser(d))
            return bool(data) and not chooser(data) and p.ui() is not None
        menu_dialog(7, state)
        dt.check(os.path.exists(state), "named state: saved as the name typed")
        ox, oy = p.origin()
        for attempt in range(3):  # the first click after the dialog may only give the window the focus
            dt.run("xdotool", "mousemove", str(ox + lower[0] + 100), str(oy + lower[1] + 80), "click", "1")
            image = dt.wait_for(p, "marked", lambda im: marks(im, lower) > 0, seconds=3.0)
            if marks(image, lower) > 0:
                break
        dt.check(marks(image, lower) > 0, "named state: a click marks the lower screen")
        menu_dialog(8, state)
        image = dt.wait_for(p, "loaded", lambda im: marks(im, lower) == 0)
        dt.check(marks(image, lower) == 0, "named state: loaded back (the later mark is gone)")
    finally:
        dt.check(p.quit() == 0, "named state: quits with 0")
    saved = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    dt.check(any(line.rstrip("/") == "States=" + work for line in saved.splitlines()),
             "named state: its folder is the savestates' folder now")


def main():
    drag_source = os.path.abspath(sys.argv[4])

    def drops_case(exe, rom, out):
        drop_case(exe, rom, out, drag_source)

    def dropped_game_case(exe, rom, out):
        game_drop_case(exe, rom, out, drag_source)

    def script_message_case(exe, rom, out):
        message_case(exe, rom, out, drag_source)

    def screens_to_clipboard_case(exe, rom, out):
        clipboard_case(exe, rom, out, drag_source)

    def banner_title_case(exe, rom, out):
        title_case(exe, out, os.path.abspath(sys.argv[5]))

    def game_open_ja_case(exe, rom, out):
        game_open_case(exe, rom, out, "ja_JP.UTF-8")

    def game_open_en_case(exe, rom, out):
        game_open_case(exe, rom, out, "en_US.UTF-8")

    dt.run_cases([drops_case, dropped_game_case, cursor_case, script_message_case, screens_to_clipboard_case,
                  banner_title_case, game_open_ja_case, game_open_en_case, named_state_case])


if __name__ == "__main__":
    main()
