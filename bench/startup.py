#!/usr/bin/env python3
"""The start-up under the caps: for the costliest setup information files
that the library still loads, the time from zlvuninst.exe's start to its
dialog and the process's peak memory then, against the file the README names
(the benchmark's 5,000 components of four files each). Not part of the tests.

    python3 bench/startup.py [--runs N] [--utf16] [--lf] BUILD_DIR PREFIX [CASE...]

PREFIX is a Wine prefix of its own (a copy of build/wine-template-win32, on
tmpfs as the benchmark's); the product's tree is written there. Each file is
checked with zlvcheck.exe first and must be loadable, so the figures are
those of files under every cap. The driver is build/bin/zlvstartup.exe.
"""

import argparse
import os
import statistics
import subprocess
import sys

PRODUCT = r"Software\Korvath\Zelvane 1.0"
WORK = r"C:\zlvstartup"
EOL_LEN = 2  # the bytes that end a line: 1 with --lf
HEAD = ['[Version]', 'Signature = "$Windows NT$"', '[Setup]', 'ProductKey = "\\Software\\Korvath\\Zelvane 1.0"']


def groups_of(names, per=100):
    """[Groups] and one group section per hundred component sections."""
    lines = ['[Groups]']
    chunks = [names[i:i + per] for i in range(0, len(names), per)]
    lines += ['Group = G%03d' % g for g in range(len(chunks))]
    for g, chunk in enumerate(chunks):
        lines += ['[G%03d]' % g] + ['Component = "%s"' % n for n in chunk]
    return lines


