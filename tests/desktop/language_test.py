#!/usr/bin/env python3
"""The desktop program in the player's language, under Xvfb, with the desktop test picture
running. The program writes the texts of its visible windows (titles, labels, buttons, lists,
headers, tool tips, and every item of their menu bars) to a file named by VEXLORA_UI_DUMP; the
test reads it after each step.

- English (LANG=en_US.UTF-8, a locale this machine need not have generated): every menu and
  sub-menu item reads English; each top-level menu is opened by its keys and looked at in a
  screenshot; every dialog and tool window the menus open is opened from its item by the keys a
  person presses, its texts read English (the hotkey dialog's every page) and a screenshot of it
  is kept.
- Japanese (LANG=ja_JP.UTF-8): the menus and a dialog read the Japanese texts as before.
- The choice: LC_ALL before LC_MESSAGES before LANG; the ini setting General/Language before
  them; the Language menu writes the setting and the next start reads it.

usage: language_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import script_menus_test as sm  # noqa: E402
import xwd  # noqa: E402

JAPANESE = re.compile("[\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")
# Shown as they stand in every language: a language's own name in the language menu.
OWN_NAMES = {"日本語"}
SCREEN = (1280, 1024)
# Side by side at twice the size: the whole menu bar fits.
WIDE = "[Video]\nLCDsLayout=1\nWindow Size=2\n"


class Program(dt.Program):
    def __init__(self, exe, rom, work, ini, env):
        os.makedirs(work, exist_ok=True)
        super().__init__(exe, rom, work, ini, env=dict(env, VEXLORA_UI_DUMP=os.path.join(work, "dump.json")))


def env_for(lang, **more):
    e = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_MESSAGES")}
    e["LANG"] = lang
    e.update(more)
    return e


def menu_texts(items, path=()):
    """(path, text) of every item of a menu tree."""
    for item in items:
        if item["separator"]:
            continue
        yield path, item["text"]
        if "items" in item:
            yield from menu_texts(item["items"], path + (item["text"],))


def japanese_left(texts):
    return sorted({t for t in texts if JAPANESE.search(t) and t not in OWN_NAMES})


def window_texts(w):
    texts = list(w["texts"])
    for m in w["menus"]:
        texts.append(m["text"])
        texts += [t for _, t in menu_texts(m["items"])]
    return texts


def plain(text):
    """A menu text without its mnemonic marker and shortcut."""
    return text.split("\t")[0].replace("&", "")


def navigable(items):
    """The items the arrow keys stop at, in order."""
    return [i for i in items if not i["separator"] and i["enabled"] and i["visible"]]


def mnemonic(text):
    m = re.search(r"&(\w)", text.replace("&&", ""))
    return m.group(1).lower() if m else None


def menu_keys(menus, k):
    """The keys that open the menu bar's menu k: Alt and its mnemonic when no other menu has the
    same, else the nearest such menu before it and Right along the bar (Right enters a sub-menu
    instead when the open menu's first item has one: such a menu is not walked through)."""
    letters = [mnemonic(m["text"]) for m in menus]
    unique = lambda j: letters[j] and letters.count(letters[j]) == 1
    for j in range(k, -1, -1):
        if j < k:
            first = navigable(menus[j]["items"])
            if first and "items" in first[0]:
                break
        if unique(j):
            return ["alt+" + letters[j]] + ["Right"] * (k - j)
    # Left leaves a menu whatever its first item holds.
    for j in range(k + 1, len(menus)):
        if unique(j):
            return ["alt+" + letters[j]] + ["Left"] * (j - k)
    return None


def find_path(menus, names):
    """Key presses that reach the item at names (top menu, sub-menus, item; plain texts) from the
    menu bar, and the item; no keys when it is greyed (then the item) or missing or out of reach
    (then None)."""
    tops = list(menus)
    top = [k for k, m in enumerate(tops) if plain(m["text"]) == names[0]]
    if not top:
        return None, None
    keys = menu_keys(tops, top[0])
    if keys is None:
        return None, None
    items = tops[top[0]]["items"]
    item = None
    for depth, name in enumerate(names[1:]):
        stops = navigable(items)
        at = [k for k, i in enumerate(stops) if plain(i["text"]) == name]
        if not at:
            greyed = [i for i in items if plain(i["text"]) == name and not i["separator"]]
            return None, greyed[0] if greyed else None
        item = stops[at[0]]
        # The menu opened from the bar has its first item active; a sub-menu opens on its first.
        keys += ["Down"] * at[0]
        if depth < len(names) - 2:
            keys.append("Right")
            items = item["items"]
    return keys + ["Return"], item


def press(p, keys):
    """Keys typed to the main window: the first opens a menu, the rest follow once it is open,
    at a typist's pace (the menus take them in order from there)."""
    p.focus()
    dt.run("xdotool", "key", keys[0])
    p.wait_ui(lambda d: d["popups"], 5.0)
    if keys[1:]:
        dt.run("xdotool", "key", "--delay", "20", *keys[1:])


def window_shot(work, name, window):
    """A screenshot of one window (its X id from the dump), taken again while it is still black
    (not painted yet); under Xvfb without a window manager the screen's copy of a dialog may stay
    black while the window holds its picture."""
    path = os.path.join(work, name + ".xwd")
    deadline = time.time() + 5
    while True:
        time.sleep(0.1)
        with open(path, "wb") as f:
            if subprocess.run(["xwd", "-id", window["id"], "-silent"], stdout=f).returncode != 0:
                return False
        image = xwd.read_xwd(path)
        if image.rgb.count(0) < len(image.rgb) * 9 // 10 or time.time() > deadline:
            break
    image.write_png(os.path.join(work, name + ".png"))
    os.remove(path)
    return True


def click(x, y):
    dt.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    time.sleep(0.3)


def close_dialogs(p):
    """Modal windows (dialogs, message boxes, file choosers) closed as a person does: Cancel,
    Close, No or OK clicked, in that order in either language (Escape would clear a binding in
    the key dialogs; OK before Cancel took the Japanese emulation settings and asked whether to
    reset the game), each once it is on the
    screen, and gone before the next is looked for (a second click would land on what lies
    beneath it)."""
    for _ in range(4):
        modal = [w for w in p.windows() if w["modal"] or w["class"] == "QFileDialog"]
        if not modal:
            return True
        w = modal[-1]
        # Shown by the program but not mapped yet: a click there would reach the window below.
        deadline = time.time() + 5
        while w["id"] not in sm.visible_windows() and time.time() < deadline:
            time.sleep(0.05)
        for want in ("Cancel", "キャンセル", "Close", "閉じる", "No", "いいえ", "OK"):
            b = [b for b in w["buttons"] if plain(b["text"]) == want]
            if b:
                dt.run("xdotool", "mousemove", str(b[0]["x"]), str(b[0]["y"]), "click", "1")
                break
        else:
            dt.run("xdotool", "key", "Escape")
        p.wait_ui(lambda d: all(x["id"] != w["id"] for x in d["windows"]), 5.0)
    return False


def open_popup(p, keys, title):
    """The menu of that title opened by keys typed to the main window: its X id once it is on
    the screen, or None."""
    p.focus()
    dt.run("xdotool", "key", "--delay", "20", *keys)
    data = p.wait_ui(lambda d: d["popups"] and d["popups"][-1]["title"] == title, 5.0)
    if not data or not data["popups"] or data["popups"][-1]["title"] != title:
        return None
    popup = data["popups"][-1]["id"]
    deadline = time.time() + 5
    while popup not in sm.visible_windows():
        if time.time() > deadline:
            return None
        time.sleep(0.05)
    return popup


def leave_menus(p):
    """The open menu closed, then the menu bar left (it keeps the keys while it is walked)."""
    dt.run("xdotool", "key", "Escape")
    p.wait_ui(lambda d: not d["popups"], 5.0)
    dt.run("xdotool", "key", "Escape")


def popup_shots(p, work, prefix):
    """Each top-level menu opened by its keys, the screen with it written as PREFIX_N.png."""
    menus = p.main_window()["menus"]
    shots = 0
    for k, m in enumerate(menus):
        keys = menu_keys(menus, k)
        popup = open_popup(p, keys, m["text"]) if keys else None
        if popup is not None and sm.shot_of_popup(work, "%s_%d" % (prefix, k), popup):
            shots += 1
        leave_menus(p)
    return shots, len(menus)


# The items that open a dialog or a tool window, by their English texts.
OPENERS = [
    ("File", "ROM Info"),
    ("File", "Import Backup Memory..."),
    ("File", "Play Movie..."),
    ("File", "Record Movie..."),
    ("View", "HUD Font Settings"),
    ("Config", "Emulation Settings"),
    ("Config", "3D Settings"),
    ("Config", "Sound Settings"),
    ("Config", "Firmware Settings"),
    ("Config", "Microphone Settings"),
    ("Config", "Slot 1"),
    ("Config", "Slot 2 (GBA Slot)"),
    ("Config", "Wi-Fi Settings"),
    ("Config", "Path Settings"),
    ("Controller", "Controller Settings"),
    ("Controller", "Hotkey Settings"),
    ("Tools", "Disassembler"),
    ("Tools", "Memory Viewer"),
    ("Tools", "Register Viewer"),
    ("Tools", "Palette Viewer"),
    ("Tools", "Tile Viewer"),
    ("Tools", "Map Viewer"),
    ("Tools", "OAM Viewer"),
    ("Tools", "Matrix Viewer"),
    ("Tools", "Light Viewer"),
    ("Tools", "View NitroFS"),
    ("Tools", "Sound Viewer"),
    ("Tools", "Cheats", "List Cheats"),
    ("Tools", "Cheats", "Search Cheats"),
    ("Tools", "RAM Watch..."),
    ("Tools", "RAM Search..."),
    ("Tools", "Scripts", "New Lua Script Window..."),
    ("Help", "About"),
]


def english_program(exe, rom, out, part):
    """The program in English with the picture running, its shots in OUT/PART."""
    work = os.path.join(out, part)
    p = Program(exe, rom, work, WIDE, env_for("en_US.UTF-8"))
    full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (512, 384)
    dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
    return p, work


def english_case(exe, rom, out):
    """Every menu item and each top-level menu drawn."""
    p, work = english_program(exe, rom, out, "english")
    try:
        main = p.main_window()
        dt.check(main is not None and len(main["menus"]) >= 7, "english: the dump lists the main window's menus")
        if main is None:
            return
        left = japanese_left(window_texts(main))
        dt.check(not left, "english: every menu item reads English (Japanese left: %s)" % left)
        shots, count = popup_shots(p, work, "menu")
        dt.check(shots == count, "english: each of the %d menus opens by its keys and is drawn (%d)" % (count, shots))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "english: quits with 0 (got %s)" % rc)


