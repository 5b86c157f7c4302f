#!/usr/bin/env python3
"""The menus and hotkeys made from the command table, under Xvfb, used by their keys as a person
does, read from the program's window dump (VEXLORA_UI_DUMP; each item with its command number):

- every item of every menu, in menu order (English, one menu a case): one greyed while it is not
  built shows the reason as its tip; one greyed by the program's state is greyed for the reason
  the test knows; every other one, chosen by its keys, does what its row says: a check item is
  ticked after it (a switch unticked again when chosen again, a choice the one ticked of its
  group), an item that opens a dialog, a file chooser or a tool window opens it, the slots, the
  quick screenshot and the script windows' closing show their effect; the engine and layer items
  start ticked (every layer shown); closing the game greys every item that needs one and leaves
  the others usable, Quit ends the program with 0;

- the keys the hotkeys are bound to stand in the items' shortcut column (a binding of the ini file,
  none for an unbound one) and run the item, in English and in Japanese (screenshots of the open
  menus);
- after a window size chosen from the View menu, under a window manager, Tab still fast-forwards
  (the speed shown beside the menus goes well past x1.0) and the hotkeys still reach the program.

usage: commands_test.py VEXLORA ROM OUTDIR"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402
import script_menus_test as sm  # noqa: E402

SCREEN = (1280, 1024)

# Check items that flip: chosen twice, ticked and unticked again (or the reverse).
SWITCHES = {113, 40053, 40008, 40066, 40149, 40022, 40151, 40150, 1009, 40107, 40069, 40010, 40011, 971,
            40009, 40012, 40078, 40014, 40013, 305, 306, 40106, 221, 40062, 219, 220, 120, 121, 122, 123,
            40076, 124, 125, 126, 127, 40077, 40158, 1500}
# The engines and their layers: all shown, all ticked, at the start.
LAYERS = {219, 220, 120, 121, 122, 123, 40076, 124, 125, 126, 127, 40077}
# Check items that start a recording: they ask for the file first (cancelled here).
RECORDINGS = {40017, 40026, 40015}
# Greyed by the state the pass leaves them in: stopping a movie without one, the ROM loading mode
# while a game is open (its image stays as it was read).
GREYED_BY_STATE = {40019, 40110, 40111}
# Chosen before an item, so that it can be used: the side-by-side layout for the ratios, a skip
# count for automatic skipping, the console shown for its always-on-top.
PREPARE = {40143: 40056, 221: 192, 1500: 40158}
# Chosen after an item: the stacked layout again after the ratios, the console closed again.
AFTER = {40149: 40055, 1500: 40158}
# The commands that need a game.
NEED_GAME = {328, 111, 113, 114, 40053, 201, 40018, 129, 130, 40017, 40026, 40015, 603, 602, 40108, 40050, 40063,
             550, 935} | set(range(139, 159))
NO_GAME_NEEDED = {101, 40004, 110, 40055, 191, 40003, 40110, 40111}
SLOT_MESSAGE = {**{139 + n: "Saved state %d" % n for n in range(10)},
                **{149 + n: "Loaded state %d" % n for n in range(10)}}


def rows_in_menus(menus):
    """(path of plain texts, item) of every command item, in menu order."""
    def walk(items, path):
        for i in items:
            if i["separator"]:
                continue
            here = path + (lt.plain(i["text"]),)
            if "items" in i:
                yield from walk(i["items"], here)
            elif "id" in i:
                yield here, i
    for m in menus:
        yield from walk(m["items"], (lt.plain(m["text"]),))


def families(menus):
    """Command id -> the ids of its choice family: the check items that are no switch, next to
    each other in one menu."""
    out = {}

    def walk(items):
        run = []
        for i in items + [{"separator": True}]:
            if not i["separator"] and i.get("checkable") and i.get("id") is not None and \
                    i["id"] not in SWITCHES and i["id"] not in RECORDINGS:
                run.append(i["id"])
                continue
            for r in run:
                out[r] = list(run)
            run = []
            if "items" in i:
                walk(i["items"])
    for m in menus:
        walk(m["items"])
    return out


def command_state(data):
    """Command id -> (path, item) in a dump's main window."""
    main = [w for w in data["windows"] if w["class"] == "MainWindow"] if data else []
    return {i["id"]: (path, i) for path, i in rows_in_menus(main[0]["menus"] if main else [])}


