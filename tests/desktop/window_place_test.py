#!/usr/bin/env python3
"""Where the program puts its windows, under Xvfb (1024 x 768) with the desktop test picture:

- fit: a stored size of 16384 x 16384 for the main window and the console, and a console placed
  far past the screen: both open inside the screen, and the program stays small; RAM Search
  (which opens beside the main window) and the sound viewer open inside the screen too;
- fit_framed: the same under a window manager (openbox), frames included;
- restore: under openbox, three starts in a row put the window in the same place, the one the
  settings name;
- fresh_start: under openbox, a first start where no size both fits and shows the whole menu bar
  takes the largest that fits;
- qt_geometry: under openbox, Qt's own -geometry and -qwindowgeometry asking for 100000 x 100000
  (and a place past the screen): the window opens inside the screen with the game's screens in
  it, and the program never grew to the gigabytes a window of that size takes; a window made
  1000 pixels wide (as a drag of its corner does), whose screens keep their ratio, grows no taller
  than the screen: its screens in proportion, as large as the screen allows.

usage: window_place_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import functools
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402

SCREEN = (1024, 768)
HUGE = ("[Video]\nWindow Size=0\nWindow width=16384\nWindow height=16384\n"
        "[Console]\nShow=1\nWidth=16384\nHeight=16384\nPosX=5000\nPosY=5000\n")


def geometry(wid):
    """The window's inside on the screen: x, y, width, height (xwininfo's: xdotool's position
    counts a window manager's frame offset twice)."""
    info = dict(line.strip().split(": ", 1) for line in dt.run("xwininfo", "-id", wid).splitlines()
                if ": " in line and not line.strip().startswith("xwininfo"))
    return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]), int(info["Width"]),
            int(info["Height"]))


def frame(wid):
    """The window with the window manager's frame (left, top, right, bottom)."""
    x, y, w, h = geometry(wid)
    extents = subprocess.run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    left = right = top = bottom = 0
    if "=" in extents:
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
    return x - left, y - top, x + w + right, y + h + bottom


def on_screen(r):
    return r[0] >= 0 and r[1] >= 0 and r[2] <= SCREEN[0] and r[3] <= SCREEN[1]


def resident_mib(pid, field="VmRSS"):
    """The program's resident memory (VmHWM: the most it has held)."""
    for line in open("/proc/%d/status" % pid):
        if line.startswith(field + ":"):
            return int(line.split()[1]) // 1024
    return 0


def with_window_manager(case):
    @functools.wraps(case)
    def run(exe, rom, out):
        wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            dt.wait_for_window_manager(wm)
            case(exe, rom, out)
        finally:
            wm.terminate()
            wm.wait(timeout=10)
    return run


def fitted(exe, rom, out, name):
    work = os.path.join(out, name)
    p = dt.Program(exe, rom, work, HUGE, env={"LANG": "en_US.UTF-8"})
    try:
        running = lambda im: dt.box(im, dt.RED) is not None and dt.box(im, dt.BLUE) is not None  # noqa: E731
        consoles = p.wait_window("ConsoleWindow")
        # Over the console, which fills the screen.
        dt.run("xdotool", "windowraise", p.window)
        image = dt.wait_for(p, "main", running)
        # Until the window manager has framed and placed both.
        main = dt.until(lambda: frame(p.window), on_screen, seconds=5.0)
        dt.check(on_screen(main), "%s: the main window %s lies inside the %dx%d screen" % ((name, main) + SCREEN))
        red, blue = dt.box(image, dt.RED), dt.box(image, dt.BLUE)
        dt.check(running(image) and red[2] - red[0] > 256 and abs((red[2] - red[0]) * 3 - (red[3] - red[1]) * 4) <= 8,
                 "%s: the screens as large as the screen allows, in proportion (%s, %s)" % (name, red, blue))
        dt.check(len(consoles) == 1, "%s: the console opens" % name)
        if consoles:
            console = dt.until(lambda: frame(consoles[0]["id"]), on_screen, seconds=5.0)
            dt.check(on_screen(console), "%s: the console %s lies inside the screen" % (name, console))
        rss = resident_mib(p.proc.pid)
        dt.check(rss < 600, "%s: the program stays small (%d MiB resident)" % (name, rss))
        mp = ct.Pass(p, work)
        for id_, what in ((935, "RAM Search"), (40016, "the sound viewer")):
            keys, before = mp.choose(id_)
            dt.check(keys is not None, "%s: the Tools menu holds %s" % (name, what))
            opened = mp.new_windows(before) if keys else []
            dt.check(len(opened) == 1, "%s: %s opens (%s)" % (name, what, [w["title"] for w in opened]))
            if opened:
                r = dt.until(lambda: frame(opened[0]["id"]), on_screen, seconds=5.0)
                dt.check(on_screen(r), "%s: %s %s lies inside the screen" % (name, what, r))
        dt.root_shot(work, "screen")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))
    text = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    sizes = [int(line.split("=")[1]) for line in text.splitlines() if line.startswith(("Window width=", "Window height="))]
    dt.check(sizes and max(sizes) <= max(SCREEN), "%s: the size kept is the fitted one (%s)" % (name, sizes))


