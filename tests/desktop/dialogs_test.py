#!/usr/bin/env python3
"""The desktop program's dialogs as a person uses them, under Xvfb: a dialog opened from the
menu by its keys, a value changed, OK pressed, and the change seen in the game and the ini file.

The controller dialog: "A" is rebound from X to K by pressing the keys in the dialog; afterwards
holding K turns the game's upper screen green (A held) and holding X no longer does. The
emulation dialog refuses a recompiler block size of 500 and takes 50; the firmware dialog takes
a nickname. Every settings dialog opened and closed with OK and no change leaves the ini file as
it was (a 2D game runs, so no 3D renderer is in use; the sound settings are the saved ones).

usage: dialogs_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI is set."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402


def ini_text(work):
    return open(os.path.join(work, "config", "vexlora", "vexlora.ini"), encoding="utf-8").read()


def wait_until(test, seconds=10.0):
    deadline = time.time() + seconds
    while not test() and time.time() < deadline:
        time.sleep(0.3)
    return test()


def dialog_window(title):
    """The id of the visible window with that title, or None."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"], capture_output=True,
                       text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def window_shot(work, name, window):
    """A screenshot of one window by its id (under Xvfb without a window manager the screen's
    copy of a dialog may stay black while the window itself holds its picture)."""
    path = os.path.join(work, name + ".xwd")
    with open(path, "wb") as f:
        subprocess.run(["xwd", "-id", window, "-silent"], stdout=f, check=True)
    image = dt.xwd.read_xwd(path)
    image.write_png(os.path.join(work, name + ".png"))
    os.remove(path)
    return image


def controller_case(exe, rom, out):
    work = os.path.join(out, "controller")
    p = dt.Program(exe, rom, work, "[Controls]\nA=88\n")
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        dt.wait_for(p, "before", lambda im: full(dt.box(im, dt.RED)))
        # Settings menu (Alt+C), two menus to the right is the controller menu, its item by C.
        p.keys("alt+c")
        time.sleep(0.5)
        dt.run("xdotool", "key", "Right")
        time.sleep(0.3)
        dt.run("xdotool", "key", "Right")
        time.sleep(0.3)
        dt.run("xdotool", "key", "c")
        found = wait_until(lambda: dialog_window("コントローラ設定") is not None)
        dt.check(found, "controller: the dialog opens from the menu")
        if not found:
            return
        dialog = dialog_window("コントローラ設定")
        dt.run("xdotool", "windowfocus", "--sync", dialog)
        time.sleep(0.3)
        # The first control has the focus; each key chosen moves on: Up, Left, Down, Right keep
        # their arrows, then A takes K.
        for key in ("Up", "Left", "Down", "Right", "k"):
            dt.run("xdotool", "key", key)
            time.sleep(0.2)
        time.sleep(0.3)
        window_shot(work, "dialog", dialog)
        dt.run("xdotool", "key", "alt+o")
        dt.check(wait_until(lambda: dialog_window("コントローラ設定") is None), "controller: OK closes the dialog")
        dt.check(wait_until(lambda: "\nA=75" in ini_text(work)), "controller: the ini file holds A=75 (K)")
        dt.check("\nUp=38" in ini_text(work) and "\nRight=39" in ini_text(work),
                 "controller: the arrows kept their bindings")
        dt.run("xdotool", "windowfocus", "--sync", p.window)
        dt.run("xdotool", "keydown", "k")
        image = dt.wait_for(p, "held_k", lambda im: full(dt.box(im, dt.GREEN)))
        dt.run("xdotool", "keyup", "k")
        dt.check(full(dt.box(image, dt.GREEN)), "controller: holding K now presses A (upper screen green)")
        dt.run("xdotool", "keydown", "x")
        time.sleep(1.0)
        image = p.shot("held_x")
        dt.run("xdotool", "keyup", "x")
        dt.check(full(dt.box(image, dt.RED)), "controller: holding X no longer presses A")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "controller: quits with 0 (got %s)" % rc)
    # A new start reads the binding.
    p = dt.Program(exe, rom, work, ini_text(work))
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        dt.wait_for(p, "restart", lambda im: full(dt.box(im, dt.RED)))
        dt.run("xdotool", "keydown", "k")
        image = dt.wait_for(p, "restart_k", lambda im: full(dt.box(im, dt.GREEN)))
        dt.run("xdotool", "keyup", "k")
        dt.check(full(dt.box(image, dt.GREEN)), "controller: after a new start K still presses A")
    finally:
        p.quit()


