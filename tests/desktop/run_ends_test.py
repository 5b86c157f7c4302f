#!/usr/bin/env python3
"""How runs of the desktop program end, in English and in Japanese: a --frames run ends at once
when the game powers itself off before its count (or stops on a processor exception); a box a --frames run would show says its text
on standard error instead of waiting; a box shown at the shut-down gives way to a stop signal;
SIGHUP ends the program with its WAV and AVI finished and exit 129, unless it was started with
SIGHUP ignored (nohup); a --play-movie or --load-slot that cannot serve ends the run with exit 2.

usage: run_ends_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI is set."""
import os
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line_test as cl  # noqa: E402
import desktop_test as dt  # noqa: E402
from console_test import window_manager  # noqa: E402

LANGS = cl.LANGS


def save_signal_rom(rom):
    """The test program that writes its save memory every frame and powers off after 30 frames."""
    return os.path.join(os.path.dirname(rom), "savesignal.nds")


def write_ini(work, text):
    os.makedirs(os.path.join(work, "config", "vexlora"), exist_ok=True)
    with open(os.path.join(work, "config", "vexlora", "vexlora.ini"), "w") as f:
        f.write(text)


def frames_ran(text):
    """N of the "frames: N, ..." line a --frames run ends with, or None."""
    for line in (text or "").splitlines():
        if line.startswith("frames: "):
            return int(line.split()[1].rstrip(","))
    return None


def undefined_first_instruction(rom, path):
    """A copy of the game whose ARM9 starts on an undefined instruction, which no handler takes."""
    data = bytearray(open(rom, "rb").read())
    offset, entry, load = struct.unpack_from("<III", data, 0x20)
    struct.pack_into("<I", data, offset + entry - load, 0xE7F000F0)
    with open(path, "wb") as f:
        f.write(data)
    return path


def power_off_case(exe, rom, out):
    """--frames 600 of a game that powers itself off after 30 frames: the run ends there, through
    the shut-down (exit 0, the frames it ran said); of a game that stops on a processor exception
    at once: the run ends with 3 and the reason."""
    game = save_signal_rom(rom)
    for name, lang in LANGS:
        work = os.path.join(out, "power_off_" + name)
        os.makedirs(work)
        rc, text, err = cl.run_to_end(exe, [game, "--frames", "600"], work, lang, seconds=120)
        dt.check(rc == 0, "%s: the powered-off game ends the --frames run with 0 (got %s: %r)" %
                 (name, rc, (err or "")[-300:]))
        n = frames_ran(text)
        dt.check(n is not None and 30 <= n < 600, "%s: it ended at the power-off (%s frames)" % (name, n))
        broken = undefined_first_instruction(rom, os.path.join(work, "undefined.nds"))
        rc, text, err = cl.run_to_end(exe, [broken, "--frames", "600"], work, lang, seconds=120)
        dt.check(rc == 3, "%s: a processor exception ends the --frames run with 3 (got %s: %r)" %
                 (name, rc, (err or "")[-300:]))
        dt.check("the emulation stopped at frame 1 " in (err or ""), "%s: and says so (%r)" %
                 (name, (err or "")[-300:]))


def frames_boxes_case(exe, rom, out):
    """A --frames run shows no box that would wait on someone: the start-up's (the settings'
    CompactFlash image is a pipe) and the one of a save that cannot be written (its folder lies
    below a file) are said on standard error, and the run ends by itself."""
    for name, lang in LANGS:
        work = os.path.join(out, "frames_boxes_" + name)
        os.makedirs(work)
        fifo = os.path.join(work, "card.img")
        os.mkfifo(fifo)
        write_ini(work, "[Slot2]\nid=4\n[Slot2.CFlash]\nfileMode=1\nfilename=%s\n" % fifo)
        rc, text, err = cl.run_to_end(exe, [rom, "--frames", "30"], work, lang, seconds=120)
        dt.check(rc == 0 and frames_ran(text) == 30,
                 "%s: the start-up box does not hold the --frames run (got %s, %s frames)" %
                 (name, rc, frames_ran(text)))
        dt.check("cannot be used as the CompactFlash card" in (err or ""),
                 "%s: the start-up box's text is on standard error (%r)" % (name, (err or "")[-300:]))

        blocker = os.path.join(work, "a file")
        with open(blocker, "w") as f:
            f.write("not a folder")
        write_ini(work, "[PathSettings]\nBattery=%s/saves/\n" % blocker)
        rc, text, err = cl.run_to_end(exe, [save_signal_rom(rom), "--frames", "600"], work, lang, seconds=120)
        dt.check(rc is not None and frames_ran(text) is not None,
                 "%s: the box of a save not written does not hold the --frames run" % name)
        dt.check("could not be written" in (err or ""),
                 "%s: the save's box text is on standard error (%r)" % (name, (err or "")[-300:]))


def wait_for(test, proc, seconds=60.0):
    """Until test() holds (True) or the program ended or the time is up (False)."""
    deadline = time.time() + seconds
    while time.time() < deadline and proc.poll() is None:
        if test():
            return True
        time.sleep(0.1)
    return test()


def ended(proc, seconds=30):
    """The exit code, or a text saying that the program still ran (then killed)."""
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return "still running after %d s" % seconds


