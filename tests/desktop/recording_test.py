#!/usr/bin/env python3
"""The recording commands as a person uses them, under Xvfb: the save dialog proposes the file
named by the name template in the recordings' folder (Return takes it), the recording starts with
"AVI recording started." in the message line, and the folder of a file chosen elsewhere is the
one proposed next time, for AVI and WAV alike (and kept in the settings file).

usage: recording_test.py VEXLORA ROM OUTDIR"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402

# J records AVI, K records WAV.
KEYS = "[Hotkeys]\nRecordAVI=74\nRecordWAV=75\n"


def texts(path):
    try:
        return [t for w in json.load(open(path))["windows"] for t in w["texts"]]
    except (OSError, ValueError, KeyError):
        return []


def wait_file(path, seconds=10.0):
    deadline = time.time() + seconds
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.05)
    return os.path.exists(path)


def recording_case(exe, rom, out, lang, started):
    work = os.path.join(out, "recording_" + lang[:2])
    first, other = os.path.join(work, "recordings"), os.path.join(work, "elsewhere")
    os.makedirs(first, exist_ok=True)
    os.makedirs(other, exist_ok=True)
    dump = os.path.join(work, "ui.json")
    ini = "[Video]\nWindow Size=1\n[PathSettings]\nAviFiles=%s\nformat=%%f_clip\n%s" % (first, KEYS)
    p = dt.Program(exe, rom, work, ini, env={"VEXLORA_UI_DUMP": dump, "LANG": lang})
    try:
        dt.wait_for(p, "start", lambda im: dt.box(im, dt.BLUE) is not None)
        # AVI: the proposed name taken as it stands.
        p.keys("j")
        dt.check(dt.file_dialog(p) is not None, "%s: the AVI hotkey opens its dialog" % lang)
        time.sleep(0.2)  # the picture of the dialog painted
        dt.root_shot(work, "avi_dialog")
        dt.run("xdotool", "key", "Return")
        proposed = os.path.join(first, "desktop_clip.avi")
        dt.check(wait_file(proposed), "%s: the AVI dialog proposes %s" % (lang, proposed))
        deadline = time.time() + 10
        while started not in texts(dump) and time.time() < deadline:
            time.sleep(0.05)
        dt.check(started in texts(dump), "%s: %r in the message line" % (lang, started))
        time.sleep(0.5)  # a few frames recorded
        p.keys("j")  # stops it
        # WAV: proposed in the same folder; a name typed with another folder.
        p.keys("k")
        dt.check(dt.file_dialog(p) is not None, "%s: the WAV hotkey opens its dialog" % lang)
        time.sleep(0.2)  # the picture of the dialog painted
        dt.root_shot(work, "wav_dialog")
        typed = os.path.join(other, "sound.wav")
        dt.run("xdotool", "key", "ctrl+a")
        dt.run("xdotool", "type", "--delay", "20", typed)
        dt.run("xdotool", "key", "Return")
        dt.check(wait_file(typed), "%s: the WAV file typed is recorded" % lang)
        time.sleep(0.5)  # a moment of sound recorded
        p.keys("k")
        # The next AVI is proposed in the folder of the WAV file.
        p.keys("j")
        dt.check(dt.file_dialog(p) is not None, "%s: the AVI hotkey opens its dialog again" % lang)
        dt.run("xdotool", "key", "Return")
        again = os.path.join(other, "desktop_clip.avi")
        dt.check(wait_file(again), "%s: the next AVI is proposed in the folder last used (%s)" % (lang, again))
        p.keys("j")
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)
    saved = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read()
    dt.check("AviFiles=" + other in saved, "%s: the folder is kept in the settings file" % lang)


def main():
    def japanese_case(exe, rom, out):
        recording_case(exe, rom, out, "ja_JP.UTF-8", "AVI recording started.")

    def english_case(exe, rom, out):
        recording_case(exe, rom, out, "en_US.UTF-8", "AVI recording started.")

    dt.run_cases([japanese_case, english_case])


if __name__ == "__main__":
    main()
