#!/usr/bin/env python3
"""The desktop program's English translation against its sources.

- Every message of the .ts has a finished English translation: not empty, not marked unfinished
  or vanished, no Japanese left in it, the same %1 place holders, a mnemonic (&) where the source
  has one and never in brackets after the text as Japanese menus show it, and the tab before a
  shortcut kept.
- The .ts is in step with the sources: lupdate run over them finds the same texts (a text wrapped
  in tr() but missing from the .ts, or one left in the .ts after the source changed, fails).
- No Japanese string literal in the sources escapes translation: each is a source text of the .ts.

usage: check_translations.py LUPDATE TS_FILE SOURCE_ROOT (the folder holding frontend/qt)"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

JAPANESE = re.compile("[\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")
# Shown as they stand in every language: a language's own name in the language menu.
UNTRANSLATED = {"日本語"}


def messages(path):
    """{(context, source): translation element} of a .ts file."""
    out = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for m in context.iter("message"):
            out[(name, m.findtext("source"))] = m.find("translation")
    return out


def mnemonics(text):
    return len(re.findall(r"(?<!&)&(?!&)", text.replace("&&", "")))


def check_translations(ts):
    faults = []
    for (context, source), tr in sorted(messages(ts).items()):
        where = "%s: %r" % (context, source)
        text = tr.text if tr is not None else None
        kind = tr.get("type") if tr is not None else "missing"
        if not text or kind:
            faults.append("%s has no finished translation (%s)" % (where, kind or "empty"))
            continue
        if JAPANESE.search(text):
            faults.append("%s: the translation %r still holds Japanese" % (where, text))
        if sorted(re.findall(r"%\d", source)) != sorted(re.findall(r"%\d", text)):
            faults.append("%s: the translation %r has other place holders" % (where, text))
        if (mnemonics(source) > 0) != (mnemonics(text) > 0) or mnemonics(text) > 1:
            faults.append("%s: the translation %r has a mnemonic where the source has none or none where it has one"
                          % (where, text))
        # The Japanese way of showing a mnemonic, "(&O)" after the text, is no English one.
        if re.search(r"\(&[^&]\)", text.split("\t")[0]):
            faults.append("%s: the translation %r keeps the Japanese-style mnemonic in brackets" % (where, text))
        if ("\t" in source) != ("\t" in text):
            faults.append("%s: the translation %r does not keep the tab before the shortcut" % (where, text))
    return faults


def sources(root):
    files = []
    for ext in ("cpp", "h"):
        files += glob.glob(os.path.join(root, "frontend", "qt", "**", "*." + ext), recursive=True)
    return sorted(files)


def check_in_step(lupdate, ts, root):
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, os.path.basename(ts))
        shutil.copy(ts, fresh)
        subprocess.run([lupdate, "-silent", "-locations", "none", "-no-obsolete", "-source-language", "ja_JP",
                        "-target-language", "en_US", "-I", root, *sources(root),
                        "-ts", fresh], check=True)
        have, want = set(messages(ts)), set(messages(fresh))
    faults = ["%s: %r is in the sources but not in the .ts (run the target vexlora_lupdate)" % k
              for k in sorted(want - have)]
    faults += ["%s: %r is in the .ts but no longer in the sources (run the target vexlora_lupdate)" % k
               for k in sorted(have - want)]
    return faults


LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def check_literals(ts, root):
    """Japanese string literals outside comments that are no source text of the .ts."""
    known = {source for (_, source) in messages(ts)} | UNTRANSLATED
    faults = []
    for path in sources(root):
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            code = line.split("//")[0] if not line.lstrip().startswith("//") else ""
            for literal in LITERAL.findall(code):
                text = literal.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
                # clang-format may split a long text into adjacent literals.
                if JAPANESE.search(text) and not any(text in k for k in known):
                    faults.append("%s:%d: %r is shown untranslated" % (os.path.relpath(path, root), number, text))
    return faults


def main():
    lupdate, ts, root = sys.argv[1:4]
    faults = check_translations(ts) + check_in_step(lupdate, ts, root) + check_literals(ts, root)
    for f in faults:
        print("FAIL " + f)
    print("%d faults" % len(faults) if faults else "the translation is complete and in step")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
