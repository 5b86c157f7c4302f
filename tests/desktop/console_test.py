#!/usr/bin/env python3
"""The debug console, a busy script, the keys after a menu and the still picture, as a person
meets them under Xvfb, each in English and in Japanese:

- the console window (opened at the start by the settings file) shows every line the program
  writes to its standard output and standard error: the start-up's lines written before it
  opened, a script's line to each stream, the speed hotkey's line; each line still reaches the
  program's own output once; Pause pressed in the console pauses and resumes the game, Ctrl+C
  there does not end the program;
- a script window whose script loops for good gains "<BUSY>" in its title and loses it when
  Stop is clicked;
- under a window manager, a menu opened with the mouse and closed with Escape leaves the keys to
  the game and the hotkeys (a game key, Page Down, Tab held);
- paused, a picture that has not changed is not drawn again (the view's presentations counted in
  the window dump); a change while paused is drawn.

usage: console_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import contextlib
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402
import window_place_test as wp  # noqa: E402

KEYS = "[Controls]\nA=88\n"
ENGLISH, JAPANESE = "en_US.UTF-8", "ja_JP.UTF-8"


def item(data, id_):
    """The main window's menu item of that command in a dump, or None."""
    def walk(items):
        for i in items:
            if i.get("id") == id_:
                return i
            found = walk(i.get("items", []))
            if found:
                return found
        return None
    for w in (data or {}).get("windows", []):
        if w["class"] == "MainWindow":
            for m in w["menus"]:
                found = walk(m["items"])
                if found:
                    return found
    return None


def paused(p):
    """Whether Emulation > Pause is ticked, from a dump begun now; None without one."""
    i = item(p.ui(), 113)
    return None if i is None else i["checked"]


def window_of(data, cls):
    found = [w for w in (data or {}).get("windows", []) if w["class"] == cls]
    return found[0] if found else None


def console_text(p):
    w = window_of(p.ui(), "ConsoleWindow")
    return "\n".join(w["texts"]) if w else ""


def with_autoload(work, script):
    """The settings that start the game's own script (desktop.lua in the run's script folder)."""
    folder = os.path.join(work, "lua")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "desktop.lua"), "w") as f:
        f.write(script)
    return "[Scripting]\nAutoLoad=1\n[PathSettings]\nLua=%s\n" % folder


@contextlib.contextmanager
def window_manager():
    """A window manager for the case's windows (their titles drawn, the focus as a person has it)."""
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    if manager:
        dt.wait_for_window_manager(manager)
    try:
        yield
    finally:
        if manager:
            manager.terminate()
            manager.wait()


def x_title(window):
    """The title the window has on the X server (what the window manager draws)."""
    try:
        return dt.run("xdotool", "getwindowname", window["id"]).rstrip("\n")
    except subprocess.CalledProcessError:
        return None


