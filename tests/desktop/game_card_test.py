#!/usr/bin/env python3
"""The game card's items of the Config and File menus under Xvfb, used by their keys as a person
does, read from the program's window dump (VEXLORA_UI_DUMP) and looked at in screenshots, in
Japanese and in English:

- without a game, the ROM loading mode (whole into memory, or streamed from the disk) and the
  save-type detection (internal, or from the database) are chosen and ticked, each one of its
  group, and kept in the settings file;
- File > "Trovix DB読込..." with a broken release list shows the failure box and then the reason,
  and writes no database; a good list shows the count of games imported and writes the database
  into the data folder ($XDG_DATA_HOME/vexlora); a broken list after it keeps that database byte for
  byte;
- started again with a game the database knows, the database moved beside the program where an
  older version kept it: it is copied into the data folder, both loading items are greyed, the
  game is looked up in it, a streamed image keeps its file open (an image read whole does not);
  the file cut short and the game reset, the streamed game pauses with a notice saying its image
  could not be read, while the game read whole goes on.

usage: game_card_test.py VEXLORA ROM OUTDIR"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402
import script_menus_test as sm  # noqa: E402

SIGNATURE = b"VexLora database (Trovix)"
GOOD_LIST = ("<dat><games><game><serial>NTR-VLDT-USA</serial><saveType>Eeprom - 64 kbit</saveType></game>"
             "</games></dat>")
BROKEN_LIST = "<dat><games><game><serial>NTR-VLDT-USA</ser"


def retail_copy(rom, path):
    """The test picture under the game code VLDT with the card's logo words in its header: no
    homebrew image, so that the loading mode decides how it is read."""
    image = bytearray(open(rom, "rb").read())
    image[0x0C:0x10] = b"VLDT"
    image[0xC0:0xC8] = bytes([0x24, 0xFF, 0xAE, 0x51, 0x21, 0xA2, 0x9A, 0x69])
    with open(path, "wb") as f:
        f.write(image)
    return path


def own_program(exe, work):
    """The program from a folder of the case's own (a hard link where it can be), with its
    translation; the program's folder and the database in the data folder."""
    folder = os.path.join(work, "program")
    os.makedirs(folder, exist_ok=True)
    for src in (exe, os.path.join(os.path.dirname(exe), "vexlora_en.qm")):
        dst = os.path.join(folder, os.path.basename(src))
        if os.path.exists(src) and not os.path.exists(dst):
            try:
                os.link(src, dst)
            except OSError:
                shutil.copy2(src, dst)
    return os.path.join(folder, "vexlora"), os.path.join(work, "data", "vexlora", "vexlora.vlb")


def boxes(p, text, seconds=10.0):
    """The message boxes showing a text that holds text, once there is one."""
    deadline = time.time() + seconds
    while True:
        found = [w for w in p.windows() if w["class"] == "QMessageBox" and any(text in t for t in w["texts"])]
        if found or time.time() > deadline:
            return found


def click_ok(box):
    # Once the box is on the screen: a click before lands on the window beneath.
    deadline = time.time() + 5
    while box["id"] not in dt.visible_windows() and time.time() < deadline:
        time.sleep(0.05)
    ok = [b for b in box["buttons"] if lt.plain(b["text"]) in ("OK", "&OK")]
    if ok:
        lt.click(ok[0]["x"], ok[0]["y"])
    else:
        dt.run("xdotool", "key", "Return")


def import_list(p, mp, work, lang, path, want, shot):
    """File > Trovix DB import, the list typed into the file chooser; the box with want, looked at
    and closed; the box."""
    keys, before = mp.choose(40103)
    dt.check(keys is not None, "%s: the import item is reached by its keys" % lang)
    chooser = []
    deadline = time.time() + 15
    while not chooser and time.time() < deadline:
        chooser = [w for w in p.windows() if w["id"] not in before and w["class"] == "QFileDialog"]
    dt.check(bool(chooser), "%s: the import item opens a file chooser" % lang)
    if not chooser:
        return None
    # Typed once it is on the screen and active.
    dt.focus_window(p, chooser[0]["id"])
    dt.run("xdotool", "key", "ctrl+a")
    dt.run("xdotool", "type", "--delay", "20", path)
    dt.run("xdotool", "key", "Return")
    found = boxes(p, want)
    dt.check(bool(found), "%s: importing %s shows %r" % (lang, os.path.basename(path), want))
    if not found:
        return None
    time.sleep(0.2)  # the picture of the box painted
    dt.root_shot(work, shot)
    click_ok(found[0])
    return found[0]


def open_fds(pid, path):
    fds = os.path.join("/proc", str(pid), "fd")
    out = 0
    for fd in os.listdir(fds):
        try:
            out += os.path.realpath(os.readlink(os.path.join(fds, fd))) == os.path.realpath(path)
        except OSError:
            pass
    return out


