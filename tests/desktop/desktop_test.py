#!/usr/bin/env python3
"""The desktop program as a person uses it, under Xvfb: start vexlora with the desktop test
picture, look at a screenshot of the window, click the lower screen, press a key, listen.

The picture (tests/roms/desktop): upper screen red (green while A is held, magenta while the
microphone hears a level of 0xF0 or more), lower screen blue, a white 5 x 5 mark centred on every
touched pixel, a 440 Hz square tone.

usage: desktop_test.py VEXLORA DESKTOP_ROM OUTDIR TESTROMS
Skips (exit 77) when Xvfb, xdotool or xwd is missing, unless CI=true (or 1) is in the environment."""
import json
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwd  # noqa: E402

RED, GREEN, BLUE, WHITE, MAGENTA = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (255, 0, 255)
TOOLS = ("Xvfb", "xdotool", "xwd", "xprop")


def in_ci():
    """CI=true in any case (or 1) in the environment, the one rule of every test, the C++ tests too
    (tests/test_images.h): what is missing fails there."""
    return os.environ.get("CI", "").lower() in ("true", "1")


def skip_or_fail(why):
    if in_ci():
        print("desktop test: " + why)
        sys.exit(1)
    print("desktop test skipped: " + why)
    sys.exit(77)


skipped = []


def skip_case(what, why):
    """A case that cannot run here (a public test image missing): a failure in CI, else skipped; a
    run whose every case was skipped reports the skip (77)."""
    if in_ci():
        check(False, "%s: %s" % (what, why))
        return
    print("skip %s: %s" % (what, why))
    skipped.append(what)


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


# The window dump's interval in the tests (the program's own is 250 ms): a test waits for the
# state it expects, read from dumps begun after its last step, not for fixed times.
DUMP_MS = 40


class Program:
    """One run of vexlora with its own settings folder and ini file, and its window dump
    (VEXLORA_UI_DUMP: env may name the file, else it is ui_dump.json in the run's folder)."""

    def __init__(self, exe, rom, workdir, ini_text, extra=(), env=None):
        self.workdir = workdir
        os.makedirs(os.path.join(workdir, "config", "vexlora"), exist_ok=True)
        if ini_text is not None:  # None: the settings file as the test left it
            with open(os.path.join(workdir, "config", "vexlora", "vexlora.ini"), "w") as f:
                f.write(ini_text)
        # Japanese unless a test asks for another language (the program follows the locale).
        e = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_MESSAGES")}
        e.update({"LANG": "ja_JP.UTF-8",
                  "XDG_CONFIG_HOME": os.path.join(workdir, "config"),
                  "XDG_DATA_HOME": os.path.join(workdir, "data"),
                  "SDL_AUDIODRIVER": "dummy",
                  "VEXLORA_UI_DUMP": os.path.join(workdir, "ui_dump.json"),
                  "VEXLORA_UI_DUMP_MS": str(DUMP_MS)})
        e.update(env or {})
        self.dump = e["VEXLORA_UI_DUMP"]
        # A dump left by an earlier run in the same folder is not this run's.
        if os.path.exists(self.dump):
            os.remove(self.dump)
        self.log = open(os.path.join(workdir, "vexlora.log"), "w")
        # rom None: started without a game.
        self.proc = subprocess.Popen([exe, *([rom] if rom else []), *extra], env=e, cwd=workdir, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        # A window that goes while xdotool reads it (a box closing) fails the search: try again.
        for attempt in range(10):
            try:
                self.window = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^VexLora").split()[0]
                break
            except subprocess.CalledProcessError:
                if attempt == 9:
                    raise
                time.sleep(0.5)
        self.focus()

    def ui(self, after=None, seconds=10.0):
        """The window dump begun at or after the time after (time.time(); now when None): the
        program's state once this call was made. None when no such dump comes within seconds (the
        program has ended, or hangs)."""
        after = time.time() if after is None else after
        deadline = max(after, time.time()) + seconds
        seen = None
        while True:
            try:
                st = os.stat(self.dump)
                if (st.st_ino, st.st_mtime_ns) != seen:
                    with open(self.dump, encoding="utf-8") as f:
                        data = json.load(f)
                    seen = (st.st_ino, st.st_mtime_ns)
                    if data.get("time", 0) >= after * 1000:
                        return data
            except (OSError, ValueError):
                pass
            if time.time() > deadline or self.proc.poll() is not None:
                return None
            time.sleep(0.01)

    def wait_ui(self, test, seconds=10.0):
        """Dumps, each begun after the one before, until test(dump) holds or the time is up: the
        last dump (None when none came)."""
        deadline = time.time() + seconds
        data = self.ui()
        while data is not None and not test(data) and time.time() < deadline:
            data = self.ui(data["time"] / 1000.0 + 0.001)
        return data

    def windows(self, settle=0.0):
        """The visible windows from a dump begun settle seconds or more after this call."""
        data = self.ui(time.time() + settle)
        return data["windows"] if data else []

    def wait_window(self, cls, seconds=10.0):
        """The visible windows of that class, once there is one (or none after the time)."""
        data = self.wait_ui(lambda d: any(w["class"] == cls for w in d["windows"]), seconds)
        return [w for w in data["windows"] if w["class"] == cls] if data else []

    def main_window(self):
        for w in self.windows():
            if w["class"] == "MainWindow":
                return w
        return None

    def main_active(self, data):
        """The main window active, or a modal window that holds the activation instead."""
        return any(w.get("active") and (w["class"] == "MainWindow" or w["modal"]) for w in data["windows"])

    def focus(self):
        """The main window given the keyboard focus, and taken by the program as its active
        window (a key typed before that reaches no shortcut)."""
        run("xdotool", "windowfocus", "--sync", self.window)
        self.wait_ui(self.main_active, 5.0)

    def keys(self, *names):
        """Keys typed to the focused window as a keyboard does (XTEST). With --window, xdotool
        chooses per event between XTEST and a sent event by where the focus is at that moment:
        a press and a release split between the two (the focus moving while the window changes)
        leave the key down in the server, which repeats it, so a later press reads as a repeat."""
        self.focus()
        run("xdotool", "key", *names)

    def origin(self):
        g = run("xdotool", "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=") for line in g.split())
        return int(values["X"]), int(values["Y"])

    def shot(self, name):
        """The window alone (quicker to read than the whole screen); boxes in it are offset by
        origin() on the screen."""
        path = os.path.join(self.workdir, name + ".xwd")
        with open(path, "wb") as f:
            subprocess.run(["xwd", "-id", self.window, "-silent"], stdout=f, check=True)
        image = xwd.read_xwd(path)
        image.write_png(os.path.join(self.workdir, name + ".png"))
        os.remove(path)
        return image

    def quit(self):
        self.proc.send_signal(signal.SIGTERM)
        rc = self.proc.wait(timeout=30)
        self.log.close()
        return rc