def full(b, w=256):
    return b is not None and (b[2] - b[0], b[3] - b[1]) == (w, w * 3 // 4)


CONSOLE_SCRIPT = """io.stderr:write("desktop.lua: a line to standard error\\n")
io.stdout:write("desktop.lua: a line to standard output\\n")
io.stdout:flush()
"""
# Written by the program itself: at start-up before the console opened, and by the speed hotkey.
PROGRAM_LINES = ["Attempting change to 3d core to: ", "CPU mode: ", "WIFI: MAC Address = ", " was successful",
                 "desktop.lua: a line to standard error", "desktop.lua: a line to standard output"]


def console_case(exe, rom, out, lang):
    name = "console_" + lang[:2]
    work = os.path.join(out, name)
    os.makedirs(work, exist_ok=True)
    ini = ("[Video]\nWindow Size=1\n[Console]\nShow=1\nPosX=280\nPosY=290\nWidth=600\nHeight=420\n" + KEYS +
           with_autoload(work, CONSOLE_SCRIPT))
    p = lt.Program(exe, rom, work, ini, lt.env_for(lang))
    try:
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
        data = p.wait_window("ConsoleWindow")
        dt.check(bool(data), "%s: the console opens at the start" % name)
        if not data:
            return
        title = {ENGLISH: "Console", JAPANESE: "コンソール"}[lang]
        dt.check(data[0]["title"] == title, "%s: titled %r (%r)" % (name, title, data[0]["title"]))
        text = dt.until(lambda: console_text(p), lambda t: all(s in t for s in PROGRAM_LINES))
        for s in PROGRAM_LINES:
            dt.check(s in text, "%s: shows the program's %r" % (name, s))
        # A line written while it is open: the speed hotkey's.
        p.keys("equal")
        text = dt.until(lambda: console_text(p), lambda t: "Throttle fps scaling increased to:" in t)
        dt.check("Throttle fps scaling increased to:" in text, "%s: shows the speed hotkey's line" % name)
        p.keys("minus")
        console = dt.focus_window(p, data[0]["id"])
        dt.check(paused(p) is False, "%s: the game runs before Pause" % name)
        lines_before = console_text(p).count("Emulation paused")
        dt.run("xdotool", "key", "Pause")
        dt.check(dt.until(lambda: paused(p), lambda v: v is True), "%s: Pause in the console pauses the game" % name)
        lt.window_shot(work, "console", {"id": console})
        dt.run("xdotool", "key", "Pause")
        dt.check(dt.until(lambda: paused(p), lambda v: v is False) is False,
                 "%s: Pause again resumes it" % name)
        dt.check(console_text(p).count("Emulation paused") == lines_before,
                 "%s: the console's Pause writes no log line" % name)
        dt.run("xdotool", "key", "ctrl+c")
        time.sleep(0.5)
        dt.check(p.proc.poll() is None and p.ui() is not None, "%s: Ctrl+C in the console ends nothing" % name)
    finally:
        rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))
    with open(os.path.join(work, "vexlora.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    for s in PROGRAM_LINES + ["Throttle fps scaling increased to:"]:
        dt.check(log.count(s) == 1, "%s: the program's own output still has %r once (%d)" % (name, s, log.count(s)))


# After the console has opened: a line without end, 300 lines in one frame (print goes to the
# script's window), then a progress line started again with a carriage return each frame.
LINES_SCRIPT = """for _ = 1, 30 do emu.frameadvance() end
io.stderr:write(string.rep("0123456789", 500))
io.stderr:write("\\n")
emu.frameadvance()
for i = 1, 300 do io.stdout:write(string.format("burst line %03d\\n", i)) end
io.stdout:flush()
for f = 1, 60 do
    emu.frameadvance()
    io.stderr:write("\\rprogress " .. f .. " of 60")
end
"""


def console_lines_case(exe, rom, out, lang):
    name = "console_lines_" + lang[:2]
    work = os.path.join(out, name)
    os.makedirs(work, exist_ok=True)
    ini = ("[Video]\nWindow Size=1\n[Console]\nShow=1\nPosX=280\nPosY=0\nWidth=600\nHeight=700\n" +
           with_autoload(work, LINES_SCRIPT))
    with window_manager():
        p = lt.Program(exe, rom, work, ini, lt.env_for(lang))
        try:
            text = dt.until(lambda: console_text(p), lambda t: t.endswith("progress 60 of 60"), 30.0)
            lines = text.split("\n")
            burst = [x for x in lines if x.startswith("burst line ")]
            dt.check(burst == ["burst line %03d" % i for i in range(1, 301)],
                     "%s: the 300 lines of one frame are all shown, in order (%d)" % (name, len(burst)))
            lost = {ENGLISH: "lines lost", JAPANESE: "行が失われました"}[lang]
            dt.check(lost not in text, "%s: and no line is said lost" % name)
            progress = [x for x in lines if "progress" in x]
            dt.check(progress == ["progress 60 of 60"], "%s: the progress line is one line, its last state (%r)"
                     % (name, progress[:3]))
            # (The dump holds the console's last 8000 characters: the cut line's end.)
            long_line = lines[lines.index(burst[0]) - 2:lines.index(burst[0])] if burst else []
            dt.check(len(long_line) == 2 and long_line[0].endswith("9\u2026") and long_line[1] == "0123456789" * 100,
                     "%s: the line without end is cut at 4000 characters with a mark (%r)"
                     % (name, [(len(x), x[-3:]) for x in long_line]))
            w = window_of(p.ui(), "ConsoleWindow")
            if w:
                dt.run("xdotool", "windowraise", w["id"])  # over the script's window
                lt.window_shot(work, "console_lines", w)
        finally:
            rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


# The desktop's opener (xdg-open) as the test's own: an editor that stays open after the program
# has ended and then writes to its output and error, recording how it ended.
FAKE_OPENER = """#!/usr/bin/env python3
import os, signal, sys, time
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
record, ended = os.environ["VL_TEST_EDITOR_RECORD"], os.environ["VL_TEST_EDITOR_WAIT"]
editor = os.fork()
if editor == 0:
    open(record + ".started", "w").close()
    deadline = time.time() + 60
    while not os.path.exists(ended) and time.time() < deadline:
        time.sleep(0.05)
    os.write(1, b"editor: a line after the program ended\\n")
    os.write(2, b"editor: an error after the program ended\\n")
    os._exit(0)
_, status = os.waitpid(editor, 0)
with open(record, "w") as f:
    how = "signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status) else "exit %d" % os.WEXITSTATUS(status)
    f.write(how + " " + sys.argv[1])
"""
EDITOR_SCRIPT = """os.execute("echo os.execute: a line from the shell")
while true do emu.frameadvance() end
"""


def editor_case(exe, rom, out, lang):
    name = "editor_" + lang[:2]
    work = os.path.join(out, name)
    os.makedirs(work, exist_ok=True)
    opener = os.path.join(work, "bin", "xdg-open")
    os.makedirs(os.path.dirname(opener), exist_ok=True)
    with open(opener, "w") as f:
        f.write(FAKE_OPENER)
    os.chmod(opener, 0o755)
    record, ended = os.path.join(work, "editor.txt"), os.path.join(work, "ended")
    for f in (record, record + ".started", ended):
        if os.path.exists(f):
            os.remove(f)
    env = lt.env_for(lang, PATH=os.path.dirname(opener) + os.pathsep + os.environ["PATH"],
                     VL_TEST_EDITOR_RECORD=record, VL_TEST_EDITOR_WAIT=ended)
    ini = "[Video]\nWindow Size=1\n[Console]\nShow=1\n" + with_autoload(work, EDITOR_SCRIPT)
    with window_manager():
        p = lt.Program(exe, rom, work, ini, env)
        try:
            text = dt.until(lambda: console_text(p), lambda t: "os.execute: a line from the shell" in t, 20.0)
            dt.check("os.execute: a line from the shell" in text, "%s: a script's os.execute shows in the console" % name)
            script = lambda d: next((w for w in (d or {}).get("windows", []) if w["title"].startswith("desktop.lua")),
                                    None)
            data = p.wait_ui(lambda d: script(d) and any(b["text"] == "Edit" for b in script(d)["buttons"]), 20.0)
            edit = [b for b in script(data)["buttons"] if b["text"] == "Edit"] if script(data) else []
            dt.check(bool(edit), "%s: the script window has its Edit button" % name)
            if edit:
                dt.focus_window(p, script(data)["id"])
                lt.click(edit[0]["x"], edit[0]["y"])
            started = dt.until(lambda: os.path.exists(record + ".started"), lambda v: v, 20.0)
            dt.check(started, "%s: Edit starts the desktop's editor" % name)
        finally:
            rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))
    open(ended, "w").close()
    how = dt.until(lambda: open(record).read() if os.path.exists(record) else "", lambda v: v, 30.0)
    dt.check(how.startswith("exit 0 file://") and how.endswith("/desktop.lua"),
             "%s: the editor writes after the program has ended and is not killed for it (%r)" % (name, how))
    with open(os.path.join(work, "vexlora.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    for line in ("editor: a line after the program ended", "editor: an error after the program ended",
                 "os.execute: a line from the shell"):
        dt.check(log.count(line) == 1, "%s: the program's own output has %r once" % (name, line))


def busy_case(exe, rom, out, lang):
    name = "busy_" + lang[:2]
    work = os.path.join(out, name)
    os.makedirs(work, exist_ok=True)
    ini = "[Video]\nWindow Size=1\n" + with_autoload(work, "while true do end\n")
    with window_manager():
        busy_steps(exe, rom, work, ini, name, lang)


def busy_steps(exe, rom, work, ini, name, lang):
    p = lt.Program(exe, rom, work, ini, lt.env_for(lang))
    try:
        # (Script windows are plain widgets to the dump: found by their title.)
        script = lambda d: next((w for w in (d or {}).get("windows", []) if w["title"].startswith("desktop.lua")),
                                None)
        data = p.wait_ui(lambda d: script(d) and script(d)["title"] == "desktop.lua <BUSY>", 20.0)
        w = script(data)
        dt.check(w is not None and w["title"] == "desktop.lua <BUSY>",
                 "%s: the looping script's window is marked busy (%r)" % (name, w and w["title"]))
        if not w:
            return
        dt.check(x_title(w) == "desktop.lua <BUSY>", "%s: and so is its title on the screen (%r)" % (name, x_title(w)))
        # Beside the main window, wherever the window manager put it (it still answers): its buttons
        # are clicked where they stand once the program has seen its window move (a busy script
        # lets the window answer only now and then: a loaded machine takes long).
        place = lambda d: script(d) and (script(d)["x"], script(d)["y"])
        before = place(data)
        dt.run("xdotool", "windowmove", "--sync", w["id"], "500" if abs(before[0] - 600) < 60 else "600", "40")
        # (Where the X server has its inside: the program may see a move in steps.)
        moved = lambda d: place(d) and place(d) != before and place(d) == wp.geometry(w["id"])[:2]
        data = p.wait_ui(lambda d: moved(d) and script(d)["buttons"], 30.0)
        dt.check(bool(data and moved(data)), "%s: the window moves (%s to %s)" % (name, before, place(data)))
        w = script(data) or w
        dt.root_shot(work, "busy")
        stop = [b for b in w["buttons"] if b["text"] == "Stop"]
        dt.check(bool(stop), "%s: the window has its Stop button" % name)
        if not stop:
            return
        lt.click(stop[0]["x"], stop[0]["y"])
        data = p.wait_ui(lambda d: script(d) and script(d)["title"] == "desktop.lua", 30.0)
        w = script(data)
        dt.check(w is not None and w["title"] == "desktop.lua",
                 "%s: stopped, the mark goes (%r)" % (name, w and w["title"]))
        dt.check(w is not None and any("script stopped." in t for t in w["texts"]),
                 "%s: the window says the script stopped" % name)
        if w:
            dt.check(x_title(w) == "desktop.lua", "%s: on the screen too (%r)" % (name, x_title(w)))
            dt.root_shot(work, "stopped")
        # The game runs on once the main chunk has ended.
        image = dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)), 30.0)
        dt.check(full(dt.box(image, dt.RED)), "%s: the game's picture is there" % name)
    finally:
        rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def menu_keys_case(exe, rom, out, lang):
    name = "menu_keys_" + lang[:2]
    with window_manager():
        menu_keys_steps(exe, rom, os.path.join(out, name), name, lang)


