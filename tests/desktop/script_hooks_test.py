#!/usr/bin/env python3
"""Scripts that never give control back, as a person meets them under Xvfb with a window manager,
each in English and in Japanese:

- a script that set a hook of its own (debug.sethook with a count) and loops: its window gains
  "<BUSY>", Stop stops it, and SIGTERM ends the program through its shut-down;
- a script that loops on library calls (each a single instruction to Lua): "<BUSY>" comes after
  the first second, not after millions of instructions, and Stop stops it;
- a script whose hook function never returns (Lua runs it with hooks off, so nothing in the
  program reaches it): SIGTERM still ends the program within seconds, its WAV file finished.

usage: script_hooks_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_test as cs  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

OWN_HOOK = 'debug.sethook(function() end, "", 1000)\nwhile true do end\n'
# Each call some tens of microseconds: Lua's instructions come slowly, the clock runs as ever.
LIBRARY_LOOP = 'local s\nwhile true do s = string.rep("x", 20000) end\n'
# A second of frames (the window is up and drawn), then held for good.
HELD = ('for i = 1, 60 do emu.frameadvance() end\nio.open("started", "w"):close()\n'
        'debug.sethook(function() while true do end end, "", 1000)\nwhile true do end\n')


def script_window(d):
    """The script window in a dump (a plain widget to it: found by its title)."""
    return next((w for w in (d or {}).get("windows", []) if w["title"].startswith("desktop.lua")), None)


def wait_busy(p, name):
    data = p.wait_ui(lambda d: script_window(d) and script_window(d)["title"] == "desktop.lua <BUSY>", 60.0)
    w = script_window(data)
    dt.check(w is not None and w["title"] == "desktop.lua <BUSY>",
             "%s: the looping script's window is marked busy (%r)" % (name, w and w["title"]))
    if w:
        dt.check(cs.x_title(w) == "desktop.lua <BUSY>",
                 "%s: and so is its title on the screen (%r)" % (name, cs.x_title(w)))
    return w


def stop_button(w):
    return next((b for b in (w or {}).get("buttons", []) if b["text"] == "Stop"), None)


def click_stop(p, name):
    """Stop clicked where the window shows it now: two dumps in a row agree on its place (the
    window manager may still be placing the window)."""
    last = [None]

    def settled(d):
        b = stop_button(script_window(d))
        place = b and (b["x"], b["y"])
        same = place is not None and place == last[0]
        last[0] = place
        return same
    data = p.wait_ui(settled, 30.0)
    b = stop_button(script_window(data))
    dt.check(b is not None, "%s: the window has its Stop button" % name)
    if b:
        lt.click(b["x"], b["y"])
    return b is not None


def start(exe, rom, out, name, lang, script):
    """The program with the game and the looping script started at once; its work folder."""
    work = os.path.join(out, name)
    os.makedirs(work, exist_ok=True)
    ini = "[Video]\nWindow Size=1\n" + cs.with_autoload(work, script)
    return lt.Program(exe, rom, work, ini, lt.env_for(lang)), work


def stop_case(exe, rom, out, lang, kind, script):
    name = "%s_stop_%s" % (kind, lang[:2])
    with cs.window_manager():
        p, work = start(exe, rom, out, name, lang, script)
        try:
            if not wait_busy(p, name):
                return
            dt.root_shot(work, "busy")
            if not click_stop(p, name):
                return
            data = p.wait_ui(lambda d: script_window(d) and script_window(d)["title"] == "desktop.lua", 30.0)
            w = script_window(data)
            dt.check(w is not None and w["title"] == "desktop.lua",
                     "%s: stopped, the mark goes (%r)" % (name, w and w["title"]))
            dt.check(w is not None and any("script stopped." in t for t in w["texts"]),
                     "%s: the window says the script stopped" % name)
            dt.root_shot(work, "stopped")
            # The game runs on once the script has ended (the script window may cover its right part).
            shown = lambda im: (lambda b: b is not None and b[3] - b[1] == 192)(dt.box(im, dt.RED))
            image = dt.wait_for(p, "running", shown, 30.0)
            dt.check(shown(image), "%s: the game's picture is there" % name)
        finally:
            rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def sigterm_case(exe, rom, out, lang):
    name = "own_hook_sigterm_" + lang[:2]
    with cs.window_manager():
        p, work = start(exe, rom, out, name, lang, OWN_HOOK)
        try:
            wait_busy(p, name)
            dt.root_shot(work, "busy")
        finally:
            # SIGTERM, waiting up to 30 s for the end.
            try:
                rc = p.quit()
            except Exception as e:  # noqa: BLE001 - a hang is the failure this case looks for
                p.proc.kill()
                p.proc.wait()
                rc = "still running after SIGTERM (%s)" % type(e).__name__
        dt.check(rc == 0, "%s: SIGTERM ends the program through its shut-down (got %s)" % (name, rc))


def held_case(exe, rom, out, lang):
    name = "held_sigterm_" + lang[:2]
    with cs.window_manager():
        work = os.path.join(out, name)
        os.makedirs(work, exist_ok=True)
        wav = os.path.join(work, "run.wav")
        started = os.path.join(work, "lua", "started")  # scripts run in their own folder
        ini = "[Video]\nWindow Size=1\n" + cs.with_autoload(work, HELD)
        p = dt.Program(exe, rom, work, ini, extra=["--wav", wav],
                       env=dict(lt.env_for(lang), VEXLORA_UI_DUMP=os.path.join(work, "dump.json")))
        deadline = time.time() + 60
        while not os.path.exists(started) and time.time() < deadline and p.proc.poll() is None:
            time.sleep(0.05)
        dt.check(os.path.exists(started), "%s: the script ran its frames and holds the program" % name)
        time.sleep(0.5)
        dt.root_shot(work, "held")
        began = time.time()
        try:
            rc = p.quit()
        except subprocess.TimeoutExpired:
            p.proc.kill()
            p.proc.wait()
            rc = "still running 30 s after SIGTERM"
        took = time.time() - began
        dt.check(rc == 0 and took < 15, "%s: SIGTERM ends the held program with 0 (got %s after %.1f s)"
                 % (name, rc, took))
        with open(os.path.join(work, "vexlora.log"), errors="replace") as f:
            log = f.read()
        dt.check("did not give way" in log, "%s: the program says the script held it (%r)" % (name, log[-400:]))
        with open(wav, "rb") as f:
            data = f.read()
        whole = len(data) > 44 and struct.unpack_from("<I", data, 4)[0] == len(data) - 8 and \
            struct.unpack_from("<I", data, 40)[0] == len(data) - 44
        dt.check(whole, "%s: the WAV file is finished, its sizes those of its %d bytes" % (name, len(data)))


def cases():
    out = []
    for lang in (cs.ENGLISH, cs.JAPANESE):
        short = lang[:2]

        def own_hook(exe, rom, o, lang=lang):
            stop_case(exe, rom, o, lang, "own_hook", OWN_HOOK)

        def sigterm(exe, rom, o, lang=lang):
            sigterm_case(exe, rom, o, lang)

        def library(exe, rom, o, lang=lang):
            stop_case(exe, rom, o, lang, "library_loop", LIBRARY_LOOP)
        own_hook.__name__ = "own_hook_stop_%s_case" % short
        sigterm.__name__ = "own_hook_sigterm_%s_case" % short
        def held(exe, rom, o, lang=lang):
            held_case(exe, rom, o, lang)
        library.__name__ = "library_loop_stop_%s_case" % short
        held.__name__ = "held_sigterm_%s_case" % short
        out += [own_hook, sigterm, library, held]
    return out


if __name__ == "__main__":
    dt.run_cases(cases())
