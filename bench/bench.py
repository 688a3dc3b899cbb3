#!/usr/bin/env python3
"""Benchmark of the Zelvane uninstaller against the floor, NSIS and Windows
Installer, under Wine. bench/run.sh installs, builds and calls this.

Every run lays out a fresh synthetic installation (N files in folders below
the installation directory, K = N/4 component keys below the product key,
M registered controls), times one tool's removal, then compares a snapshot of
the registry and of drive C: with the one taken before the layout.

  generate.py  the installation's zlsetup.inf and the peers' packages
  prefix.py    the Wine prefixes, their programs, the snapshots
  runs.py      the runs of each phase
  report.py    docs/benchmark.md, its prose in report-template.md
"""

from prefix import Prefix
from report import report
from runs import run_case
from settings import ROOT, TOOLS, log
import argparse
import json
import os
import time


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
    ap.add_argument("--tools", nargs="+", default=TOOLS, help="the tools whose removals run (a trial: " +
                    "the report wants all)")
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