def english_windows(exe, rom, out, part, openers):
    """Each window the given items open, opened by keys and read."""
    p, work = english_program(exe, rom, out, "english_" + part)
    try:
        opened = set()
        for names in openers:
            name = " > ".join(names)
            menus = p.main_window()["menus"]
            keys, item = find_path(menus, names)
            if keys is None and item is not None:
                print("skip %s: greyed (not built yet)" % name)
                continue
            dt.check(keys is not None, "english: the menus hold the item " + name)
            if keys is None:
                continue
            before = {w["id"] for w in p.windows()}
            press(p, keys)
            data = p.wait_ui(lambda d: any(w["id"] not in before for w in d["windows"]))
            new = [w for w in data["windows"] if w["id"] not in before] if data else []
            dt.check(bool(new), "english: %s opens a window" % name)
            for w in new:
                texts = window_texts(w)
                if w["class"] == "HotkeyDialog":
                    # Every page of hotkeys: the page list has the focus, Down turns the page (the
                    # page's texts read once they have changed; the last Down may find no page).
                    page = w["texts"]
                    deadline = time.time() + 5
                    while w["id"] not in sm.visible_windows() and time.time() < deadline:
                        time.sleep(0.05)
                    dt.run("xdotool", "windowfocus", "--sync", w["id"])
                    p.wait_ui(lambda d: any(x["id"] == w["id"] and x.get("active") for x in d["windows"]), 5.0)
                    for _ in range(6):
                        dt.run("xdotool", "key", "Down")
                        shown = lambda d: [t for x in d["windows"] if x["id"] == w["id"] for t in x["texts"]]
                        data = p.wait_ui(lambda d: shown(d) != page, 2.0)
                        page = shown(data) if data else []
                        texts += page
                left = japanese_left(texts)
                dt.check(not left, "english: %s: the window %r reads English (Japanese left: %s)" %
                         (name, w["title"], left))
                shot = re.sub(r"\W+", "_", names[-1]).strip("_").lower()
                dt.check(window_shot(work, shot, w), "english: %s: a screenshot of %r" % (name, w["title"]))
                opened.add(w["class"])
            # Dialogs are closed before the next item; tool windows stay open, as a person leaves them.
            dt.check(close_dialogs(p), "english: %s: its dialogs close" % name)
        print("windows opened:", sorted(opened))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "english: %s: quits with 0 (got %s)" % (part, rc))


