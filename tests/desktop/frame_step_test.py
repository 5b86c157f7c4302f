#!/usr/bin/env python3
"""The frame step both front ends share, as a person uses the desktop program, under Xvfb, with
the desktop test picture (tests/roms/desktop):
- a movie and a script whose before-frame function sets the pad and reads it, played by the
  headless runner and by the desktop program (the script typed into a script window while the
  game is paused, then the game unpaused), note the same pad and key register on every frame;
- emu.wait() in a script on a paused game advances no frame;
- the emulator options of the command line win over the settings file: --jit-enable and
  --gpu-resolution-multiplier 2 run the recompiler at twice the resolution (the AVI recorded
  from the start is 512 x 768) where the ini says interpreter at 1x.

usage: frame_step_test.py VEXLORA DESKTOP_ROM OUTDIR HEADLESS"""
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import scripts_search_test as st  # noqa: E402

MOVIE_FRAMES = 150
# The movie holds A on 20-49 and A+B on 80-119; the script's B is refused while it plays.
KEYS = "20:A 50: 80:A+B 120:"
SCRIPT = """-- Per frame: the frame, the pad the before-frame function read, the pad and KEYINPUT after it.
local log = io.open("%s", "w")
local before = "?"
local function pad(j) return (j.A and "A" or "-") .. (j.B and "B" or "-") end
emu.registerbefore(function()
    joypad.set({B = true})
    before = pad(joypad.get())
end)
emu.registerafter(function()
    if emu.framecount() > %d then return end
    log:write(string.format("%%d %%s %%s %%04X\\n", emu.framecount(), before, pad(joypad.get()),
                            memory.readword(0x04000130)))
    log:flush()
end)
"""
WAIT_SCRIPT = """-- emu.wait on a paused game: the frame count before and after a hundred waits.
local first = emu.framecount()
for i = 1, 100 do emu.wait() end
local f = io.open("%s", "w")
f:write(first .. " " .. emu.framecount() .. "\\n")
f:close()
"""
INI = "[Video]\nWindow Size=1\n[Hotkeys]\nNewLuaScript=120\n"


def lines(path):
    return open(path).read().split("\n")[:-1] if os.path.exists(path) else []


def type_script(p, path, title):
    """A new script window (F9) running the script at path; the window or None."""
    w = st.open_script_window(p)
    dt.check(w is not None, "frame step: the hotkey opens a script window")
    if w is None:
        return None
    dt.run("xdotool", "windowfocus", "--sync", w)
    dt.run("xdotool", "type", "--delay", "20", path)
    return st.window_named(title)


def movie_script_case(exe, rom, out, headless):
    work = os.path.join(out, "movie_script")
    os.makedirs(work)
    movie = os.path.join(work, "keys.dsm")
    subprocess.run([headless, rom, "--frames", str(MOVIE_FRAMES), "--keys", KEYS, "--record-movie", movie],
                   check=True, capture_output=True)
    headless_log, desktop_log = os.path.join(work, "headless.txt"), os.path.join(work, "desktop.txt")
    for name, log in (("headless.lua", headless_log), ("desktop.lua", desktop_log)):
        with open(os.path.join(work, name), "w") as f:
            f.write(SCRIPT % (log, MOVIE_FRAMES))
    subprocess.run([headless, rom, "--frames", str(MOVIE_FRAMES + 10), "--play-movie", movie,
                    "--lua", os.path.join(work, "headless.lua")], check=True, capture_output=True)
    want = lines(headless_log)
    dt.check(len(want) == MOVIE_FRAMES, "frame step: the headless runner logged every frame (%d)" % len(want))
    dt.check("30 A- A- 03FE" in want and "100 AB AB 03FC" in want and "60 -- -- 03FF" in want,
             "frame step: the headless script sees the movie's pad, not its own B")

    p = dt.Program(exe, rom, work, INI, extra=("--play-movie", movie, "--start-paused"))
    try:
        dt.check(type_script(p, os.path.join(work, "desktop.lua"), "^desktop.lua$") is not None,
                 "frame step: the typed path runs the script")
        time.sleep(1)
        p.keys("Pause")
        deadline = time.time() + 30
        while time.time() < deadline and len(lines(desktop_log)) < MOVIE_FRAMES:
            time.sleep(0.3)
        got = lines(desktop_log)
        dt.root_shot(work, "movie_script")
        dt.check(p.quit() == 0, "frame step: the program ends normally")
    finally:
        if p.proc.poll() is None:
            p.proc.kill()
            p.proc.wait()
    # The script started on the paused first frame: the desktop logs the same frames from there.
    dt.check(len(got) >= MOVIE_FRAMES - 1, "frame step: the desktop logged the movie's frames (%d)" % len(got))
    wrong = [g for g in got if g not in want]
    dt.check(not wrong, "frame step: the desktop's frames match the headless runner's (first differences: %s)"
             % wrong[:3])


def wait_paused_case(exe, rom, out):
    work = os.path.join(out, "wait_paused")
    os.makedirs(work)
    result = os.path.join(work, "frames.txt")
    script = os.path.join(work, "wait.lua")
    with open(script, "w") as f:
        f.write(WAIT_SCRIPT % result)
    p = dt.Program(exe, rom, work, INI, extra=("--start-paused",))
    try:
        type_script(p, script, "^wait.lua")
        deadline = time.time() + 15
        while time.time() < deadline and not lines(result):
            time.sleep(0.3)
        got = lines(result)
        dt.check(p.quit() == 0, "wait: the program ends normally")
    finally:
        if p.proc.poll() is None:
            p.proc.kill()
            p.proc.wait()
    first, last = got[0].split() if got else ("?", "!")
    dt.check(got and first == last, "wait: emu.wait() on a paused game runs no frame (%s)" % got)


def options_case(exe, rom, out):
    work = os.path.join(out, "options")
    os.makedirs(work)
    avi = os.path.join(work, "run.avi")
    p = dt.Program(exe, rom, work, "[Emulation]\nCPUmode=0\n[3D]\nPrescaleHD=1\n",
                   extra=("--jit-enable", "--gpu-resolution-multiplier", "2", "--avi", avi, "--frames", "30"))
    rc = p.proc.wait(timeout=60)
    p.log.close()
    log = open(os.path.join(work, "vexlora.log"), errors="replace").read()
    modes = [line for line in log.split("\n") if line.startswith("CPU mode: ")]
    dt.check(rc == 0, "options: quits by itself with 0 (got %s)" % rc)
    dt.check(modes and all(m == "CPU mode: JIT" for m in modes), "options: the recompiler runs (%s)" % modes)
    data = open(avi, "rb").read() if os.path.exists(avi) else b""
    at = data.find(b"avih")
    size = struct.unpack("<II", data[at + 40:at + 48]) if at >= 0 else None
    dt.check(size == (512, 768), "options: the screens are rendered at 2x (AVI %s)" % (size,))


def main():
    exe, rom, out, headless = [os.path.abspath(a) for a in sys.argv[1:5]]
    dt.enter_xvfb(rom)
    import shutil
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    movie_script_case(exe, rom, out, headless)
    wait_paused_case(exe, rom, out)
    options_case(exe, rom, out)
    print("%d failure(s); screenshots in %s" % (len(dt.failures), out))
    sys.exit(1 if dt.failures else 0)


if __name__ == "__main__":
    main()
