#!/usr/bin/env python3
"""Applies one mutation (a NN-name.mut file) to a copy of the source tree.

A .mut file:

    # What the mutation breaks, in one line (the report shows it)
    # more comment lines, if any
    @@ removal/paths.cpp
    -        size_t cch = strcspn(p, "\\/");
    -        if (IsDotsComponent(p, cch))
    +        size_t cch = strcspn(p, "\\");
    +        if (IsDotsComponent(p, cch))

Each "@@ file" hunk replaces its "-" lines, consecutive in the file and
compared without their leading and trailing blanks, by its "+" lines as
written. The "-" lines must occur exactly once in the file, so a mutation
that no longer fits the code is reported instead of silently doing nothing.

    mutate.py title MUT            the summary line
    mutate.py files MUT            the files it changes
    mutate.py check ROOT MUT...    whether each applies to ROOT (nothing written)
    mutate.py apply ROOT MUT       applies it to ROOT
    mutate.py failed CTESTLOG FAILEDLOG   the tests that failed: one a line, or
                                   "(passed, then Wine crashed) NAME" for one
                                   whose every test passed and whose process
                                   then died (no catch; seen under load)
    mutate.py sync FROM TO         makes TO's files those of FROM's tree (git's
                                   tracked and new files), copying only what
                                   differs, so the copies are newer than any
                                   build made of a mutation; TO/build stays
"""
import filecmp
import os
import shutil
import subprocess
import sys


def parse(path):
    title, hunks, hunk = "", [], None
    with open(path, encoding="utf-8") as f:
        for raw in f.read().splitlines():
            if raw.startswith("#") and hunk is None:
                if not title:
                    title = raw.lstrip("# ").strip()
            elif raw.startswith("@@ "):
                hunk = {"file": raw[3:].strip(), "old": [], "new": []}
                hunks.append(hunk)
            elif hunk is not None and raw.startswith("-"):
                hunk["old"].append(raw[1:])
            elif hunk is not None and raw.startswith("+"):
                hunk["new"].append(raw[1:])
            elif raw.strip() == "":
                continue
            else:
                raise ValueError("%s: unexpected line: %r" % (path, raw))
    if not hunks or any(not h["old"] for h in hunks):
        raise ValueError("%s: no hunk, or a hunk without lines to replace" % path)
    return title, hunks


def place(lines, old):
    want = [o.strip() for o in old]
    found = [i for i in range(len(lines) - len(want) + 1)
             if [l.strip() for l in lines[i:i + len(want)]] == want]
    return found


def mutate(root, path, write):
    _, hunks = parse(path)
    texts = {}
    for h in hunks:
        target = os.path.join(root, h["file"])
        if h["file"] not in texts:
            if not os.path.isfile(target):
                return "no file %s" % h["file"]
            with open(target, encoding="utf-8", newline="") as f:
                texts[h["file"]] = f.read().split("\n")
        lines = texts[h["file"]]
        found = place(lines, h["old"])
        if len(found) != 1:
            return "%s: the lines to replace occur %d times, not once: %s" % (
                h["file"], len(found), h["old"][0].strip())
        i = found[0]
        lines[i:i + len(h["old"])] = h["new"]
    if write:
        for name, lines in texts.items():
            with open(os.path.join(root, name), "w", encoding="utf-8", newline="") as f:
                f.write("\n".join(lines))
    return ""


def sync(src, dst):
    listed = subprocess.run(["git", "-C", src, "ls-files", "-z", "-co", "--exclude-standard"],
                            check=True, capture_output=True).stdout.decode("utf-8").split("\0")
    keep = {f for f in listed if f and os.path.isfile(os.path.join(src, f))}
    for f in keep:
        a, b = os.path.join(src, f), os.path.join(dst, f)
        if not os.path.isfile(b) or not filecmp.cmp(a, b, shallow=False):
            os.makedirs(os.path.dirname(b), exist_ok=True)
            shutil.copyfile(a, b)
            shutil.copymode(a, b)
    for top, dirs, files in os.walk(dst):
        rel = os.path.relpath(top, dst)
        if rel == "build" or rel.startswith("build" + os.sep):
            dirs[:] = []
            continue
        if rel == ".":
            dirs[:] = [d for d in dirs if d != "build"]
        for f in files:
            name = os.path.normpath(os.path.join(rel, f))
            if name not in keep:
                os.remove(os.path.join(top, f))
    return 0


def failed(ctest_log, failed_log):
    import re
    try:
        with open(failed_log, encoding="utf-8", errors="replace") as f:
            names = [l.strip().split(":", 1)[-1] for l in f if l.strip()]
    except OSError:
        return 0
    with open(ctest_log, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for name in names:
        block, inside = [], False
        for l in lines:
            if re.match(r"^\s*\d+/\d+ Test\s+#\d+: " + re.escape(name) + r" \.", l):
                inside = True
                continue
            if inside and (re.match(r"^\s+Start\s+\d+:", l) or re.match(r"^\s*\d+/\d+ Test\s+#", l)):
                break
            if inside:
                block.append(l)
        text = "\n".join(block)
        if "[  PASSED  ]" in text and "[  FAILED  ]" not in text:
            print("(passed, then Wine crashed) " + name)
        else:
            print(name)
    return 0


def main(argv):
    if len(argv) == 3 and argv[0] == "failed":
        return failed(argv[1], argv[2])
    if len(argv) == 3 and argv[0] == "sync":
        return sync(argv[1], argv[2])
    if len(argv) >= 2 and argv[0] == "title":
        print(parse(argv[1])[0])
        return 0
    if len(argv) >= 2 and argv[0] == "files":
        for f in sorted({h["file"] for h in parse(argv[1])[1]}):
            print(f)
        return 0
    if len(argv) >= 3 and argv[0] in ("check", "apply"):
        bad = 0
        for mut in argv[2:]:
            problem = mutate(argv[1], mut, argv[0] == "apply")
            if problem:
                print("%s: does not apply: %s" % (os.path.basename(mut), problem), file=sys.stderr)
                bad += 1
        return 2 if bad else 0
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
