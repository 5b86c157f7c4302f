#!/usr/bin/env python3
"""The menu bar under Xvfb with a window manager, in English and in Japanese, as a person meets it:

- letters: a menu clicked open and closed with Escape leaves the menu bar: a letter typed next
  is the game's or a hotkey's, not a menu's mnemonic (English: View, Escape, F opens no File
  menu; both: I, the quick save key and in Japanese the letter of 入力(I), saves the slot chosen
  and opens no menu), while Alt still opens a menu by its letter;
- held: a key held when a menu opens and let go while it is open, and a key typed into the open
  menu, are not held for the game afterwards (X is the game's A, which turns the upper screen
  green; the View menu has no item of that letter); 7 typed into the open menu chooses no slot:
  the quick save after it goes to slot 0;
- tools_menu: the Tools menu holds the cheats', the console's and the scripts' items each in a
  sub-menu of its own (チート / Cheats, コンソール / Console, スクリプト / Scripts), none of them
  among the viewers; each sub-menu opened by its keys and looked at; the scripts' sub-menu lists
  the open script window and runs its items (a new script window).

usage: menu_bar_test.py VEXLORA DESKTOP_ROM OUTDIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import console_test as cs  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402
import script_menus_test as sm  # noqa: E402

ENGLISH, JAPANESE = "en_US.UTF-8", "ja_JP.UTF-8"


def start(exe, rom, work, lang, size=1):
    """The program in that language, the game running (the screens size times their own), with
    its state slots in work/states."""
    states = os.path.join(work, "states")
    os.makedirs(states, exist_ok=True)
    ini = ("[Video]\nWindow Size=%d\n[Controls]\nA=88\n[PathSettings]\nStates=%s\nStateSlots=%s\n" %
           (size, states, states))
    p = lt.Program(exe, rom, work, ini, lt.env_for(lang))
    dt.wait_for(p, "running", lambda im: cs.full(dt.box(im, dt.RED), 256 * size))
    p.focus()
    return p, states


def click_menu(p, name, index):
    """The menu bar's title number index clicked: whether its menu opened."""
    title = p.main_window()["menus"][index]
    dt.run("xdotool", "mousemove", str(title["x"]), str(title["y"]), "click", "1")
    data = p.wait_ui(lambda d: d["popups"], 5.0)
    dt.check(bool(data and data["popups"]), "%s: a click opens the menu %r" % (name, title["text"]))
    return bool(data and data["popups"])


def escape(p, name):
    dt.run("xdotool", "key", "Escape")
    data = p.wait_ui(lambda d: not d["popups"], 5.0)
    dt.check(bool(data) and not data["popups"], "%s: Escape closes the menu" % name)


def no_menu_opens(p, name, what):
    """No menu opens over the next dumps (a letter the bar would take opens one within a dump)."""
    data = p.wait_ui(lambda d: d["popups"], 1.5)
    opened = [m["title"] for m in data["popups"]] if data else None
    dt.check(data is not None and not opened, "%s: %s opens no menu (%s)" % (name, what, opened))


def saved(states):
    return sorted(f for f in os.listdir(states) if f.startswith("desktop.vl"))


