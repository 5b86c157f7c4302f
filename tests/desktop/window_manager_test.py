#!/usr/bin/env python3
"""The desktop program under a window manager (openbox on Xvfb), with the desktop test picture
(upper screen red, lower blue): Alt+Enter makes the window full screen (the window manager's
state says FULLSCREEN, and the screens alone fill the display's height: no title bar, menu bar
or toolbar above them), and Alt+Enter again brings the window back where and as large as it was;
a first start opens the window large enough to show its whole menu bar; with "Window Force
Ratio" on, a window made wider or higher keeps the screens' proportions.

usage: window_manager_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402

SIZE = lambda b: (b[2] - b[0], b[3] - b[1]) if b else None  # noqa: E731


def state(p):
    return dt.run("xprop", "-id", p.window, "_NET_WM_STATE")


def geometry(p):
    return dt.run("xdotool", "getwindowgeometry", p.window)


def fullscreen_case(exe, rom, out):
    work = os.path.join(out, "fullscreen")
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n")
    try:
        image = dt.wait_for(p, "window", lambda im: SIZE(dt.box(im, dt.RED)) == (256, 192))
        before = geometry(p)
        framed = dt.root_shot(work, "framed")
        dt.check(dt.box(framed, dt.RED) is not None and dt.box(framed, dt.RED)[1] > 0,
                 "window: the window manager's frame stands above the window")
        p.keys("alt+Return")
        filled = lambda im: dt.box(im, dt.RED) == (299, 0, 981, 512)  # noqa: E731
        deadline = time.time() + 10
        while True:
            # The picture can fill the display before the window manager has written its
            # state: wait for both.
            image = dt.root_shot(work, "fullscreen")
            now = state(p)
            if (filled(image) and "_NET_WM_STATE_FULLSCREEN" in now) or time.time() > deadline:
                break
            time.sleep(0.3)
        dt.check("_NET_WM_STATE_FULLSCREEN" in now and "MAXIMIZED" not in now,
                 "full screen: the window manager has the window full screen (%s)" % now.strip())
        red, blue = dt.box(image, dt.RED), dt.box(image, dt.BLUE)
        dt.check(red == (299, 0, 981, 512) and blue == (299, 512, 981, 1024),
                 "full screen: the screens alone fill the display's height (%s, %s)" % (red, blue))
        p.keys("alt+Return")
        image = dt.wait_for(p, "restored", lambda im: SIZE(dt.box(im, dt.RED)) == (256, 192) and
                            "FULLSCREEN" not in state(p))
        dt.check("FULLSCREEN" not in state(p) and "MAXIMIZED" not in state(p),
                 "full screen: left again (%s)" % state(p).strip())
        deadline = time.time() + 5
        while geometry(p) != before and time.time() < deadline:
            time.sleep(0.05)
        dt.check(geometry(p) == before, "full screen: the window is back as it was (%s, was %s)"
                 % (geometry(p).split(), before.split()))
        dt.root_shot(work, "restored_screen")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "full screen: quits with 0 (got %s)" % rc)


def all_menus_shown(p):
    """Every menu of the main window's bar on the bar (none behind its overflow button)."""
    main = p.main_window()
    return bool(main and main["menus"]) and all(m["shown"] for m in main["menus"])


def fresh_start_case(exe, rom, out):
    """A first start (no settings file) opens the window at a size that shows the whole menu bar
    (at 1x it ends in an overflow button) and fits the screen: on 1280 x 1024, 2x. (Where none
    does both, the largest that fits: window_place_test.py.)"""
    work = os.path.join(out, "fresh")
    p = dt.Program(exe, rom, work, None)
    try:
        wide = lambda im: SIZE(dt.box(im, dt.RED)) is not None and SIZE(dt.box(im, dt.RED))[0] >= 512  # noqa: E731
        image = dt.wait_for(p, "window", wide)
        red = SIZE(dt.box(image, dt.RED))
        dt.check(wide(image) and abs(red[0] * 3 - red[1] * 4) <= 4, "first start: screens at 2x or wider, in "
                 "proportion (%s)" % (red,))
        dt.check(all_menus_shown(p), "first start: the whole menu bar shows")
        g = dict(line.split("=") for line in dt.run("xdotool", "getwindowgeometry", "--shell", p.window).split())
        dt.check(int(g["WIDTH"]) <= 1280 and int(g["HEIGHT"]) + 40 <= 1024,
                 "first start: the window with its frame is no larger than the screen (%s)" % g)
        p.shot("fresh_window")  # the whole menu bar, to look at
    finally:
        rc = p.quit()
        dt.check(rc == 0, "first start: quits with 0 (got %s)" % rc)


def ratio_drag_case(exe, rom, out):
    """The window is resized the way a window manager resizes it while its border is dragged: the
    other side follows, and the screens stay 4:3 each."""
    work = os.path.join(out, "ratio")
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Display]\nWindow Force Ratio=1\n")
    try:
        image = dt.wait_for(p, "window", lambda im: SIZE(dt.box(im, dt.RED)) == (256, 192))
        w, h = image.width, image.height
        time.sleep(1.5)  # the window manager has placed the window
        cases = [("wider", w + 256, h, (512, 384)),  # the right edge: the height follows
                 ("corner", w + 128, h + 100, (384, 288)),  # a corner: the larger scale
                 ("narrower", w + 64, h + 192, (320, 240))]  # the right edge back in
        for name, nw, nh, red in cases:
            dt.run("xdotool", "windowsize", p.window, str(nw), str(nh))
            image = dt.wait_for(p, name, lambda im, red=red: SIZE(dt.box(im, dt.RED)) == red and
                                SIZE(dt.box(im, dt.BLUE)) == red)
            got_red, got_blue = SIZE(dt.box(image, dt.RED)), SIZE(dt.box(image, dt.BLUE))
            dt.check(got_red == red and got_blue == red, "ratio drag %s: both screens %s (got %s, %s)"
                     % (name, red, got_red, got_blue))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "ratio drag: quits with 0 (got %s)" % rc)


def main():
    exe, rom, out = [os.path.abspath(a) for a in sys.argv[1:4]]
    if not os.environ.get("VL_DESKTOP_INNER") and not shutil.which("openbox"):
        dt.skip_or_fail("missing openbox")
    dt.enter_xvfb(rom, screen=(1280, 1024))
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        dt.wait_for_window_manager(wm)
        dt.shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        fullscreen_case(exe, rom, out)
        fresh_start_case(exe, rom, out)
        ratio_drag_case(exe, rom, out)
    finally:
        wm.terminate()
        wm.wait(timeout=10)
    print("%d failure(s); screenshots in %s" % (len(dt.failures), out))
    sys.exit(1 if dt.failures else 0)


if __name__ == "__main__":
    main()