def menu_keys_steps(exe, rom, work, name, lang):
    p = lt.Program(exe, rom, work, "[Video]\nWindow Size=1\n" + KEYS, lt.env_for(lang))
    try:
        dt.wait_for(p, "before", lambda im: full(dt.box(im, dt.RED)))
        p.focus()
        # The first menu's title clicked open, closed with Escape.
        first = p.main_window()["menus"][0]
        dt.run("xdotool", "mousemove", str(first["x"]), str(first["y"]), "click", "1")
        data = p.wait_ui(lambda d: d["popups"], 5.0)
        dt.check(bool(data and data["popups"]), "%s: a click opens the first menu" % name)
        dt.root_shot(work, "menu_open")
        dt.run("xdotool", "key", "Escape")
        data = p.wait_ui(lambda d: not d["popups"], 5.0)
        dt.check(bool(data) and not data["popups"], "%s: Escape closes it" % name)
        # The game's key: X is A, which turns the upper screen green.
        dt.run("xdotool", "keydown", "x")
        image = dt.wait_for(p, "game_key", lambda im: full(dt.box(im, dt.GREEN)), 5.0)
        dt.root_shot(work, "game_key_screen")
        dt.run("xdotool", "keyup", "x")
        dt.check(full(dt.box(image, dt.GREEN)), "%s: after the menu, X reaches the game" % name)
        # A hotkey: Page Down swaps the screens.
        dt.run("xdotool", "key", "Next")
        swapped = lambda im: full(dt.box(im, dt.RED)) and full(dt.box(im, dt.BLUE)) and \
            dt.box(im, dt.RED)[1] > dt.box(im, dt.BLUE)[1]
        image = dt.wait_for(p, "swapped", swapped, 5.0)
        dt.check(swapped(image), "%s: after the menu, Page Down swaps the screens" % name)
        # Tab held fast-forwards (past real time, or faster than before on a loaded machine).
        fast, before, want = ct.tab_held(p)
        dt.check(fast is not None and fast >= want, "%s: after the menu, Tab held fast-forwards (x%s, x%s before)"
                 % (name, fast, before))
    finally:
        rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def presentations(p):
    main = p.main_window()
    return main.get("presentations") if main else None


