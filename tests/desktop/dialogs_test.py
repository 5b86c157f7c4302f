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
import language_test as lt  # noqa: E402


def ini_text(work):
    return open(os.path.join(work, "config", "vexlora", "vexlora.ini"), encoding="utf-8").read()


def wait_until(test, seconds=10.0):
    deadline = time.time() + seconds
    while not test() and time.time() < deadline:
        time.sleep(0.05)
    return test()


def dialog_window(title):
    """The id of the visible window with that title, or None."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"], capture_output=True,
                       text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def dialog_shown(p, title, seconds=10.0):
    """The id of the dialog of that title once the program shows it, has it on the screen and
    takes it as its active window (keys typed before that may reach the main window); None when
    it does not open."""
    data = p.wait_ui(lambda d: any(w["title"] == title for w in d["windows"]), seconds)
    ids = [w["id"] for w in data["windows"] if w["title"] == title] if data else []
    if not ids:
        return None
    deadline = time.time() + 5
    while dialog_window(title) is None and time.time() < deadline:
        time.sleep(0.05)
    dt.run("xdotool", "windowfocus", "--sync", ids[0])
    p.wait_ui(lambda d: any(w["id"] == ids[0] and w.get("active") for w in d["windows"]), 5.0)
    return ids[0]


def settings_menu_keys(p, keys):
    """The settings menu (Alt+C) opened and keys typed in it (Right steps along the menu bar); a
    last key that is the mnemonic of one item alone chooses it, one that several items share
    moves to the first of them, and Return takes it then."""
    menus = p.main_window()["menus"]
    at = [k for k, m in enumerate(menus) if lt.mnemonic(m["text"]) == "c"][0] + keys.count("Right")
    items = [i for i in menus[at]["items"] if not i["separator"] and i["visible"]]
    matching = [i for i in items if lt.mnemonic(i["text"]) == keys[-1].lower()]
    lt.press(p, ["alt+c", *keys])
    if len(matching) != 1 or "items" in matching[0]:
        dt.run("xdotool", "key", "Return")


def box_key(p, key, title="VexLora"):
    """A key typed into the message box of that title once it is on the screen and active (typed
    before, it reaches the dialog beneath: Return there is the dialog's OK); false without one."""
    data = p.wait_ui(lambda d: any(w["title"] == title for w in d["windows"]), 10.0)
    ids = [w["id"] for w in data["windows"] if w["title"] == title] if data else []
    if not ids:
        return False
    deadline = time.time() + 5
    while ids[0] not in dt.visible_windows() and time.time() < deadline:
        time.sleep(0.05)
    dt.run("xdotool", "windowfocus", "--sync", ids[0])
    p.wait_ui(lambda d: any(w["id"] == ids[0] and w.get("active") for w in d["windows"]), 5.0)
    dt.run("xdotool", "key", key)
    return True


def answer_reset(p, title, answer):
    """OK pressed in the dialog of that title: the question whether to reset the game (asked
    while the dialog is still open) answered with answer (alt+y, alt+n) when it comes; true once
    the dialog has closed and what its closing does is done (settled())."""
    titles = lambda d: [w["title"] for w in d["windows"]]
    data = p.wait_ui(lambda d: title not in titles(d) or "VexLora" in titles(d))
    if data and "VexLora" in titles(data):
        box_key(p, answer)
        data = p.wait_ui(lambda d: title not in titles(d), 5.0)
    return bool(data) and title not in titles(data) and settled(p)


def settled(p):
    """After a dump without the dialog: one more, begun once the dialog's caller has run on (a
    dump made as the dialog closed may come before the settings are applied and written)."""
    return p.ui() is not None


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
        settings_menu_keys(p, ("Right", "Right", "c"))
        dialog = dialog_shown(p, "コントローラ設定")
        dt.check(dialog is not None, "controller: the dialog opens from the menu")
        if dialog is None:
            return
        # The first control has the focus; each key chosen moves on: Up, Left, Down, Right keep
        # their arrows, then A takes K.
        dt.run("xdotool", "key", "--delay", "100", "Up", "Left", "Down", "Right", "k")
        time.sleep(0.2)  # the picture of the choices (the checks read the ini file)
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
        # Long enough for frames of the game to see the key held (A was green within frames).
        time.sleep(0.5)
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
    settings_menu_keys(p, (item_key,))
    return dialog_shown(p, title)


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
        dt.run("xdotool", "key", "--delay", "50", "Tab", "Tab", "space", "Tab", "ctrl+a")
        dt.run("xdotool", "type", "500")
        dt.run("xdotool", "key", "Return")
        refused = wait_until(lambda: dialog_window("VexLora") is not None)
        dt.check(refused, "emulation: a block size of 500 is refused with a message")
        if refused:
            window_shot(work, "refused", dialog_window("VexLora"))
        dt.check("CPUmode" not in ini_text(work) and "JitSize" not in ini_text(work),
                 "emulation: nothing is written while the size is refused")
        box_key(p, "Return")  # the message's OK
        dt.check(wait_until(lambda: dialog_window("VexLora") is None) and dialog_window("エミュレーション設定"),
                 "emulation: the dialog stays open after the message")
        dialog = dialog_shown(p, "エミュレーション設定")
        dt.run("xdotool", "key", "ctrl+a")
        dt.run("xdotool", "type", "50")
        time.sleep(0.2)  # the picture of the corrected size
        window_shot(work, "corrected", dialog)
        dt.run("xdotool", "key", "alt+o")
        # With a game open the change asks for a reset first.
        asked = wait_until(lambda: dialog_window("VexLora") is not None)
        dt.check(asked, "emulation: OK asks whether to reset the game")
        if asked:
            box_key(p, "alt+y")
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
        time.sleep(0.2)  # the picture of the name typed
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
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (256, 192)
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))

        def open_dialog(keys, title):
            settings_menu_keys(p, keys)
            dialog = dialog_shown(p, title)
            dt.check(dialog is not None, "unchanged: %s opens from the menu" % title)
            if dialog is None:
                lt.leave_menus(p)
            return dialog

        for keys, title in dialogs:
            # OK without a change keeps every value the file held.
            before = ini_text(work)
            dialog = open_dialog(keys, title)
            if dialog is None:
                continue
            window_shot(work, "dialog_%d" % SETTINGS_DIALOGS.index((keys, title)), dialog)
            dt.run("xdotool", "key", "alt+o")
            # The emulation and Wi-Fi settings ask whether to reset the game: no.
            closed = answer_reset(p, title, "alt+n")
            dt.check(closed, "unchanged: %s closes with OK" % title)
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
            gone = p.wait_ui(lambda d: all(w["title"] != title for w in d["windows"]), 5.0)
            dt.check(bool(gone) and all(w["title"] != title for w in gone["windows"]) and settled(p),
                     "unchanged: %s closes with Cancel" % title)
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