# The windows are opened in parts, side by side: each part's name and its count of OPENERS in turn,
# the last part the rest.
WINDOW_PARTS = [("file", 5), ("config", 5), ("slots", 4), ("controller", 3), ("viewers", 6), ("tools", 5),
                ("search", None)]


def windows_cases():
    cases, first = [], 0
    for part, count in WINDOW_PARTS:
        openers = OPENERS[first:first + count] if count else OPENERS[first:]
        first += len(openers)

        def case(exe, rom, out, part=part, openers=openers):
            english_windows(exe, rom, out, part, openers)
        case.__name__ = "english_%s_case" % part
        cases.append(case)
    return cases


def language_of(p):
    """ja or en, from the main window's menu titles; None when it has none."""
    main = p.main_window()
    if main is None or not main["menus"]:
        return None
    return "ja" if JAPANESE.search(main["menus"][0]["text"]) else "en"


def japanese_case(exe, rom, out):
    """The Japanese texts as they stand, in the menus and a dialog."""
    work = os.path.join(out, "japanese")
    p = Program(exe, rom, work, WIDE, env_for("ja_JP.UTF-8"))
    try:
        main = p.main_window()
        titles = [m["text"] for m in main["menus"]] if main else []
        dt.check(titles[:3] == ["ファイル(&F)", "表示(&V)", "設定(&C)"],
                 "japanese: the menus read Japanese (%s)" % titles)
        shots, count = popup_shots(p, work, "menu")
        dt.check(shots == count, "japanese: each of the %d menus is drawn (%d)" % (count, shots))
        keys, _ = find_path(main["menus"], ("設定(C)", "エミュレーション設定(E)"))
        dt.check(keys is not None, "japanese: the settings menu holds the emulation settings")
        if keys:
            press(p, keys)
            dialog = p.wait_window("EmulationSettingsDialog")
            dt.check(bool(dialog) and dialog[0]["title"] == "エミュレーション設定" and "キャンセル" in dialog[0]["texts"]
                     and "動的リコンパイラを使用 (JIT高速化)" in dialog[0]["texts"],
                     "japanese: the emulation settings open with their Japanese texts")
            dt.check(bool(dialog) and window_shot(work, "emulation", dialog[0]), "japanese: a screenshot of the dialog")
            close_dialogs(p)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "japanese: quits with 0 (got %s)" % rc)


