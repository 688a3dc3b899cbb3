"""A Wine prefix of the benchmark's own, its programs run with their output
in files, and the snapshots that tell a clean run."""

from settings import PRODUCT_KEY, ROOT, WORK, log
import os
import subprocess

SKIP_FILE_DIRS = {"temp"}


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