def end_box_case(exe, rom, out):
    """The game's save cannot be written at the shut-down (its folder replaced by a file after
    the game powered off): after a quit from the window the box that says so shows, and SIGTERM
    ends the program over it (exit 0); a SIGHUP ends the program without a box, the text on
    standard error, with 129."""
    game = save_signal_rom(rom)
    with window_manager():
        for (name, lang), quit_first, sig, code in ((LANGS[0], True, signal.SIGTERM, 0),
                                                    (LANGS[1], True, signal.SIGTERM, 0),
                                                    (LANGS[0], False, signal.SIGHUP, 129),
                                                    (LANGS[1], False, signal.SIGHUP, 129)):
            what = "%s, %s" % (name, "quit, then SIGTERM" if quit_first else "SIGHUP")
            work = os.path.join(out, "end_box_%s_%s" % (name, sig.name))
            saves = os.path.join(work, "saves")
            os.makedirs(saves)
            p = dt.Program(exe, game, work, "[PathSettings]\nBattery=%s/\n" % saves, env={"LANG": lang})
            log = os.path.join(work, "vexlora.log")
            powered_off = wait_for(lambda: "POWERED OFF" in open(log, errors="replace").read() and
                                   os.path.exists(os.path.join(saves, "savesignal.vlv")), p.proc)
            dt.check(powered_off, "%s: the game wrote its save and powered off" % what)
            os.rename(saves, saves + ".gone")
            with open(saves, "w") as f:
                f.write("the folder is gone")
            if quit_first:
                p.keys("alt+F4")
                box = lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VexLora$"],
                                             capture_output=True, text=True).stdout.split()
                shown = wait_for(box, p.proc, 30.0)
                time.sleep(0.5)
                dt.root_shot(work, "box")
                dt.check(shown, "%s: the box about the save shows at the shut-down" % what)
            p.proc.send_signal(sig)
            rc = ended(p.proc)
            p.log.close()
            dt.check(rc == code, "%s: ends the program with %d (got %s)" % (what, code, rc))
            text = open(log, errors="replace").read()
            dt.check("could not be written" in text, "%s: says that the save was not written" % what)


def riff_finished(path):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    return len(data) > 44 and data[:4] == b"RIFF" and struct.unpack("<I", data[4:8])[0] == len(data) - 8, data


def hang_up_case(exe, rom, out):
    """SIGHUP ends the program through its shut-down: the WAV's sizes match its samples, the AVI
    has its index, exit 129. Started with SIGHUP ignored (nohup) it stays running; the SIGTERM
    after it ends the program with 0."""
    for name, lang in LANGS:
        for ignored in (False, True):
            what = "%s, %s" % (name, "SIGHUP ignored" if ignored else "SIGHUP")
            work = os.path.join(out, "hang_up_%s_%s" % (name, "ignored" if ignored else "caught"))
            wav, avi = os.path.join(work, "run.wav"), os.path.join(work, "run.avi")
            os.makedirs(work)
            env = cl.environment(work, lang)
            write_ini(work, "")
            log = open(os.path.join(work, "vexlora.log"), "w")
            proc = subprocess.Popen([exe, rom, "--wav", wav, "--avi", avi], env=env, cwd=work, stdout=log,
                                    stderr=subprocess.STDOUT,
                                    preexec_fn=(lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)) if ignored
                                    else None)
            # Some frames recorded: a second of sound in the WAV.
            recording = wait_for(lambda: os.path.exists(wav) and os.path.getsize(wav) > 44 + 176400, proc)
            dt.check(recording, "%s: the program records" % what)
            proc.send_signal(signal.SIGHUP)
            if ignored:
                # An ignored signal is dropped as it is sent: the program still records after it.
                size = os.path.getsize(wav)
                dt.check(wait_for(lambda: os.path.getsize(wav) > size + 44100, proc),
                         "%s: the program goes on after it" % what)
                proc.send_signal(signal.SIGTERM)
            rc = ended(proc)
            log.close()
            dt.check(rc == (0 if ignored else 129), "%s: ends with %d (got %s)" % (what, 0 if ignored else 129, rc))
            done, data = riff_finished(wav)
            dt.check(done and struct.unpack("<I", data[40:44])[0] == len(data) - 44,
                     "%s: the WAV file is finished" % what)
            done, data = riff_finished(avi)
            dt.check(done and data.find(b"idx1") > 0, "%s: the AVI file is finished with its index" % what)


def run_files_case(exe, rom, out):
    """A --play-movie file that is missing or damaged and a --load-slot of an empty slot: the
    notice says why (on standard error too) and the run ends with 2, with --frames and without."""
    for name, lang in LANGS:
        work = os.path.join(out, "run_files_" + name)
        os.makedirs(work)
        damaged = os.path.join(work, "damaged.vlm")
        with open(damaged, "wb") as f:
            f.write(b"not a movie\n" * 10)
        missing = os.path.join(work, "missing.vlm")
        cases = [(["--play-movie", missing], "Cannot play the movie %s: " % missing),
                 (["--play-movie", damaged], "Cannot play the movie %s: " % damaged),
                 (["--load-slot", "7"], "Cannot load savestate slot 7: slot 7 is empty")]
        for args, said in cases:
            for ends in (["--frames", "30"], []):
                what = "%s: %s%s" % (name, " ".join(a.replace(work + "/", "") for a in args),
                                     " --frames 30" if ends else "")
                rc, _, err = cl.run_to_end(exe, [rom, *args, *ends], work, lang, seconds=120)
                dt.check(rc == 2, "%s: exits 2 (got %s: %r)" % (what, rc, (err or "")[-300:]))
                dt.check(said in (err or ""), "%s: says %r (%r)" % (what, said, (err or "")[-300:]))
        dt.check(open(damaged, "rb").read() == b"not a movie\n" * 10, "%s: the damaged movie is kept" % name)


if __name__ == "__main__":
    dt.run_cases([power_off_case, frames_boxes_case, end_box_case, hang_up_case, run_files_case])