def visible_windows():
    """The X ids of the windows on the screen (mapped and viewable)."""
    try:
        return set(run("xdotool", "search", "--onlyvisible", "--class", ".").split())
    except subprocess.CalledProcessError:
        return set()


def wait_for_window_manager(manager, seconds=10.0):
    """Until the window manager started as manager says on the root window that it runs."""
    deadline = time.time() + seconds
    while manager.poll() is None and time.time() < deadline and "window id" not in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout:
        time.sleep(0.05)


def file_dialog(p, seconds=10.0):
    """The X id of the file chooser the program opens, once it is on the screen and active (keys
    typed before that reach the main window), or None."""
    chooser = lambda d: [w["id"] for w in d["windows"] if w["class"] == "QFileDialog"]
    data = p.wait_ui(chooser, seconds)
    if not data or not chooser(data):
        return None
    return focus_window(p, chooser(data)[0])


def focus_window(p, at):
    """Focuses the program's window `at` once it is on the screen, and waits until the program
    reads it as active, so that keys typed next reach it."""
    deadline = time.time() + 5
    while at not in visible_windows() and time.time() < deadline:
        time.sleep(0.05)
    run("xdotool", "windowfocus", "--sync", at)
    p.wait_ui(lambda d: any(w["id"] == at and w.get("active") for w in d["windows"]), 5.0)
    return at


def until(read, want, seconds=10.0, pause=0.05):
    """read() again, `pause` seconds apart, until want(value) holds or the time is up; the last
    value."""
    deadline = time.time() + seconds
    value = read()
    while not want(value) and time.time() < deadline:
        time.sleep(pause)
        value = read()
    return value


def wait_for(p, name, test, seconds=10.0):
    """Screenshots until test(image) holds (a loaded machine may be slow); the last image. A
    window that is not mapped for a moment (leaving full screen unmaps and maps it again) cannot
    be read: that shot is taken again."""
    deadline = time.time() + seconds
    image = None
    while True:
        try:
            image = p.shot(name)
        except subprocess.CalledProcessError:
            if time.time() > deadline:
                if image is None:
                    raise
                return image
            time.sleep(0.1)
            continue
        if test(image) or time.time() > deadline:
            return image
        time.sleep(0.1)


def shot_while_held(p, key, name, test, seconds=10.0):
    """Screenshots with key held down in the main window until test(image) holds (wait_for); the
    key released; the last image."""
    run("xdotool", "windowfocus", "--sync", p.window)
    run("xdotool", "keydown", key)
    try:
        return wait_for(p, name, test, seconds)
    finally:
        run("xdotool", "keyup", key)


# Per colour: the first and the last whole pixel of it in a row, found by the regular expression
# engine three bytes at a time (a match across two pixels is none).
_finders = {}


def _finder(colour):
    if colour not in _finders:
        target = re.escape(bytes(colour))
        _finders[colour] = (re.compile(b"(?s)(?:...)*?" + target), re.compile(b"(?s)(?:...)*" + target))
    return _finders[colour]


