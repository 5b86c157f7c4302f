#!/usr/bin/env python3
"""The tool windows of the desktop program as a person uses them, under Xvfb, with the test
program tests/roms/toolcounter running (upper screen blue, lower black; the byte at 0x02300000
counts presses of A):
- a script window (opened by its hotkey) runs a script typed into its path field: the script's
  green box shows on the lower screen over the game, its prints reach the window's console, and
  saving the file again restarts it;
- RAM search (Tools menu) finds the press counter: a search for 3 after three presses of A, then
  for 5 after two more, leaves one candidate, 0x02300000.

usage: scripts_search_test.py VEXLORA TOOLCOUNTER_ROM OUTDIR"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

GREEN = (0, 255, 0)
SCRIPT = """-- Notes each start in a file, draws a green box on the lower screen every frame and reports
-- the press count.
local log = io.open("%s", "a")
log:write("%s\\n")
log:close()
gui.register(function()
    gui.box(20, 20, 80, 60, "#00FF00FF", "#00FF00FF")
end)
local frames = 0
while true do
    frames = frames + 1
    if frames %% 20 == 0 then
        print("presses " .. memory.readbyte(0x02300000))
    end
    emu.frameadvance()
end
"""


def window_named(pattern, seconds=10.0):
    """The first visible window whose name matches (names compared here: xdotool's own search
    misses some of Qt's titles)."""
    import re
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            for w in dt.run("xdotool", "search", "--onlyvisible", "--name", ".").split():
                if re.search(pattern, name_of(w)):
                    return w
        except subprocess.CalledProcessError:
            pass
        time.sleep(0.1)
    return None


def name_of(window):
    try:
        return dt.run("xdotool", "getwindowname", window).rstrip("\n")
    except subprocess.CalledProcessError:
        return ""


def open_script_window(p):
    """A new script window by its hotkey F9 (NewLuaScript=120 in the settings), or None."""
    for _ in range(3):  # a loaded machine may take the first key before the scan runs
        p.focus()
        # Held for a while: the hotkey scan looks at the keys every 8 ms between frames.
        dt.run("xdotool", "keydown", "F9")
        time.sleep(0.2)
        dt.run("xdotool", "keyup", "F9")
        w = window_named("^Lua", 4)
        if w:
            return w
    return None


def press_a(p, times):
    for _ in range(times):
        dt.run("xdotool", "windowfocus", "--sync", p.window)
        dt.run("xdotool", "keydown", "x")
        time.sleep(0.25)
        dt.run("xdotool", "keyup", "x")
        time.sleep(0.25)


def frames_shown(p, count):
    """Waits until the window's picture has changed count times (the frame counter it shows
    goes on while frames run); whether it did."""
    last = p.shot("frames").rgb
    for _ in range(count):
        image = dt.wait_for(p, "frames", lambda im: im.rgb != last, 30.0)
        if image.rgb == last:
            return False
        last = image.rgb
    return True


def press_a_over_frames(p, times):
    """A held, then let go, each for a few frames the game runs, however slowly a loaded machine
    runs them (the program shows its frame counter)."""
    for _ in range(times):
        dt.run("xdotool", "windowfocus", "--sync", p.window)
        dt.run("xdotool", "keydown", "x")
        frames_shown(p, 3)
        dt.run("xdotool", "keyup", "x")
        frames_shown(p, 3)


def script_case(exe, rom, out):
    work = os.path.join(out, "script")
    os.makedirs(work)
    script = os.path.join(work, "draw.lua")
    starts = os.path.join(work, "starts.txt")
    with open(script, "w") as f:
        f.write(SCRIPT % (starts, "first"))
    # F9 opens a new script window.
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Controls]\nA=88\n[Hotkeys]\nNewLuaScript=120\n")
    try:
        w = open_script_window(p)
        dt.check(w is not None, "script: the hotkey opens a script window")
        if w is None:
            return
        dt.run("xdotool", "windowfocus", "--sync", w)
        dt.run("xdotool", "type", "--delay", "20", script)
        running = window_named("^draw.lua$")
        dt.check(running is not None, "script: the typed path names the window")
        image = dt.wait_for(p, "script", lambda i: dt.box(i, GREEN) is not None, 15)
        upper = dt.box(image, (0, 0, 255))
        green = dt.box(image, GREEN)
        print("upper screen", upper, "green box", green)
        dt.check(upper is not None and upper[2] - upper[0] == 256 and upper[3] - upper[1] == 192,
                 "script: the upper screen keeps the game's picture")
        # gui coordinates are the lower screen's pixels (right below the upper screen): the box
        # (20, 20)-(80, 60) covers both of its corners.
        dt.check(upper is not None and green is not None and
                 (green[0] - upper[0], green[1] - upper[3], green[2] - upper[0], green[3] - upper[3]) ==
                 (20, 20, 81, 61), "script: the overlay's box lies at (20, 20)-(80, 60) of the lower screen")
        # The console shows the prints (looked at in the screenshot: "presses 2" at the end).
        press_a(p, 2)
        # The console's latest line says so (in the screenshot).
        printed = lambda d: any(t.rstrip().endswith("presses 2") for x in d["windows"] for t in x["texts"])
        p.wait_ui(printed, 10.0)
        dt.root_shot(work, "script_window")
        # Saving the file again restarts the script (a second after it was written: the time
        # of a change is read in seconds).
        time.sleep(max(0.0, os.path.getmtime(script) + 1.1 - time.time()))
        with open(script, "w") as f:
            f.write(SCRIPT % (starts, "second"))
        deadline = time.time() + 10
        while time.time() < deadline and "second" not in open(starts).read():
            time.sleep(0.05)
        with open(starts) as f:
            dt.check(f.read() == "first\nsecond\n", "script: saving the file restarts the script once")
        dt.root_shot(work, "script_restarted")
        log_rc = p.quit()
        dt.check(log_rc == 0, "script: the program ends normally")
    finally:
        if p.proc.poll() is None:
            p.proc.kill()
            p.proc.wait()