def open_from_settings_menu(p, item_key, title):
    """The settings menu (Alt+C) and one of its items by its key (a key two items share moves to
    the first, and Return takes it); the dialog's window id."""
    p.keys("alt+c")
    time.sleep(0.5)
    dt.run("xdotool", "key", item_key)
    time.sleep(0.3)
    if dialog_window(title) is None:
        dt.run("xdotool", "key", "Return")
    if not wait_until(lambda: dialog_window(title) is not None):
        return None
    dialog = dialog_window(title)
    dt.run("xdotool", "windowfocus", "--sync", dialog)
    time.sleep(1.0)
    return dialog


def emulation_case(exe, rom, out):
    """The emulation settings: a block size outside 1..100 is refused with the message and the
    dialog stays open with nothing written; a good one is taken and a new start reads it."""
    work = os.path.join(out, "emulation")
    p = dt.Program(exe, rom, work, "")
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        dt.wait_for(p, "before", lambda im: full(dt.box(im, dt.RED)))
        dialog = open_from_settings_menu(p, "e", "エミュレーション設定")
        dt.check(dialog is not None, "emulation: the dialog opens from the menu")
        if dialog is None:
            return
        # The focus starts on the first box; the recompiler's box is the third, its size next.
        for key in ("Tab", "Tab", "space", "Tab", "ctrl+a"):
            dt.run("xdotool", "key", key)
            time.sleep(0.2)
        dt.run("xdotool", "type", "500")
        dt.run("xdotool", "key", "Return")
        refused = wait_until(lambda: dialog_window("VexLora") is not None)
        dt.check(refused, "emulation: a block size of 500 is refused with a message")
        if refused:
            window_shot(work, "refused", dialog_window("VexLora"))
        dt.check("CPUmode" not in ini_text(work) and "JitSize" not in ini_text(work),
                 "emulation: nothing is written while the size is refused")
        dt.run("xdotool", "key", "Return")  # the message's OK
        dt.check(wait_until(lambda: dialog_window("VexLora") is None) and dialog_window("エミュレーション設定"),
                 "emulation: the dialog stays open after the message")
        dt.run("xdotool", "windowfocus", "--sync", dialog_window("エミュレーション設定"))
        time.sleep(0.3)
        dt.run("xdotool", "key", "ctrl+a")
        dt.run("xdotool", "type", "50")
        time.sleep(0.3)
        window_shot(work, "corrected", dialog_window("エミュレーション設定"))
        dt.run("xdotool", "key", "alt+o")
        # With a game open the change asks for a reset first.
        asked = wait_until(lambda: dialog_window("VexLora") is not None)
        dt.check(asked, "emulation: OK asks whether to reset the game")
        if asked:
            dt.run("xdotool", "windowfocus", "--sync", dialog_window("VexLora"))
            dt.run("xdotool", "key", "alt+y")
        dt.check(wait_until(lambda: dialog_window("エミュレーション設定") is None), "emulation: OK takes 50")
        dt.check(wait_until(lambda: "\nJitSize=50" in ini_text(work) and "\nCPUmode=1" in ini_text(work)),
                 "emulation: the ini file holds JitSize=50 and CPUmode=1")
        # The game goes on with the recompiler.
        dt.run("xdotool", "windowfocus", "--sync", p.window)
        dt.run("xdotool", "keydown", "x")
        image = dt.wait_for(p, "held_x", lambda im: full(dt.box(im, dt.GREEN)))
        dt.run("xdotool", "keyup", "x")
        dt.check(full(dt.box(image, dt.GREEN)), "emulation: the reset game answers its keys")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "emulation: quits with 0 (got %s)" % rc)


def firmware_case(exe, rom, out):
    """The firmware settings: a nickname typed and taken with Alt+O."""
    work = os.path.join(out, "firmware")
    p = dt.Program(exe, rom, work, "")
    try:
        dialog = open_from_settings_menu(p, "f", "ファームウェア設定")
        dt.check(dialog is not None, "firmware: the dialog opens from the menu")
        if dialog is None:
            return
        dt.run("xdotool", "type", "Rin")
        time.sleep(0.3)
        window_shot(work, "dialog", dialog)
        dt.run("xdotool", "key", "alt+o")
        dt.check(wait_until(lambda: "\nnickName=Rin" in ini_text(work)), "firmware: the ini file holds nickName=Rin")
        dt.check("\nmacAddress=0009BF123456" in ini_text(work), "firmware: the untouched fields are written as they were")
    finally:
        rc = p.quit()
        dt.check(rc == 0, "firmware: quits with 0 (got %s)" % rc)