class Pass:
    def __init__(self, p, work):
        self.p, self.work = p, work

    def state(self):
        """Command id -> (path, item) from a dump begun after this call."""
        return command_state(self.p.ui())

    def item(self, id_):
        return self.state().get(id_, (None, None))

    def until(self, read, want, seconds=5.0):
        """read() again until want(value) holds (the command reaches the emulation thread and the
        dump its next write: under load that takes a while) or the time is up; the last value."""
        return dt.until(read, want, seconds, pause=0)

    def choose(self, id_):
        """Chooses the item by its keys, all read from one dump; the windows that were there
        before."""
        data = self.p.ui()
        path, _ = command_state(data).get(id_, (None, None))
        main = [w for w in data["windows"] if w["class"] == "MainWindow"] if data else []
        keys, _ = lt.find_path(main[0]["menus"], path) if path and main else (None, None)
        before = {w["id"] for w in data["windows"]} if data else set()
        if keys is None:
            return None, before
        lt.press(self.p, keys)
        return keys, before

    def side_step(self, id_):
        """An item chosen to prepare or restore another: its tick (a switch's turned, a choice's
        set) awaited, so that the next item is read in the state it makes."""
        _, i = self.item(id_)
        keys, _ = self.choose(id_)
        if keys is not None and i is not None and i["checkable"]:
            want = (not i["checked"]) if id_ in SWITCHES else True
            self.until(lambda: self.item(id_)[1], lambda a: a is not None and a["checked"] == want)

    def new_windows(self, before, seconds=10.0):
        data = self.p.wait_ui(lambda d: any(w["id"] not in before and w["class"] != "MainWindow"
                                            for w in d["windows"]), seconds)
        return [w for w in data["windows"] if w["id"] not in before and w["class"] != "MainWindow"] if data else []

    def status(self):
        main = self.p.main_window()
        return " | ".join(main["texts"]) if main else ""


