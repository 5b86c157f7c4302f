#!/usr/bin/env python3
"""The desktop program's dialogs as a person uses them, under Xvfb: a dialog opened from the
menu by its keys, a value changed, OK pressed, and the change seen in the game and the ini file.

The controller dialog: "A" is rebound from X to K by pressing the keys in the dialog; afterwards
holding K turns the game's upper screen green (A held) and holding X no longer does. The
emulation dialog refuses a recompiler block size of 500 and takes 50; the firmware dialog takes
a nickname. Every settings dialog opened and closed with OK and no change leaves the ini file as
it was (a 2D game runs, so no 3D renderer is in use; the sound settings are the saved ones).
Every dialog with a field that can hold a bad value (REFUSALS) refuses it on OK: the message and
the field's tip say what it takes, the dialog stays open with the field marked and given the
focus, and the ini file stays as it was, also after Cancel (in Japanese, and two in English).

usage: dialogs_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI=true (or 1)."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402


def ini_text(work):
    return open(os.path.join(work, "config", "vexlora", "vexlora.ini"), encoding="utf-8").read()


def wait_until(test, seconds=10.0):
    """Whether test() holds within seconds (the answer of the call that saw it: a second call
    may read another moment)."""
    deadline = time.time() + seconds
    while not test():
        if time.time() > deadline:
            return False
        time.sleep(0.05)
    return True


def dialog_window(title):
    """The id of the visible window with that title, or None. A window that goes while xdotool
    reads the windows fails its search with an X error (which is no answer): read again."""
    for _ in range(10):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True, text=True)
        if r.returncode == 0 or not r.stderr.strip():
            break
        time.sleep(0.05)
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
        image = dt.shot_while_held(p, "x", "held_x", lambda im: full(dt.box(im, dt.GREEN)))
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


# Each dialog with a field that can hold a bad value: its command, its class, the check boxes or
# buttons clicked first (by their texts: Japanese, English), the field and the bad value typed
# into it, and a word of what the message and the field's tip say it takes.
REFUSALS = [
    (131, "SoundSettingsDialog", [], "buffer", "0", "1..99999"),
    (40004, "EmulationSettingsDialog", [("動的リコンパイラを使用 (JIT高速化)", "Use the dynamic recompiler (JIT, faster)")],
     "jitSize", "500", "1..100"),
    (40004, "EmulationSettingsDialog", [("外部BIOSイメージを使用 (実機互換性向上)", "Use external BIOS images (closer to the hardware)")],
     "arm9Bios", "/no/such/bios9.bin", "ARM9 BIOS image"),
    (1100, "FirmwareSettingsDialog", [], "mac", "12345G", "12 hexadecimal digits"),
    (5001, "MicSettingsDialog", [("Use Microphone Samples", "Use Microphone Samples")], "sampleFile",
     "/no/such/blow.wav", "WAV file"),
    (350, "PathSettingsDialog", [], "folder5", "@FILE@", "not a folder"),
]


def dialog_of(p, cls):
    found = [w for w in p.windows() if w["class"] == cls]
    return found[0] if found else None


def field_of(dialog, name):
    found = [f for f in dialog["fields"] if f["name"] == name] if dialog else []
    return found[0] if found else None


def refused(exe, rom, out, lang, part, cases):
    """Each dialog: the bad value typed and OK pressed; the message says what the field takes, the
    dialog stays open with the field marked (its tip saying the same) and the focus on it, and
    the ini file is byte for byte as it was, also after Cancel."""
    work = os.path.join(out, part)
    p = lt.Program(exe, rom, work, lt.WIDE, lt.env_for(lang))
    mp = ct.Pass(p, work)
    japanese = lang.startswith("ja")
    a_file = os.path.join(work, "not_a_folder")
    with open(a_file, "w") as f:
        f.write("a file")
    try:
        lt.press(p, ["alt+f"])  # the menus are read when they open
        dt.run("xdotool", "key", "Escape")
        p.wait_ui(lambda d: not d["popups"], 5.0)
        for n, (command, cls, clicks, name, bad, says) in enumerate(cases):
            what = "%s %s (%s)" % (cls, name, lang[:2])
            before = ini_text(work)
            mp.choose(command)
            dialog = None
            deadline = time.time() + 10
            while dialog is None and time.time() < deadline:
                dialog = dialog_of(p, cls)
            dt.check(dialog is not None, "refused: %s opens" % what)
            if dialog is None:
                lt.close_dialogs(p)
                continue
            # Laid out and placed: the buttons where two dumps a moment apart put them.
            deadline = time.time() + 5
            while True:
                time.sleep(0.2)
                placed = dialog_of(p, cls)
                if placed is None or placed["buttons"] == dialog["buttons"] or time.time() > deadline:
                    break
                dialog = placed
            dialog = placed or dialog
            for texts in clicks:
                want = texts[0] if japanese else texts[1]
                b = [b for b in dialog["buttons"] if lt.plain(b["text"]) == want]
                dt.check(bool(b), "refused: %s has %r" % (what, want))
                if b:
                    lt.click(b[0]["left"] + 8, b[0]["y"])  # on its box
            deadline = time.time() + 5
            while True:
                dialog = dialog_of(p, cls)
                field = field_of(dialog, name)
                if (field and field["enabled"]) or time.time() > deadline:
                    break
            dt.check(field is not None and field["enabled"], "refused: %s is there to type into" % what)
            if field is None:
                lt.close_dialogs(p)
                continue
            lt.click(field["x"], field["y"])
            dt.run("xdotool", "key", "ctrl+a")
            dt.run("xdotool", "type", "--delay", "30", bad.replace("@FILE@", a_file))
            time.sleep(0.3)
            ok = [b for b in dialog["buttons"] if lt.plain(b["text"]) == "OK"]
            dt.check(bool(ok), "refused: %s has its OK button" % what)
            if not ok:
                lt.close_dialogs(p)
                continue
            lt.click(ok[0]["x"], ok[0]["y"])
            box = p.wait_window("QMessageBox", 5.0)
            dt.check(bool(box) and any(says in t for t in box[0]["texts"]),
                     "refused: %s says what the field takes (%s)" % (what, box[0]["texts"] if box else None))
            for _ in range(5):  # the message's OK, by its key once the message has the focus
                box = [w for w in p.windows() if w["class"] == "QMessageBox"]
                if not box:
                    break
                at = box[0]["id"]
                deadline = time.time() + 5
                while at not in dt.visible_windows() and time.time() < deadline:
                    time.sleep(0.05)
                subprocess.run(["xdotool", "windowfocus", "--sync", at], capture_output=True)
                p.wait_ui(lambda d: any(w["id"] == at and w.get("active") for w in d["windows"]), 5.0)
                dt.run("xdotool", "key", "Return")
                p.wait_ui(lambda d: all(w["id"] != at for w in d["windows"]), 5.0)
            deadline = time.time() + 5
            while time.time() < deadline:
                dialog = dialog_of(p, cls)
                field = field_of(dialog, name)
                if field and field["refused"] and field["focus"]:
                    break
            dt.check(dialog is not None, "refused: %s stays open" % what)
            dt.check(bool(field) and field["refused"], "refused: %s is marked (%s)" % (what, field))
            dt.check(bool(field) and says in field["tip"], "refused: %s's tip says what it takes (%s)" %
                     (what, field["tip"] if field else None))
            dt.check(bool(field) and field["focus"], "refused: %s has the focus" % what)
            dt.check(ini_text(work) == before, "refused: %s leaves the ini file as it was" % what)
            if dialog:
                lt.window_shot(work, "refused_%d_%s" % (n, name), dialog)
                # Cancel by its key, the dialog given the focus.
                subprocess.run(["xdotool", "windowfocus", "--sync", dialog["id"]], capture_output=True)
                dt.run("xdotool", "key", "Escape")
            deadline = time.time() + 5
            while dialog_of(p, cls) is not None and time.time() < deadline:
                time.sleep(0.05)
            dt.check(dialog_of(p, cls) is None, "refused: %s closes with Cancel" % what)
            dt.check(ini_text(work) == before, "refused: %s: Cancel leaves the ini file as it was" % what)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (part, rc))


def refused_case(exe, rom, out):
    refused(exe, rom, out, "ja_JP.UTF-8", "refused", REFUSALS[:3])


def refused_more_case(exe, rom, out):
    refused(exe, rom, out, "ja_JP.UTF-8", "refused_more", REFUSALS[3:])


def refused_english_case(exe, rom, out):
    refused(exe, rom, out, "en_US.UTF-8", "refused_english", [REFUSALS[3], REFUSALS[2]])


def main():
    dt.run_cases([controller_case, emulation_case, firmware_case, unchanged_case, unchanged_more_case, refused_case,
                  refused_more_case, refused_english_case], screen=lt.SCREEN)


if __name__ == "__main__":
    main()
