#!/usr/bin/env python3
"""Applies one mutation (a NN-name.mut file) to a copy of the source tree.

A .mut file:

    # What the mutation breaks, in one line (the report shows it)
    # rule: dotdot-climbs
    # unobservable: why Wine cannot show it (only where it cannot)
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

The rule is one of the table of rules in docs/testing.md (the section "Rules and their
mutations": a row names the rule in backquotes and the numbers of the
mutations that stand for it, or "pending"); each rule there has its
mutations, and each mutation its one rule.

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
    mutate.py rules TABLE MUT...   whether docs/testing.md's table and every
                                   mutation name each other's rules (all
                                   mutations are given)
    mutate.py by-rule TABLE VERDICTS MUT...   the report per rule, from lines
                                   "NAME<TAB>caught|missed|broken"
"""
import filecmp
import os
import shutil
import subprocess
import sys


def header(path):
    """The title, the rule and why Wine cannot show it ("" when it can)."""
    title, rule, unobservable = "", "", ""
    with open(path, encoding="utf-8") as f:
        for raw in f.read().splitlines():
            if not raw.startswith("#"):
                break
            text = raw.lstrip("# ").strip()
            if text.startswith("rule:"):
                rule = text[5:].strip()
            elif text.startswith("unobservable:"):
                unobservable = text[13:].strip()
            elif not title:
                title = text
    return title, rule, unobservable


def parse(path):
    title, hunks, hunk = header(path)[0], [], None
    with open(path, encoding="utf-8") as f:
        for raw in f.read().splitlines():
            if raw.startswith("#") and hunk is None:
                continue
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


def table(readme):
    """The table's rules in order: (group, rule, text, mutation numbers or None for pending)."""
    import re
    rows, inside, group = [], False, ""
    with open(readme, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("#"):
                inside = line.strip("# ").strip() == "Rules and their mutations"
                continue
            if not inside or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 3 or cells[0] in ("group", "---"):
                continue
            group = cells[0] or group
            m = re.match(r"`([a-z0-9-]+)`:?\s*(.*)", cells[1])
            if not m:
                raise ValueError("%s: a rule without its `name`: %s" % (readme, line))
            nums = None if cells[2].startswith("pending") else [int(n) for n in re.findall(r"\b(\d+)\b", cells[2])]
            rows.append((group, m.group(1), m.group(2), nums))
    if not rows:
        raise ValueError("%s: no table of rules" % readme)
    return rows


def number(path):
    return int(os.path.basename(path).split("-", 1)[0])


def numbered(muts):
    return {number(m): m for m in muts}


def rules(readme, muts):
    rows, bad = table(readme), []
    by_num = numbered(muts)
    named = {}
    for group, rule, _, nums in rows:
        if rule in named:
            bad.append("rule %s is in the table twice" % rule)
        named[rule] = nums or []
        for n in nums or []:
            if n not in by_num:
                bad.append("rule %s names mutation %s, which does not exist" % (rule, n))
            elif header(by_num[n])[1] != rule:
                bad.append("rule %s names mutation %s, whose rule is %r" % (rule, n, header(by_num[n])[1]))
        if nums == []:
            bad.append("rule %s has neither a mutation nor \"pending\"" % rule)
    for n, m in sorted(by_num.items()):
        rule = header(m)[1]
        if not rule:
            bad.append("%s names no rule" % os.path.basename(m))
        elif rule not in named:
            bad.append("%s: rule %s is not in the table of rules" % (os.path.basename(m), rule))
        elif n not in named[rule]:
            bad.append("%s: the table's row of %s does not name it" % (os.path.basename(m), rule))
    for b in bad:
        print(b, file=sys.stderr)
    return 2 if bad else 0


def by_rule(readme, verdicts_path, muts):
    verdicts = {}
    with open(verdicts_path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            name, verdict = line.split("\t", 1)
            verdicts[number(name)] = verdict
    by_num = numbered(muts)
    group, counts = None, {}
    for g, rule, _, nums in table(readme):
        if g != group:
            print("  %s" % g)
            group = g
        ran = [n for n in nums or [] if n in verdicts]
        caught = [n for n in ran if verdicts[n] == "caught"]
        missed = [n for n in ran if verdicts[n] == "missed"]
        unseen = [n for n in missed if header(by_num[n])[2]]
        broken = [n for n in ran if verdicts[n] == "broken"]
        parts = []
        if caught:
            parts.append("caught by " + " ".join("%02d" % n for n in caught))
        if len(missed) > len(unseen):
            parts.append("NOT CAUGHT: " + " ".join("%02d" % n for n in missed if n not in unseen))
        for n in unseen:
            parts.append("%02d not observable under Wine: %s" % (n, header(by_num[n])[2]))
        if broken:
            parts.append("did not apply or build: " + " ".join("%02d" % n for n in broken))
        if nums is None:
            state = "pending"
        elif not ran:
            state = "not run"
        elif len(missed) > len(unseen) or broken:
            state = "NOT CAUGHT"
        elif caught:
            state = "caught"
        else:
            state = "not observable under Wine"
        counts[state] = counts.get(state, 0) + 1
        print("    %-42s %s" % (rule, "; ".join(parts) or ("pending: no mutation yet" if nums is None else "not run")))
    print("rules: " + ", ".join("%d %s" % (v, k) for k, v in sorted(counts.items())))
    return 0


def main(argv):
    if len(argv) == 3 and argv[0] == "failed":
        return failed(argv[1], argv[2])
    if len(argv) == 3 and argv[0] == "sync":
        return sync(argv[1], argv[2])
    if len(argv) >= 2 and argv[0] == "rules":
        return rules(argv[1], argv[2:])
    if len(argv) >= 3 and argv[0] == "by-rule":
        return by_rule(argv[1], argv[2], argv[3:])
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
