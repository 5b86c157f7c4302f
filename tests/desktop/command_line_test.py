#!/usr/bin/env python3
"""The desktop program's command line as a person types it: --help and a refused command line
need no X display and say why in one line; the desktop's own options (--wav, --avi, --frames)
take no option as their value and take "--wav=F"; BIOS, firmware and slot files are checked as
the runner checks them (exit 1 and 2); an output whose folder does not exist is refused before
the window opens; a --frames run whose game cannot be opened ends with exit 2; a box shown while
the program starts gives way to SIGTERM and SIGINT; without a home folder the program stops with 2.

usage: command_line_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI is set."""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402

LANGS = (("english", "en_US.UTF-8"), ("japanese", "ja_JP.UTF-8"))


def environment(work, lang, display=True):
    os.makedirs(os.path.join(work, "config", "vexlora"), exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_MESSAGES")}
    env.update(LANG=lang, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
               SDL_AUDIODRIVER="dummy")
    if not display:
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
    return env


def run_to_end(exe, args, work, lang, display=True, seconds=60):
    """A run that ends by itself: exit code, standard output, standard error (None on a hang)."""
    try:
        r = subprocess.run([exe, *args], env=environment(work, lang, display), cwd=work, capture_output=True,
                           text=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return None, None, None
    return r.returncode, r.stdout, r.stderr


def help_without_display_case(exe, rom, out):
    """vexlora --help with no X display: the help on standard output, exit 0, the desktop's own
    options listed."""
    work = os.path.join(out, "help")
    os.makedirs(work)
    for name, lang in LANGS:
        rc, text, err = run_to_end(exe, ["--help"], work, lang, display=False)
        dt.check(rc == 0, "%s: --help without a display exits 0 (got %s: %r)" % (name, rc, (err or "")[-300:]))
        text = text or ""
        dt.check(text.startswith("Usage: vexlora [options]"), "%s: --help begins with the usage line" % name)
        for line in ("--wav FILE.wav", "--avi FILE.avi", "--frames N", "Arguments of the desktop program:",
                     "--bios-arm9 FILE", "Exit codes:", "--start-paused", "--windowed-fullscreen",
                     "--disable-limiter", "Load savestate slot N [0-9, 10 = 0]"):
            dt.check(line in text, "%s: --help lists %r" % (name, line))
        # The exit codes' cases, over the lines they are folded into.
        codes = " ".join(text[text.find("Exit codes:"):].split())
        for case in ("a --play-movie movie that cannot be played", "a --load-slot slot that cannot be loaded",
                     "129 SIGHUP"):
            dt.check(case in codes, "%s: --help's exit codes name %r" % (name, case))


def refused_command_lines_case(exe, rom, out):
    """Each refused command line ends before a window with its code and one line saying why;
    nothing is written. (--frames 30 after each that lacks it: a command line taken would end after
    its frames.)"""
    work = os.path.join(out, "refused")
    os.makedirs(work)
    fifo = os.path.join(work, "card.img")
    os.mkfifo(fifo)
    missing = os.path.join(work, "no such folder")
    # A copy of the game: an output refused as one of the inputs may not touch the test's own.
    game = os.path.join(out, "refused_game.nds")
    shutil.copyfile(rom, game)
    cases = [
        (["--wav", "--frames", "30"], 1, 'needs a value, not the option "--frames"'),
        (["--avi", "--wav", "a.wav"], 1, 'needs a value, not the option "--wav"'),
        (["--frames", "--wav", "a.wav"], 1, 'needs a value, not the option "--wav"'),
        (["--wav", ""], 1, "--wav needs a value, not an empty text"),
        (["--wav="], 1, "--wav needs a value, not an empty text"),
        (["--frames", "x"], 1, "--frames needs a frame count of at least 1, not 'x'"),
        (["--frames", "0"], 1, "--frames needs a frame count of at least 1, not '0'"),
        # Nothing would ever unpause it.
        (["--frames", "30", "--start-paused"], 1, "--frames and --start-paused do not go together"),
        (["--no-such-option"], 1, "Unknown option: --no-such-option"),
        (["--bios-arm9", "b9.bin"], 1, "--bios-arm9 and --bios-arm7 go together"),
        (["--firmware-path", "fw.bin"], 1, "--firmware-path takes effect only with --bios-arm9 and --bios-arm7"),
        (["--bios-arm9", "b9.bin", "--bios-arm7", "b7.bin"], 2, "cannot use the ARM9 BIOS 'b9.bin': it does not exist"),
        (["--cflash-image", fifo], 2, "cannot use the CompactFlash image '%s'" % fifo),
        (["--gbaslot-rom", "gba.gba"], 2, "cannot use the GBA cartridge ROM 'gba.gba'"),
        (["--wav", os.path.join(missing, "a.wav")], 1, "its folder '%s' does not exist" % missing),
        (["--avi", os.path.join(missing, "a.avi")], 1, "its folder '%s' does not exist" % missing),
        (["--record-movie", os.path.join(missing, "m.vlm")], 1, "cannot write --record-movie"),
        (["--wav", game], 1, "writing it would destroy it"),
    ]
    for (lang_name, lang), (args, code, said) in ((l, c) for l in LANGS for c in cases):
        name = lang_name + ": " + " ".join(a.replace(work + "/", "") or "''" for a in args)
        ends = [] if "--frames" in args else ["--frames", "30"]
        rc, text, err = run_to_end(exe, [game, *args, *ends], work, lang, seconds=30)
        err = err or ""
        dt.check(rc == code, "%s: exits %d (got %s: %r)" % (name, code, rc, err[-300:]))
        dt.check(said in err, "%s: says %r (%r)" % (name, said, err[-300:]))
        dt.check(err.count("\n") == 1 and "Usage:" not in err, "%s: in one line, not the whole help" % name)
        # A command line refused points to the help; a file that cannot serve says only why.
        dt.check(err.endswith(" (see --help)\n") == (code == 1),
                 "%s: %s (see --help)" % (name, "ends in" if code == 1 else "does not end in"))
    dt.check(sorted(os.listdir(work)) == ["card.img", "config"], "nothing written (%s)" % sorted(os.listdir(work)))
    # Before Qt starts: no display needed.
    for args, code in ((["--wav", "--frames", "30"], 1), (["--bios-arm9", "b9.bin", "--bios-arm7", "b7.bin"], 2)):
        rc, _, err = run_to_end(exe, [rom, *args], work, "en_US.UTF-8", display=False)
        dt.check(rc == code, "%s: exits %d without a display (got %s: %r)" % (" ".join(args), code, rc,
                                                                            (err or "")[-200:]))
    # Without a game no frame would ever run.
    rc, _, err = run_to_end(exe, ["--frames", "30"], work, "en_US.UTF-8", seconds=30)
    dt.check(rc == 1 and "--frames counts the frames of a game" in (err or ""),
             "--frames without a game: refused (%s: %r)" % (rc, (err or "")[-200:]))


def wav_equals_case(exe, rom, out):
    """--wav=F records into F, as the help says, and the run ends after its frames."""
    work = os.path.join(out, "wav_equals")
    os.makedirs(work)
    for name, lang in LANGS:
        wav = os.path.join(work, name + ".wav")
        rc, _, err = run_to_end(exe, [rom, "--wav=" + wav, "--frames=60"], work, lang)
        dt.check(rc == 0, "%s: --wav=F --frames=60 ends with 0 (got %s: %r)" % (name, rc, (err or "")[-300:]))
        data = open(wav, "rb").read() if os.path.exists(wav) else b""
        dt.check(data[:4] == b"RIFF" and len(data) > 44, "%s: --wav=F writes F (%d bytes)" % (name, len(data)))


def qt_options_case(exe, rom, out):
    """Qt's own options still reach Qt: -platform offscreen runs the game without a display."""
    work = os.path.join(out, "qt_options")
    os.makedirs(work)
    for args in (["-platform", "offscreen"], ["--platform", "offscreen", "-style=fusion"]):
        rc, text, err = run_to_end(exe, [*args, rom, "--frames", "30"], work, "en_US.UTF-8", display=False)
        dt.check(rc == 0 and "frames: 30" in (text or ""),
                 "%s: runs its 30 frames (got %s: %r)" % (" ".join(args), rc, (err or "")[-200:]))


def frames_without_game_case(exe, rom, out):
    """A --frames run whose game cannot be opened ends by itself with exit 2 and the reason."""
    work = os.path.join(out, "frames_bad_game")
    os.makedirs(work)
    for name, lang in LANGS:
        gone = os.path.join(work, "gone.nds")
        rc, _, err = run_to_end(exe, [gone, "--frames", "30"], work, lang, seconds=60)
        dt.check(rc == 2, "%s: --frames with a game that cannot be opened ends with 2 (got %s)" % (name, rc))
        dt.check("Could not open %s" % gone in (err or ""), "%s: says why (%r)" % (name, (err or "")[-300:]))


def cheat_file_case(exe, rom, out):
    """The game's cheat file with lines and no usable cheat among them: a notice names the first
    line and why, the run ends with 2 and the file stays as it was; an empty one is no cheats."""
    work = os.path.join(out, "cheat_file")
    cheats = os.path.join(work, "cheats")
    os.makedirs(cheats)
    game = os.path.join(work, "cheatgame.nds")
    shutil.copyfile(rom, game)
    vlc = os.path.join(cheats, "cheatgame.vlc")
    text = "; notes\nthese are not cheats\n"
    for name, lang in LANGS:
        os.makedirs(os.path.join(work, "config", "vexlora"), exist_ok=True)
        with open(os.path.join(work, "config", "vexlora", "vexlora.ini"), "w") as f:
            f.write("[PathSettings]\nCheats=%s\n" % cheats)
        with open(vlc, "w") as f:
            f.write(text)
        rc, _, err = run_to_end(exe, [game, "--frames", "30"], work, lang)
        err = err or ""
        dt.check(rc == 2, "%s: a cheat file of no usable cheat ends the run with 2 (got %s: %r)" % (name, rc, err[-300:]))
        said = ("Cannot use the game's cheat file '%s': it holds no usable cheat: line 2 (\"these are not cheats\") "
                "does not start with DS, AR or CB" % vlc)
        dt.check(said in err, "%s: says which line and why (%r)" % (name, err[-400:]))
        dt.check(open(vlc).read() == text, "%s: the cheat file is kept as it was" % name)
        # Played as a person plays it: the notice shows over the running game and the program
        # ends on SIGTERM as usual.
        with open(os.path.join(work, "config", "vexlora", "vexlora.ini")) as f:
            ini = f.read()
        p = dt.Program(exe, game, work, ini, env={"LANG": lang})
        boxes = p.wait_window("QMessageBox", seconds=30)
        texts = " ".join(" ".join(b["texts"]) for b in boxes)
        dt.check("these are not cheats" in texts and "DS, AR or CB" in texts,
                 "%s: the notice names the line and why (%r)" % (name, texts[-300:]))
        dt.root_shot(work, name + "_cheat_notice")
        rc = p.quit()
        dt.check(rc == 2, "%s: the played run ends with 2 (got %s)" % (name, rc))
        dt.check(open(vlc).read() == text, "%s: the cheat file is still as it was" % name)
        with open(vlc, "w"):
            pass
        rc, _, err = run_to_end(exe, [game, "--frames", "30"], work, lang)
        dt.check(rc == 0 and "cheat file" not in (err or ""),
                 "%s: an empty cheat file is no cheats (got %s: %r)" % (name, rc, (err or "")[-300:]))


def start_box(proc, work, shot):
    """The X ids of the box named VexLora the starting program shows (none once 30 s have passed or
    the program has ended), the screen shot as shot."""
    box = []
    deadline = time.time() + 30
    while not box and time.time() < deadline and proc.poll() is None:
        box = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VexLora$"], capture_output=True,
                             text=True).stdout.split()
        time.sleep(0.1)
    time.sleep(0.5)
    dt.root_shot(work, shot)
    return box


def start_box_gives_way_case(exe, rom, out):
    """A warning box shown while the program starts (the settings' CompactFlash image is a pipe)
    gives way to SIGTERM and to SIGINT: the program ends through its shut-down."""
    work = os.path.join(out, "start_box")
    os.makedirs(work)
    fifo = os.path.join(work, "card.img")
    os.mkfifo(fifo)
    ini = "[Slot2]\nid=4\n[Slot2.CFlash]\nfileMode=1\nfilename=%s\n" % fifo
    for (name, lang), sig in zip(LANGS, (signal.SIGTERM, signal.SIGINT)):
        os.makedirs(os.path.join(work, "config", "vexlora"), exist_ok=True)
        with open(os.path.join(work, "config", "vexlora", "vexlora.ini"), "w") as f:
            f.write(ini)
        log = open(os.path.join(work, name + ".log"), "w")
        proc = subprocess.Popen([exe, rom], env=environment(work, lang), cwd=work, stdout=log,
                                stderr=subprocess.STDOUT)
        box = start_box(proc, work, name + "_box")
        said = "cannot be used as the CompactFlash card" in open(os.path.join(work, name + ".log")).read()
        dt.check(bool(box) and said, "%s: the box about the CompactFlash image shows at start" % name)
        proc.send_signal(sig)
        try:
            rc = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            rc = proc.wait()
            rc = "still running after 20 s"
        log.close()
        dt.check(rc == 0, "%s: %s ends the program over the box (got %s)" % (name, sig.name, rc))


def no_home_case(exe, rom, out):
    """Started as a user the password database does not know, without HOME or XDG variables (as a
    service may start it; root is needed to become that user), the program stops with exit 2
    before the game starts and says why: on standard error, and in a box when no --frames run
    waits, in the person's language. Nothing is written, neither in the working folder nor below
    /tmp (the folder a missing home once fell back to)."""
    if os.geteuid() != 0:
        dt.skip_case("no_home", "becoming a user without a home needs root")
        return
    import pwd
    stranger = 4242424
    while True:
        try:
            pwd.getpwuid(stranger)
            stranger += 1
        except KeyError:
            break
    work = os.path.join(out, "no_home")
    os.makedirs(work)
    os.chmod(work, 0o777)
    shared = "/tmp/.config/vexlora", "/tmp/.local/share/vexlora"
    before = [os.path.exists(p) for p in shared]
    env = {k: v for k, v in os.environ.items()
           if k not in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "LC_ALL",
                        "LC_MESSAGES")}
    become = ["setpriv", "--reuid=%d" % stranger, "--regid=%d" % stranger, "--clear-groups"]
    said = "there is no home folder"
    for name, lang in LANGS:
        env["LANG"] = lang
        try:
            r = subprocess.run(become + [exe, rom, "--frames", "30"], env=env, cwd=work, capture_output=True,
                               text=True, timeout=60)
            rc, err = r.returncode, r.stderr
        except subprocess.TimeoutExpired:
            rc, err = "still running after 60 s", ""
        dt.check(rc == 2 and said in err, "%s: a --frames run without a home ends with 2 and says why (got %s: %r)"
                 % (name, rc, err[-300:]))

        log = open(os.path.join(work, name + ".log"), "w")
        proc = subprocess.Popen(become + [exe, rom], env=env, cwd=work, stdout=log, stderr=subprocess.STDOUT)
        box = start_box(proc, work, name + "_box")
        dt.check(bool(box), "%s: a box says that there is no home folder" % name)
        if box:
            subprocess.run(["xdotool", "windowfocus", "--sync", box[0]], capture_output=True)
            subprocess.run(["xdotool", "key", "Return"], capture_output=True)
        try:
            rc = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            rc = "still running after 20 s"
            proc.wait()
        log.close()
        text = open(os.path.join(work, name + ".log")).read()
        dt.check(rc == 2 and said in text, "%s: closing the box ends the program with 2 (got %s: %r)" %
                 (name, rc, text[-300:]))
    left = sorted(set(os.listdir(work)) - {n + s for n, _ in LANGS for s in (".log", "_box.png")})
    dt.check(not left, "nothing is written in the working folder (found %s)" % left)
    dt.check([os.path.exists(p) for p in shared] == before, "nothing is written below /tmp")


if __name__ == "__main__":
    dt.run_cases([help_without_display_case, refused_command_lines_case, wav_equals_case, qt_options_case,
                  frames_without_game_case, cheat_file_case, start_box_gives_way_case, no_home_case])
