#!/usr/bin/env python3
"""The save dialogs against the files the program keeps, as a person uses them under Xvfb: the WAV
dialog given the running game's save, or the script that started with the game, refuses it with a
notice saying what the file is and writes nothing there; a WAV beside them records. While it
records, another game whose save the WAV is cannot be opened (the notice says to stop the
recording first), the game and the recording go on, and the WAV ends whole.

usage: save_as_test.py VEXLORA ROM OUTDIR"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402

# K records WAV.
KEYS = "[Hotkeys]\nRecordWAV=75\n"


def wait_file(path, seconds=10.0):
    deadline = time.time() + seconds
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.05)
    return os.path.exists(path)


def close_box(p, says, work, shot):
    """The message box that says says, once it is shown: its picture taken, then closed by its key.
    Its texts, or None when no such box came."""
    has = lambda d: [w for w in d["windows"] if w["class"] == "QMessageBox" and any(says in t for t in w["texts"])]
    data = p.wait_ui(has, 10.0)
    boxes = has(data) if data else []
    if not boxes:
        return None
    at = boxes[0]["id"]
    dt.focus_window(p, at)
    time.sleep(0.2)  # the box painted
    dt.root_shot(work, shot)
    dt.run("xdotool", "key", "Return")
    p.wait_ui(lambda d: all(w["id"] != at for w in d["windows"]), 5.0)
    return boxes[0]["texts"]


def type_into_dialog(p, path, saving=True):
    """The path typed into the file chooser the program opened, and taken; a file that is there
    is replaced, when saving, as a person answers the chooser's question (its Yes clicked)."""
    if dt.file_dialog(p) is None:
        return False
    # Whether the chooser asks is decided by the file before Return: a recording taken at once
    # makes the file before the test could look.
    there = os.path.exists(path)
    dt.run("xdotool", "key", "ctrl+a")
    dt.run("xdotool", "type", "--delay", "20", path)
    dt.run("xdotool", "key", "Return")
    if saving and there:
        # The question's Yes by its key, once the question has the focus (No is its default).
        asks = lambda d: [w["id"] for w in d["windows"] if w["class"] == "QMessageBox" and
                          any(b["text"].replace("&", "").startswith(("Yes", "はい")) for b in w["buttons"])]
        data = p.wait_ui(asks, 10.0)
        if not data or not asks(data):
            return False
        at = asks(data)[0]
        dt.focus_window(p, at)
        dt.run("xdotool", "key", "alt+y")
        p.wait_ui(lambda d: all(w["id"] != at for w in d["windows"]), 5.0)
    return True


def save_as_case(exe, rom, out, lang):
    work = os.path.join(out, "save_as_" + lang[:2])
    saves, scripts = os.path.join(work, "saves"), os.path.join(work, "lua")
    os.makedirs(saves)
    os.makedirs(scripts)
    game, other = os.path.join(work, "game.nds"), os.path.join(work, "other.nds")
    shutil.copy(rom, game)
    shutil.copy(rom, other)
    script = os.path.join(scripts, "game.lua")
    text = b"print('the script of the game')\n"
    with open(script, "wb") as f:
        f.write(text)
    ini = ("[Video]\nWindow Size=1\n[PathSettings]\nBattery=%s\nLua=%s\nAviFiles=%s\n[Scripting]\nAutoLoad=1\n%s"
           % (saves, scripts, work, KEYS))
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    if manager:
        dt.wait_for_window_manager(manager)
    p = dt.Program(exe, game, work, ini, env={"LANG": lang})
    try:
        dt.wait_for(p, "start", lambda im: dt.box(im, dt.BLUE) is not None)
        dt.check(p.wait_ui(lambda d: any(w["title"] == "game.lua" for w in d["windows"])) is not None,
                 "%s: the game's script opens with it" % lang)
        save = os.path.join(saves, "game.vlv")
        refused = [(save, "is the file of the game's save", "save_refused"),
                   (script, "is the file of the script", "script_refused")]
        for path, says, shot in refused:
            p.keys("k")
            dt.check(type_into_dialog(p, path), "%s: the WAV hotkey opens its dialog" % lang)
            texts = close_box(p, says, work, shot)
            dt.check(texts is not None, "%s: the WAV dialog given %s says it %s" % (lang, path, says))
            dt.check(not p.windows() or all(w["class"] != "QFileDialog" for w in p.windows()),
                     "%s: the dialog is gone after the refusal" % lang)
        dt.check(not os.path.exists(save), "%s: no WAV was written in the place of the game's save" % lang)
        dt.check(open(script, "rb").read() == text, "%s: the script is as it was" % lang)

        # A WAV beside them records; it is the save of the other game, which is then not opened.
        wav = os.path.join(saves, "other.vlv")
        p.keys("k")
        dt.check(type_into_dialog(p, wav), "%s: the WAV hotkey opens its dialog again" % lang)
        dt.check(wait_file(wav), "%s: a WAV beside the game's files records" % lang)
        p.keys("ctrl+o")
        dt.check(type_into_dialog(p, other, saving=False), "%s: the open dialog comes" % lang)
        texts = close_box(p, "Not opening " + other, work, "game_refused")
        dt.check(texts is not None and any("Stop the recording first" in t for t in texts),
                 "%s: the other game is not opened while the WAV writes its save (%s)" % (lang, texts))
        main = p.main_window()
        dt.check(main is not None and "other" not in main.get("title", ""),
                 "%s: the game before goes on" % lang)
        size = os.path.getsize(wav)
        deadline = time.time() + 10
        while os.path.getsize(wav) <= size and time.time() < deadline:
            time.sleep(0.05)
        dt.check(os.path.getsize(wav) > size, "%s: the WAV goes on recording" % lang)
        p.keys("k")  # stops it
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)
        if manager:
            manager.terminate()
            manager.wait()
    with open(wav, "rb") as f:
        head = f.read(44)
    dt.check(head[:4] == b"RIFF" and int.from_bytes(head[4:8], "little") + 8 == os.path.getsize(wav),
             "%s: the WAV ends whole, not read or written as the other game's save" % lang)


def main():
    def japanese_case(exe, rom, out):
        save_as_case(exe, rom, out, "ja_JP.UTF-8")

    def english_case(exe, rom, out):
        save_as_case(exe, rom, out, "en_US.UTF-8")

    dt.run_cases([japanese_case, english_case])


if __name__ == "__main__":
    main()
