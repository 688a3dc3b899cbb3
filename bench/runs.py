"""The runs: each tool's removal of a fresh layout, start to dialog, the
stage profile and the single calls, in one prefix."""

from generate import components, write_inf, write_nsis, write_wxs
from prefix import Prefix, read_result, snapshot, winpath_of_unix
from settings import CONTROLS, INSTALL_DIR, ROOT, TOOLS, WORK, log
import json
import os
import shutil
import subprocess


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
                k = r % len(args.tools)
                for tool in args.tools[k:] + args.tools[:k]:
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