def menu_pass(exe, rom, out, top, part=None, keep=lambda path: True, only=None, without=frozenset()):
    """Every item of the menu bar's menu top (those keep takes of it, of the command numbers only
    names, none of without): a menu's items in parts, each part a program of its own."""
    work = os.path.join(out, "menu_pass_" + re.sub(r"\W+", "_", part or top).lower())
    p = lt.Program(exe, rom, work, lt.WIDE.replace("LCDsLayout=1", "LCDsLayout=0"), lt.env_for("en_US.UTF-8"))
    mp = Pass(p, work)
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (512, 384)
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
        # The menus are read when they open: one opened and closed before the dump is read.
        lt.press(p, ["alt+f"])
        dt.run("xdotool", "key", "Escape")
        p.wait_ui(lambda d: not d["popups"], 5.0)
        main = p.main_window()
        items = [(path, i) for path, i in rows_in_menus(main["menus"])
                 if path[0] == top and keep(path) and (only is None or i["id"] in only) and i["id"] not in without]
        dt.check(len(items) >= 1, "menu pass: the menu %s holds the command table's items (%d)" % (top, len(items)))
        for path, i in items:
            if i["id"] in LAYERS:
                dt.check(i["checked"], "menu pass: %s starts ticked (the layer is shown)" % " > ".join(path))
        family = families(main["menus"])
        done, restore = set(), {}
        for path, first in items:
            id_ = first["id"]
            name = " > ".join(path)
            if id_ in (328, 102):
                continue  # the game's closing and the quit end the pass
            if id_ in PREPARE:
                mp.side_step(PREPARE[id_])
                lt.close_dialogs(p)
                # Usable once the item it prepares has been taken.
                _, i = mp.until(lambda: mp.item(id_), lambda r: r[1] is not None and r[1]["enabled"])
            else:
                _, i = mp.item(id_)
            if i is None:
                dt.check(False, "menu pass: %s is still in the menus" % name)
                continue
            if not i["enabled"]:
                dt.check(bool(i["tip"]) or id_ in GREYED_BY_STATE,
                         "menu pass: %s is greyed with its reason (%r)" % (name, i["tip"]))
                continue
            dt.check(not i["tip"], "menu pass: %s is usable and gives no reason against it (%r)" % (name, i["tip"]))
            # A group's item ticked before the pass reached it, chosen again after the group.
            if id_ in family and tuple(family[id_]) not in restore:
                now = mp.state()
                ticked = [f for f in family[id_] if f in now and now[f][1]["checked"]]
                restore[tuple(family[id_])] = ticked[0] if ticked else None
            was = i["checked"]
            keys, before = mp.choose(id_)
            dt.check(keys is not None, "menu pass: %s is reached by its keys" % name)
            if keys is None:
                continue
            if id_ in SLOT_MESSAGE:
                want = SLOT_MESSAGE[id_]
                said = mp.until(mp.status, lambda t: want in t)
                dt.check(want in said, "menu pass: %s says %r (%s)" % (name, want, said))
            elif id_ == 130:
                said = mp.until(mp.status, lambda t: ".png" in t)
                shot = re.search(r"(/\S+\.png)", said)
                dt.check(bool(shot) and os.path.exists(shot.group(1)),
                         "menu pass: %s writes a picture and names it (%s)" % (name, said))
            elif id_ == 368:
                # The script window has no class of its own in the dump: known by its title.
                scripts = lambda: [w for w in p.windows() if w["title"].startswith("Lua Script")]
                gone = not mp.until(scripts, lambda found: not found)
                dt.check(gone, "menu pass: %s closes the script window the item before opened" % name)
            elif id_ == 114:
                dt.check(not mp.new_windows(before, 1.0) and p.proc.poll() is None,
                         "menu pass: %s resets the game in place" % name)
            elif i["checkable"] and id_ not in RECORDINGS:
                if id_ in SWITCHES:
                    after = mp.until(lambda: mp.item(id_)[1], lambda a: a is not None and a["checked"] != was)
                    dt.check(after is not None and after["checked"] != was,
                             "menu pass: %s turns its tick %s" % (name, "off" if was else "on"))
                    mp.choose(id_)
                    again = mp.until(lambda: mp.item(id_)[1], lambda a: a is not None and a["checked"] == was)
                    dt.check(again is not None and again["checked"] == was,
                             "menu pass: %s chosen again turns its tick back" % name)
                else:
                    def ticked():
                        now = mp.state()
                        return [f for f in family.get(id_, [id_]) if f in now and now[f][1]["checked"]]
                    ticks = mp.until(ticked, lambda t: t == [id_])
                    dt.check(ticks == [id_], "menu pass: %s is the one ticked of its group (%s)" % (name, ticks))
            else:
                # A dialog, a file chooser or a tool window; a tool window stays open, as a person
                # leaves it.
                dt.check(bool(mp.new_windows(before)), "menu pass: %s opens its window" % name)
                dt.check(lt.close_dialogs(p), "menu pass: %s: its dialogs close" % name)
            done.add(id_)
            # The group left as it was, once its last item has been chosen.
            if id_ in family and family[id_][-1] == id_:
                back = restore.get(tuple(family[id_]))
                if back is not None and back != id_:
                    mp.side_step(back)
            if id_ in AFTER:
                mp.side_step(AFTER[id_])
        if top != "Help":
            return
        # Without a game, what needs one is greyed and the rest usable.
        mp.choose(328)
        greyed = lambda now: all(i is not None and not i[1]["enabled"] for i in (now.get(n) for n in NEED_GAME))
        mp.until(mp.state, greyed)
        menus = p.main_window()["menus"]
        popup = lt.open_popup(p, lt.menu_keys(menus, 0), menus[0]["text"])
        dt.check(popup is not None and sm.shot_of_popup(work, "no_game_file_menu", popup),
                 "menu pass: the File menu without a game, in a screenshot")
        dt.run("xdotool", "key", "Escape")
        p.wait_ui(lambda d: not d["popups"], 5.0)
        now = mp.state()
        for id_ in sorted(NEED_GAME | NO_GAME_NEEDED):
            path, i = now.get(id_, (None, None))
            dt.check(i is not None and i["enabled"] == (id_ in NO_GAME_NEEDED),
                     "menu pass: without a game %s is %s" % (" > ".join(path or ()),
                                                            "usable" if id_ in NO_GAME_NEEDED else "greyed"))
        mp.choose(102)
        try:
            rc = p.proc.wait(timeout=20)
        except Exception:  # noqa: BLE001
            rc = None
        dt.check(rc == 0, "menu pass: Quit ends the program with 0 (got %s)" % rc)
    finally:
        if p.proc.poll() is None:
            p.quit()
        else:
            p.log.close()


