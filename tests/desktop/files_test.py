#!/usr/bin/env python3
"""The desktop program and the files its command line and settings name, under Xvfb: outputs
that are inputs or cannot be written are refused with the reason and exit 1 before anything is
touched; a pipe or a device as the game or the settings file does not hang start-up; hostile
settings (a huge window size, a read-only or linked file) neither blow up nor lose the file; a
screenshot that cannot be written is said.

usage: files_test.py VEXLORA DESKTOP_ROM OUTDIR
Skips (exit 77) like desktop_test.py when its tools are missing, unless CI=true (or 1)."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test as dt  # noqa: E402


def settings_env(work):
    os.makedirs(os.path.join(work, "config", "vexlora"), exist_ok=True)
    return dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                SDL_AUDIODRIVER="dummy")


def run_to_end(exe, args, work, seconds=60):
    """A run that ends by itself: its exit code and what it printed (None, None on a hang)."""
    try:
        r = subprocess.run([exe, *args], env=settings_env(work), cwd=work, capture_output=True, text=True,
                           timeout=seconds)
    except subprocess.TimeoutExpired:
        return None, None
    return r.returncode, r.stdout + r.stderr


def content(path):
    with open(path, "rb") as f:
        return f.read()


def refused_outputs_case(exe, rom, out):
    """Each output that is an input, or cannot be written, is refused: exit 1, the reason, and
    the input as it was."""
    work = os.path.join(out, "outputs")
    os.makedirs(work)
    game = os.path.join(work, "game.nds")
    shutil.copy(rom, game)
    movie = os.path.join(work, "played.vlm")
    with open(movie, "wb") as f:
        f.write(b"a movie the run plays")
    link = os.path.join(work, "link.nds")
    os.symlink(game, link)
    readonly = os.path.join(work, "readonly.wav")
    with open(readonly, "wb") as f:
        f.write(b"kept")
    os.chmod(readonly, 0o444)
    cases = [
        (["--wav", game], "--wav '%s' is the file of the game image" % game),
        (["--avi", game], "--avi '%s' is the file of the game image" % game),
        (["--record-movie", game], "--record-movie '%s' is the file of the game image" % game),
        (["--wav", link], "is the file of the game image"),  # the same file under another name
        (["--play-movie", movie, "--avi", movie], "--avi '%s' is the file of --play-movie" % movie),
        (["--play-movie", movie, "--wav", movie], "--wav '%s' is the file of --play-movie" % movie),
        (["--wav", readonly], "cannot write --wav '%s': the file is read-only" % readonly),
    ]
    before = {p: content(p) for p in (game, movie, readonly)}
    for args, said in cases:
        rc, text = run_to_end(exe, [game, *args, "--frames", "30"], work)
        name = " ".join(a.replace(work + "/", "") for a in args)
        dt.check(rc == 1, "%s: exits 1 (got %s)" % (name, rc))
        dt.check(text is not None and said in text, "%s: says why (%r)" % (name, (text or "")[-300:]))
        dt.check(all(content(p) == b for p, b in before.items()), "%s: every input file as it was" % name)


def failed_writes_case(exe, rom, out):
    """A recording that cannot be written and a slot that cannot be loaded end the run with 1 and
    the reason; the movie file is not touched."""
    work = os.path.join(out, "writes")
    os.makedirs(work)
    for args, said in [(["--wav", "/dev/full"], "could not be written"),
                       (["--avi", "/dev/full"], "cannot write --avi '/dev/full': it is a device")]:
        rc, text = run_to_end(exe, [rom, *args, "--frames", "60"], work)
        dt.check(rc == 1, "%s: exits 1 (got %s)" % (" ".join(args), rc))
        dt.check(text is not None and said in text, "%s: says so (%r)" % (" ".join(args), (text or "")[-300:]))
    movie = os.path.join(work, "mine.vlm")
    with open(movie, "wb") as f:
        f.write(b"the user's movie")
    rc, text = run_to_end(exe, [rom, "--record-movie", movie, "--load-slot", "7", "--frames", "30"], work)
    dt.check(rc == 1, "--record-movie with an empty slot 7: exits 1 (got %s)" % rc)
    dt.check(text is not None and "savestate slot 7 is empty" in text, "--record-movie with an empty slot: says why")
    dt.check(content(movie) == b"the user's movie", "--record-movie with an empty slot: the movie file is kept")
    bad = os.path.join(work, "list.xml")
    with open(bad, "w") as f:
        f.write("<not a release list")
    rc, text = run_to_end(exe, ["--trovix-import", bad], work, seconds=30)
    dt.check(rc == 1, "--trovix-import of a refused list: exits 1 without a window (got %s)" % rc)
    dt.check(text is not None and "cannot import the release list" in text, "--trovix-import: says why")


def screenshot_case(exe, rom, out):
    """A quick screenshot (Ctrl+F12) into a folder that cannot be made says so in a notice."""
    work = os.path.join(out, "screenshot")
    os.makedirs(work)
    blocker = os.path.join(work, "a file")
    with open(blocker, "w") as f:
        f.write("not a folder")
    p = dt.Program(exe, rom, work, "[PathSettings]\nScreenshots=%s/shots/\n" % blocker)
    try:
        p.focus()
        dt.run("xdotool", "keydown", "ctrl", "keydown", "F12")
        time.sleep(0.3)
        dt.run("xdotool", "keyup", "F12", "keyup", "ctrl")
        said = lambda: "Cannot write the screenshot" in open(os.path.join(work, "vexlora.log")).read()  # noqa: E731
        deadline = time.time() + 10
        while not said() and time.time() < deadline:
            time.sleep(0.05)
        dt.check(said(), "screenshot: a screenshot that cannot be written is said")
        notice = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^VexLora$"], capture_output=True,
                                text=True).stdout.split()
        dt.check(bool(notice), "screenshot: in a notice")
        dt.root_shot(work, "notice")
    finally:
        dt.check(p.quit() == 0, "screenshot: quits with 0")


def special_files_case(exe, rom, out):
    """A pipe as the game: the reason in a box, the program goes on and quits normally. A pipe
    or a link to /dev/zero as the settings file: refused with a notice, the game runs with the
    defaults, and the file is left as it is."""
    work = os.path.join(out, "special")
    os.makedirs(work)
    fifo = os.path.join(work, "game.nds")
    os.mkfifo(fifo)
    p = dt.Program(exe, fifo, work, "")
    time.sleep(1.0)
    alive = p.proc.poll() is None
    dt.root_shot(work, "fifo_game")
    rc = p.quit()
    log = open(os.path.join(work, "vexlora.log")).read()
    dt.check(alive, "a pipe as the game: start-up does not hang")
    dt.check("Could not open %s: it is not a regular file" % fifo in log, "a pipe as the game: the reason is given")
    dt.check(rc == 0, "a pipe as the game: quits with 0 (got %s)" % rc)

    ini = os.path.join(work, "config", "vexlora", "vexlora.ini")
    for name, make in [("pipe", lambda: os.mkfifo(ini)), ("link to /dev/zero", lambda: os.symlink("/dev/zero", ini))]:
        os.remove(ini)
        make()
        p = dt.Program(exe, rom, work, None)
        # The notice stands over the window: the whole screen is looked at.
        deadline = time.time() + 10
        image = dt.root_shot(work, "settings_" + name[:4])
        while dt.box(image, dt.BLUE) is None and time.time() < deadline:
            time.sleep(0.3)
            image = dt.root_shot(work, "settings_" + name[:4])
        rc = p.quit()
        log = open(os.path.join(work, "vexlora.log")).read()
        dt.check(dt.box(image, dt.BLUE) is not None, "settings file a %s: the game runs" % name)
        dt.check("The settings file %s is not a regular file" % ini in log, "settings file a %s: said once" % name)
        dt.check(log.count("is not a regular file") == 1, "settings file a %s: said only once" % name)
        dt.check(rc == 0, "settings file a %s: quits with 0 (got %s)" % (name, rc))
        dt.check(os.path.islink(ini) if "link" in name else not os.path.isfile(ini),
                 "settings file a %s: left as it was" % name)
    os.remove(ini)


def hostile_settings_case(exe, rom, out):
    """A window size of 2147483647 opens a window of the usual size; a read-only settings file is
    kept (said once) and a linked one is written through its link (the window's place is saved
    at the end of every run)."""
    work = os.path.join(out, "settings")
    os.makedirs(work)
    p = dt.Program(exe, rom, work, "[Video]\nWindow Size=2147483647\n")
    try:
        image = dt.wait_for(p, "huge_size", lambda im: dt.box(im, dt.BLUE) is not None)
        blue = dt.box(image, dt.BLUE)
        dt.check(blue is not None and blue[2] - blue[0] <= 1024, "Window Size=2147483647: a usual window (%s)" % (blue,))
    finally:
        rc = p.quit()
        dt.check(rc == 0, "Window Size=2147483647: quits with 0 (got %s)" % rc)
    ini = os.path.join(work, "config", "vexlora", "vexlora.ini")
    text = "[Video]\nWindow Size=2\n"
    with open(ini, "w") as f:
        f.write(text)
    os.chmod(ini, 0o444)
    p = dt.Program(exe, rom, work, None)
    try:
        dt.wait_for(p, "readonly", lambda im: dt.box(im, dt.BLUE) is not None)
    finally:
        rc = p.quit()  # the window's place is saved at the end
    log = open(os.path.join(work, "vexlora.log")).read()
    dt.check(content(ini) == text.encode(), "a read-only settings file is kept")
    dt.check(log.count("the file is read-only") == 1, "a read-only settings file: said once (%d)" % log.count("read-only"))
    dt.check(rc == 0, "a read-only settings file: quits with 0 (got %s)" % rc)
    os.chmod(ini, 0o644)
    real = os.path.join(work, "dotfiles.ini")
    shutil.move(ini, real)
    os.symlink(real, ini)
    p = dt.Program(exe, rom, work, None)
    try:
        dt.wait_for(p, "linked", lambda im: dt.box(im, dt.BLUE) is not None)
    finally:
        rc = p.quit()
    dt.check(os.path.islink(ini), "a linked settings file stays a link")
    dt.check(b"WindowPosX" in content(real), "a linked settings file: its target is written")


if __name__ == "__main__":
    dt.run_cases([refused_outputs_case, failed_writes_case, screenshot_case, special_files_case,
                  hostile_settings_case])