def ram_search_case(exe, rom, out):
    work = os.path.join(out, "ramsearch")
    os.makedirs(work)
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Controls]\nA=88\n[Display]\nFrameCounter=1\n")
    try:
        press_a_over_frames(p, 3)
        # The Tools menu's item "RAM検索...", reached by the keys its place in the menus gives.
        menus = p.main_window()["menus"]
        tools = [m for m in menus if lt.plain(m["text"]).startswith("ツール")]
        items = [lt.plain(i["text"]) for i in tools[0]["items"] if not i["separator"]] if tools else []
        found = [t for t in items if t.startswith("RAM検索")]
        keys = lt.find_path(menus, (lt.plain(tools[0]["text"]), found[0]))[0] if found else None
        dt.check(keys is not None, "RAM search: the Tools menu holds its item (%s)" % found)
        if keys is None:
            return
        lt.press(p, keys)
        w = window_named("RAM Search")
        dt.check(w is not None, "RAM search: the window opens from the Tools menu")
        if w is None:
            return
        print("title at opening:", name_of(w))
        dt.check(name_of(w) == " RAM Search - 4243456 Possibilities (3 Regions)",
                 "RAM search: every byte of main RAM, ITCM and DTCM is a candidate at first")
        # The value box has the focus (specific value, equal, 1 byte, signed).
        dt.run("xdotool", "windowfocus", "--sync", w)
        dt.run("xdotool", "type", "3")
        dt.run("xdotool", "key", "alt+s")
        first = dt.until(lambda: name_of(w), lambda n: n.startswith(" RAM Search - ") and "4243456" not in n)
        print("after searching 3:", first)
        dt.check(first.startswith(" RAM Search - ") and "4243456" not in first,
                 "RAM search: the first search narrows the candidates")
        press_a_over_frames(p, 2)
        dt.run("xdotool", "windowfocus", "--sync", w)
        dt.run("xdotool", "key", "ctrl+a")
        dt.run("xdotool", "type", "5")
        dt.run("xdotool", "key", "alt+s")
        second = dt.until(lambda: name_of(w), lambda n: n == " RAM Search - 1 Possibility (1 Region)")
        print("after searching 5:", second)
        dt.check(second == " RAM Search - 1 Possibility (1 Region)", "RAM search: one candidate is left")
        dt.root_shot(work, "ram_search")
        dt.check(p.quit() == 0, "RAM search: the program ends normally")
    finally:
        if p.proc.poll() is None:
            p.proc.kill()
            p.proc.wait()


def main():
    dt.run_cases([script_case, ram_search_case], "the tool windows' test program")


if __name__ == "__main__":
    main()