def letters_case(exe, rom, out, lang):
    name = "letters_" + lang[:2]
    work = os.path.join(out, name)
    with cs.window_manager():
        p, states = start(exe, rom, work, lang)
        try:
            # English: View clicked open; Japanese: File (入力(&I)'s letter is the quick save's).
            if click_menu(p, name, 1 if lang == ENGLISH else 0):
                dt.root_shot(work, "menu_open")
                escape(p, name)
                if lang == ENGLISH:
                    dt.run("xdotool", "key", "f")
                    no_menu_opens(p, name, "F after the menu")
                dt.run("xdotool", "key", "i")
                files = dt.until(lambda: saved(states), lambda f: f, 10.0)
                dt.root_shot(work, "after_i")
                dt.check(files == ["desktop.vl0"], "%s: I after the menu saves slot 0 (%s)" % (name, files))
                no_menu_opens(p, name, "I after the menu")
            # The keyboard's own way into the menus is kept.
            dt.run("xdotool", "key", "alt+f")
            data = p.wait_ui(lambda d: d["popups"], 5.0)
            dt.check(bool(data and data["popups"]), "%s: Alt+F still opens the File menu" % name)
            dt.root_shot(work, "alt_f")
            lt.leave_menus(p)
        finally:
            rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def red_after_frames(p, name, what, shot):
    """The screens after ten more pictures than now, so that the game has read the keys typed
    before: the game's screen red, A not held."""
    first = cs.presentations(p)
    later = dt.until(lambda: cs.presentations(p), lambda n: n is None or first is None or n >= first + 10, 30.0)
    dt.check(first is not None and later is not None and later >= first + 10,
             "%s: the game runs on (%s to %s pictures)" % (name, first, later))
    image = p.shot(shot)
    dt.check(cs.full(dt.box(image, dt.RED)) and not dt.box(image, dt.GREEN),
             "%s: %s, A is not held afterwards" % (name, what))


def held_case(exe, rom, out, lang):
    name = "held_" + lang[:2]
    work = os.path.join(out, name)
    with cs.window_manager():
        p, states = start(exe, rom, work, lang)
        try:
            # X held (A: green), the menu clicked open, X let go in it, the menu closed.
            dt.run("xdotool", "keydown", "x")
            image = dt.wait_for(p, "held", lambda im: cs.full(dt.box(im, dt.GREEN)), 10.0)
            dt.check(cs.full(dt.box(image, dt.GREEN)), "%s: X held reaches the game" % name)
            opened = click_menu(p, name, 1)
            dt.run("xdotool", "keyup", "x")
            if opened:
                dt.root_shot(work, "menu_open_x_held")
                escape(p, name)
            red_after_frames(p, name, "X let go while a menu is open", "let_go_in_menu")
            # X typed into the open menu.
            if click_menu(p, name, 1):
                dt.run("xdotool", "key", "x")
                escape(p, name)
            red_after_frames(p, name, "X typed into the open menu", "typed_in_menu")
            # 7 typed into the open menu, then I: the quick save goes to the slot chosen before.
            if click_menu(p, name, 1):
                dt.run("xdotool", "key", "7")
                escape(p, name)
            dt.run("xdotool", "key", "i")
            files = dt.until(lambda: saved(states), lambda f: f, 10.0)
            dt.root_shot(work, "after_7_i")
            dt.check(files == ["desktop.vl0"], "%s: 7 typed into the menu chooses no slot (%s)" % (name, files))
        finally:
            rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


# The Tools menu's sub-menus: their texts in each language and the commands they hold.
SUBMENUS = [({ENGLISH: "Cheats", JAPANESE: "チート"}, [40050, 40063, 40062]),
            ({ENGLISH: "Console", JAPANESE: "コンソール"}, [40158, 1500]),
            ({ENGLISH: "Scripts", JAPANESE: "スクリプト"}, [318, 368])]


def ids(items):
    return [i["id"] for i in items if "id" in i]


def tools_menu(menus):
    """The index of the menu bar's Tools menu (the one with the disassembler, 110), and the menu."""
    for k, m in enumerate(menus):
        if 110 in ids(m["items"]):
            return k, m
    return None, None


def submenu_keys(menus, k, sub):
    """The keys that open the sub-menu item sub of the bar's menu k: the menu's, Down to it, Right."""
    stops = lt.navigable(menus[k]["items"])
    return lt.menu_keys(menus, k) + ["Down"] * stops.index(sub) + ["Right"]


def leave(p):
    """Every open menu closed, then the bar left."""
    for _ in range(3):
        data = p.ui()
        if not data or not data["popups"]:
            break
        dt.run("xdotool", "key", "Escape")
        p.wait_ui(lambda d: len(d["popups"]) < len(data["popups"]), 5.0)
    dt.run("xdotool", "key", "Escape")


