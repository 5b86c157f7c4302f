#!/usr/bin/env python3
"""The picture while the game is paused, under Xvfb, with the desktop test picture (upper screen
red, green while A is held):
- the on-screen display and a script's drawing stay over the paused game, and the frame-rate
  line says " (paused)" (more white on its rows than while running);
- a state loaded while paused shows its own picture at once, not the one before the load;
- at twice the size the frame-rate line ends inside the screen;
- --start-paused keeps the first game paused, not a second one opened later;
- a game that powers itself off leaves the toolbar's button at resume.

usage: paused_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import scripts_search_test as ss  # noqa: E402

FULL = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)  # noqa: E731
SCRIPT = 'gui.register(function() gui.box(20, 20, 80, 60, "#00FF00FF", "#00FF00FF") end)\n' \
         'while true do emu.frameadvance() end\n'


def white_on_rows(image, red, rows):
    """White pixels on the upper screen's first rows (the frame-rate line)."""
    l, t, r, _ = red
    return sum(1 for y in range(t, t + rows) for x in range(l, r) if image.pixel(x, y) == dt.WHITE)


def line_end(image, red, rows):
    """How far right the frame-rate line reaches: its last white column past the screen's left
    edge (a longer line may be drawn in a smaller font, with fewer white pixels)."""
    l, t, r, _ = red
    return max((x - l for y in range(t, t + rows) for x in range(l, r) if image.pixel(x, y) == dt.WHITE), default=-1)


def overlay_case(exe, rom, out):
    work = os.path.join(out, "overlay")
    os.makedirs(work, exist_ok=True)
    script = os.path.join(work, "box.lua")
    with open(script, "w") as f:
        f.write(SCRIPT)
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Hotkeys]\nNewLuaScript=120\n[Display]\nDisplay Fps=1\n")
    try:
        w = ss.open_script_window(p)
        dt.check(w is not None, "overlay: a script window opens")
        if w is None:
            return
        dt.run("xdotool", "windowfocus", "--sync", w)
        dt.run("xdotool", "type", "--delay", "20", script)
        running = dt.wait_for(p, "running", lambda im: dt.box(im, ss.GREEN) is not None, 15)
        red = dt.box(running, dt.RED)
        dt.check(red is not None and dt.box(running, ss.GREEN) is not None, "overlay: the script's box is drawn")
        if red is None:
            return
        before = line_end(running, red, 14)
        p.keys("Pause")
        more = lambda im: dt.box(im, dt.RED) is not None and line_end(im, red, 14) > before + 20  # noqa: E731
        paused = dt.wait_for(p, "paused", lambda im: more(im) and dt.box(im, ss.GREEN) is not None)
        time.sleep(1.5)  # several idle passes: nothing takes the overlay away
        paused = p.shot("paused_later")
        after = line_end(paused, red, 14)
        print("the frame-rate line ends at: running %d, paused %d" % (before, after))
        dt.check(after > before + 20, "overlay: the frame-rate line says paused (it ends at %d, %d running)"
                 % (after, before))
        dt.check(dt.box(paused, ss.GREEN) == dt.box(running, ss.GREEN), "overlay: the script's box stays while paused")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "overlay: quits with 0 (got %s)" % rc)


def hold(p, *keys):
    """Keys pressed for a while, the last released first: the hotkey scan looks every 8 ms."""
    dt.run("xdotool", "windowfocus", "--sync", p.window)
    dt.run("xdotool", *[a for k in keys for a in ("keydown", k)])
    time.sleep(0.3)
    dt.run("xdotool", *[a for k in reversed(keys) for a in ("keyup", k)])
    time.sleep(0.5)


def load_case(exe, rom, out):
    work = os.path.join(out, "load")
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Controls]\nA=88\n")
    try:
        dt.wait_for(p, "red", lambda im: FULL(dt.box(im, dt.RED)))
        # Saved with A held: the state's picture is green.
        dt.run("xdotool", "windowfocus", "--sync", p.window)
        dt.run("xdotool", "keydown", "x")
        dt.wait_for(p, "held", lambda im: FULL(dt.box(im, dt.GREEN)))
        hold(p, "shift", "F1")
        dt.run("xdotool", "keyup", "x")
        image = dt.wait_for(p, "released", lambda im: FULL(dt.box(im, dt.RED)))
        dt.check(FULL(dt.box(image, dt.RED)), "load: red again once A is let go")
        p.keys("Pause")
        time.sleep(1.0)
        hold(p, "F1")
        image = dt.wait_for(p, "loaded", lambda im: FULL(dt.box(im, dt.GREEN)), 5)
        dt.check(FULL(dt.box(image, dt.GREEN)), "load: the paused game shows the loaded state's picture (%s)"
                 % (dt.box(image, dt.GREEN),))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "load: quits with 0 (got %s)" % rc)


