#!/usr/bin/env python3
"""A script's menu in the desktop program's menu bar as a person uses it, under Xvfb, with the
test program tests/roms/toolcounter running (side by side at twice the size, so that the whole
menu bar fits): a script typed into a script window adds the menu "スクリプト(&S)" and draws a
box on the lower screen in the colour its menu chooses.
- Alt+S opens the menu: the script's menu-start function has renamed an item with the count of
  openings and the green item is checked (looked at in the screenshots);
- a mouse click on the first item turns the box red and the check moves to it;
- the sub-menu opened by its mnemonic holds a greyed item, and its yellow item turns the box yellow;
- the entry the script added to the program's Tools menu comes last there and turns it magenta;
- the Stop button ends the script and the menu leaves the bar: the bar is as it was before.

usage: script_menus_test.py VEXLORA TOOLCOUNTER_ROM OUTDIR"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import xwd  # noqa: E402
import scripts_search_test as st  # noqa: E402

RED, GREEN, YELLOW, MAGENTA = (255, 0, 0), (0, 255, 0), (255, 255, 0), (255, 0, 255)
SCRIPT = """-- Draws a box on the lower screen in the colour chosen from its menu; notes every choice.
local colour = "#00FF00FF"
local opened = 0
local red, green, yellow, magenta, counter, unusable
local function note(text)
    local f = io.open("%s", "a")
    f:write(text .. "\\n")
    f:close()
end
local function choose(c, name)
    colour = c
    note(name)
    emu.setmenuiteminfo(red, {checked = name == "red"})
    emu.setmenuiteminfo(green, {checked = name == "green"})
end
function red() choose("#FF0000FF", "red") end
function green() choose("#00FF00FF", "green") end
function yellow() choose("#FFFF00FF", "yellow") end
function magenta() choose("#FF00FFFF", "magenta") end
function counter() end
function unusable() note("unusable") end
emu.registermenustart(function()
    opened = opened + 1
    emu.setmenuiteminfo(counter, {name = "開いた回数: " .. opened})
end)
emu.addmenu("スクリプト(&S)", {
    {"赤い箱(&R)", red},
    {"緑の箱(&G)", green},
    nil,
    {"開いた回数: 0", counter},
    {"その他(&O)", {{"黄色い箱(&Y)", yellow}, {"使えない項目", unusable}}},
})
-- The program's own Tools menu takes an entry too, after its own items.
emu.addmenu("ツール(&T)", {{"マゼンタの箱(&Z)", magenta}})
emu.setmenuiteminfo(green, {checked = true})
emu.setmenuiteminfo(unusable, {enabled = false})
gui.register(function()
    gui.box(20, 20, 80, 60, colour, colour)
end)
while true do
    emu.frameadvance()
end
"""


visible_windows = dt.visible_windows


def geometry(window):
    g = dt.run("xdotool", "getwindowgeometry", "--shell", window)
    v = dict(line.split("=") for line in g.split())
    return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])


def bar_strip(p, name, upper_top):
    """The window's rows above the screens (menu bar and toolbar), with the main window active."""
    dt.run("xdotool", "windowfocus", "--sync", p.window)
    time.sleep(0.5)
    image = p.shot(name)
    return image.crop(0, 0, image.width, upper_top).rgb


def open_menu(p, keys="alt+s"):
    """A menu opened by its keys with the main window active; the popup that appeared, or None."""
    dt.run("xdotool", "windowfocus", "--sync", p.window)
    time.sleep(0.3)
    before = visible_windows()
    dt.run("xdotool", "key", keys)
    deadline = time.time() + 5
    while time.time() < deadline:
        new = visible_windows() - before
        if new:
            return sorted(new)[-1]
        time.sleep(0.2)
    return None