@with_window_manager
def fresh_start_case(exe, rom, out):
    """A first start on 1024 x 768: 2x is too tall, 1.5x too narrow for the whole menu bar, and
    screens as wide as the menu bar too tall again: the largest size that fits, 1.5x, inside the
    screen."""
    work = os.path.join(out, "fresh")
    p = dt.Program(exe, rom, work, None)
    try:
        size = lambda im: (dt.box(im, dt.RED)[2] - dt.box(im, dt.RED)[0], dt.box(im, dt.RED)[3] - dt.box(im, dt.RED)[1]) \
            if dt.box(im, dt.RED) else None  # noqa: E731
        image = dt.wait_for(p, "window", lambda im: size(im) == (384, 288))
        dt.check(size(image) == (384, 288), "first start: the screens at 1.5x (%s)" % (size(image),))
        r = dt.until(lambda: frame(p.window), on_screen, seconds=5.0)
        dt.check(on_screen(r), "first start: the window %s lies inside the screen" % (r,))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "first start: quits with 0 (got %s)" % rc)


def fit_case(exe, rom, out):
    fitted(exe, rom, out, "fit")


@with_window_manager
def fit_framed_case(exe, rom, out):
    fitted(exe, rom, out, "fit_framed")


@with_window_manager
def restore_case(exe, rom, out):
    """Each start puts the window's inside where the last one left it."""
    work = os.path.join(out, "restore")
    places = []
    for n in range(3):
        ini = "[Video]\nWindow Size=1\nWindowPosX=200\nWindowPosY=150\n" if n == 0 else None
        p = dt.Program(exe, rom, work, ini)
        try:
            dt.wait_for(p, "start%d" % n, lambda im: dt.box(im, dt.RED) is not None)
            # The window manager's placement settled.
            time.sleep(1.5)
            places.append(geometry(p.window)[:2])
            dt.root_shot(work, "start%d" % n)
        finally:
            rc = p.quit()
            dt.check(rc == 0, "restore: start %d quits with 0 (got %s)" % (n + 1, rc))
    dt.check(places == [(200, 150)] * 3, "restore: three starts, the window at the place kept (%s)" % places)


@with_window_manager
def qt_geometry_case(exe, rom, out):
    for n, extra in enumerate((("-geometry", "100000x100000"), ("-qwindowgeometry", "100000x100000+5000+5000"))):
        name = "qt_geometry: " + " ".join(extra)
        work = os.path.join(out, "qt_geometry_%d" % n)
        p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n", extra=extra)
        try:
            image = dt.wait_for(p, "running", lambda im: dt.box(im, dt.RED) is not None and dt.box(im, dt.BLUE))
            dt.check(dt.box(image, dt.RED) is not None, "%s: the game's screens are shown" % name)
            r = dt.until(lambda: frame(p.window), on_screen, seconds=10.0)
            dt.check(on_screen(r), "%s: the window %s lies inside the %dx%d screen" % ((name, r) + SCREEN))
            peak = resident_mib(p.proc.pid, "VmHWM")
            dt.check(peak < 1024, "%s: the program never held a window that large (%d MiB at most)" % (name, peak))
            dt.root_shot(work, "screen")
        finally:
            rc = p.quit()
            dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))
        text = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
        sizes = [int(line.split("=")[1]) for line in text.splitlines()
                 if line.startswith(("Window width=", "Window height="))]
        dt.check(all(v <= max(SCREEN) for v in sizes), "%s: no size past the screen is kept (%s)" % (name, sizes))
    name = "qt_geometry: a width of 1000"
    p = dt.Program(exe, rom, os.path.join(out, "qt_geometry_wide"), "[Video]\nWindow Size=1\n")
    try:
        dt.wait_for(p, "running", lambda im: dt.box(im, dt.RED) is not None)
        # The window manager's placement settled: later sizes are the user's.
        start = dt.until(lambda: frame(p.window), on_screen, seconds=10.0)
        time.sleep(1.5)
        dt.run("xdotool", "windowsize", p.window, "1000", "300")
        # Settled: the screens wider than before and in proportion (corrected for the ratio).
        red = lambda im: dt.box(im, dt.RED)  # noqa: E731
        settled = lambda im: red(im) is not None and red(im)[2] - red(im)[0] > 300 and \
            abs((red(im)[2] - red(im)[0]) * 3 - (red(im)[3] - red(im)[1]) * 4) <= 8  # noqa: E731
        image = dt.wait_for(p, "wide", settled)
        dt.check(settled(image), "%s: the screens grow in proportion (%s)" % (name, red(image)))
        r = frame(p.window)
        dt.check(r[2] - r[0] > start[2] - start[0] + 40 and on_screen(r),
                 "%s: the window %s grows and lies inside the screen" % (name, r))
        dt.root_shot(os.path.join(out, "qt_geometry_wide"), "screen")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def main():
    if not os.environ.get("VL_DESKTOP_INNER") and not dt.shutil.which("openbox"):
        dt.skip_or_fail("missing openbox")
    dt.run_cases([fit_case, fit_framed_case, restore_case, fresh_start_case, qt_geometry_case], screen=SCREEN)


if __name__ == "__main__":
    main()