def box(image, colour):
    """Bounding box (left, top, right, bottom) of the pixels of one colour; None when absent."""
    xs, ys = [], []
    stride = image.width * 3
    rgb = image.rgb
    first_of, last_of = _finder(tuple(colour))
    for y in range(0, image.height):
        start = y * stride
        first = first_of.match(rgb, start, start + stride)
        if first is None:
            continue
        last = last_of.match(rgb, start, start + stride)
        xs += [(first.end() - start) // 3 - 1, (last.end() - start) // 3 - 1]
        ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def mark_centre(image, lower, touch_to_view):
    """Centre of the white mark inside the lower screen's box, in view pixels."""
    l, t, r, b = lower
    pts = [(x, y) for y in range(t, b) for x in range(l, r) if image.pixel(x, y) == WHITE]
    if not pts:
        return None
    return (sum(p[0] for p in pts) / len(pts), sum(p[1] for p in pts) / len(pts))


def layout_case(exe, rom, out, name, ini, arrange, touch_to_view, size):
    """arrange(red, blue) says whether the boxes stand as the layout puts them; touch_to_view
    maps a touch point to the view pixel where the lower screen shows it."""
    p = Program(exe, rom, os.path.join(out, name), ini)
    try:
        w, h = size
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (w, h)
        image = wait_for(p, "screens", lambda im: full(box(im, RED)) and full(box(im, BLUE)))
        red, blue = box(image, RED), box(image, BLUE)
        check(red is not None and blue is not None, name + ": both screens show the picture")
        if red is None or blue is None:
            return
        check((red[2] - red[0], red[3] - red[1]) == (w, h), "%s: upper screen %s is %dx%d" % (name, red, w, h))
        check((blue[2] - blue[0], blue[3] - blue[1]) == (w, h), "%s: lower screen %s is %dx%d" % (name, blue, w, h))
        check(arrange(red, blue), name + ": the screens stand as the layout puts them")
        # A click on the lower screen: the game marks the touched pixel.
        tx, ty = 40, 30
        vx, vy = touch_to_view(blue, tx, ty)
        ox, oy = p.origin()
        run("xdotool", "mousemove", str(int(vx) + ox), str(int(vy) + oy), "mousedown", "1")
        time.sleep(0.1)
        run("xdotool", "mouseup", "1")
        image = wait_for(p, "touched", lambda im: mark_centre(im, blue, touch_to_view) is not None)
        centre = mark_centre(image, blue, touch_to_view)
        check(centre is not None and abs(centre[0] - vx) <= 1.5 and abs(centre[1] - vy) <= 1.5,
              "%s: a click at %s marks touch (%d, %d); mark at %s" % (name, (int(vx), int(vy)), tx, ty, centre))
        # A held key: X is bound to A, which turns the upper screen green.
        run("xdotool", "windowfocus", "--sync", p.window)
        run("xdotool", "keydown", "x")
        image = wait_for(p, "key_a", lambda im: full(box(im, GREEN)))
        run("xdotool", "keyup", "x")
        g = box(image, GREEN)
        check(full(g), "%s: holding X presses A (upper screen green: %s)" % (name, g))
    finally:
        rc = p.quit()
        check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def hotkey_tap_case(exe, rom, out):
    """A hotkey tapped faster than the program looks at the keys (press and release in one go,
    between two of its 8 ms scans) still runs: Page Down swaps the screens, twice back again."""
    work = os.path.join(out, "hotkey_tap")
    p = Program(exe, rom, work, "[Video]\nWindow Size=1\n")
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        image = wait_for(p, "before", lambda im: full(box(im, RED)) and full(box(im, BLUE)))
        red, blue = box(image, RED), box(image, BLUE)
        check(red is not None and blue is not None and red[1] < blue[1], "hotkey tap: upper screen on top first")
        for n, upper_on_top in ((1, False), (2, True)):
            run("xdotool", "windowfocus", "--sync", p.window)
            run("xdotool", "key", "--delay", "0", "Next")
            on_top = lambda im, want=upper_on_top: (full(box(im, RED)) and full(box(im, BLUE)) and
                                                    (box(im, RED)[1] < box(im, BLUE)[1]) == want)
            image = wait_for(p, "tap%d" % n, on_top)
            check(on_top(image), "hotkey tap %d: Page Down tapped swaps the screens (%s, %s)"
                  % (n, box(image, RED), box(image, BLUE)))
    finally:
        rc = p.quit()
        check(rc == 0, "hotkey tap: quits with 0 (got %s)" % rc)


def samples(path, header):
    data = open(path, "rb").read()[header:]
    n = len(data) // 4
    s = struct.unpack("<%dh" % (2 * n), data[:4 * n])
    return s[0::2]


def tone(left, what=None):
    """Frequency and level of the tone over the 100 ms windows without a gap (a loaded machine
    may starve the output now and then; a gap is no tone)."""
    first = next((i for i, v in enumerate(left) if v != 0), None)
    if first is None:
        return None
    freqs, levels = [], []
    for start in range(first + 4410, len(left) - 4410, 4410):
        w = left[start:start + 4410]
        run_zero = longest = 0
        for v in w:
            run_zero = run_zero + 1 if v == 0 else 0
            longest = max(longest, run_zero)
        if longest >= 16:
            continue
        freqs.append(sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0)) / 2.0 / 0.1)
        # The level as the 90th percentile of the magnitude: a resampling synchroniser softens the
        # tone's edges, which lowers its mean power but not its level.
        levels.append(sorted(abs(v) for v in w)[len(w) * 9 // 10])
    if len(freqs) < 10:
        return None
    f, lv = sum(freqs) / len(freqs), sum(levels) / len(levels)
    if what:
        print("     %s: %.1f Hz, level %.1f over %d windows" % (what, f, lv, len(freqs)))
    return f, lv


def sound_case(exe, rom, out):
    work = os.path.join(out, "sound")
    raw, wav = os.path.join(work, "sdl.raw"), os.path.join(work, "core.wav")
    os.makedirs(work, exist_ok=True)
    p = Program(exe, rom, work, "[Sound]\nSynchMode=1\n", extra=("--wav", wav),
                env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw})
    # Until both hold a second of sound without gaps (a loaded machine starves the output now
    # and then: it takes longer then).
    deadline = time.time() + 30
    while time.time() < deadline:
        time.sleep(0.5)
        if os.path.exists(raw) and os.path.exists(wav) and tone(samples(raw, 0)) and tone(samples(wav, 44)):
            break
    rc = p.quit()
    check(rc == 0, "sound: quits with 0 (got %s)" % rc)
    # The WAV was finished by the shut-down: its sizes match its samples.
    data = open(wav, "rb").read()
    riff, data_size = struct.unpack("<I", data[4:8])[0], struct.unpack("<I", data[40:44])[0]
    check(riff == len(data) - 8 and data_size == len(data) - 44, "sound: the WAV file is finished at quit")
    a, b = tone(samples(raw, 0), "SDL output"), tone(samples(wav, 44), "WAV")
    check(a is not None and b is not None, "sound: both hold a second of sound without gaps")
    if a and b:
        check(abs(a[0] - b[0]) <= 0.01 * b[0], "sound: same frequency within 1 %")
        check(abs(a[1] - b[1]) <= 0.01 * b[1], "sound: same level within 1 %")


def avi_case(exe, rom, out):
    """--avi with --frames: the program records from the start and quits by itself after 120
    frames; the writer thread has written every frame and its sound into a finished file."""
    work = os.path.join(out, "avi")
    os.makedirs(work, exist_ok=True)
    movie = os.path.join(work, "movie.avi")
    p = Program(exe, rom, work, "", extra=("--avi", movie, "--frames", "120"))
    rc = p.proc.wait(timeout=60)
    p.log.close()
    check(rc == 0, "avi: quits by itself with 0 (got %s)" % rc)
    data = open(movie, "rb").read() if os.path.exists(movie) else b""
    check(data[:4] == b"RIFF" and struct.unpack("<I", data[4:8])[0] == len(data) - 8, "avi: the file is finished")
    # The legacy index: one entry per chunk, 16 bytes each, video as 00dc and sound as 01wb.
    at = data.find(b"idx1")
    entries = [data[i:i + 16] for i in range(at + 8, len(data) - 15, 16)] if at >= 0 else []
    video = sum(1 for e in entries if e[:4] == b"00dc")
    sound = sum(struct.unpack("<I", e[12:16])[0] for e in entries if e[:4] == b"01wb")
    check(video == 120, "avi: 120 frames recorded (%d)" % video)
    # About 737 stereo samples a frame (44100 Hz at 59.83 frames a second).
    check(abs(sound - 120 * 737 * 4) <= 120 * 4 * 2, "avi: the frames' sound recorded (%d bytes)" % sound)


def window_case(exe, rom, out):
    """Full screen (borderless over the monitor) with Alt+Enter and back to the window as it was;
    always on top; and the split-border drag: a taller window in the vertical layout keeps the
    screens at 1x and shows the extra height as the gap."""
    work = os.path.join(out, "window")
    os.makedirs(work, exist_ok=True)
    ini = "[Video]\nWindow Size=1\nWindow Always On Top=1\n[Display]\nNon-exclusive Fullscreen Mode=1\n"
    p = Program(exe, rom, work, ini)
    try:
        size = lambda b: (b[2] - b[0], b[3] - b[1]) if b else None
        image = wait_for(p, "window", lambda im: size(box(im, RED)) == (256, 192))
        before = (box(image, RED), box(image, BLUE))
        geometry = run("xdotool", "getwindowgeometry", p.window)
        state = run("xprop", "-id", p.window, "_NET_WM_STATE")
        check("_NET_WM_STATE_ABOVE" in state, "window: always on top (%s)" % state.strip())
        # The menu item by its keys: View (Alt+V), "always on top" (A), which turns it off.
        p.keys("alt+v")
        # The open menu with its Japanese texts (a CJK font must be installed to draw them); it
        # reaches past the window, over the black screen.
        deadline = time.time() + 10
        while root_shot(work, "menu").pixel(270, 100) == (0, 0, 0) and time.time() < deadline:
            time.sleep(0.3)
        run("xdotool", "key", "a")
        ini_path = os.path.join(work, "config", "vexlora", "vexlora.ini")
        deadline = time.time() + 10
        while "Window Always On Top=0" not in open(ini_path).read() and time.time() < deadline:
            time.sleep(0.3)
        # (Without a window manager nobody takes the state change off the window's property.)
        image = wait_for(p, "not_on_top", lambda im: size(box(im, RED)) == (256, 192))
        check((box(image, RED), box(image, BLUE)) == before, "window: the screens still show after the change")
        check("Window Always On Top=0" in open(ini_path).read(), "window: the setting is saved")

        p.keys("alt+Return")
        big = lambda im: size(box(im, RED)) is not None and size(box(im, RED))[0] > 400
        deadline = time.time() + 10
        while True:
            image = root_shot(work, "fullscreen")
            if big(image) or time.time() > deadline:
                break
            time.sleep(0.3)
        red, blue = box(image, RED), box(image, BLUE)
        check(red is not None and blue is not None, "full screen: both screens show")
        if red and blue:
            w, h = size(red)
            # An odd height leaves the upper screen the extra line.
            check(size(blue)[0] == w and h - size(blue)[1] in (0, 1) and red[3] == blue[1] and red[0] == blue[0],
                  "full screen: the screens of one size, one above the other (%s, %s)" % (red, blue))
            # The screens as large as the monitor's height allows, in proportion, centred.
            check(abs(w * 192 - h * 256) <= 256 and h * 2 >= 768 - 80 and abs(red[0] + red[2] - 1024) <= 1,
                  "full screen: %dx%d screens centred on the 1024x768 monitor" % (w, h))
        p.keys("alt+Return")
        image = wait_for(p, "restored", lambda im: size(box(im, RED)) == (256, 192))
        check((box(image, RED), box(image, BLUE)) == before, "full screen: leaving it restores the screens")
        check(run("xdotool", "getwindowgeometry", p.window) == geometry, "full screen: leaving it restores the window")

        # The lower edge 100 px lower.
        values = dict(line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", p.window).split())
        run("xdotool", "windowsize", p.window, values["WIDTH"], str(int(values["HEIGHT"]) + 100))
        # A frame drawn while the window grows but before the view has followed stands lower in
        # it; the test waits for the view's own.
        image = wait_for(p, "dragged", lambda im: box(im, RED) == before[0] and box(im, BLUE) is not None and
                         box(im, BLUE)[1] == before[1][1] + 100)
        red, blue = box(image, RED), box(image, BLUE)
        check(size(red) == (256, 192) and size(blue) == (256, 192), "split-border drag: the screens stay 1x")
        check(red[3] + 100 == blue[1] and image.pixel(128, red[3] + 50) == WHITE,
              "split-border drag: a white gap of 100 px between them (%s, %s)" % (red, blue))
    finally:
        rc = p.quit()
        check(rc == 0, "window: quits with 0 (got %s)" % rc)


def filter_case(exe, rom, out):
    """The scanline filter at twice the size: every pixel of the game becomes a 2 x 2 block faded
    by 0, 2, 2 and 4 sixteenths (top left, top right, bottom left, bottom right)."""
    work = os.path.join(out, "filter")
    os.makedirs(work, exist_ok=True)
    # Side by side, so that both screens at 2x fit the 1024 x 768 monitor.
    p = Program(exe, rom, work, "[Video]\nLCDsLayout=1\nWindow Size=2\nFilter=5\n")
    try:
        fade = lambda c, n: tuple(v * (16 - n) // 16 for v in c)
        for colour, name in ((RED, "upper"), (BLUE, "lower")):
            image = wait_for(p, "scanline", lambda im: box(im, colour) is not None and
                             (box(im, colour)[2] - box(im, colour)[0]) == 511)
            b = box(image, colour)
            check(b is not None and (b[2] - b[0], b[3] - b[1]) == (511, 383),
                  "filter: the %s screen's unfaded pixels fill it at 2x (%s)" % (name, b))
            if b is None:
                continue
            for dx, dy, n in ((0, 0, 0), (1, 0, 2), (0, 1, 2), (1, 1, 4), (200, 100, 0), (201, 101, 4)):
                got = image.pixel(b[0] + dx, b[1] + dy)
                check(got == fade(colour, n), "filter: %s screen pixel +%d,+%d is %s (want %s)"
                      % (name, dx, dy, got, fade(colour, n)))
    finally:
        rc = p.quit()
        check(rc == 0, "filter: quits with 0 (got %s)" % rc)
    text = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    check("Filter=5" in text, "filter: the choice stays in the settings")


def root_shot(work, name):
    path = os.path.join(work, name + ".xwd")
    with open(path, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f, check=True)
    image = xwd.read_xwd(path)
    image.crop(0, 0, 1024, 768).write_png(os.path.join(work, name + ".png"))
    os.remove(path)
    return image


def microphone_case(exe, rom, out):
    """The physical microphone: SDL's disk driver records a level of 0xF8 from a file, which the
    game hears (its upper screen turns magenta)."""
    work = os.path.join(out, "microphone")
    os.makedirs(work, exist_ok=True)
    recorded = os.path.join(work, "mic.raw")
    with open(recorded, "wb") as f:
        f.write(b"\xf8" * (16000 * 60))
    p = Program(exe, rom, work, "[MicSettings]\nMicMode=3\n",
                env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": os.path.join(work, "out.raw"),
                     "SDL_DISKAUDIOFILEIN": recorded})
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        image = wait_for(p, "heard", lambda im: full(box(im, MAGENTA)))
        check(full(box(image, MAGENTA)), "microphone: the game hears the recorded level (upper screen magenta: %s)"
              % (box(image, MAGENTA),))
        check(full(box(image, BLUE)), "microphone: the lower screen is unchanged")
    finally:
        rc = p.quit()
        check(rc == 0, "microphone: quits with 0 (got %s)" % rc)


def no_sound_device_case(exe, rom, out):
    """No sound driver at all: the notice does not hold the start up; the game runs silently and
    takes keys, with a silent microphone."""
    work = os.path.join(out, "no_sound_device")
    os.makedirs(work, exist_ok=True)
    p = Program(exe, rom, work, "[Controls]\nA=88\n[MicSettings]\nMicMode=3\n",
                env={"SDL_AUDIODRIVER": "no-such-driver"})
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        image = wait_for(p, "running", lambda im: full(box(im, RED)) and full(box(im, BLUE)))
        check(full(box(image, RED)) and full(box(image, BLUE)), "no sound device: the game runs, microphone silent")
        root_shot(work, "notice")
        run("xdotool", "windowfocus", "--sync", p.window)
        run("xdotool", "keydown", "x")
        image = wait_for(p, "key_a", lambda im: full(box(im, GREEN)))
        run("xdotool", "keyup", "x")
        check(full(box(image, GREEN)), "no sound device: keys reach the game with the notice open")
        notices = run("xdotool", "search", "--onlyvisible", "--name", "^(Error|Microphone)$").split()
        check(len(notices) == 2, "no sound device: two notices stay open beside the game (%d)" % len(notices))
    finally:
        rc = p.quit()
        log = open(os.path.join(work, "vexlora.log")).read()
        check("Unable to initialize SDL sound" in log, "no sound device: the sound notice is given")
        check("Unable to open the microphone" in log, "no sound device: the microphone notice is given")
        check(rc == 0, "no sound device: quits with 0 (got %s)" % rc)


def near_count(image, colour, tolerance=3):
    """Pixels within tolerance of a colour in every channel."""
    rgb = image.rgb
    n = 0
    for i in range(0, len(rgb), 3):
        if all(abs(rgb[i + c] - colour[c]) <= tolerance for c in range(3)):
            n += 1
    return n


def renderer_fallback_case(exe, rom3d, out):
    """The OpenGL 3.2 renderer chosen in the ini: drawn through GL when a context can be had;
    with no EGL vendor library (the window's own drawing is untouched) it cannot be made when the
    first 3D frame starts, and the game goes on with the software renderer and a notice. The raycasting example's upper screen is a 3D
    picture on a grey clear colour, black with the 3D layer left off."""
    if not os.path.exists(rom3d):
        skip_case("renderer fallback", "missing test image " + rom3d)
        return
    grey = (43, 43, 43)  # 41 in the console's colour, 45 through the window's conversion
    for name, env in (("gl", {}), ("no_gl", {"__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent.json"})):
        work = os.path.join(out, "renderer_" + name)
        os.makedirs(work, exist_ok=True)
        env = dict(env, MESA_SHADER_CACHE_DISABLE="true")
        p = Program(exe, rom3d, work, "[3D]\nRenderer=1\n[Video]\nWindow Size=1\n", env=env)
        try:
            # The notice may lie over part of the window.
            drawn = lambda im: near_count(im, grey, 5) > 15000
            image = wait_for(p, "running", drawn, seconds=20.0)
            check(drawn(image), "renderer %s: the 3D picture is drawn (%d grey pixels)"
                  % (name, near_count(image, grey, 5)))
            time.sleep(1.0)
            root_shot(work, "screen")
            # xdotool exits with 1 when it finds no window.
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^3D renderer$"],
                                   capture_output=True, text=True)
            notices = found.stdout.split() if found.returncode == 0 else []
            check(len(notices) == (1 if name == "no_gl" else 0),
                  "renderer %s: %d notice(s) about the renderer" % (name, len(notices)))
        finally:
            rc = p.quit()
            log = open(os.path.join(work, "vexlora.log")).read()
            said = 'The 3D renderer "OpenGL 3.2" could not be started; using the software renderer.' in log
            check(said == (name == "no_gl"), "renderer %s: the fallback is %s" % (name, "said" if said else "not said"))
            check(rc == 0, "renderer %s: quits with 0 (got %s)" % (name, rc))


def bad_image_case(exe, out):
    """A file that is no game: the reason in a message box, no crash, a normal quit."""
    work = os.path.join(out, "bad_image")
    os.makedirs(work, exist_ok=True)
    bad = os.path.join(work, "broken.nds")
    with open(bad, "wb") as f:
        f.write(b"\xff" * 4096)
    p = Program(exe, bad, work, "")
    time.sleep(1.0)
    alive = p.proc.poll() is None
    path = os.path.join(work, "box.xwd")
    with open(path, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f, check=True)
    xwd.read_xwd(path).crop(0, 0, 640, 480).write_png(os.path.join(work, "box.png"))
    os.remove(path)
    rc = p.quit()
    log = open(os.path.join(work, "vexlora.log")).read()
    check(alive, "bad image: the program keeps running")
    check("Could not open %s: it has an invalid game card header" % bad in log, "bad image: the reason is given")
    check(rc == 0, "bad image: quits with 0 from the message box (got %s)" % rc)


def archive_case(exe, rom, out):
    """Games in archives: with two candidates the chooser asks which (the first line taken with
    Enter), with one the game opens at once, a damaged archive is refused with the reason; the
    recent list keeps archive|member."""
    import zipfile
    work = os.path.join(out, "archive")
    os.makedirs(work, exist_ok=True)
    game = open(rom, "rb").read()
    two, one, cut = (os.path.join(work, n) for n in ("games.zip", "one.zip", "cut.zip"))
    with zipfile.ZipFile(two, "w") as z:
        z.writestr("readme.txt", "two games")
        z.writestr("b.nds", game)
        z.writestr("a.nds", game)
    with zipfile.ZipFile(one, "w") as z:
        z.writestr("readme.txt", "one game")
        z.writestr("c.nds", game)
    with open(cut, "wb") as f:
        f.write(open(two, "rb").read()[:200])
    full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
    running = lambda im: full(box(im, RED)) and full(box(im, BLUE))

    p = Program(exe, two, work, "")
    try:
        chooser = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Choose File in ZIP Archive$")
        time.sleep(0.5)
        root_shot(work, "chooser")
        run("xdotool", "windowfocus", "--sync", chooser.split()[0])
        run("xdotool", "key", "Return")
        image = wait_for(p, "chosen", running)
        check(running(image), "archive: the chosen game runs")
    finally:
        rc = p.quit()
        check(rc == 0, "archive: quits with 0 (got %s)" % rc)
    text = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    check("Recent Rom 0=%s|a.nds" % two in text, "archive: the recent list keeps games.zip|a.nds")

    p = Program(exe, one, work, "")
    try:
        image = wait_for(p, "single", running)
        check(running(image), "archive: a single candidate opens at once")
        check(not run("xdotool", "search", "--onlyvisible", "--name", "^Choose File").strip(),
              "archive: no chooser for a single candidate")
    except subprocess.CalledProcessError:
        pass  # xdotool exits 1 when no window matches
    finally:
        rc = p.quit()
        check(rc == 0, "archive: quits with 0 after the single candidate (got %s)" % rc)

    p = Program(exe, cut, work, "")
    time.sleep(1.0)
    alive = p.proc.poll() is None
    root_shot(work, "refused")
    rc = p.quit()
    log = open(os.path.join(work, "vexlora.log")).read()
    check(alive, "archive: a damaged archive leaves the program running")
    check("Could not open %s: " % cut in log, "archive: the refusal gives the reason")
    check(rc == 0, "archive: quits with 0 from the message box (got %s)" % rc)

    # A member that is no game is named as archive|member, not by its extracted copy; a folder
    # says that it is one.
    bad, folder = os.path.join(work, "badgame.zip"), os.path.join(work, "folder.nds")
    with zipfile.ZipFile(bad, "w") as z:
        z.writestr("sub/bad.nds", b"\xff" * 4096)
    os.makedirs(folder, exist_ok=True)
    for name, path, says in (("member", bad, "Could not open %s|sub/bad.nds: it has an invalid game card header" % bad),
                             ("folder", folder, "Could not open %s: it is a folder, not a file" % folder)):
        p = Program(exe, path, work, "")
        time.sleep(1.0)
        alive = p.proc.poll() is None
        root_shot(work, "refused_" + name)
        rc = p.quit()
        log = open(os.path.join(work, "vexlora.log")).read()
        check(alive, "archive: a refused %s leaves the program running" % name)
        check(says in log, "archive: the refused %s is named as given" % name)
        check(rc == 0, "archive: quits with 0 after the refused %s (got %s)" % (name, rc))


def start_xvfb(screen):
    """An X server of this run's own on the first free display (the server chooses it, so that
    tests started side by side never take the same one): the server and its DISPLAY value."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % screen,
                               "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read, "rb") as f:
        number = f.readline().strip()  # written once the server takes connections
    if not number:
        server.wait()
        print("desktop test: Xvfb did not start (exit %s)" % server.returncode)
        sys.exit(1)
    return server, ":" + number.decode()


def enter_xvfb(rom, what="the desktop test picture", screen=(1024, 768)):
    """Outside Xvfb: checks the tools, the font and the picture, runs this script again inside
    an X server of its own, with a home and settings folders of its own (so that desktop tests
    run side by side), and exits with its code. Inside: returns."""
    if os.environ.get("VL_DESKTOP_INNER"):
        return
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        skip_or_fail("missing " + ", ".join(missing))
    # The menus are Japanese: without a font for them they show as boxes.
    if not subprocess.run(["fc-list", ":lang=ja"], capture_output=True, text=True).stdout.strip():
        skip_or_fail("no font for the Japanese menu texts (scripts/setup installs one)")
    if not os.path.exists(rom):
        skip_or_fail(what + " is not built")
    home = tempfile.mkdtemp(prefix="vl-desktop-")
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    server, display = start_xvfb(screen)
    try:
        # The settings and data folders: HOME's (a Program gives its own run folders of its own).
        env = {k: v for k, v in os.environ.items() if k not in ("XAUTHORITY", "XDG_CONFIG_HOME", "XDG_DATA_HOME")}
        env.update(VL_DESKTOP_INNER="1", DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        r = subprocess.run([sys.executable, *sys.argv], env=env)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)
    sys.exit(r.returncode)


def case_name(case):
    name = case.__name__
    return name[:-len("_case")] if name.endswith("_case") else name


def chosen_cases(cases):
    """The cases this run runs: all, or the ones VL_DESKTOP_CASES names (a test split into shards
    that run side by side). VL_DESKTOP_ALL_CASES lists every shard's cases: a case of the script
    that no shard runs, or a name the script lacks, fails the shard."""
    wanted = os.environ.get("VL_DESKTOP_CASES")
    if wanted is None:
        return cases
    names = [case_name(c) for c in cases]
    every = os.environ.get("VL_DESKTOP_ALL_CASES", wanted).split(",")
    unknown = [n for n in every if n not in names]
    unrun = [n for n in names if n not in every]
    if unknown or unrun:
        print("desktop test: shards name cases the script lacks (%s) or leave cases out (%s)" %
              (", ".join(unknown), ", ".join(unrun)))
        sys.exit(1)
    return [c for c in cases if case_name(c) in wanted.split(",")]


def cases_per_language(bases, languages):
    """A case of each base(exe, rom, out, language) for each language, named after the base with
    the language's first two letters before its "_case" (console_case: console_en_case)."""
    out = []
    for base in bases:
        for lang in languages:
            def case(exe, rom, o, base=base, lang=lang):
                base(exe, rom, o, lang)
            case.__name__ = base.__name__.replace("_case", "_" + lang[:2] + "_case")
            out.append(case)
    return out


def run_cases(cases, what="the desktop test picture", screen=(1024, 768)):
    """The test scripts' main: program, picture and shot folder from the command line, inside
    Xvfb (a screen of that size), each case chosen (chosen_cases) in turn, the failures counted."""
    exe, rom, out = [os.path.abspath(a) for a in sys.argv[1:4]]
    enter_xvfb(rom, what, screen)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    chosen = chosen_cases(cases)
    for case in chosen:
        before = len(skipped)
        case(exe, rom, out)
        if len(skipped) > before:
            print("case %s skipped" % case_name(case))
    print("%d failure(s), %d case(s) skipped; screenshots in %s" % (len(failures), len(skipped), out))
    if failures:
        sys.exit(1)
    sys.exit(77 if chosen and len(skipped) >= len(chosen) else 0)


def main():
    testroms = os.path.abspath(sys.argv[4])
    keys = "[Controls]\nA=88\n"

    # Vertical: upper above lower, touch (x, y) at the lower screen's (left + x, top + y).
    def vertical_case(exe, rom, out):
        layout_case(exe, rom, out, "vertical", "[Video]\nWindow Size=1\n" + keys,
                    lambda r, b: r[0] == b[0] and r[3] == b[1],
                    lambda b, x, y: (b[0] + x + 0.5, b[1] + y + 0.5), (256, 192))

    # Side by side at twice the size: upper left of lower; each touch pixel is 2 x 2.
    def horizontal_case(exe, rom, out):
        layout_case(exe, rom, out, "horizontal", "[Video]\nLCDsLayout=1\nWindow Size=2\n" + keys,
                    lambda r, b: r[2] == b[0] and r[1] == b[1],
                    lambda b, x, y: (b[0] + 2 * x + 1, b[1] + 2 * y + 1), (512, 384))

    # Turned by 90 degrees clockwise: the lower screen on the left, its top edge at the right.
    def rotated90_case(exe, rom, out):
        layout_case(exe, rom, out, "rotated90",
                    "[Video]\nWindow Rotate=90\nWindow Rotate Set=90\nWindow Size=1\n" + keys,
                    lambda r, b: b[2] == r[0] and r[1] == b[1],
                    lambda b, x, y: (b[2] - y - 0.5, b[1] + x + 0.5), (192, 256))

    def renderer_case(exe, rom, out):
        renderer_fallback_case(exe, os.path.join(testroms, "homebrew", "raycasting_example_1.nds"), out)

    def bad_file_case(exe, rom, out):
        bad_image_case(exe, out)

    run_cases([vertical_case, horizontal_case, rotated90_case, hotkey_tap_case, sound_case, window_case,
               filter_case, avi_case, microphone_case, no_sound_device_case, renderer_case, bad_file_case,
               archive_case])


if __name__ == "__main__":
    main()
