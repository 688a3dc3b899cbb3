#!/usr/bin/env python3
"""Benchmark of the Zelvane uninstaller against the floor, NSIS and Windows
Installer, under Wine. bench/run.sh installs, builds and calls this.

Every run lays out a fresh synthetic installation (N files in folders below
the installation directory, K = N/4 component keys below the product key,
M registered controls), times one tool's removal, then compares a snapshot of
the registry and of drive C: with the one taken before the layout.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import time
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOLS = ["ours", "floor", "nsis", "msi"]
CONTROLS = 10
PRODUCT_KEY = r"Software\Korvath\Zelvane 1.0"
INSTALL_DIR = r"C:\zlvbench\inst"
WORK = r"C:\zlvbench"
NS = uuid.UUID("5a4c5642-0000-4000-8000-000000000000")


def log(*a):
    print(*a, flush=True)


# ---------------------------------------------------------------- the installation

def component_folder(i):
    return "d%03d\\e%d" % (i // 50, (i // 5) % 10)


def components(n_files):
    """K = N/4 components of four files each; the first M carry a control."""
    out = []
    for i in range(n_files // 4):
        files = ["f%06d.dat" % (4 * i + t) for t in range(4)]
        control = None
        if i < CONTROLS:
            files[0] = "c%05d.ocx" % i
            control = component_folder(i) + "\\" + files[0]
        out.append({"i": i, "folder": component_folder(i), "files": files, "control": control})
    return out


def control_clsid(file_name):
    # FNV-1a of the lower-case file name, as the sample control computes it.
    h = 1469598103934665603
    for c in file_name.lower().encode("ascii"):
        h ^= c
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "{5A1E0C7A-2E1F-4D0B-%04X-%012X}" % (h >> 48, h & 0xFFFFFFFFFFFF)


def write_inf(path, comps):
    lines = ['[Version]', 'Signature = "$Windows NT$"', '', '[Setup]',
             'ProductKey = "\\Software\\%Maker%\\%Product%"', '', '[Groups]']
    groups = [comps[g:g + 100] for g in range(0, len(comps), 100)]
    lines += ["Group = G%03d" % g for g in range(len(groups))]
    for g, members in enumerate(groups):
        lines += ["", "[G%03d]" % g] + ["Component = C%05d" % c["i"] for c in members]
    for c in comps:
        lines += ["", "[C%05d]" % c["i"], 'Key = "\\Components\\C%05d"' % c["i"],
                  'Name = "Component %05d"' % c["i"], 'Description = "Bench component %d"' % c["i"]]
        if c["control"]:
            lines.append('Control = "%s"' % c["control"])
        lines += ['File = "%s", "%s"' % (c["folder"], f) for f in c["files"]]
    lines += ["", "[Strings]", 'Maker = "Korvath"', 'Product = "Zelvane 1.0"', ""]
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines))


def all_dirs(comps):
    """Folders below the installation directory, deepest first."""
    dirs = set()
    for c in comps:
        parts = c["folder"].split("\\")
        for d in range(1, len(parts) + 1):
            dirs.add("\\".join(parts[:d]))
    return sorted(dirs, key=lambda d: (-d.count("\\"), d))


def write_nsis(path, comps, regsvr32, out_exe, uninst_exe):
    lines = ['Unicode true', 'Name "Zelvane 1.0"', 'OutFile "%s"' % out_exe, 'SetCompress off',
             'RequestExecutionLevel admin', 'SilentInstall silent', 'SilentUnInstall silent',
             'InstallDir "%s"' % INSTALL_DIR, '', 'Section',
             '  WriteUninstaller "%s"' % uninst_exe, 'SectionEnd', '', 'Section "Uninstall"']
    # The same tool per control as the uninstaller and the floor use.
    for c in comps:
        if c["control"]:
            lines.append("  ExecWait '\"%s\" /u /s \"$INSTDIR\\%s\"'" % (regsvr32, c["control"]))
    for c in comps:
        lines += ['  Delete "$INSTDIR\\%s\\%s"' % (c["folder"], f) for f in c["files"]]
    lines += ['  RMDir "$INSTDIR\\%s"' % d for d in all_dirs(comps)]
    lines += ['  RMDir "$INSTDIR"', '  DeleteRegKey HKLM "%s"' % PRODUCT_KEY, 'SectionEnd', '']
    with open(path, "w") as f:
        f.write("\n".join(lines))


def sample_text(name):
    return ("Zelvane sample file %s\r\n" % name).encode("ascii")


def write_wxs(path, comps, stage, control_dll, n):
    """The same files and keys as a Windows Installer package. The controls'
    registration is written as registry rows, as packages do (no SelfReg)."""
    product = str(uuid.uuid5(NS, "product-%d" % n)).upper()
    upgrade = str(uuid.uuid5(NS, "upgrade")).upper()
    os.makedirs(stage, exist_ok=True)
    x = ['<?xml version="1.0" encoding="utf-8"?>',
         '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
         '<Product Id="{%s}" Name="Zelvane 1.0" Language="1033" Version="1.0.0" Manufacturer="Korvath" '
         'UpgradeCode="{%s}">' % (product, upgrade),
         '<Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine" />',
         '<Media Id="1" Cabinet="bench.cab" EmbedCab="yes" />',
         '<Directory Id="TARGETDIR" Name="SourceDir">',
         # Laid out so that C:\zlvbench\inst is where the package puts it by itself:
         # Wine's msiexec /x resolves the folders anew and ignores INSTALLDIR given to /i.
         '<Directory Id="ZLVBENCH" Name="zlvbench">',
         '<Directory Id="INSTALLDIR" Name="inst">']
    refs = []

    def comp_xml(c):
        cid = "C%05d" % c["i"]
        refs.append(cid)
        out = ['<Component Id="%s" Guid="{%s}">' % (cid, str(uuid.uuid5(NS, "comp-%d-%d" % (n, c["i"]))).upper())]
        src_dir = os.path.join(stage, *c["folder"].split("\\"))
        os.makedirs(src_dir, exist_ok=True)
        for k, f in enumerate(c["files"]):
            src = os.path.join(src_dir, f)
            if f.endswith(".ocx"):
                shutil.copyfile(control_dll, src)
            else:
                with open(src, "wb") as h:
                    h.write(sample_text(f))
            fid = "F%s_%d" % (cid, k)
            rel = os.path.relpath(src, os.path.dirname(path)).replace(os.sep, "/")
            out.append('<File Id="%s" Name="%s" Source="%s"%s />' % (fid, f, rel, ' KeyPath="yes"' if k == 0 else ""))
            if f.endswith(".ocx"):
                clsid = control_clsid(f)
                out.append('<RegistryValue Root="HKCR" Key="CLSID\\%s\\InprocServer32" Value="[#%s]" Type="string" />'
                           % (clsid, fid))
                out.append('<RegistryValue Root="HKCR" Key="CLSID\\%s\\InprocServer32" Name="ThreadingModel" '
                           'Value="Apartment" Type="string" />' % clsid)
        # wixl has no bare keys: each component key holds one value.
        out.append('<RegistryValue Root="HKLM" Key="%s\\Components\\%s" Name="Component" Value="%s" Type="string" />'
                   % (PRODUCT_KEY, cid, cid))
        out.append('</Component>')
        return out

    # Folders nest as the component folders say: d###\e#.
    by_top = {}
    for c in comps:
        top, leaf = c["folder"].split("\\")
        by_top.setdefault(top, {}).setdefault(leaf, []).append(c)
    for top in sorted(by_top):
        x.append('<Directory Id="D_%s" Name="%s">' % (top, top))
        for leaf in sorted(by_top[top]):
            x.append('<Directory Id="D_%s_%s" Name="%s">' % (top, leaf, leaf))
            for c in by_top[top][leaf]:
                x += comp_xml(c)
            x.append('</Directory>')
        x.append('</Directory>')
    x += ['<Component Id="Installation" Guid="{%s}">' % str(uuid.uuid5(NS, "inst-%d" % n)).upper(),
          '<RegistryValue Root="HKLM" Key="%s\\Installation" Name="ZLV Path" Value="%s" Type="string" KeyPath="yes" />'
          % (PRODUCT_KEY, INSTALL_DIR),
          '</Component>']
    refs.append("Installation")
    x += ['</Directory>', '</Directory>', '</Directory>', '<Feature Id="Complete" Level="1">']
    x += ['<ComponentRef Id="%s" />' % r for r in refs]
    x += ['</Feature>', '</Product>', '</Wix>', '']
    with open(path, "w") as f:
        f.write("\n".join(x))
    return "{%s}" % product


# ---------------------------------------------------------------- Wine

class Prefix:
    def __init__(self, name, path, build):
        self.name, self.path, self.build = name, path, build
        self.env = dict(os.environ, WINEPREFIX=path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.work = os.path.join(path, "drive_c", "zlvbench")
        self.logs = os.path.join(build, "bench-logs", name)
        os.makedirs(self.logs, exist_ok=True)
        self.seq = 0

    def unix(self, win):
        assert win[:2].upper() == "C:"
        return os.path.join(self.path, "drive_c", *[p for p in win[3:].split("\\") if p])

    def create(self):
        if not os.path.exists(os.path.join(self.path, ".zlv-ready")):
            log("[%s] creating the Wine prefix %s" % (self.name, self.path))
            subprocess.run(["sh", os.path.join(ROOT, "cmake", "make-wineprefix.sh"), self.path],
                           env=self.env, check=True, stdin=subprocess.DEVNULL)

    def start_server(self):
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop_server(self):
        # SIGINT: the server saves the registry and ends its own processes.
        subprocess.run(["wineserver", "-k2"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wine(self, *args, timeout=3600):
        """Runs a Windows program with its output in files (never a pipe:
        Wine's services would keep it open). Returns (exit code, stdout)."""
        self.seq += 1
        out = os.path.join(self.logs, "%05d.out" % self.seq)
        with open(out, "wb") as o, open(out[:-4] + ".err", "wb") as e:
            rc = subprocess.run(["wine"] + list(args), env=self.env, stdin=subprocess.DEVNULL, stdout=o,
                                stderr=e, timeout=timeout).returncode
        with open(out, "rb") as o:
            return rc, o.read().decode("latin-1")


def winpath_of_unix(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def read_result(path):
    r = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if "=" in line:
                k, v = line.rstrip("\r\n").split("=", 1)
                r[k] = v
    return r


# ---------------------------------------------------------------- snapshots

SKIP_FILE_DIRS = {"temp"}


def file_snapshot(px):
    root = os.path.join(px.path, "drive_c")
    own = tuple(os.path.join(px.work, s) for s in ("res", "man", "start"))
    out = set()
    for d, subdirs, files in os.walk(root):
        if d.startswith(own):
            subdirs[:] = []
            continue
        subdirs[:] = [s for s in subdirs if s.lower() not in SKIP_FILE_DIRS]
        rel = os.path.relpath(d, root)
        out.add("D " + rel)
        for f in files:
            p = os.path.join(d, f)
            try:
                out.add("F %s %d" % (os.path.join(rel, f), os.lstat(p).st_size))
            except OSError:
                pass
    return out


def reg_snapshot(px):
    res = WORK + "\\res\\snapshot.txt"
    rc, _ = px.wine(px.bench, "snapshot", res)
    if rc != 0:
        raise RuntimeError("snapshot failed")
    with open(px.unix(res), encoding="latin-1") as f:
        # Wine rewrites its own volatile settings there on every start.
        return set(l for l in f.read().splitlines() if "HKCU\\Software\\Wine\\Temporary System Parameters" not in l)


def snapshot(px):
    return reg_snapshot(px) | file_snapshot(px)


# ---------------------------------------------------------------- one run

def prepare_size(px, n, args):
    """INF, NSIS uninstaller and MSI package for one size, in this prefix."""
    gen = os.path.join(px.build, "bench-gen", str(n))
    os.makedirs(gen, exist_ok=True)
    comps = components(n)
    for sub in ("inf", "start", "nsis", "msi", "res", "man"):
        os.makedirs(os.path.join(px.work, sub), exist_ok=True)
    inf = WORK + "\\inf\\bench%d.inf" % n
    write_inf(px.unix(inf), comps)

    regsvr32 = WORK + "\\start\\regsvr32.exe"
    nsi = os.path.join(gen, "bench.nsi")
    mk = os.path.join(px.work, "nsis", "mkuninst%d.exe" % n)
    uninst = WORK + "\\nsis\\uninst%d.exe" % n
    write_nsis(nsi, comps, regsvr32, mk, uninst)
    log("[%s] N=%d: makensis" % (px.name, n))
    with open(os.path.join(gen, "makensis.log"), "wb") as lf:
        subprocess.run(["makensis", "-V2", nsi], check=True, stdout=lf, stderr=lf, stdin=subprocess.DEVNULL)
    rc, _ = px.wine(WORK + "\\nsis\\mkuninst%d.exe" % n, "/S")
    if rc != 0 or not os.path.exists(px.unix(uninst)):
        raise RuntimeError("the NSIS uninstaller was not written")

    msi = os.path.join(gen, "bench%d.msi" % n)
    if not os.path.exists(msi) or args.rebuild:
        log("[%s] N=%d: wixl" % (px.name, n))
        wxs = os.path.join(gen, "bench.wxs")
        code = write_wxs(wxs, comps, os.path.join(gen, "stage"), os.path.join(px.build, "bin", "samples", "zlvsample.dll"), n)
        with open(os.path.join(gen, "code.txt"), "w") as f:
            f.write(code)
        with open(os.path.join(gen, "wixl.log"), "wb") as lf:
            subprocess.run(["wixl", "-o", msi, wxs], check=True, stdout=lf, stderr=lf, stdin=subprocess.DEVNULL,
                           cwd=gen)
    with open(os.path.join(gen, "code.txt")) as f:
        code = f.read().strip()
    shutil.copyfile(msi, px.unix(WORK + "\\msi\\bench%d.msi" % n))
    return {"n": n, "inf": inf, "uninst": uninst, "msi": WORK + "\\msi\\bench%d.msi" % n, "code": code,
            "manifest": WORK + "\\man\\bench%d.txt" % n, "regsvr32": regsvr32, "files": n,
            "keys": len(comps), "controls": CONTROLS}


def lay_out(px, size):
    rc, out = px.wine(px.bench, "layout", size["inf"], INSTALL_DIR, px.control, size["regsvr32"], size["manifest"])
    if rc != 0:
        raise RuntimeError("layout failed: %s" % out)
    return out.strip()


def clean_up(px, size):
    px.wine(px.bench, "clean", size["manifest"], size["regsvr32"])
    shutil.rmtree(px.unix(INSTALL_DIR), ignore_errors=True)


def one_run(px, tool, size, before):
    res = WORK + "\\res\\%s.txt" % tool
    info = {"tool": tool, "n": size["n"], "prefix": px.name}
    if tool == "msi":
        rc, _ = px.wine(px.bench, "exec", res, r"C:\windows\system32\msiexec.exe", "/i", size["msi"], "/qn")
        r = read_result(px.unix(res))
        info["install_ms"] = float(r["ms"])
        if r["exit"] != "0":
            raise RuntimeError("msiexec /i gave %s" % r["exit"])
    else:
        info["layout"] = lay_out(px, size)
    laid = snapshot(px)
    info["laid_out"] = len(laid - before)

    if tool == "ours":
        shutil.copyfile(px.unix(size["inf"]), px.unix(WORK + "\\start\\zlsetup.inf"))
        rc, _ = px.wine(px.bench, "ours", WORK + "\\start\\zlvuninst.exe", WORK + "\\start", res)
    elif tool == "floor":
        rc, _ = px.wine(px.bench, "floor", px.floor, size["manifest"], size["regsvr32"], res)
    elif tool == "nsis":
        rc, _ = px.wine(px.bench, "exec", res, size["uninst"], "/S", "_?=" + INSTALL_DIR)
    else:
        rc, _ = px.wine(px.bench, "exec", res, r"C:\windows\system32\msiexec.exe", "/x", size["code"], "/qn")
    r = read_result(px.unix(res))
    info.update({"ms": float(r["ms"]), "exit": r.get("exit"), "result": r})

    after = snapshot(px)
    left = sorted(after - before)
    gone = sorted(before - after)
    info["left"], info["gone"] = left[:20], gone[:20]
    info["n_left"], info["n_gone"] = len(left), len(gone)
    # A run that removed nothing is not a measurement.
    info["did_nothing"] = len(left) >= info["laid_out"] * 0.99
    info["clean"] = not left and not gone
    if left:
        if tool == "msi":
            px.wine(px.bench, "exec", res, r"C:\windows\system32\msiexec.exe", "/x", size["code"], "/qn")
        clean_up(px, size)
        after = snapshot(px)
    return info, after


def dialog_phase(px, size, runs, results):
    """Start to dialog for the 5,000-component setup information, against
    opening it with SetupAPI and opening each component key."""
    lay_out(px, size)
    shutil.copyfile(px.unix(size["inf"]), px.unix(WORK + "\\start\\zlsetup.inf"))
    res = WORK + "\\res\\dialog.txt"
    for r in range(runs):
        order = ["ours", "floor"] if r % 2 == 0 else ["floor", "ours"]
        for tool in order:
            if tool == "ours":
                px.wine(px.bench, "dialog", WORK + "\\start\\zlvuninst.exe", WORK + "\\start", res)
            else:
                px.wine(px.bench, "exec", res, px.inffloor, size["inf"])
            rr = read_result(px.unix(res))
            rec = {"tool": "dialog-" + tool, "n": size["n"], "prefix": px.name, "ms": float(rr["ms"]), "result": rr,
                   "round": r}
            rec["clean"] = True
            rec["did_nothing"] = tool == "ours" and (rr.get("items") != str(size["keys"]) or rr.get("exit") != "0")
            results.append(rec)
            log("  [%s] dialog %-5s %8.1f ms %s" % (px.name, tool, rec["ms"],
                                                   "items=%s" % rr.get("items") if tool == "ours" else ""))
    clean_up(px, size)


def profile_phase(px, size, results):
    """The uninstaller's own stages, one clock each, beside the floor's phases."""
    res = WORK + "\\res\\stages.txt"
    for tool in ("parts", "ours", "floor"):
        lay_out(px, size)
        if tool != "floor":
            shutil.copyfile(px.unix(size["inf"]), px.unix(WORK + "\\start\\zlsetup.inf"))
            px.wine(px.stages, tool, WORK + "\\start", INSTALL_DIR, res)
        else:
            px.wine(px.stages, "floor", size["manifest"], size["regsvr32"], res)
        r = read_result(px.unix(res))
        results.append({"tool": "stages-" + tool, "n": size["n"], "prefix": px.name, "ms": 0, "result": r,
                        "clean": True, "did_nothing": False})
        log("  [%s] N=%d stages of %s: %s" % (px.name, size["n"], tool, r))
        clean_up(px, size)


def micro_phase(px, size, results):
    """Single calls' costs, the registration tool one at a time against all
    at once, and the parts of start to dialog."""
    res = WORK + "\\res\\micro.txt"
    for name, cmd in (("calls", ["calls", WORK + "\\calls", res]),
                      ("tools", ["tools", size["regsvr32"], px.control, WORK + "\\tools", res]),
                      ("dialogparts", ["dialogparts", size["inf"], res])):
        px.wine(px.stages, *cmd)
        r = read_result(px.unix(res))
        results.append({"tool": "micro-" + name, "n": size["n"], "prefix": px.name, "ms": 0, "result": r,
                        "clean": True, "did_nothing": False})
        log("  [%s] %s: %s" % (px.name, name, r))


def run_case(px, args, results):
    px.create()
    px.start_server()
    try:
        px.bench = winpath_of_unix(os.path.join(args.build, "bin", "zlvbench.exe"))
        px.floor = winpath_of_unix(os.path.join(args.build, "bin", "zlvfloor.exe"))
        px.inffloor = winpath_of_unix(os.path.join(args.build, "bin", "zlvinffloor.exe"))
        px.stages = winpath_of_unix(os.path.join(args.build, "bin", "zlvstages.exe"))
        os.makedirs(os.path.join(px.work, "start"), exist_ok=True)
        for f in ("zlvuninst.exe", "rdsetup.dll"):
            shutil.copyfile(os.path.join(args.build, "bin", f), os.path.join(px.work, "start", f))
        shutil.copyfile(os.path.join(px.path, "drive_c", "windows", "system32", "regsvr32.exe"),
                        os.path.join(px.work, "start", "regsvr32.exe"))
        shutil.copyfile(os.path.join(args.build, "bin", "samples", "zlvsample.dll"), os.path.join(px.work, "zlvsample.dll"))
        px.control = WORK + "\\zlvsample.dll"
        # Decoys beside the installation and the product key: they must stay.
        with open(os.path.join(px.work, "keep.txt"), "w") as f:
            f.write("decoy\n")
        px.wine("reg", "add", r"HKLM\Software\Korvath\Other 2.0", "/v", "Keep", "/d", "1", "/f")
        shutil.rmtree(px.unix(INSTALL_DIR), ignore_errors=True)

        sizes = {n: prepare_size(px, n, args) for n in args.sizes}
        # Wine's msi keeps C:\windows\Installer and its own empty keys once a first
        # package has come and gone: a warm-up keeps that out of every check.
        small = sizes[min(args.sizes)]
        res = WORK + "\\res\\warmup.txt"
        px.wine(px.bench, "exec", res, r"C:\windows\system32\msiexec.exe", "/i", small["msi"], "/qn")
        px.wine(px.bench, "exec", res, r"C:\windows\system32\msiexec.exe", "/x", small["code"], "/qn")
        runs = 0 if args.only_profile else (args.runs if px.name == "tmpfs" else args.disk_runs)
        before = snapshot(px)
        for n in args.sizes:
            for r in range(runs):
                k = r % len(TOOLS)
                for tool in TOOLS[k:] + TOOLS[:k]:
                    info, before = one_run(px, tool, sizes[n], before)
                    info["round"] = r
                    results.append(info)
                    flag = "discarded: removed nothing" if info["did_nothing"] else (
                        "clean" if info["clean"] else "left %d, gone %d: %s" % (info["n_left"], info["n_gone"],
                                                                          (info["left"] + info["gone"])[:3]))
                    log("  [%s] N=%-6d run %d %-5s %9.1f ms  %s" % (px.name, n, r + 1, tool, info["ms"], flag))
                    save(args, results)
        if args.profile and px.name == "tmpfs":
            for n in args.sizes:
                profile_phase(px, sizes[n], results)
            save(args, results)
        if args.micro and px.name == "tmpfs":
            micro_phase(px, sizes[max(args.sizes)], results)
            save(args, results)
        if args.dialog and px.name == "tmpfs":
            dialog_phase(px, sizes[args.dialog], args.dialog_runs, results)
            save(args, results)
    finally:
        px.stop_server()


def save(args, results):
    with open(os.path.join(args.build, "bench-results.json"), "w") as f:
        json.dump(results, f, indent=1)


# ---------------------------------------------------------------- report

def machine():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal"):
                mem = int(line.split()[1]) // 1024 // 1024
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    debian = open("/etc/debian_version").read().strip() if os.path.exists("/etc/debian_version") else "?"
    return "%s, %d logical CPUs, %d GiB RAM, Linux %s, Debian %s, %s" % (
        cpu, os.cpu_count(), mem, platform.release(), debian, wine)


def kept(results, prefix, tool, n):
    return [r["ms"] for r in results if r["prefix"] == prefix and r["tool"] == tool and r["n"] == n
            and not r["did_nothing"]]


def same_round_median(results, prefix, tool, other, n):
    """The median over rounds of tool/other within one round: a slow stretch
    of the machine moves both runs of a round alike."""
    by_round = {}
    for r in results:
        if r["prefix"] == prefix and r["n"] == n and not r["did_nothing"] and "round" in r and r["tool"] in (tool, other):
            by_round.setdefault(r["round"], {})[r["tool"]] = r["ms"]
    ratios = [v[tool] / v[other] for v in by_round.values() if tool in v and other in v]
    return statistics.median(ratios) if ratios else None


def fmt_s(ms):
    return "%.2f" % (ms / 1000.0)


def report(args, results):
    lines = []
    out = lines.append
    prefixes = [p for p in ("tmpfs", "disk") if any(r["prefix"] == p for r in results)]
    out("# Benchmark: removal by the Zelvane uninstaller and its peers")
    out("")
    out("Measured %s on %s." % (datetime.date.today().isoformat(), machine()))
    out("")
    out("Each run lays out a fresh synthetic installation: N files in folders below the installation directory "
        "(four per component, twenty per folder, two folder levels), K = N/4 component keys below "
        "`HKLM\\Software\\Korvath\\Zelvane 1.0`, and M = %d controls registered with Wine's own `regsvr32` "
        "(the project's sample control, whose registration is one CLSID key). One Wine prefix per case, "
        "with a warm `wineserver -p`; the tools alternate run by run. Times in seconds:" % CONTROLS)
    out("")
    out("- **ours**: `zlvuninst.exe`, from pressing OK to the process's end;")
    out("- **floor**: a bare program that, once told to go, starts and waits for `regsvr32 /u /s` per control and "
        "then calls only `DeleteFileA`, `RemoveDirectoryA` and `RegDeleteKeyA`, to its end;")
    out("- **NSIS**: an uninstaller built with `makensis` (`ExecWait` of the same `regsvr32 /u /s` per control, "
        "`Delete` per file, `RMDir` per folder, `DeleteRegKey` on the product key), run with "
        "`/S _?=<install dir>`, start to end;")
    out("- **MSI**: a package built with `wixl` (one component per INF component: its four files and its key; "
        "the controls' CLSID keys as registry rows), installed with `msiexec /i /qn` in place of the layout "
        "and removed with `msiexec /x {ProductCode} /qn`, start to end.")
    out("")
    out("After every run the registry below `HKLM\\Software` and `HKCU\\Software` and the whole of drive C: "
        "(temporary folders aside) are compared with a snapshot taken before the layout; a run that removed "
        "nothing is discarded.")
    out("")
    out("Ours, the floor and NSIS pay the same fixed cost for the ten controls (about 1 s of `regsvr32` starts), "
        "so their ratio of the two sizes is below 10; the stage profile below shows the growth without it. On Wine "
        "the floor's own cost per file and key grows with the size of the tree, so its growth is the yardstick.")
    out("")
    for p in prefixes:
        out("## Removal, prefix on %s" % ("tmpfs (RAM)" if p == "tmpfs" else "disk"))
        out("")
        out("| N files | K keys | M controls | tool | runs | min s | median s | runs not clean |")
        out("| ---: | ---: | ---: | --- | ---: | ---: | ---: | ---: |")
        med = {}
        for n in args.sizes:
            for tool in TOOLS:
                v = kept(results, p, tool, n)
                rs = [r for r in results if r["prefix"] == p and r["tool"] == tool and r["n"] == n]
                unclean = sum(1 for r in rs if not r["clean"] and not r["did_nothing"])
                discarded = sum(1 for r in rs if r["did_nothing"])
                if not v:
                    out("| %d | %d | %d | %s | 0 (%d discarded) | | | |" % (n, n // 4, CONTROLS, tool, discarded))
                    continue
                med[(tool, n)] = statistics.median(v)
                out("| %d | %d | %d | %s | %d%s | %s | %s | %d |" % (
                    n, n // 4, CONTROLS, tool, len(v), " (+%d discarded)" % discarded if discarded else "",
                    fmt_s(min(v)), fmt_s(med[(tool, n)]), unclean))
        out("")
        out("| ratio | " + " | ".join("N = %d: of medians | N = %d: same-round median" % (n, n)
                                       for n in args.sizes) + " |")
        out("| --- | " + " | ".join("---: | ---:" for _ in args.sizes) + " |")
        for other, label in (("floor", "ours / floor (target ≤ 1.25)"), ("nsis", "ours / NSIS (target < 1)"),
                             ("msi", "ours / MSI (target < 1)")):
            cells = []
            for n in args.sizes:
                cells.append("%.2f" % (med[("ours", n)] / med[(other, n)]) if ("ours", n) in med and (other, n) in med
                             else "")
                sr = same_round_median(results, p, "ours", other, n)
                cells.append("%.2f" % sr if sr is not None else "")
            out("| %s | %s |" % (label, " | ".join(cells)))
        out("")
        if len(args.sizes) == 2:
            a, b = args.sizes
            for tool in TOOLS:
                if (tool, a) in med and (tool, b) in med:
                    out("- %s(%d) / %s(%d) = %.2f (files and keys grow %.0f×)" % (
                        tool, b, tool, a, med[(tool, b)] / med[(tool, a)], b / a))
            out("")
        inst = [r["install_ms"] for r in results if r["prefix"] == p and r["tool"] == "msi" and "install_ms" in r]
        if inst:
            out("MSI installs (`msiexec /i`, not part of the removal times): median %s s." % fmt_s(
                statistics.median(inst)))
            out("")
        problems = [r for r in results if r["prefix"] == p and not r["clean"] and r["tool"] in TOOLS]
        if problems:
            out("Runs that were not clean (first differences from the snapshot before the layout):")
            out("")
            seen = set()
            for r in problems:
                key = (r["tool"], r["n"], tuple(r["left"][:3]), tuple(r["gone"][:3]))
                if key in seen:
                    continue
                seen.add(key)
                out("- %s, N = %d: %d left, %d gone%s; e.g. %s" % (
                    r["tool"], r["n"], r["n_left"], r["n_gone"], ", removed nothing" if r["did_nothing"] else "",
                    "; ".join("`%s`" % s for s in (r["left"] + r["gone"])[:3])))
            out("")
    st = {(r["tool"], r["n"]): r["result"] for r in results if r["tool"].startswith("stages-")}
    if st:
        out("## Where the removal time goes (prefix on tmpfs, one run each)")
        out("")
        out("`zlvstages` calls the program's own removal stages one by one with a clock around each, on a fresh "
            "layout; the floor's phases are timed the same way on another. Milliseconds:")
        out("")
        ns = sorted(set(n for _, n in st))
        out("| stage (ours / floor) | " + " | ".join("N = %d ours | floor" % n for n in ns) + " |")
        out("| --- | " + " | ".join("---: | ---:" for _ in ns) + " |")
        rows = (("controls: `UnregisterComponentControls` / start-and-wait per control", "stage_unregister_ms",
                 "floor_controls_ms"),
                ("files: `DeleteComponentFiles` / `DeleteFileA` per file", "stage_files_ms", "floor_files_ms"),
                ("folders: `RemoveSubdirectories` / `RemoveDirectoryA` per folder", "stage_subdirectories_ms",
                 "floor_dirs_ms"),
                ("keys: `DeleteRegistryTree` / `RegDeleteKeyA` per key", "stage_registry_ms", "floor_keys_ms"),
                ("total", "stages_total_ms", "floor_total_ms"))
        for label, a, b in rows:
            cells = []
            for n in ns:
                cells.append(st.get(("stages-ours", n), {}).get(a, ""))
                cells.append(st.get(("stages-floor", n), {}).get(b, ""))
            out("| %s | %s |" % (label, " | ".join(cells)))
        out("")
        if len(ns) == 2:
            # The controls cost the same at every size; the rest should grow with N.
            a, b = ns
            for tool, keys in (("ours", ("stage_files_ms", "stage_subdirectories_ms", "stage_registry_ms")),
                               ("floor", ("floor_files_ms", "floor_dirs_ms", "floor_keys_ms"))):
                sa = st.get(("stages-" + tool, a), {})
                sb = st.get(("stages-" + tool, b), {})
                if all(k in sa and k in sb for k in keys):
                    ta = sum(float(sa[k]) for k in keys)
                    tb = sum(float(sb[k]) for k in keys)
                    out("- %s without the controls (files, folders, keys): N = %d / N = %d = %.1f" % (
                        tool, b, a, tb / ta))
        for n in ns:
            o = st.get(("stages-parts", n), {})
            if "part_decisions_with_opens_ms" in o:
                out("- N = %d, parts of the file stage on another, intact installation (so the stages above start "
                    "cold, as the floor's do): library walk %s ms, the stage's decisions with each file opened as "
                    "for its deletion %s ms, one `GetFileAttributesA` per file %s ms, one trace line per file %s ms." % (
                        n, o.get("part_library_walk_ms"), o.get("part_decisions_with_opens_ms"),
                        o.get("part_one_GetFileAttributesA_per_file_ms"), o.get("part_trace_lines_per_file_ms")))
        out("")
    mi = {r["tool"]: r["result"] for r in results if r["tool"].startswith("micro-")}
    if mi:
        out("## Single calls (prefix on tmpfs)")
        out("")
        out("| what | cost |")
        out("| --- | ---: |")
        for k, v in mi.get("micro-calls", {}).items():
            out("| %s | %s µs |" % (k.replace("_us", "").replace("_", " "), v))
        tools = mi.get("micro-tools", {})
        seq = [float(v) for k, v in tools.items() if k.startswith("tools_one_at_a_time")]
        par = [float(v) for k, v in tools.items() if k.startswith("tools_all_started")]
        if seq and par:
            out("| `regsvr32 /u /s` on 10 controls, one start-and-wait at a time (median of %d) | %.0f ms |" % (
                len(seq), statistics.median(seq)))
            out("| `regsvr32 /u /s` on 10 controls, all started, then all waited for (median of %d) | %.0f ms |" % (
                len(par), statistics.median(par)))
        for k, v in mi.get("micro-dialogparts", {}).items():
            if k.endswith("_ms"):
                out("| start to dialog, 5,000 components: %s | %s ms |" % (
                    k.replace("dialog_", "").replace("_ms", "").replace("_", " "), v))
        out("")
    d = [r for r in results if r["tool"].startswith("dialog-")]
    if d:
        n = d[0]["n"]
        out("## Start to dialog, %d components (prefix on tmpfs)" % (n // 4))
        out("")
        out("| tool | runs | min s | median s |")
        out("| --- | ---: | ---: | ---: |")
        med = {}
        for tool, label in (("dialog-ours", "ours: start to the dialog shown, all components listed"),
                            ("dialog-floor", "floor: `SetupOpenInfFileA`, walk, `RegOpenKeyExA` per component, "
                                             "start to end")):
            v = kept(results, "tmpfs", tool, n)
            if v:
                med[tool] = statistics.median(v)
                out("| %s | %d | %s | %s |" % (label, len(v), fmt_s(min(v)), fmt_s(med[tool])))
        if len(med) == 2:
            out("")
            sr = same_round_median(results, "tmpfs", "dialog-ours", "dialog-floor", n)
            out("ours / floor (target ≤ 1.2): %.2f of the medians%s" % (
                med["dialog-ours"] / med["dialog-floor"], "; %.2f the same-round median" % sr if sr is not None else ""))
        out("")
    text = "\n".join(lines)
    os.makedirs(os.path.join(ROOT, "docs"), exist_ok=True)
    with open(os.path.join(ROOT, "docs", "benchmark.md"), "w") as f:
        f.write(text)
    print(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    ap.add_argument("--sizes", type=int, nargs="+", default=[2000, 20000])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--disk-runs", type=int, default=3)
    ap.add_argument("--cases", nargs="+", default=["tmpfs", "disk"])
    ap.add_argument("--dialog", type=int, default=20000, help="files of the layout for the dialog test (0: none)")
    ap.add_argument("--dialog-runs", type=int, default=5)
    ap.add_argument("--tmpfs", default="/dev/shm/zlvbench-%d" % os.getuid())
    ap.add_argument("--rebuild", action="store_true")
    ap.add_argument("--profile", type=int, default=1, help="time the stages one by one (0: no)")
    ap.add_argument("--only-profile", action="store_true", help="no removal runs")
    ap.add_argument("--micro", type=int, default=1, help="time single calls (0: no)")
    ap.add_argument("--append", action="store_true", help="add to the results of an earlier run")
    ap.add_argument("--report-only", action="store_true")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    if args.report_only:
        with open(os.path.join(args.build, "bench-results.json")) as f:
            report(args, json.load(f))
        return
    results = []
    if args.append:
        with open(os.path.join(args.build, "bench-results.json")) as f:
            results = json.load(f)
    t0 = time.time()
    for case in args.cases:
        path = os.path.join(args.tmpfs, "prefix") if case == "tmpfs" else os.path.join(args.build, "bench-prefix-disk")
        run_case(Prefix(case, path, args.build), args, results)
    log("bench: %.0f s in all" % (time.time() - t0))
    report(args, results)


if __name__ == "__main__":
    main()