def tools_menu_case(exe, rom, out, lang):
    name = "tools_menu_" + lang[:2]
    work = os.path.join(out, name)
    with cs.window_manager():
        # Twice the size: the whole menu bar fits, the menus open below it.
        p, _ = start(exe, rom, work, lang, 2)
        try:
            menus = p.main_window()["menus"]
            k, tools = tools_menu(menus)
            dt.check(tools is not None, "%s: the menu bar has the Tools menu" % name)
            if tools is None:
                return
            subs = {}
            for texts, want in SUBMENUS:
                found = [i for i in tools["items"] if lt.plain(i["text"]) == texts[lang] and "items" in i]
                dt.check(len(found) == 1, "%s: the Tools menu has the sub-menu %r" % (name, texts[lang]))
                if found:
                    got = ids(found[0]["items"])
                    dt.check(got == want, "%s: %r holds %s (%s)" % (name, texts[lang], want, got))
                    subs[texts[lang]] = found[0]
                bare = [i for i in want if i in ids(tools["items"])]
                dt.check(not bare, "%s: none of %s stands in the Tools menu itself (%s)" % (name, want, bare))
            scripts = subs.get(SUBMENUS[2][0][lang])
            # A new script window from the scripts' sub-menu, by its keys.
            title = None
            if scripts:
                before = {w["id"] for w in p.windows()}
                lt.press(p, submenu_keys(menus, k, scripts) + ["Return"])
                data = p.wait_ui(lambda d: any(w["id"] not in before for w in d["windows"]))
                found = [w for w in data["windows"] if w["id"] not in before] if data else []
                dt.check(len(found) == 1, "%s: Scripts > New Lua Script Window opens one (%s)" %
                         (name, [w["title"] for w in found]))
                title = found[0]["title"] if found else None
                p.focus()
            # Each sub-menu opened by its keys and looked at.
            menus = p.main_window()["menus"]
            k, tools = tools_menu(menus)
            for n, (texts, _) in enumerate(SUBMENUS):
                sub = [i for i in lt.navigable(tools["items"]) if lt.plain(i["text"]) == texts[lang]]
                if not sub:
                    continue
                lt.press(p, submenu_keys(menus, k, sub[0]))
                # The dump lists the open menus in no order of their own.
                is_open = lambda d: len(d["popups"]) == 2 and sub[0]["text"] in [m["title"] for m in d["popups"]]
                data = p.wait_ui(is_open, 5.0)
                opened = bool(data) and is_open(data)
                dt.check(opened, "%s: %r opens from the Tools menu by its keys (%s: %s)" %
                         (name, texts[lang], submenu_keys(menus, k, sub[0]),
                          [m["title"] for m in data["popups"]] if data else None))
                if not opened:
                    leave(p)
                    continue
                # Both menus on the screen before the shot.
                dt.until(sm.visible_windows, lambda v: all(m["id"] in v for m in data["popups"]), 5.0)
                dt.check(sm.shot_of_popup(work, "tools_%d" % n, [m["id"] for m in data["popups"]]),
                         "%s: a screenshot of %r open" % (name, texts[lang]))
                if n == 2 and title:
                    # The open windows are listed as the sub-menu opens: read from this dump on.
                    _, now = tools_menu(p.main_window()["menus"])
                    listed = [lt.plain(i["text"]) for m in now["items"] if m["text"] == sub[0]["text"]
                              for i in m["items"]]
                    dt.check(title in listed, "%s: the scripts' sub-menu lists the open window %r (%s)" %
                             (name, title, listed))
                leave(p)
        finally:
            rc = p.quit()
        dt.check(rc == 0, "%s: quits with 0 (got %s)" % (name, rc))


def cases():
    return dt.cases_per_language((letters_case, held_case, tools_menu_case), (ENGLISH, JAPANESE))


def main():
    dt.run_cases(cases())


if __name__ == "__main__":
    main()