def reference():
    """The benchmark's file: 5,000 components in sections of their own,
    four files each, the first ten with a control."""
    names = ["C%05d" % i for i in range(5000)]
    lines = HEAD + groups_of(names)
    for i, n in enumerate(names):
        lines += ['[%s]' % n, 'Key = "\\Components\\%s"' % n, 'Name = "Component %05d"' % i,
                  'Description = "Bench component %d"' % i]
        folder = "d%03d\\e%d" % (i // 50, (i // 5) % 10)
        files = ["f%06d.dat" % (4 * i + t) for t in range(4)]
        if i < 10:
            files[0] = "c%05d.ocx" % i
            lines.append('Control = "%s\\%s"' % (folder, files[0]))
        lines += ['File = "%s", "%s"' % (folder, f) for f in files]
    return lines, names


def components(n, entries_each, section_name=lambda i: "C%05d" % i, entry=None):
    """n components in sections of their own, entries_each file entries each."""
    names = [section_name(i) for i in range(n)]
    lines = HEAD + groups_of(names)
    for i, s in enumerate(names):
        lines += ['[%s]' % s, 'Key = "\\Components\\C%05d"' % i, 'Name = "Component %05d"' % i]
        for e in range(entries_each):
            lines.append(entry(i, e) if entry else 'File = "bin", "f%d.dat"' % e)
    return lines, names


def long_lookups(n_components, entries_each, strings, key_len):
    """5,000 components of 10 file entries whose two fields are each one
    %name% of key_len characters; [Strings] of `strings` keys of that length
    that differ only in their last characters, so each comparison runs to
    the end of the key."""
    stem = "k" * (key_len - 4)
    keys = [stem + "%04d" % s for s in range(strings)]
    # The name looked up is the last key: every line of [Strings] compared.
    last = keys[-1]
    lines, names = components(n_components, entries_each,
                              entry=lambda i, e: 'File = "%%%s%%", "%%%s%%"' % (last, last))
    lines += ['[Strings]'] + ['%s = "bin"' % k for k in keys]
    return lines, names


def short_lookups(uses, strings):
    """The look-up cap with one-letter keys: uses %s% in entries' fields."""
    per = uses // 5000 // 2
    lines, names = components(5000, per, entry=lambda i, e: 'File = "%s%", "%s%"')
    lines += ['[Strings]'] + ['t%d = x' % s for s in range(strings - 1)] + ['s = bin']
    return lines, names


def long_sections(n_components, extra_sections, name_len, entries_each=0):
    """Component sections whose names differ only in their last characters:
    each header and each look-up of a section compares the whole name with
    every section before it."""
    stem = "s" * (name_len - 5)
    lines, names = components(n_components, entries_each, section_name=lambda i: stem + "%05d" % i)
    lines += ['[%s%05d]' % ("x" * (name_len - 5), i) for i in range(extra_sections)]
    return lines, names


def large(target_bytes, line_len=4000):
    """The reference's components, then a section of lines just under the
    line limit, each of as many one-letter fields as fit, to target_bytes."""
    lines, names = reference()
    text_len = sum(len(l) + EOL_LEN for l in lines)
    lines.append('[Padding]')
    fields = ",".join(["a"] * ((line_len - 4) // 2))
    pad = 'p = ' + fields
    while text_len + len(pad) + EOL_LEN <= target_bytes:
        lines.append(pad)
        text_len += len(pad) + EOL_LEN
    return lines, names


def comments(target_bytes):
    """The reference's components, then comment lines just under the line
    limit: bytes SetupAPI reads and keeps nothing of."""
    lines, names = reference()
    text_len = sum(len(l) + EOL_LEN for l in lines)
    pad = ';' + "c" * 4090
    while text_len + len(pad) + EOL_LEN <= target_bytes:
        lines.append(pad)
        text_len += len(pad) + EOL_LEN
    return lines, names


def sample():
    """The project's sample."""
    text = open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "samples",
                             "zlsetup.inf")).read()
    return text.splitlines(), []


def padded(case, target_bytes, line_len=4000):
    """A case, then a section of lines of line_len characters, each of as
    many one-letter fields as fit (line_len 1: lines of one letter), to
    target_bytes."""
    lines, names = case
    lines.append('[Padding]')
    text_len = sum(len(l) + EOL_LEN for l in lines)
    pad = 'p = ' + ",".join(["a"] * ((line_len - 4) // 2)) if line_len > 4 else "a"
    while text_len + len(pad) + EOL_LEN <= target_bytes:
        lines.append(pad)
        text_len += len(pad) + EOL_LEN
    return lines, names


def worst(file_bytes=2000000, headers=6000, header_chars=120000, lookups=2000000, lookup_chars=50000000,
          strings=100, line_len=4000, entries_each=6):
    """Every cap at once: 5,000 components of entries_each file entries in sections
    whose names differ only at their ends, empty sections to the header cap,
    the header names' characters at their cap, string look-ups at both caps
    with names that match each key of [Strings] to its last characters, and
    the rest of the file, to its size cap, lines of one-letter fields."""
    n = 5000
    fixed = ["Version", "Setup", "Groups", "Strings", "Padding"] + ["G%03d" % g for g in range(n // 100)]
    name_len = (header_chars - sum(len(f) for f in fixed)) // (headers - len(fixed))
    stem = "s" * (name_len - 5)
    uses = lookups // strings
    key_len = lookup_chars // strings // uses
    keys = ["k" * (key_len - 3) + "%03d" % k for k in range(strings)]

    def entry(i, e):
        if i * entries_each + e < uses:
            return 'File = "%%%s%%", "f%d.dat"' % (keys[-1], e)
        return 'File = "bin", "f%d.dat"' % e

    lines, names = components(n, entries_each, section_name=lambda i: stem + "%05d" % i, entry=entry)
    lines += ['[%s%05d]' % (stem, n + i) for i in range(headers - len(fixed) - n)]
    lines += ['[Strings]'] + ['%s = "bin"' % k for k in keys]
    return padded((lines, names), file_bytes, line_len)


def many_groups(groups=5000):
    """5,000 Group lines naming one group of one component of ten files: the
    group cap, the model at its caps through copies of one section each."""
    lines = HEAD + ['[Groups]'] + ['Group = G'] * groups + ['[G]', 'Component = C00000', '[C00000]',
                                                           'Key = "\\Components\\C00000"', 'Name = "Component"']
    lines += ['File = "bin", "f%d.dat"' % e for e in range(10)]
    return lines, ["C00000"]


CASES = {
    "sample": sample,
    "reference": reference,
}


def write_reg(path, names):
    """The product's tree: the installation and every component installed."""
    out = ["REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\%s\\Installation]" % PRODUCT,
           '"ZLV Path"="C:\\\\zlvstartup\\\\inst"', ""]
    out += ["[HKEY_LOCAL_MACHINE\\%s\\Components\\C%05d]" % (PRODUCT, i) for i in range(len(names))]
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


class Prefix:
    def __init__(self, path):
        self.path = path
        self.env = dict(os.environ, WINEPREFIX=path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")

    def unix(self, win):
        return os.path.join(self.path, "drive_c", *[p for p in win[3:].split("\\") if p])

    def wine(self, *args):
        out = self.unix(WORK + "\\wine.out")
        with open(out, "wb") as o:
            rc = subprocess.run(["wine"] + list(args), env=self.env, stdin=subprocess.DEVNULL, stdout=o,
                                stderr=subprocess.STDOUT).returncode
        with open(out, "rb") as o:
            return rc, o.read().decode("latin-1")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("prefix")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--utf16", action="store_true", help="write the files as UTF-16 LE with a byte-order mark")
    ap.add_argument("--lf", action="store_true", help="end the lines with a line feed alone")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    global EOL_LEN
    EOL_LEN = 1 if a.lf else 2
    px = Prefix(os.path.abspath(a.prefix))
    bindir = os.path.join(os.path.abspath(a.build), "bin")
    subprocess.run(["wineserver", "-p"], env=px.env)
    os.makedirs(px.unix(WORK + "\\inst"), exist_ok=True)
    # Each case in a start directory of its own; the rounds take the cases
    # in turn, so the machine's slow stretches fall on all of them alike.
    cases, keys = [], 0
    for n, name in enumerate(a.cases or list(CASES)):
        lines, names = CASES[name]() if name in CASES else eval(name)
        start = WORK + "\\%02d" % n
        os.makedirs(px.unix(start), exist_ok=True)
        for f in ("zlvuninst.exe", "rdsetup.dll", "zlvcheck.exe", "zlvstartup.exe"):
            subprocess.run(["cp", os.path.join(bindir, f), px.unix(start)], check=True)
        eol = "\n" if a.lf else "\r\n"
        text = eol.join(lines) + eol
        with open(px.unix(start + "\\zlsetup.inf"), "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le") if a.utf16 else text.encode("latin-1"))
        keys = max(keys, len(names))
        cases.append({"name": name, "start": start, "size": os.path.getsize(px.unix(start + "\\zlsetup.inf")),
                      "ms": [], "ws": []})
    write_reg(px.unix(WORK + "\\tree.reg"), ["C%05d" % i for i in range(keys)])
    px.wine("reg", "delete", "HKLM\\" + PRODUCT, "/f")
    px.wine("regedit", "/S", WORK + "\\tree.reg")
    for c in cases:
        rc, out = px.wine(c["start"] + "\\zlvcheck.exe", c["start"] + "\\zlsetup.inf")
        c["loads"] = rc in (0, 3)
        if not c["loads"]:
            print("%-40s %9d bytes  NOT LOADABLE: %s" % (c["name"], c["size"], out.splitlines()[0] if out else ""),
                  flush=True)
    todo = [c for c in cases if c["loads"]]
    for r in range(a.runs):
        for c in todo[r % len(todo):] + todo[:r % len(todo)] if todo else []:
            res = px.unix(WORK + "\\res.txt")
            px.wine(c["start"] + "\\zlvstartup.exe", c["start"] + "\\zlvuninst.exe", c["start"], WORK + "\\res.txt")
            got = dict(l.split("=", 1) for l in open(res).read().split())
            if got["shown"] != "dialog":
                print("  %s: %s" % (c["name"], got), flush=True)
            c["ms"].append(float(got["ms"]))
            c["ws"].append(int(got["peak_working_set"]))
    ref = next((statistics.median(c["ms"]) for c in todo if c["name"] == "reference"), None)
    for c in todo:
        med = statistics.median(c["ms"])
        print("%-44s %9d bytes  dialog %6.2f s (min %5.2f)%s  peak working set %5.1f MB" % (
            c["name"], c["size"], med / 1000, min(c["ms"]) / 1000,
            "  %4.2f x the reference" % (med / ref) if ref else "", max(c["ws"]) / 2**20), flush=True)
    subprocess.run(["wineserver", "-k2"], env=px.env)


if __name__ == "__main__":
    sys.exit(main())