# Settings that are not the defaults, so a dialog showing a stand-in would write another value.
UNCHANGED_INI = "[3D]\nRenderer=3\nPrescaleHD=1\nGpuBpp=24\n[Sound]\nSynchMode=0\nSynchMethod=2\nVolume=77\n"

# The menu keys of each dialog (Alt+C, then Right steps to the controller menu) and its title.
SETTINGS_DIALOGS = [
    (("e",), "エミュレーション設定"),
    (("3",), "3D設定"),
    (("s",), "サウンド設定"),
    (("f",), "ファームウェア設定"),
    (("m",), "マイクシミュレーション設定"),
    (("1",), "スロット1"),
    (("2",), "GBAスロット"),
    (("w",), "Wi-Fi設定"),
    (("Right", "Right", "c"), "コントローラ設定"),
    (("Right", "Right", "h"), "ホットキー設定"),
]


# The dialogs whose controls take the keys pressed (Escape among them) as bindings.
KEY_DIALOGS = ("コントローラ設定", "ホットキー設定")


def ini_values(text):
    """(section, key) -> value of an ini file's text."""
    values, section = {}, ""
    for line in text.splitlines():
        if line.startswith("["):
            section = line.strip("[]")
        elif "=" in line:
            key, value = line.split("=", 1)
            values[(section, key)] = value
    return values


def unchanged(exe, rom, out, part, dialogs):
    """Cancel leaves the file byte for byte; OK may write keys that were absent (with what the
    dialog showed), and every key the file held keeps its value. The dialogs are opened in two parts side by side (unchanged_case and
    unchanged_more_case), each part a program of its own."""
    work = os.path.join(out, part)
    p = dt.Program(exe, rom, work, UNCHANGED_INI)
    try:
        time.sleep(2.0)
        def open_dialog(keys, title):
            p.keys("alt+c")
            time.sleep(0.5)
            for key in keys:
                dt.run("xdotool", "key", key)
                time.sleep(0.3)
            if dialog_window(title) is None:
                dt.run("xdotool", "key", "Return")
            opened = wait_until(lambda: dialog_window(title) is not None)
            dt.check(opened, "unchanged: %s opens from the menu" % title)
            if not opened:
                dt.run("xdotool", "key", "Escape")
                return None
            dialog = dialog_window(title)
            dt.run("xdotool", "windowfocus", "--sync", dialog)
            time.sleep(0.8)
            return dialog

        for keys, title in dialogs:
            # OK without a change keeps every value the file held.
            before = ini_text(work)
            dialog = open_dialog(keys, title)
            if dialog is None:
                continue
            window_shot(work, "dialog_%d" % SETTINGS_DIALOGS.index((keys, title)), dialog)
            dt.run("xdotool", "key", "alt+o")
            # The emulation settings ask whether to reset the game: no.
            if wait_until(lambda: dialog_window("VexLora") is not None, 1.5):
                dt.run("xdotool", "windowfocus", "--sync", dialog_window("VexLora"))
                dt.run("xdotool", "key", "alt+n")
            closed = wait_until(lambda: dialog_window(title) is None, 5.0)
            dt.check(closed, "unchanged: %s closes with OK" % title)
            time.sleep(0.5)
            held, now = ini_values(before), ini_values(ini_text(work))
            changed = ["[%s] %s=%s, now %s" % (k[0], k[1], v, now.get(k)) for k, v in held.items() if now.get(k) != v]
            dt.check(not changed, "unchanged: OK in %s keeps the ini file's values %s" % (title, changed))
        # Cancel (Escape) leaves the file as it was, byte for byte. (The key dialogs take Escape
        # as a key to bind: they have the OK pass alone.)
        for keys, title in dialogs:
            if title in KEY_DIALOGS:
                continue
            before = ini_text(work)
            dialog = open_dialog(keys, title)
            if dialog is None:
                continue
            dt.run("xdotool", "key", "Escape")
            dt.check(wait_until(lambda: dialog_window(title) is None, 5.0), "unchanged: %s closes with Cancel" % title)
            time.sleep(0.5)
            dt.check(ini_text(work) == before, "unchanged: Cancel in %s leaves the ini file as it was" % title)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (part, rc))


def unchanged_case(exe, rom, out):
    unchanged(exe, rom, out, "unchanged", SETTINGS_DIALOGS[:5])


def unchanged_more_case(exe, rom, out):
    unchanged(exe, rom, out, "unchanged_more", SETTINGS_DIALOGS[5:])


def main():
    dt.run_cases([controller_case, emulation_case, firmware_case, unchanged_case, unchanged_more_case])


if __name__ == "__main__":
    main()