# The parts of the longest menus, by command number: the slots' save and load items (kept
# together: a slot is loaded after it was saved), the tool windows, the arranging of the screens
# (layout, priority, rotation), the first half of the filters.
SLOTS = set(range(139, 159))
FIRST_SLOTS = set(range(139, 144)) | set(range(149, 154))
VIEW_WINDOW = {40008, 40066, 40151, 40150, 40152, 1009, 40107, 40069}
WINDOW_SIZES = {1010, 40006, 1011, 40054, 1012, 1013, 1105}
MAIN_LAYERS = {219, 120, 121, 122, 123, 40076}
TOOL_WINDOWS = {110, 109, 115, 117, 118, 119, 128, 1200, 1300, 40108, 40016}
ARRANGING = {40055, 40056, 40057, 40059, 40058, 40060, 40061, 1003, 1004, 1005, 1006}
FIRST_FILTERS = {551, 60082, 60083, 552, 40089, 60081, 553, 554, 555, 556, 557}


def menu_pass_file_case(exe, rom, out):
    menu_pass(exe, rom, out, "File", without=SLOTS)


def menu_pass_file_slots_case(exe, rom, out):
    menu_pass(exe, rom, out, "File", "file_slots", only=FIRST_SLOTS)


def menu_pass_file_slots_more_case(exe, rom, out):
    menu_pass(exe, rom, out, "File", "file_slots_more", only=SLOTS - FIRST_SLOTS)


# The View menu in three: its own items, the filters, the other sub-menus.
def menu_pass_view_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view", lambda path: len(path) == 2, only=VIEW_WINDOW)


def menu_pass_view_displays_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view_displays", lambda path: len(path) == 2, without=VIEW_WINDOW)


def menu_pass_view_filters_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view_filters", lambda path: len(path) > 2 and path[1] == "Filter",
              only=FIRST_FILTERS)


def menu_pass_view_filters_more_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view_filters_more", lambda path: len(path) > 2 and path[1] == "Filter",
              without=FIRST_FILTERS)


def menu_pass_view_screens_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view_screens", lambda path: len(path) > 2 and path[1] != "Filter",
              only=ARRANGING)


def menu_pass_view_sizes_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view_sizes", lambda path: len(path) > 2 and path[1] != "Filter",
              only=WINDOW_SIZES)


def menu_pass_view_gaps_case(exe, rom, out):
    menu_pass(exe, rom, out, "View", "view_gaps", lambda path: len(path) > 2 and path[1] != "Filter",
              without=ARRANGING | WINDOW_SIZES)


def menu_pass_config_case(exe, rom, out):
    menu_pass(exe, rom, out, "Config")


def menu_pass_frame_skip_case(exe, rom, out):
    menu_pass(exe, rom, out, "Frame Skip")


def menu_pass_controller_case(exe, rom, out):
    menu_pass(exe, rom, out, "Controller")


def menu_pass_tools_case(exe, rom, out):
    menu_pass(exe, rom, out, "Tools", only=TOOL_WINDOWS)


def menu_pass_tools_more_case(exe, rom, out):
    menu_pass(exe, rom, out, "Tools", "tools_more", without=TOOL_WINDOWS | LAYERS)


def menu_pass_tools_layers_case(exe, rom, out):
    menu_pass(exe, rom, out, "Tools", "tools_layers", only=MAIN_LAYERS)


def menu_pass_tools_sub_layers_case(exe, rom, out):
    menu_pass(exe, rom, out, "Tools", "tools_sub_layers", only=LAYERS - MAIN_LAYERS)


# The last: the game's closing and the quit after the Help menu's items.
def menu_pass_help_case(exe, rom, out):
    menu_pass(exe, rom, out, "Help")


