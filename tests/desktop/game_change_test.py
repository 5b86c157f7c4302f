#!/usr/bin/env python3
"""The tool windows that read the game card, as a person uses them while changing games, under
Xvfb with a window manager (openbox, where there is one), in Japanese and in English, looked at
in screenshots:

- game A (the desktop test picture with a file system of one file, "note.txt") is started,
  Tools > View NitroFS and Tools > ROM information are opened, A's file is selected (its bytes
  shown);
- game B (another such card: its file elsewhere in the image, with other bytes) is opened from
  the recent games: the viewer shows B's tree with nothing selected, the information window B's
  title; B's file is selected and extracted by the viewer's menu into a folder: the file written
  holds B's bytes, and the program runs on;
- a game that cannot be loaded (refused after the card before was let go) is opened from the
  recent games: the viewer shows no file, the information window no title.
The Japanese case streams the cards from their files, the English one reads them whole.

usage: game_change_test.py VEXLORA ROM OUTDIR"""
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

FILE_NAME = b"note.txt"
# The windows by their titles in either language.
VIEWER, INFO = ("NITROファイルシステム", "NitroFS"), ("ROM情報", "ROM Info")


def card_with_file(rom, path, title, code, contents, gap):
    """The test picture as a retail card (a game code and the card's logo words: streamed unless
    the loading mode reads it whole), titled title, with a file system whose one file, in the
    root, holds contents; gap bytes lie between its tables and the file, so that the two cards'
    files stand at different places. Returns the file's place in the card."""
    image = bytearray(open(rom, "rb").read())
    image[0x00:0x0C] = title.ljust(12, b"\0")
    image[0x0C:0x10] = code
    image[0xC0:0xC8] = bytes([0x24, 0xFF, 0xAE, 0x51, 0x21, 0xA2, 0x9A, 0x69])
    image += b"\0" * (-len(image) % 0x200)
    fnt_at = len(image)
    # The root's entry (its names at 8, first file 0, 1 directory), then "note.txt" and the end.
    fnt = struct.pack("<IHH", 8, 0, 1) + bytes([len(FILE_NAME)]) + FILE_NAME + b"\0"
    fat_at = fnt_at + 0x100
    file_at = fat_at + 0x100 + gap
    image += fnt.ljust(0x100, b"\0")
    image += struct.pack("<II", file_at, file_at + len(contents)).ljust(0x100 + gap, b"\0")
    image += contents + b"\0" * 0x100
    struct.pack_into("<IIII", image, 0x40, fnt_at, len(fnt), fat_at, 8)
    # A capacity that holds the file (else the program warns that it grew it).
    while (0x20000 << image[0x14]) < len(image):
        image[0x14] += 1
    with open(path, "wb") as f:
        f.write(image)
    return file_at


def menu_path(menus, test):
    """The plain texts (menu, sub-menus, item) of the first menu item whose text passes test."""
    def walk(items, path):
        for i in items:
            if i["separator"]:
                continue
            here = path + (lt.plain(i["text"]),)
            if test(i["text"]):
                return here
            found = walk(i.get("items", []), here)
            if found:
                return found
        return None
    for m in menus:
        found = walk(m["items"], (lt.plain(m["text"]),))
        if found:
            return found
    return None


def open_recent(p, lang, name):
    """The recent game whose entry ends with name, chosen from the File menu by its keys."""
    main = p.main_window()
    path = menu_path(main["menus"], lambda t: t.endswith(name)) if main else None
    keys, _ = lt.find_path(main["menus"], path) if path else (None, None)
    dt.check(keys is not None, "%s: %s is reached in the recent games by its keys" % (lang, name))
    if keys:
        lt.press(p, keys)


def window_of(p, kind, test=lambda w: True, seconds=10.0):
    """The first window of a class, or of one of a tuple of titles, that passes test, once there
    is one; None after the time."""
    mine = (lambda w: w["title"] in kind) if isinstance(kind, tuple) else (lambda w: w["class"] == kind)
    data = p.wait_ui(lambda d: any(mine(w) and test(w) for w in d["windows"]), seconds)
    found = [w for w in data["windows"] if mine(w) and test(w)] if data else []
    return found[0] if found else None


def texts_of(p, kind):
    w = window_of(p, kind, seconds=2.0)
    return " | ".join(w["texts"]) if w else ""


def select_file(p, viewer):
    """The tree's first item, opened (whether it was open or not), and its first child: the keys
    a person presses."""
    dt.focus_window(p, viewer["id"])
    dt.run("xdotool", "key", "--delay", "50", "Home", "asterisk", "Down")


def select_and_look(p, lang, work, viewer, game, bytes_start, at, size):
    """The card's one file selected: its first bytes and its place shown; the viewer's shot."""
    select_file(p, viewer)
    want = bytes_start.decode()
    shown = window_of(p, VIEWER, lambda w: any(want in t for t in w["texts"]))
    dt.check(shown is not None, "%s: %s's file is selected, its bytes shown" % (lang, game))
    dt.check("[%08X-%08X]" % (at, at + size) in texts_of(p, VIEWER), "%s: %s's file's place in %s" % (lang, game, game))
    lt.window_shot(work, "viewer_" + game.lower(), viewer)