def still_picture_case(exe, rom, out, lang):
    name = "still_picture_" + lang[:2]
    work = os.path.join(out, name)
    # The frame counter on the screens: the overlay is drawn afresh at every look while paused.
    p = lt.Program(exe, rom, work, "[Video]\nWindow Size=1\n[Display]\nFrameCounter=1\n", lt.env_for(lang))
    try:
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
        n0 = presentations(p)
        n1 = dt.until(lambda: presentations(p), lambda n: n is None or n0 is None or n >= n0 + 5)
        dt.check(n0 is not None and n1 is not None and n1 >= n0 + 5,
                 "%s: running, the picture is presented as the frames come (%s to %s)" % (name, n0, n1))
        p.keys("Pause")
        dt.check(dt.until(lambda: paused(p), lambda v: v is True) is True, "%s: Pause pauses" % name)
        time.sleep(0.5)
        n2 = presentations(p)
        time.sleep(2.0)
        n3 = presentations(p)
        dt.check(n2 is not None and n3 is not None and n3 - n2 <= 1,
                 "%s: paused, the still picture is not drawn again (%s to %s in 2 s)" % (name, n2, n3))
        p.shot("paused")
        # A change while paused is drawn: Page Down swaps the screens.
        p.keys("Next")
        swapped = lambda im: full(dt.box(im, dt.RED)) and full(dt.box(im, dt.BLUE)) and \
            dt.box(im, dt.RED)[1] > dt.box(im, dt.BLUE)[1]
        image = dt.wait_for(p, "swapped", swapped, 5.0)
        dt.check(swapped(image), "%s: paused, swapping the screens is shown" % name)
        dt.check((presentations(p) or 0) > n3, "%s: and presented" % name)
    finally:
        rc = p.quit()
    dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def cases():
    return dt.cases_per_language((console_case, console_lines_case, editor_case, busy_case, menu_keys_case, still_picture_case), (ENGLISH, JAPANESE))


def main():
    dt.run_cases(cases())


if __name__ == "__main__":
    main()