def shortcut_case(exe, rom, out, lang, open_text, pause_text):
    """A binding from the ini file in the shortcut column, none for an unbound hotkey, and the
    bound keys running the item."""
    work = os.path.join(out, "shortcuts_" + lang[:2])
    ini = lt.WIDE + "[Hotkeys]\nOpenROM=80\nOpenROM MOD=6\nPause=0\n"
    p = lt.Program(exe, rom, work, ini, lt.env_for(lang))
    try:
        lt.press(p, ["alt+f"])
        main = p.main_window()
        found = {lt.plain(i["text"]): i["text"] for _, i in rows_in_menus(main["menus"] if main else [])}
        dt.check(found.get(open_text, "").endswith("\tCtrl+Shift+P"),
                 "%s: the open item shows its rebound keys (%r)" % (lang, found.get(open_text)))
        dt.check(pause_text in found and "\t" not in found[pause_text],
                 "%s: the pause item shows no keys for its unbound hotkey (%r)" % (lang, found.get(pause_text)))
        popup = [w["id"] for w in p.ui()["popups"]]
        deadline = time.time() + 5
        while popup and popup[-1] not in sm.visible_windows() and time.time() < deadline:
            time.sleep(0.05)
        dt.root_shot(work, "file_menu")
        lt.leave_menus(p)
        before = {w["id"] for w in p.windows()}
        p.keys("ctrl+shift+p")
        new = lambda d: [w for w in d["windows"] if w["id"] not in before and w["class"] == "QFileDialog"]
        data = p.wait_ui(new, 8.0)
        chooser = new(data) if data else []
        dt.check(bool(chooser), "%s: Ctrl+Shift+P opens the open dialog as its item does" % lang)
        lt.close_dialogs(p)
    finally:
        rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (lang, rc))


def speed(p):
    """The speed the window shows beside its menus (x1.0 while it shows none: within 5 % of the
    console's own), read from the dump; None without a main window."""
    main = p.main_window()
    if main is None:
        return None
    shown = [float(m.group(1)) for t in main["texts"] for m in [re.fullmatch(r"x(\d+(?:\.\d+)?)", t)] if m]
    return shown[0] if shown else 1.0


def tab_held(p):
    """Tab held: the game runs past real time, once it keeps real time without. On a machine so
    loaded that it cannot, Tab held runs it faster than it ran before (it skips frames). A load
    that comes and goes (other test suites beside this one) can take the time a hold needs: held
    again, until one hold shows it or two minutes have passed. The speed held, the speed before,
    the speed wanted."""
    deadline = time.time() + 120
    while True:
        before = dt.until(lambda: speed(p), lambda v: v is None or v >= 0.95, 20.0, pause=0)
        want = 1.3 if before is None or before >= 0.95 else 1.3 * before
        dt.run("xdotool", "keydown", "Tab")
        fast = dt.until(lambda: speed(p), lambda v: v is None or v >= want, 8.0, pause=0)
        dt.run("xdotool", "keyup", "Tab")
        if fast is None or fast >= want or time.time() > deadline:
            break
        print("     Tab held: x%s, x%s before; held again" % (fast, before))
    return fast, before, want


def focus_case(exe, rom, out):
    """Tab after the View menu, under a window manager as a person has one: held, it
    fast-forwards; a hotkey still runs."""
    work = os.path.join(out, "focus")
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    if manager:
        dt.wait_for_window_manager(manager)
    p = lt.Program(exe, rom, work, "[Video]\nWindow Size=1\n", lt.env_for("en_US.UTF-8"))
    try:
        full = lambda b, w=256: b is not None and (b[2] - b[0], b[3] - b[1]) == (w, w * 3 // 4)
        dt.wait_for(p, "before", lambda im: full(dt.box(im, dt.RED)))
        keys, _ = lt.find_path(p.main_window()["menus"], ("View", "Window Size", "2x"))
        dt.check(keys is not None, "focus: the View menu holds Window Size > 2x")
        if keys is None:
            return
        lt.press(p, keys)
        dt.wait_for(p, "resized", lambda im: full(dt.box(im, dt.RED), 512))
        fast, before, want = tab_held(p)
        dt.check(fast is not None and fast >= want, "focus: Tab held fast-forwards after the View menu (x%s, x%s "
                 "before)" % (fast, before))
        normal = dt.until(lambda: speed(p), lambda v: v is None or v < 1.2, 8.0, pause=0)
        dt.check(normal is not None and normal < 1.2, "focus: back to real time when let go (x%s)" % normal)
        # Page Down swaps the screens.
        dt.run("xdotool", "key", "Tab")
        dt.run("xdotool", "key", "Next")
        image = dt.wait_for(p, "swapped", lambda im: full(dt.box(im, dt.RED), 512) and full(dt.box(im, dt.BLUE), 512)
                            and dt.box(im, dt.RED)[1] > dt.box(im, dt.BLUE)[1])
        red, blue = dt.box(image, dt.RED), dt.box(image, dt.BLUE)
        dt.check(red is not None and blue is not None and red[1] > blue[1],
                 "focus: Tab and then Page Down swap the screens (%s, %s)" % (red, blue))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "focus: quits with 0 (got %s)" % rc)
        if manager:
            manager.terminate()
            manager.wait()


