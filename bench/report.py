"""docs/benchmark.md from the results: the tables, with the prose in
bench/report-template.md."""

from settings import CONTROLS, ROOT, TOOLS
import datetime
import os
import platform
import statistics
import subprocess


def prose(name, **fields):
    """The block `name` of report-template.md, its fields filled in."""
    with open(os.path.join(ROOT, "bench", "report-template.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("<!-- %s -->\n" % name) + len("<!-- %s -->\n" % name)
    end = text.index("\n<!-- ", start)
    return text[start:end].format(**fields)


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
    out(prose("head", date=datetime.date.today().isoformat(), machine=machine(), controls=CONTROLS))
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
        for other, label in (("floor", "ours / floor (target ≤ 1.10)"), ("nsis", "ours / NSIS (target < 1)"),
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
            out(prose("msi-installs", seconds=fmt_s(statistics.median(inst))))
            out("")
        problems = [r for r in results if r["prefix"] == p and not r["clean"] and r["tool"] in TOOLS]
        if problems:
            out(prose("unclean"))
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
        out(prose("profile"))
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
                out(prose("parts", n=n, walk=o.get("part_library_walk_ms"), decisions=o.get("part_decisions_with_opens_ms"),
                          attributes=o.get("part_one_GetFileAttributesA_per_file_ms"),
                          trace=o.get("part_trace_lines_per_file_ms")))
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
