#!/usr/bin/env python3
"""Small things of the main window as a person meets them, under Xvfb, in Japanese and English,
read from the program's window dump (VEXLORA_UI_DUMP) and looked at in screenshots:
- the toolbar's tips: the pause button says "Pause emulation" while the game runs and "Resume
  emulation" once it is paused (read when the pointer rests on it), the rotation buttons "Rotate
  CCW" and "Rotate CW";
- Help > "バージョン情報 ZK" ("About ZK") shows the edition's box: its name, when it was built and
  the program it is based on;
- File > Save Screenshot As proposes the name the settings' template gives, in the screenshots'
  folder, as the chosen image type, with the image types to choose from; Return takes it, and a
  ".bmp" name gets a BMP picture;
- with Wi-Fi on, the wireless unit gets its ad-hoc link over sockets; the Wi-Fi dialog says when
  the packet-capture library (libpcap) is missing; the microphone dialog says which modes need
  the microphone hotkey.

usage: toolbar_help_test.py VEXLORA ROM OUTDIR"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_test as ct  # noqa: E402
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402

TEXTS = {
    "ja": {"pause": "一時停止", "title": "VexLora++ZK バージョン情報", "built": "ビルド日時: ",
           "base": "ベース: VexLora ", "edition": "日本語UI / 倍速固定追加"},
    "en": {"pause": "Pause", "title": "About VexLora++ZK", "built": "Built: ", "base": "Based on: VexLora ",
           "edition": "Japanese UI / fixed speed items added"},
}



def whole_bmp(path):
    """The file's bytes once they are the whole picture its header promises (the program may be
    writing it still), else None."""
    try:
        first = os.path.getsize(path)
        data = open(path, "rb").read()
    except OSError:
        return None
    if len(data) < 14 or data[:2] != b"BM" or len(data) != first:
        return None
    return data if int.from_bytes(data[2:6], "little") == len(data) else None

def has_libpcap():
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    return re.search(r"libpcap\.so(\.\d+)*\s", out) is not None


def tip_window():
    """The X window of the tip shown: a small one at the top of the screen (the window id Qt
    reports for a tip is not the one the server maps)."""
    found = dt.run("xdotool", "search", "--onlyvisible", "--class", "").split()
    for wid in found:
        info = dict(re.findall(r"^\s*(Width|Height|Absolute upper-left Y):\s*(-?\d+)",
                               dt.run("xwininfo", "-id", wid), re.M))
        if info and int(info["Height"]) < 40 and int(info["Width"]) < 400 and int(info["Absolute upper-left Y"]) < 100:
            return wid
    return None


def main_texts(p):
    w = p.main_window()
    return w["texts"] if w else []


def case(exe, rom, out, lang):
    t = TEXTS[lang]
    work = os.path.join(out, lang)
    shots = os.path.join(work, "pictures")
    os.makedirs(shots, exist_ok=True)
    ini = (lt.WIDE + "[Wifi]\nEnabled=1\n[PathSettings]\nScreenshots=%s/\nformat=%%f_shot\ndefaultFormat=1\n"
           % shots)
    p = lt.Program(exe, rom, work, ini, lt.env_for("en_US.UTF-8" if lang == "en" else "ja_JP.UTF-8"))
    mp = ct.Pass(p, work)
    try:
        full = lambda b: b is not None and (b[2] - b[0], b[3] - b[1]) == (512, 384)
        dt.wait_for(p, "running", lambda im: full(dt.box(im, dt.RED)))
        texts = main_texts(p)
        for tip in ("Pause emulation", "Rotate CCW", "Rotate CW"):
            dt.check(tip in texts, "%s: the toolbar gives the tip %r while the game runs" % (lang, tip))
        # Paused by its key, the pointer resting on the pause button: the tip says what a click does now.
        p.keys("Pause")
        buttons = [b for b in p.main_window()["buttons"] if b["text"].startswith(t["pause"])]
        dt.check(len(buttons) == 1, "%s: the toolbar's pause button (%s)" % (lang, buttons))
        if buttons:
            dt.run("xdotool", "mousemove", str(buttons[0]["x"]), str(buttons[0]["y"]))
            time.sleep(0.3)
            dt.run("xdotool", "mousemove", str(buttons[0]["x"] + 1), str(buttons[0]["y"] + 1))
            texts = dt.until(lambda: main_texts(p), lambda ts: "Resume emulation" in ts, pause=0.3)
            dt.check("Resume emulation" in texts and "Pause emulation" not in texts,
                     "%s: paused, the pause button's tip is 'Resume emulation'" % lang)
            # The tip on the screen.
            tips = dt.until(lambda: [w for w in p.windows(0.3) if w["class"] == "QTipLabel"], bool, pause=0.3)
            dt.check(bool(tips) and "Resume emulation" in tips[0]["texts"],
                     "%s: the tip shown reads 'Resume emulation' (%s)" % (lang, [w["texts"] for w in tips]))
            tip = tip_window()
            dt.check(tip is not None and lt.window_shot(work, "pause_tip", {"id": tip}),
                     "%s: the tip's window, in a screenshot" % lang)
            dt.root_shot(work, "toolbar")
            dt.run("xdotool", "mousemove", "5", "1000")
        p.keys("Pause")

        # The edition's box from the Help menu.
        keys, before = mp.choose(40167)
        dt.check(keys is not None, "%s: Help > About ZK is reached by its keys" % lang)
        boxes = [w for w in mp.new_windows(before) if w["title"] == t["title"]]
        dt.check(len(boxes) == 1, "%s: the edition's box is titled %r" % (lang, t["title"]))
        if boxes:
            text = "\n".join(boxes[0]["texts"])
            dt.check(text.startswith(t["title"]) and "VexLora++ZK linux " in text,
                     "%s: the box names the edition and its platform" % lang)
            dt.check(re.search(re.escape(t["built"]) + r"\w{3} [ \d]\d \d{4} \d\d:\d\d:\d\d", text) is not None,
                     "%s: the box says when the program was built" % lang)
            dt.check(t["base"] in text and t["edition"] in text, "%s: the box says what it is based on" % lang)
            lt.window_shot(work, "edition_box", boxes[0])
        dt.check(lt.close_dialogs(p), "%s: the edition's box closes" % lang)

        # Save Screenshot As: the proposed name taken with Return.
        keys, before = mp.choose(129)
        dialogs = [w for w in mp.new_windows(before) if w["class"] == "QFileDialog"]
        dt.check(len(dialogs) == 1 and dialogs[0]["title"] == "Print Screen Save As",
                 "%s: Save Screenshot As opens 'Print Screen Save As'" % lang)
        if dialogs:
            texts = dialogs[0]["texts"]
            for f in ("png file (*.png)", "Bmp file (*.bmp)", "Any file (*.*)"):
                dt.check(f in texts, "%s: the dialog offers %r" % (lang, f))
            lt.window_shot(work, "screenshot_as", dialogs[0])
            dt.run("xdotool", "windowfocus", "--sync", dialogs[0]["id"])
            time.sleep(0.5)
            dt.run("xdotool", "key", "Return")
        picture = os.path.join(shots, "desktop_shot.bmp")
        # Read once it is whole: the size its header gives, and no longer growing.
        data = dt.until(lambda: whole_bmp(picture), bool, pause=0.3) or b""
        dt.check(data[:2] == b"BM", "%s: Return writes the proposed %s as a BMP picture" % (lang, picture))
        if data[:2] == b"BM":
            # Both screens, 24-bit rows from the bottom up: the lower screen blue, the upper red.
            start, width, height = (int.from_bytes(data[a:a + 4], "little", signed=True) for a in (10, 18, 22))
            row = (width * 3 + 3) & ~3
            pixel = lambda x, y: tuple(data[start + (height - 1 - y) * row + 3 * x:][:3][::-1])
            dt.check((width, height) == (256, 384) and pixel(128, 96) == dt.RED and pixel(128, 288) == dt.BLUE,
                     "%s: the BMP holds both screens, upper red and lower blue (%dx%d)" % (lang, width, height))

        # The Wi-Fi dialog's adapter list.
        keys, before = mp.choose(40007)
        wifi = [w for w in mp.new_windows(before) if w["class"] == "WifiSettingsDialog"]
        dt.check(len(wifi) == 1, "%s: Config > Wi-Fi Settings opens its dialog" % lang)
        if wifi:
            missing = "Error: Could not load libpcap." in wifi[0]["texts"]
            dt.check(missing == (not has_libpcap()),
                     "%s: the adapter list says whether libpcap could be loaded (%s)" % (lang, wifi[0]["texts"]))
            lt.window_shot(work, "wifi", wifi[0])
        dt.check(lt.close_dialogs(p), "%s: the Wi-Fi dialog closes" % lang)
        keys, before = mp.choose(5001)
        mic = [w for w in mp.new_windows(before) if w["class"] == "MicSettingsDialog"]
        dt.check(len(mic) == 1 and "- These modes require use of the mic hotkey -" in mic[0]["texts"],
                 "%s: the microphone dialog says which modes need the mic hotkey" % lang)
        if mic:
            lt.window_shot(work, "microphone", mic[0])
        dt.check(lt.close_dialogs(p), "%s: the microphone dialog closes" % lang)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % lang)
    log = open(os.path.join(work, "vexlora.log"), errors="replace").read()
    dt.check("Loading %s was successful" % rom in log, "%s: the game's loading is logged" % lang)
    # Wi-Fi on: the links started with the game (the log is whole once the program has ended).
    dt.check("WIFI: MAC Address" in log and "requires sockets" not in log,
             "%s: with Wi-Fi on, the ad-hoc link has its sockets" % lang)


def main():
    def japanese_case(exe, rom, out):
        case(exe, rom, out, "ja")

    def english_case(exe, rom, out):
        case(exe, rom, out, "en")

    dt.run_cases([japanese_case, english_case], screen=lt.SCREEN)


if __name__ == "__main__":
    main()
