#!/usr/bin/env python3
"""The program's translation is part of the program, under Xvfb, in Japanese and in English,
looked at in screenshots: the program copied alone into a folder of its own (no translation file
beside it or in the data folder of an install) starts and reads its menus in the locale's
language; with a damaged translation file beside it and in the data folder (20 bytes flipped past
the file's header, as a broken disk or a bad download leaves it) it starts the same and reads
the same texts.

usage: translation_test.py VEXLORA ROM OUTDIR"""
import os
import random
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402
import language_test as lt  # noqa: E402


def own_program(exe, folder):
    """The program alone in folder/bin (a hard link where it can be), as an install puts it."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    dst = os.path.join(bin_dir, "vexlora")
    try:
        os.link(exe, dst)
    except OSError:
        shutil.copy2(exe, dst)
    return dst


def damaged_catalogue(exe, seed):
    """The translation file the build made, with 20 of its bytes past its 16-byte header flipped."""
    data = bytearray(open(os.path.join(os.path.dirname(exe), "vexlora_en.qm"), "rb").read())
    rng = random.Random(seed)
    for at in rng.sample(range(16, len(data)), 20):
        data[at] ^= 0xFF
    return bytes(data)


def menu_bar(p):
    main = p.main_window()
    return [m["text"] for m in main["menus"]] if main else []


def start_case(exe, rom, out, lang, damaged):
    tag = lang[:2] + ("_damaged" if damaged else "_alone")
    work = os.path.join(out, tag)
    shutil.rmtree(work, ignore_errors=True)
    prog = own_program(exe, os.path.join(work, "install"))
    if damaged:
        data = damaged_catalogue(exe, seed=len(tag))
        share = os.path.join(work, "install", "share", "vexlora", "translations")
        os.makedirs(share)
        for folder in (os.path.dirname(prog), share):
            open(os.path.join(folder, "vexlora_en.qm"), "wb").write(data)
    p = lt.Program(prog, rom, work, "", lt.env_for(lang))
    try:
        dt.wait_for(p, "running", lambda im: dt.box(im, dt.RED) is not None)
        tops = dt.until(lambda: menu_bar(p), bool, 10.0)
        japanese = [t for t in tops if lt.JAPANESE.search(t)]
        if lang.startswith("ja"):
            dt.check(tops and len(japanese) == len(tops), "%s: the menus read Japanese (%s)" % (tag, tops))
        else:
            dt.check(tops and not japanese, "%s: the menus read English (%s)" % (tag, tops))
            # Every item of every menu, not only the bar.
            left = lt.japanese_left(lt.window_texts(p.main_window()))
            dt.check(not left, "%s: no Japanese text is left in the menus (%s)" % (tag, left[:5]))
        # The File menu opened by its keys, to look at.
        lt.press(p, ["alt+f"])
        time.sleep(0.5)
        dt.root_shot(work, "file_menu")
        lt.leave_menus(p)
        dt.check(p.proc.poll() is None, "%s: the program runs" % tag)
    finally:
        dt.check(p.quit() == 0, "%s: quits with 0" % tag)
    log = open(os.path.join(work, "vexlora.log"), errors="replace").read()
    dt.check("translation" not in log, "%s: nothing is said of a missing translation" % tag)


def main():
    def japanese_case(exe, rom, out):
        start_case(exe, rom, out, "ja_JP.UTF-8", damaged=False)
        start_case(exe, rom, out, "ja_JP.UTF-8", damaged=True)

    def english_case(exe, rom, out):
        start_case(exe, rom, out, "en_US.UTF-8", damaged=False)
        start_case(exe, rom, out, "en_US.UTF-8", damaged=True)

    dt.run_cases([japanese_case, english_case])


if __name__ == "__main__":
    main()
