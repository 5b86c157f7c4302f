#!/usr/bin/env python3
"""The desktop program's tool windows as a person uses them, under Xvfb, with the desktop test
picture running: each window opened from the Tools menu by its keys, a screenshot of it looked at.

- Palette viewer: "Sub screen BG PAL" (chosen with the arrow key) shows the game's backdrop,
  colour 0 of engine B, as a red square (0x001F widened to 255, 0, 0); with "Auto-update" on,
  holding A (the game turns the backdrop green) turns the square green.
- Sound channel viewer: on the second page, channel 8 (the game's square tone at volume 64)
  has a green bar 64 pixels long.
- Memory viewer, I/O register viewer, disassemblers, BG map and OAM viewers open and draw.

usage: tools_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI=true (or 1)."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402
import xwd  # noqa: E402


def window_named(title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"], capture_output=True,
                       text=True)
    ids = r.stdout.split()
    return ids[-1] if ids else None


def wait_window(title, seconds=10.0):
    deadline = time.time() + seconds
    while time.time() < deadline:
        w = window_named(title)
        if w:
            return w
        time.sleep(0.05)
    return None


def shot(work, wid, name):
    path = os.path.join(work, name + ".xwd")
    with open(path, "wb") as f:
        subprocess.run(["xwd", "-id", wid, "-silent"], stdout=f, check=True)
    image = xwd.read_xwd(path)
    image.write_png(os.path.join(work, name + ".png"))
    os.remove(path)
    return image


def wait_shot(work, wid, name, test, seconds=10.0):
    deadline = time.time() + seconds
    while True:
        image = shot(work, wid, name)
        if test(image) or time.time() > deadline:
            return image
        time.sleep(0.1)


def open_tool(p, keys):
    """The Tools menu (Alt+T) and the item's keys, from the main window."""
    lt.press(p, ["alt+t", *keys])


def tools_case(exe, rom, out):
    work = os.path.join(out, "tools")
    p = dt.Program(exe, rom, work, "[Controls]\nA=88\n")
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))

        # Palette viewer: engine B's palette, colour 0 is the game's red backdrop.
        open_tool(p, ["p"])
        pal = wait_window("パレットビューア")
        dt.check(pal is not None, "palette viewer: opens from the menu")
        if pal:
            dt.run("xdotool", "windowfocus", "--sync", pal)
            dt.run("xdotool", "key", "Down")  # the list: "Sub screen BG PAL"
            # Until the square is drawn (before the window is painted the shot shows what lies
            # beneath it: the game's red screen).
            square = lambda im, c: dt.box(im, c) is not None and \
                (dt.box(im, c)[2] - dt.box(im, c)[0], dt.box(im, c)[3] - dt.box(im, c)[1]) == (10, 10)
            image = wait_shot(work, pal, "palette_red", lambda im: square(im, dt.RED))
            red = dt.box(image, dt.RED)
            dt.check(red is not None and (red[2] - red[0], red[3] - red[1]) == (10, 10),
                     "palette viewer: colour 0 of engine B is a red 10 x 10 square (%s)" % (red,))
            # "&Auto-update" (the window takes the key before the focus moves: the server sends
            # it to the window that has the focus as it is typed).
            dt.run("xdotool", "key", "alt+a")
            dt.run("xdotool", "windowfocus", "--sync", p.window)
            dt.run("xdotool", "keydown", "x")
            image = wait_shot(work, pal, "palette_green", lambda im: square(im, dt.GREEN))
            dt.run("xdotool", "keyup", "x")
            green = dt.box(image, dt.GREEN)
            dt.check(green is not None and (green[2] - green[0], green[3] - green[1]) == (10, 10),
                     "palette viewer: with auto-update the square follows the game to green (%s)" % (green,))

        # Sound channel viewer (the first of the two "S" items, then Enter), second page.
        open_tool(p, ["s", "Return"])
        snd = wait_window("サウンドビューア")
        dt.check(snd is not None, "sound viewer: opens from the menu")
        if snd:
            dt.run("xdotool", "windowfocus", "--sync", snd)
            dt.run("xdotool", "key", "Tab", "space")  # the page button, after "Vol.Mode"
            image = wait_shot(work, snd, "sound", lambda im: dt.box(im, dt.GREEN) is not None and
                              dt.box(im, dt.GREEN)[2] - dt.box(im, dt.GREEN)[0] == 64)
            bar = dt.box(image, dt.GREEN)
            dt.check(bar is not None and bar[2] - bar[0] == 64,
                     "sound viewer: channel 8 at volume 64 has a bar of 64 pixels (%s)" % (bar,))

        # The others open and draw: the memory viewer's white page, the register lines.
        open_tool(p, ["m"])
        mem = wait_window("Memory viewer")
        dt.check(mem is not None, "memory viewer: opens from the menu")
        if mem:
            drawn = lambda im: dt.box(im, (255, 255, 255)) is not None and \
                dt.box(im, (255, 255, 255))[2] - dt.box(im, (255, 255, 255))[0] > 400 and \
                dt.box(im, (255, 255, 255))[3] - dt.box(im, (255, 255, 255))[1] > 200
            image = wait_shot(work, mem, "memory", drawn)
            page = dt.box(image, (255, 255, 255))
            dt.check(page is not None and page[2] - page[0] > 400 and page[3] - page[1] > 200,
                     "memory viewer: the page is drawn (%s)" % (page,))
        open_tool(p, ["r"])
        io = wait_window("I/O registers")
        dt.check(io is not None, "register viewer: opens from the menu")
        if io:
            image = wait_shot(work, io, "registers", lambda im: dt.box(im, (210, 230, 255)) is not None)
            dt.check(dt.box(image, (210, 230, 255)) is not None, "register viewer: its rows are drawn")
        for keys, title, name in ((["d"], "ARM9 Disassembler", "disassembler"), (["a"], "マップビューア", "map"),
                                  (["o"], "OAMビューア", "oam")):
            open_tool(p, keys)
            wid = wait_window(title)
            dt.check(wid is not None, name + ": opens from the menu")
            if wid:
                shot(work, wid, name)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "tools: quits with 0 with the windows open (got %s)" % rc)


def main():
    dt.run_cases([tools_case])


if __name__ == "__main__":
    main()