def shortcuts_english_case(exe, rom, out):
    shortcut_case(exe, rom, out, "en_US.UTF-8", "Open ROM...", "Pause")


def shortcuts_japanese_case(exe, rom, out):
    shortcut_case(exe, rom, out, "ja_JP.UTF-8", "ROMを開く(O)...", "一時停止(P)")


def console_case(exe, rom, out):
    """The console opened from the Tools menu shows the program's log: pausing logs
    "Emulation paused"; its place and size are in the ini file after the run."""
    work = os.path.join(out, "console")
    p = lt.Program(exe, rom, work, lt.WIDE.replace("LCDsLayout=1", "LCDsLayout=0"), lt.env_for("en_US.UTF-8"))
    mp = Pass(p, work)
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (512, 384)
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
        lt.press(p, ["alt+f"])  # the menus are read when they open
        dt.run("xdotool", "key", "Escape")
        keys, _ = mp.choose(40158)
        dt.check(keys is not None, "console: Tools > Show Console is reached by its keys")
        found = p.wait_window("ConsoleWindow")
        dt.check(bool(found), "console: the window opens")
        keys, _ = mp.choose(113)  # pause
        dt.check(keys is not None, "console: Emulation > Pause is reached by its keys")
        deadline, texts = time.time() + 10, ""
        while time.time() < deadline:
            found = p.wait_window("ConsoleWindow", 1.0)
            texts = " ".join(found[0]["texts"]) if found else ""
            if "Emulation paused" in texts:
                break
        dt.check("Emulation paused" in texts, "console: shows the line 'Emulation paused' (%r)" % texts[-300:])
        if found:
            lt.window_shot(work, "console", found[0])
        after = mp.item(40158)[1]
        dt.check(after is not None and after["checked"], "console: Show Console is ticked while it is open")
    finally:
        rc = p.quit()
    dt.check(rc == 0, "console: quits with 0 (got %s)" % rc)
    with open(os.path.join(work, "config", "vexlora", "vexlora.ini"), encoding="utf-8") as f:
        ini = f.read()
    section = ini.split("[Console]", 1)[1] if "[Console]" in ini else ""
    dt.check(re.search(r"^Show=1$", section, re.M) and re.search(r"^Width=\d+$", section, re.M)
             and re.search(r"^PosX=\d+$", section, re.M),
             "console: [Console] keeps Show=1 and the window's place and size (%r)" % section[:200])


def main():
    dt.run_cases([console_case, focus_case, shortcuts_english_case, shortcuts_japanese_case, menu_pass_file_case,
                  menu_pass_file_slots_case, menu_pass_file_slots_more_case, menu_pass_view_case,
                  menu_pass_view_displays_case, menu_pass_view_filters_case,
                  menu_pass_view_filters_more_case, menu_pass_view_screens_case, menu_pass_view_sizes_case,
                  menu_pass_view_gaps_case,
                  menu_pass_config_case, menu_pass_frame_skip_case, menu_pass_controller_case,
                  menu_pass_tools_case, menu_pass_tools_more_case, menu_pass_tools_layers_case,
                  menu_pass_tools_sub_layers_case,
                  menu_pass_help_case], screen=SCREEN)


if __name__ == "__main__":
    main()