def wide_case(exe, rom, out):
    """At twice the size the frame-rate line, at its longest while paused, ends inside the upper
    screen: the columns at its right edge keep the game's red."""
    work = os.path.join(out, "wide")
    p = dt.Program(exe, rom, work, "[Video]\nLCDsLayout=1\nWindow Size=2\n[Display]\nDisplay Fps=1\n")
    try:
        big = lambda im: dt.box(im, dt.RED) is not None and dt.box(im, dt.RED)[2] - dt.box(im, dt.RED)[0] == 512  # noqa: E731
        running = dt.wait_for(p, "running", big)
        red = dt.box(running, dt.RED)
        dt.check(big(running), "wide: the screens at twice the size (%s)" % (red,))
        if not big(running):
            return
        before = line_end(running, red, 40)
        p.keys("Pause")
        paused = dt.wait_for(p, "paused", lambda im: line_end(im, red, 40) > before + 40)
        dt.check(line_end(paused, red, 40) > before + 40, "wide: the frame-rate line says paused")
        edge = [(x, y) for y in range(red[1], red[1] + 40) for x in range(red[2] - 4, red[2])
                if paused.pixel(x, y) != dt.RED]
        dt.check(not edge, "wide: the line ends before the screen's right edge (%d pixels of it there)" % len(edge))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "wide: quits with 0 (got %s)" % rc)


def start_paused_case(exe, rom, out):
    """--start-paused keeps the first game paused; a second game opened afterwards runs."""
    work = os.path.join(out, "start_paused")
    os.makedirs(work, exist_ok=True)
    other = os.path.join(work, "other.nds")
    with open(rom, "rb") as f, open(other, "wb") as g:
        g.write(f.read())
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Controls]\nA=88\n", extra=("--start-paused",))
    try:
        time.sleep(1.5)
        image = dt.shot_while_held(p, "x", "first", lambda im: FULL(dt.box(im, dt.GREEN)), 2)
        dt.check(not FULL(dt.box(image, dt.GREEN)), "start paused: the first game stays paused")
        p.keys("ctrl+o")
        dialog = dt.file_dialog(p, 15.0)
        dt.check(dialog is not None, "start paused: Ctrl+O opens the open dialog")
        if dialog is None:
            return
        dt.run("xdotool", "key", "ctrl+a")
        dt.run("xdotool", "type", "--delay", "20", other)
        dt.run("xdotool", "key", "Return")
        title = dt.until(lambda: dt.run("xdotool", "getwindowname", p.window), lambda t: "other.nds" in t)
        dt.check("other.nds" in title, "start paused: the second game opens (%s)" % title.strip())
        dt.wait_for(p, "second", lambda im: FULL(dt.box(im, dt.RED)))
        image = dt.shot_while_held(p, "x", "second_held", lambda im: FULL(dt.box(im, dt.GREEN)))
        dt.check(FULL(dt.box(image, dt.GREEN)), "start paused: the second game runs (it takes A)")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "start paused: quits with 0 (got %s)" % rc)


def pause_button(p, name):
    """The toolbar's pause button's icon as drawn now: its dark pixels (the button found by its
    text in the window dump)."""
    main = p.main_window()
    b = [b for b in (main["buttons"] if main else []) if b["text"].startswith(("一時停止", "Pause"))]
    if not b:
        return None
    ox, oy = p.origin()
    x, y = b[0]["x"] - ox, b[0]["y"] - oy
    image = p.shot(name)
    # The icon's dark pixels (a pressed button's sunken frame is lighter).
    return [sum(image.pixel(x + dx, y + dy)) < 200 for dy in range(-8, 9) for dx in range(-8, 9)]


def power_off_case(exe, rom, out):
    """A game that powers itself off leaves the toolbar's button showing resume, as a paused game
    does, not pause as a running one."""
    work = os.path.join(out, "power_off")
    p = dt.Program(exe, rom, os.path.join(work, "running"), "[Video]\nWindow Size=1\n")
    try:
        dt.wait_for(p, "running", lambda im: FULL(dt.box(im, dt.RED)))
        time.sleep(1.5)  # the title and the button refreshed at least once
        running = pause_button(p, "running_button")
        p.keys("Pause")
        paused = dt.until(lambda: pause_button(p, "paused_button"), lambda b: b != running, 5.0)
    finally:
        p.quit()
    hello = os.path.join(os.path.dirname(rom), "hello.nds")
    # A pressed button draws its icon a pixel off: the icons compared by how many pixels differ.
    differ = lambda a, b: sum(x != y for x, y in zip(a, b)) if a and b else 289  # noqa: E731
    p = dt.Program(exe, hello, os.path.join(work, "off"), "[Video]\nWindow Size=1\n")
    try:
        off = dt.until(lambda: pause_button(p, "off_button"), lambda b: differ(b, paused) * 4 < differ(b, running), 5.0)
        dt.check(running is not None and differ(paused, running) > 20, "power off: pausing changes the button")
        dt.check(differ(off, paused) * 4 < differ(off, running),
                 "power off: the powered-off game's button shows resume, as the paused game's (%d pixels off it, %d "
                 "off the running game's)" % (differ(off, paused), differ(off, running)))
        dt.root_shot(work, "off_screen")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "power off: quits with 0 (got %s)" % rc)


def main():
    dt.run_cases([overlay_case, load_case, wide_case, start_paused_case, power_off_case])


if __name__ == "__main__":
    main()