def card_case(exe, rom, out, lang, whole):
    tag = lang[:2]
    work = os.path.join(out, "card_" + tag)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prog, database = own_program(exe, work)
    game = retail_copy(rom, os.path.join(work, "card.nds"))
    good, broken = os.path.join(work, "good.xml"), os.path.join(work, "broken.xml")
    open(good, "w").write(GOOD_LIST)
    open(broken, "w").write(BROKEN_LIST)
    mode, other_mode = (40110, 40111) if whole else (40111, 40110)
    detect, other_detect = (40104, 40105) if whole else (40105, 40104)
    env = lt.env_for(lang)

    # Without a game: the choices and the import.
    p = lt.Program(prog, None, work, "", env)
    mp = ct.Pass(p, work)
    try:
        p.wait_window("MainWindow")
        for id_, other in ((mode, other_mode), (detect, other_detect)):
            path, item = mp.item(id_)
            dt.check(item is not None and item["enabled"], "%s: %s is usable without a game" % (lang, path))
            keys, _ = mp.choose(id_)
            dt.check(keys is not None, "%s: %s is reached by its keys" % (lang, path))
            state = mp.until(mp.state, lambda s: id_ in s and s[id_][1]["checked"] and not s[other][1]["checked"])
            dt.check(id_ in state and state[id_][1]["checked"] and not state[other][1]["checked"],
                     "%s: %s is the one ticked of its group" % (lang, path))
        # The Config menu open, to look at: the two groups with their ticks.
        before = sm.visible_windows()
        keys, _ = lt.find_path(p.main_window()["menus"], mp.item(mode)[0])
        lt.press(p, keys[:-1])
        time.sleep(0.5)
        popup = sorted(sm.visible_windows() - before)
        dt.check(bool(popup) and sm.shot_of_popup(work, "config_menu", popup[-1]),
                 "%s: the Config menu with its ticks, in a screenshot" % lang)
        dt.run("xdotool", "key", "Escape")
        time.sleep(0.3)
        dt.run("xdotool", "key", "Escape")

        import_list(p, mp, work, lang, broken, "Trovix database was not successfully imported.", "import_failed")
        reason = boxes(p, "release list")
        dt.check(bool(reason), "%s: a second box gives the reason" % lang)
        if reason:
            dt.root_shot(work, "import_reason")
            click_ok(reason[0])
        dt.check(not os.path.exists(database), "%s: a broken list writes no database" % lang)
        import_list(p, mp, work, lang, good, "(1 records)", "import_done")
        written = open(database, "rb").read() if os.path.exists(database) else b""
        dt.check(written.startswith(SIGNATURE), "%s: the database is written into the data folder" % lang)
        dt.check(not os.path.exists(os.path.join(os.path.dirname(prog), "vexlora.vlb")),
                 "%s: nothing is written beside the program" % lang)
        import_list(p, mp, work, lang, broken, "not successfully imported", "import_failed_again")
        reason = boxes(p, "release list")
        if reason:
            click_ok(reason[0])
        dt.check(os.path.exists(database) and open(database, "rb").read() == written,
                 "%s: a broken list keeps the database before, byte for byte" % lang)
        dt.check(not [f for f in os.listdir(os.path.dirname(database)) if f.startswith("vexlora.vlb.")],
                 "%s: no temporary file is left beside the database" % lang)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)
    ini = open(os.path.join(work, "config", "vexlora", "vexlora.ini")).read().splitlines()
    dt.check("ROM Loading Mode=%d" % whole in ini, "%s: the loading mode is kept (%d)" % (lang, whole))
    dt.check("autoDetectMethod=%d" % (0 if whole else 1) in ini, "%s: the detection is kept" % lang)

    # Where an older version kept the database: carried over into the data folder at the start.
    former = os.path.join(os.path.dirname(prog), "vexlora.vlb")
    if os.path.exists(database):
        os.replace(database, former)
    # With the game: greyed modes, the database's entry, the file streamed or not.
    p = lt.Program(prog, game, work, None, env)
    mp = ct.Pass(p, work)
    try:
        dt.wait_for(p, "running", lambda im: dt.box(im, dt.RED) is not None)
        state = mp.state()
        for id_ in (40110, 40111):
            dt.check(id_ in state and not state[id_][1]["enabled"] and state[id_][1]["checked"] == (id_ == mode),
                     "%s: with a game %s is greyed, ticked as chosen" % (lang, state.get(id_, ("?",))[0]))
        dt.check(open_fds(p.proc.pid, game) == (0 if whole else 1),
                 "%s: the image's file is %s" % (lang, "closed once read" if whole else "kept open to stream it"))
        os.truncate(game, 0x400)
        mp.choose(114)
        notice = boxes(p, "could not be read", seconds=3.0 if whole else 10.0)
        if whole:
            dt.check(not notice, "%s: the image read whole does not need its file" % lang)
            image = dt.wait_for(p, "still_running", lambda im: dt.box(im, dt.RED) is not None)
            dt.check(dt.box(image, dt.RED) is not None, "%s: the game read whole runs on" % lang)
        else:
            dt.check(bool(notice), "%s: the streamed image cut short gives a notice" % lang)
            dt.check(bool(notice) and "card.nds" in " ".join(notice[0]["texts"]),
                     "%s: the notice names the image" % lang)
            time.sleep(0.5)
            dt.root_shot(work, "cut_short")
            paused = mp.until(lambda: mp.item(113)[1], lambda i: i is not None and i["checked"])
            dt.check(paused is not None and paused["checked"], "%s: the game is paused" % lang)
            if notice:
                click_ok(notice[0])
        time.sleep(0.5)
        dt.check(p.proc.poll() is None, "%s: the program runs on" % lang)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0 with the game" % lang)
    log = open(os.path.join(work, "vexlora.log"), errors="replace").read()
    dt.check("Found in game database by Serial" in log, "%s: the game is looked up in the new database" % lang)
    dt.check(os.path.exists(database) and open(database, "rb").read() == open(former, "rb").read(),
             "%s: the database beside the program is copied into the data folder" % lang)


def main():
    def japanese_streamed_case(exe, rom, out):
        card_case(exe, rom, out, "ja_JP.UTF-8", whole=False)

    def english_whole_case(exe, rom, out):
        card_case(exe, rom, out, "en_US.UTF-8", whole=True)

    dt.run_cases([japanese_streamed_case, english_whole_case])


if __name__ == "__main__":
    main()