def shot_of_popup(work, name, popup):
    """The screen with the open menu (an X id, or a list of them: a menu and its sub-menus); true
    once every menu shows something. Under Xvfb a popup that lies wholly over the main window shows
    black in the screen dump (the program's own Help menu as well; one reaching past the window
    does not), while the popup's own dump holds what it drew: each popup is laid over the screen
    dump at its place (it is the topmost window)."""
    popups = [popup] if isinstance(popup, str) else list(popup)
    deadline = time.time() + 5
    while True:
        screen = dt.root_shot(work, name)
        menus = []
        for one in popups:
            path = os.path.join(work, name + "_popup.xwd")
            with open(path, "wb") as f:
                subprocess.run(["xwd", "-id", one, "-silent"], stdout=f, check=True)
            menus.append((geometry(one), xwd.read_xwd(path)))
            os.remove(path)
        painted = all(menu.rgb.count(0) < width * height * 3 // 2 for (_, _, width, height), menu in menus)
        if painted or time.time() > deadline:
            break
        time.sleep(0.3)
    rows = bytearray(screen.rgb)
    for (x, y, width, height), menu in menus:
        for r in range(min(height, menu.height)):
            if 0 <= y + r < screen.height:
                start = ((y + r) * screen.width + x) * 3
                cut = min(menu.width, screen.width - x)
                rows[start:start + cut * 3] = menu.rgb[r * menu.width * 3:(r * menu.width + cut) * 3]
    xwd.Image(screen.width, screen.height, bytes(rows)).write_png(
        os.path.join(work, name + ".png"))
    return painted


def box_size(image, colour):
    b = dt.box(image, colour)
    return None if b is None else (b[2] - b[0], b[3] - b[1])


def menu_case(exe, rom, out):
    work = os.path.join(out, "menu")
    os.makedirs(work)
    script = os.path.join(work, "menu.lua")
    clicks = os.path.join(work, "clicks.txt")
    with open(script, "w") as f:
        f.write(SCRIPT % clicks)
    p = dt.Program(exe, rom, work, "[Video]\nLCDsLayout=1\nWindow Size=2\n[Hotkeys]\nNewLuaScript=120\n")
    try:
        # The game's first frames drawn (the window shows black before them).
        first = dt.wait_for(p, "game", lambda im: dt.box(im, (0, 0, 255)) is not None and
                            dt.box(im, (0, 0, 255))[2] - dt.box(im, (0, 0, 255))[0] == 512)
        upper = dt.box(first, (0, 0, 255))
        dt.check(upper is not None and upper[2] - upper[0] == 512, "menu: the game shows at twice the size")
        if upper is None:
            return
        bar_before = bar_strip(p, "bar_before", upper[1])

        w = st.open_script_window(p)
        dt.check(w is not None, "menu: the hotkey opens a script window")
        if w is None:
            return
        # Below the main window, clear of the screens and of the menus.
        dt.run("xdotool", "windowmove", "--sync", w, "0", "440")
        dt.run("xdotool", "windowfocus", "--sync", w)
        dt.run("xdotool", "type", "--delay", "20", script)
        image = dt.wait_for(p, "green", lambda i: box_size(i, GREEN) == (122, 82), 15)
        dt.check(box_size(image, GREEN) == (122, 82), "menu: the script draws its green box (61 x 41 at 2x)")
        dt.check(bar_strip(p, "bar_with_menu", upper[1]) != bar_before, "menu: the script's menu joins the bar")

        popup = open_menu(p)
        dt.check(popup is not None, "menu: Alt+S opens the script's menu")
        if popup is None:
            return
        dt.check(shot_of_popup(work, "menu_open", popup), "menu: the menu is drawn")  # 緑の箱 checked, 開いた回数: 1
        x, y, width, height = geometry(popup)
        print("menu popup at", (x, y, width, height))
        # The first item's row starts at the popup's top edge.
        dt.run("xdotool", "mousemove", "--sync", str(x + 40), str(y + 10))
        time.sleep(0.3)
        dt.run("xdotool", "click", "1")
        image = dt.wait_for(p, "red", lambda i: box_size(i, RED) == (122, 82), 10)
        dt.check(box_size(image, RED) == (122, 82) and box_size(image, GREEN) is None,
                 "menu: clicking the first item turns the box red")

        popup = open_menu(p)
        dt.check(popup is not None, "menu: the menu opens again")
        if popup is None:
            return
        dt.check(shot_of_popup(work, "menu_reopened", popup), "menu: the menu is drawn again")  # 赤い箱 checked, 開いた回数: 2
        before = visible_windows()
        dt.run("xdotool", "key", "o")
        deadline = time.time() + 5
        while time.time() < deadline and not visible_windows() - before:
            time.sleep(0.2)
        sub = sorted(visible_windows() - before)
        dt.check(len(sub) == 1, "menu: its mnemonic opens the sub-menu")
        if sub:
            dt.check(shot_of_popup(work, "submenu", sub[0]), "menu: the sub-menu is drawn")  # 黄色い箱, 使えない項目 greyed
        dt.run("xdotool", "key", "y")
        image = dt.wait_for(p, "yellow", lambda i: box_size(i, YELLOW) == (122, 82), 10)
        dt.check(box_size(image, YELLOW) == (122, 82), "menu: the sub-menu's yellow item turns the box yellow")
        # The Tools menu (Alt+T) ends with the script's entry, after the program's items and the
        # script windows: Up from no active item reaches it.
        tools = open_menu(p, "alt+t")
        dt.check(tools is not None, "menu: Alt+T opens the Tools menu")
        if tools is None:
            return
        shot_of_popup(work, "tools_menu", tools)  # マゼンタの箱 last, below the script window's entry
        dt.run("xdotool", "key", "Up")
        dt.run("xdotool", "key", "Return")
        image = dt.wait_for(p, "magenta", lambda i: box_size(i, MAGENTA) == (122, 82), 10)
        dt.check(box_size(image, MAGENTA) == (122, 82), "menu: the script's entry in the Tools menu turns the box magenta")
        with open(clicks) as f:
            dt.check(f.read() == "red\nyellow\nmagenta\n", "menu: each choice ran its handler once")

        # The Stop button (third in the window's second row).
        sx, sy, swidth, _ = geometry(w)
        dt.run("xdotool", "mousemove", "--sync", str(sx + swidth * 267 // 405), str(sy + 49))
        dt.run("xdotool", "click", "1")
        deadline = time.time() + 10
        bar_after = None
        while time.time() < deadline:
            bar_after = bar_strip(p, "bar_after", upper[1])
            if bar_after == bar_before:
                break
            time.sleep(0.3)
        dt.check(bar_after == bar_before, "menu: stopping the script takes its menu out of the bar")
        dt.root_shot(work, "stopped")
        dt.check(p.quit() == 0, "menu: the program ends normally")
    finally:
        if p.proc.poll() is None:
            p.proc.kill()
            p.proc.wait()


def main():
    dt.run_cases([menu_case], "the tool windows' test program")


if __name__ == "__main__":
    main()