def menu_bar_case(exe, rom, out):
    """At twice the size (the screens one above the other) the menu bar shows every menu, each
    reached by a letter of its own, in both languages; the Japanese Slot-1 and controller dialogs
    say Cancel in Japanese."""
    for lang, name in (("ja_JP.UTF-8", "japanese"), ("en_US.UTF-8", "english")):
        work = os.path.join(out, "menu_bar_" + name)
        p = Program(exe, rom, work, "[Video]\nWindow Size=2\n", env_for(lang))
        try:
            main = p.wait_ui(lambda d: any(w["class"] == "MainWindow" and w["menus"] for w in d["windows"]))
            menus = [m for w in main["windows"] if w["class"] == "MainWindow" for m in w["menus"]] if main else []
            hidden = [m["text"] for m in menus if not m["shown"]]
            dt.check(menus and not hidden, "%s: at 2x every menu is on the bar (hidden: %s)" % (name, hidden))
            letters = [re.search(r"&(\w)", m["text"]).group(1).lower() for m in menus if re.search(r"&(\w)", m["text"])]
            dt.check(len(letters) == len(set(letters)), "%s: the menus' letters are distinct (%s)" % (name, letters))
            p.shot("menu_bar")
            if name != "japanese":
                continue
            for path, cls in ((("設定(C)", "スロット1(1)"), "Slot1Dialog"),
                              (("入力(I)", "コントローラ設定(C)"), "PadConfigDialog")):
                keys, _ = find_path(p.main_window()["menus"], path)
                dt.check(keys is not None, "%s: %s is in the menus" % (name, " > ".join(path)))
                if keys is None:
                    continue
                press(p, keys)
                dialog = p.wait_window(cls)
                buttons = [plain(b["text"]) for b in dialog[0]["buttons"]] if dialog else []
                dt.check("キャンセル" in buttons and "Cancel" not in buttons,
                         "%s: %s says Cancel in Japanese (%s)" % (name, cls, buttons))
                if dialog:
                    window_shot(work, cls, dialog[0])
                close_dialogs(p)
        finally:
            rc = p.quit()
            dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def choice_case(exe, rom, out):
    """Which variable or setting wins, and the Language menu writing the setting."""
    cases = [
        ("lc_all", "", env_for("en_US.UTF-8", LC_ALL="ja_JP.UTF-8"), "ja"),
        ("lc_messages", "", env_for("ja_JP.UTF-8", LC_MESSAGES="en_GB.UTF-8"), "en"),
        ("setting_ja", "[General]\nLanguage=ja\n", env_for("en_US.UTF-8"), "ja"),
        ("setting_en", "[General]\nLanguage=en\n", env_for("ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8"), "en"),
    ]
    for name, ini, env, want in cases:
        p = Program(exe, rom, os.path.join(out, name), ini, env)
        try:
            got = language_of(p)
            dt.check(got == want, "choice: %s gives %s (got %s)" % (name, want, got))
        finally:
            p.quit()
    # The menu: English chosen in a Japanese program, the notice, and English at the next start.
    work = os.path.join(out, "menu_choice")
    p = Program(exe, rom, work, WIDE, env_for("ja_JP.UTF-8"))
    try:
        keys, _ = find_path(p.main_window()["menus"], ("設定(C)", "言語(G)", "English"))
        dt.check(keys is not None, "choice: the settings menu holds the language menu")
        if keys:
            press(p, keys)
            notice = p.wait_window("QMessageBox")
            dt.check(bool(notice) and "新しい言語は次回の起動から使われます。" in notice[0]["texts"],
                     "choice: choosing English says it takes effect at the next start")
            if notice:
                window_shot(work, "notice", notice[0])
            close_dialogs(p)
            ini = open(os.path.join(work, "config", "vexlora", "vexlora.ini"), encoding="utf-8").read()
            dt.check("\nLanguage=en" in ini, "choice: the ini file holds Language=en")
    finally:
        p.quit()
    ini = open(os.path.join(work, "config", "vexlora", "vexlora.ini"), encoding="utf-8").read()
    p = Program(exe, rom, work, ini, env_for("ja_JP.UTF-8"))
    try:
        dt.check(language_of(p) == "en", "choice: the next start reads English")
        main = p.main_window()
        keys, item = find_path(main["menus"], ("Config", "Language", "English")) if main else (None, None)
        dt.check(keys is not None, "choice: the English menus hold Config > Language > English")
    finally:
        p.quit()


def main():
    dt.run_cases([english_case] + windows_cases() + [japanese_case, menu_bar_case, choice_case],
                 screen=SCREEN)


if __name__ == "__main__":
    main()