def extract(p, lang, viewer, folder):
    """The viewer's menu (the menu key) and its "extract file" item, the folder typed into the
    chooser."""
    dt.focus_window(p, viewer["id"])
    dt.run("xdotool", "key", "Menu")
    data = p.wait_ui(lambda d: d["popups"], 5.0)
    dt.check(bool(data and data["popups"]), "%s: the menu key opens the viewer's menu" % lang)
    before = {w["id"] for w in p.windows()}
    dt.run("xdotool", "key", "f")
    chooser = window_of(p, "QFileDialog", lambda w: w["id"] not in before, 15.0)
    dt.check(chooser is not None, "%s: extracting a file asks for a folder" % lang)
    if not chooser:
        return
    dt.focus_window(p, chooser["id"])
    dt.run("xdotool", "key", "ctrl+a")
    dt.run("xdotool", "type", "--delay", "20", folder)
    # Return takes the completion the chooser offers first, then the folder.
    for _ in range(3):
        dt.run("xdotool", "key", "Return")
        if p.wait_ui(lambda d: all(w["id"] != chooser["id"] for w in d["windows"]), 3.0) and \
                not any(w["id"] == chooser["id"] for w in p.windows()):
            break


def game_change_case(exe, rom, out, lang, whole):
    tag = lang[:2]
    work = os.path.join(out, "change_" + tag)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    a, b = os.path.join(work, "game_a.nds"), os.path.join(work, "game_b.nds")
    bad = os.path.join(work, "broken.nds")
    a_bytes, b_bytes = b"FIRST CARD'S NOTE " * 4, b"SECOND CARD'S NOTE " * 6
    a_at = card_with_file(rom, a, b"CARD ALPHA", b"VLCA", a_bytes, 0)
    b_at = card_with_file(rom, b, b"CARD BRAVO", b"VLCB", b_bytes, 0x600)
    # A card whose header passes the look before loading, but whose image cannot be booted: its
    # ARM9 binary is to be copied far past main RAM.
    broken = bytearray(open(b, "rb").read())
    struct.pack_into("<II", broken, 0x24, 0x0F000000, 0x0F000000)
    open(bad, "wb").write(broken)
    folder = os.path.join(work, "extracted")
    os.makedirs(folder)
    ini = "[General]\nROM Loading Mode=%d\nRecent Rom 0=%s\nRecent Rom 1=%s\n" % (whole, b, bad)
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    if manager:
        dt.wait_for_window_manager(manager)
    p = lt.Program(exe, a, work, ini, lt.env_for(lang))
    mp = ct.Pass(p, work)
    try:
        dt.wait_for(p, "running", lambda im: dt.box(im, dt.RED) is not None)
        for command, kind in ((40108, VIEWER), (111, INFO)):
            keys, _ = mp.choose(command)
            dt.check(keys is not None and window_of(p, kind) is not None,
                     "%s: %s opens from its menu item by its keys" % (lang, kind[1]))
        viewer = window_of(p, VIEWER)
        if viewer is None:
            return
        select_and_look(p, lang, work, viewer, "A", b"FIRST CARD", a_at, len(a_bytes))

        # Game B from the recent games: both windows follow it.
        open_recent(p, lang, "game_b.nds")
        info = window_of(p, INFO, lambda w: "CARD BRAVO" in " ".join(w["texts"]))
        dt.check(info is not None, "%s: the information window shows B's header" % lang)
        texts = texts_of(p, VIEWER)
        dt.check("FIRST CARD" not in texts and "[0000" not in texts,
                 "%s: after B opens the viewer shows nothing of A (%s)" % (lang, texts))
        if info:
            lt.window_shot(work, "information_b", info)
        viewer = window_of(p, VIEWER)
        select_and_look(p, lang, work, viewer, "B", b"SECOND CARD", b_at, len(b_bytes))
        extract(p, lang, viewer, folder)
        written = os.path.join(folder, FILE_NAME.decode())
        dt.until(lambda: os.path.exists(written) and os.path.getsize(written) == len(b_bytes), bool, 5.0)
        got = open(written, "rb").read() if os.path.exists(written) else None
        dt.check(got == b_bytes, "%s: the file extracted holds B's bytes (%r)" % (lang, got[:40] if got else got))
        dt.check(p.proc.poll() is None, "%s: the program runs on after the extraction" % lang)

        # A game that cannot be loaded: nothing of B stays in either window.
        open_recent(p, lang, "broken.nds")
        refused = window_of(p, "QMessageBox", lambda w: "broken.nds" in " ".join(w["texts"]))
        dt.check(refused is not None, "%s: the broken game is refused with a box" % lang)
        if refused:
            time.sleep(0.3)
            dt.root_shot(work, "refused")
            lt.close_dialogs(p)
        texts = texts_of(p, VIEWER)
        dt.check(texts and "SECOND CARD" not in texts and "[0000" not in texts,
                 "%s: after the refused game the viewer shows no file (%s)" % (lang, texts))
        info = window_of(p, INFO)
        dt.check(info is not None and "CARD BRAVO" not in " ".join(info["texts"]),
                 "%s: the information window shows no header" % lang)
        viewer = window_of(p, VIEWER)
        if viewer:
            lt.window_shot(work, "viewer_refused", viewer)
        if info:
            lt.window_shot(work, "information_refused", info)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)
        if manager:
            manager.terminate()
            manager.wait(timeout=10)


def main():
    def japanese_streamed_case(exe, rom, out):
        game_change_case(exe, rom, out, "ja_JP.UTF-8", whole=0)

    def english_whole_case(exe, rom, out):
        game_change_case(exe, rom, out, "en_US.UTF-8", whole=1)

    dt.run_cases([japanese_streamed_case, english_whole_case])


if __name__ == "__main__":
    main()
