// zlvbench: the Windows side of the benchmark. bench.py runs one command of
// it per step, with standard output in a file; every timed command writes
// "name=value" lines to a result file.
//
//   layout   <inf> <installDir> <control.dll> <regsvr32.exe> <manifest>
//   ours     <zlvuninst.exe> <startDir> <result>          OK to exit
//   dialog   <zlvuninst.exe> <startDir> <result>          start to dialog, then Cancel
//   floor    <zlvfloor.exe> <manifest> <regsvr32.exe> <result>   go to exit
//   exec     <result> <program> [args...]                 start to exit
//   snapshot <out>                                        registry below HKLM\Software and HKCU\Software
//   clean    <manifest> <regsvr32.exe>                    removes what a failed run left
#include "clock.h"
#include "harness.h"
#include "setupinfo.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Opened in binary mode, so the line ends are written as given: "\r\n" in the manifest, "\n" in
// results. False also covers a failure while closing, when buffered text is written out.
bool WriteResult(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fputs(text.c_str(), f);
    return fclose(f) == 0;
}

std::string Num(double v)
{
    char b[64];
    snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// Counts backslashes: "C:\a\b" has depth 2. It serves folders and registry keys alike.
int Depth(const std::string &p)
{
    return (int)std::count(p.begin(), p.end(), '\\');
}

// A child has at least one backslash more than its parent, so it sorts earlier: "C:\a\b\c" with 3
// comes before "C:\a\b" with 2. Equal depths fall back to the text, which keeps the manifest's
// order the same from run to run.
bool DeeperFirst(const std::string &a, const std::string &b)
{
    int da = Depth(a), db = Depth(b);
    return da != db ? da > db : a < b;
}

// Starts a command line and waits for its end; returns the exit code, or -1.
long StartAndWait(const std::string &app, const std::string &cmd, DWORD timeoutMs)
{
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    // With an empty app Windows takes the program from the first word of the command line; CmdExec
    // relies on this.
    if (!CreateProcessA(app.empty() ? NULL : app.c_str(), line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return -1;
    // Keeps this value when the time runs out, so a command that was stopped reports -1, just like
    // one that never started.
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 0xDEAD);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (long)code;
}

// Registration-tool processes still running: the uninstaller may leave them
// to finish after its own end, and the check must see their work done.
int CountRegsvr32()
{
    // The snapshot covers the whole system, so a registration tool started by anything else counts
    // as well. If it cannot be taken, the answer is 0, which also ends the wait in
    // WaitForRegsvr32.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 pe;
    // Process32First fails unless the size is filled in beforehand.
    pe.dwSize = sizeof pe;
    int n = 0;
    for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
        if (!_stricmp(pe.szExeFile, "regsvr32.exe"))
            ++n;
    CloseHandle(snap);
    return n;
}

std::string WaitForRegsvr32()
{
    // Counted before the clock starts, so the first value tells how many tools outlived the
    // program and the second how long they took. Polling is every 20 ms and gives up after 30
    // seconds. The text returned is two finished result lines for the caller to append.
    int atExit = CountRegsvr32();
    double t0 = Now();
    while (CountRegsvr32() > 0 && Now() - t0 < 30000)
        Sleep(20);
    return "regsvr32_at_exit=" + std::to_string(atExit) + "\nregsvr32_after_ms=" + Num(Now() - t0) + "\n";
}

int CmdLayout(char **a)
{
    std::string inf = a[0], installDir = a[1], control = a[2], regsvr32 = a[3], manifest = a[4];
    zlvharness::LayoutOptions opt;
    opt.installDir = installDir;
    opt.filesOfSkipped = false;
    opt.traceFile = false;
    double t0 = Now();
    zlvharness::Installation inst = zlvharness::LayOutInstallation(inf, opt);
    if (!inst.ok) {
        fprintf(stderr, "layout: %s\n", inst.problem.c_str());
        return 2;
    }
    // Splits the two printed times: laying out the files and keys before it, everything from the
    // controls to the written manifest after it.
    double tLaid = Now();

    // The laid-out controls are text files: put the real control in their
    // place and register it, as setup would have.
    std::vector<std::string> controls;
    // The setup information is not opened in this function, so the walk depends on
    // LayOutInstallation having left it open.
    InfRewind();
    while (InfNextGroup())
        while (InfNextComponent())
            while (InfNextControl()) {
                char path[INF_CB_CONTROL_PATH];
                InfGetControlPath(path);
                std::string full = installDir + "\\" + path;
                // FALSE lets the copy replace the text file already at this path.
                if (!CopyFileA(control.c_str(), full.c_str(), FALSE)) {
                    fprintf(stderr, "layout: cannot copy the control to %s\n", full.c_str());
                    return 2;
                }
                // Registered from its final place, because the control writes its own module path
                // into the registry. A nonzero exit code stops the layout, so no manifest is
                // written for a half-registered installation.
                long rc = StartAndWait(regsvr32, regsvr32 + " /s " + full, 60000);
                if (rc != 0) {
                    fprintf(stderr, "layout: regsvr32 /s %s gave %ld\n", full.c_str(), rc);
                    return 2;
                }
                controls.push_back(full);
            }

    // Every folder from each file's own up to the installation directory,
    // and every key from each laid-out key up to the product key.
    std::set<std::string> dirs, keys;
    // The trailing backslash keeps neighbours out: with "C:\inst", a file below "C:\inst2" does
    // not match.
    std::string prefix = installDir + "\\";
    for (const std::string &f : inst.files) {
        if (f.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Cuts one name off per step: for "C:\i" and the file "C:\i\a\b\f.dat" it adds "C:\i\a\b",
        // "C:\i\a" and "C:\i". It stops early at a folder already in the set, since that folder's
        // parents went in along with it.
        for (std::string p = f.substr(0, f.find_last_of('\\')); p.size() >= installDir.size();
             p = p.substr(0, p.find_last_of('\\')))
            if (!dirs.insert(p).second || p.size() == installDir.size())
                break;
    }
    // Added in any case, so the directory is listed even when no file lies below it.
    dirs.insert(installDir);
    for (const std::string &k : inst.keys) {
        if (k.compare(0, inst.productKey.size(), inst.productKey) != 0)
            continue;
        // The same climb for keys, except that it starts with the key itself and not with its
        // parent.
        for (std::string p = k; p.size() >= inst.productKey.size(); p = p.substr(0, p.find_last_of('\\')))
            if (!keys.insert(p).second || p.size() == inst.productKey.size())
                break;
    }
    std::vector<std::string> dirList(dirs.begin(), dirs.end()), keyList(keys.begin(), keys.end());
    // The floor removes with RemoveDirectoryA and RegDeleteKeyA, which fail on anything that still
    // has content below it, so both lists must run from the deepest entry up.
    std::sort(dirList.begin(), dirList.end(), DeeperFirst);
    std::sort(keyList.begin(), keyList.end(), DeeperFirst);

    // The floor works through the manifest from top to bottom, so this order is the order of
    // removal: controls while their files exist, then files, then the emptied folders, then keys.
    std::string text;
    for (const std::string &c : controls)
        text += "C " + c + "\r\n";
    for (const std::string &f : inst.files)
        text += "F " + f + "\r\n";
    for (const std::string &d : dirList)
        text += "D " + d + "\r\n";
    for (const std::string &k : keyList)
        text += "K " + k + "\r\n";
    if (!WriteResult(manifest, text))
        return 2;
    printf("files=%u dirs=%u keys=%u controls=%u layout_ms=%.0f controls_ms=%.0f\n", (unsigned)inst.files.size(),
           (unsigned)dirList.size(), (unsigned)keyList.size(), (unsigned)controls.size(), tLaid - t0, Now() - tLaid);
    return 0;
}

size_t CountLines(const std::string &s)
{
    return (size_t)std::count(s.begin(), s.end(), '\n');
}

// Serves both "ours" and "dialog". Only the meaning of "ms" differs: from pressing OK to the exit,
// or, with Cancel, from the start to the dialog, in which case it equals dialog_ms.
int CmdOurs(char **a, zlvharness::Action action)
{
    zlvharness::Outcome o = zlvharness::RunUninstaller(a[0], a[1], "", action, 900000);
    std::string r;
    r += "ms=" + Num(action == zlvharness::kPressOk ? o.actionToExitMs : o.dialogShownMs) + "\n";
    r += "dialog_ms=" + Num(o.dialogShownMs) + "\n";
    r += "exit=" + std::to_string((long)o.exitCode) + "\n";
    r += "ended=" + std::to_string(o.ended ? 1 : 0) + "\n";
    r += "items=" + std::to_string(o.dialog.items.size()) + "\n";
    r += "trace_lines=" + std::to_string(CountLines(o.out)) + "\n";
    r += "problem=" + o.problem + "\n";
    // Called after the run and before the file is written, so this step does not return while
    // registration tools are at work, up to the limit of the wait.
    r += WaitForRegsvr32();
    return WriteResult(a[2], r) ? 0 : 2;
}

int CmdFloor(char **a)
{
    // Both events have to exist before the child starts, because it only opens them by name and
    // exits if one is missing. They are manual-reset, so a signal stays set until it is reset.
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, "ZlvBenchReady");
    HANDLE go = CreateEventA(NULL, TRUE, FALSE, "ZlvBenchGo");
    if (!ready || !go)
        return 2;
    // CreateEventA hands back an existing event of that name in whatever state it is, so a signal
    // from an earlier run is cleared here.
    ResetEvent(ready);
    ResetEvent(go);
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    std::string cmd = std::string("\"") + a[0] + "\" \"" + a[1] + "\" \"" + a[2] + "\"";
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (!CreateProcessA(a[0], line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return 2;
    // The process handle is in the wait so that a child which exits early ends it at once instead
    // of after 60 seconds. Only index 0, the ready event, counts as success.
    HANDLE both[2] = {ready, pi.hProcess};
    if (WaitForMultipleObjects(2, both, FALSE, 60000) != WAIT_OBJECT_0) {
        fprintf(stderr, "floor: never got ready\n");
        TerminateProcess(pi.hProcess, 0xDEAD);
        return 2;
    }
    // The child has read its manifest and is waiting by now, so the time runs from the go to the
    // end of its process.
    double t0 = Now();
    SetEvent(go);
    WaitForSingleObject(pi.hProcess, INFINITE);
    double ms = Now() - t0;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string r = "ms=" + Num(ms) + "\nexit=" + std::to_string((long)code) + "\n" + WaitForRegsvr32();
    return WriteResult(a[3], r) ? 0 : 2;
}

int CmdExec(int n, char **a)
{
    std::string cmd;
    for (int i = 1; i < n; ++i) {
        if (i > 1)
            cmd += " ";
        // Only arguments with a space get quotes: "a b" is wrapped, "/s" stays as it is. a[0] is
        // the result file, which is why the command starts at 1.
        bool quote = strchr(a[i], ' ') != NULL;
        cmd += quote ? "\"" + std::string(a[i]) + "\"" : std::string(a[i]);
    }
    double t0 = Now();
    // The limit is 30 minutes; a program stopped at it gives the exit code -1.
    long code = StartAndWait("", cmd, 1800000);
    double ms = Now() - t0;
    std::string r = "ms=" + Num(ms) + "\nexit=" + std::to_string(code) + "\n" + WaitForRegsvr32();
    return WriteResult(a[0], r) ? 0 : 2;
}

// Two digits per byte, high half first, so 15 becomes "0f" and the text is always twice as long as
// the data.
std::string Hex(const BYTE *p, DWORD n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (DWORD i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

void Walk(HKEY root, const std::string &path, const std::string &shown, FILE *out)
{
    HKEY h;
    // A key that cannot be opened is still listed, with a mark, and its subtree is left out; the
    // walk itself goes on.
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
        fprintf(out, "K %s (unreadable)\n", shown.c_str());
        return;
    }
    fprintf(out, "K %s\n", shown.c_str());
    for (DWORD i = 0;; ++i) {
        // Registry value names have at most 16383 characters, so any of them fits with its
        // terminator.
        char name[16384];
        DWORD cbName = sizeof name, type = 0;
        // Static keeps 64 KB off the stack at every level of the recursion. Sharing it is possible
        // because a value is printed before the next one is read and before any child is visited.
        static BYTE data[1 << 16];
        DWORD cbData = sizeof data;
        LONG r = RegEnumValueA(h, i, name, &cbName, NULL, &type, data, &cbData);
        // Data larger than the buffer is noted as "large", and the loop moves on to the next value
        // rather than taking this for the end of the list.
        if (r == ERROR_MORE_DATA) {
            fprintf(out, "V %s|%s|%lu|large\n", shown.c_str(), name, type);
            continue;
        }
        if (r != ERROR_SUCCESS)
            break;
        // At most the first 64 bytes are shown, 128 digits, which bounds the length of a line.
        fprintf(out, "V %s|%s|%lu|%s\n", shown.c_str(), name, type, Hex(data, std::min<DWORD>(cbData, 64)).c_str());
    }
    std::vector<std::string> children;
    for (DWORD i = 0;; ++i) {
        char name[1024];
        DWORD cb = sizeof name;
        if (RegEnumKeyExA(h, i, name, &cb, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    // All child names are collected first so that the key can be closed before descending; only
    // one key is open at a time, however deep the tree.
    RegCloseKey(h);
    for (const std::string &c : children)
        Walk(root, path + "\\" + c, shown + "\\" + c, out);
}

int CmdSnapshot(char **a)
{
    FILE *out = fopen(a[0], "wb");
    if (!out)
        return 2;
    Walk(HKEY_LOCAL_MACHINE, "Software", "HKLM\\Software", out);
    Walk(HKEY_CURRENT_USER, "Software", "HKCU\\Software", out);
    return fclose(out) == 0 ? 0 : 2;
}

int CmdClean(char **a)
{
    FILE *f = fopen(a[0], "rb");
    // Without a manifest nothing is known to be left over, so this counts as success.
    if (!f)
        return 0;
    char line[2048];
    std::vector<std::string> lines;
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (strlen(line) > 2)
            lines.push_back(line);
    }
    fclose(f);
    for (const std::string &l : lines) {
        std::string p = l.substr(2);
        // The tool has to load the control to unregister it, so a control already gone is skipped.
        // Results are ignored throughout this loop, because a run that stopped halfway may have
        // removed any of the entries.
        if (l[0] == 'C' && GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES)
            StartAndWait(a[1], std::string(a[1]) + " /u /s " + p, 60000);
        else if (l[0] == 'F') {
            // DeleteFileA refuses read-only files, so the attributes are cleared first.
            SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(p.c_str());
        } else if (l[0] == 'D')
            RemoveDirectoryA(p.c_str());
        else if (l[0] == 'K') {
            // Unlike the floor's bare RegDeleteKeyA, this also takes subkeys that the manifest
            // does not list.
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, p.c_str());
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, p.c_str());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // With no arguments the command is empty and n is -1, so nothing matches and the usage text
    // follows. The counts checked below are what lets the commands index a[] directly; "exec"
    // alone takes a variable number and gets n as well.
    std::string cmd = argc > 1 ? argv[1] : "";
    char **a = argv + 2;
    int n = argc - 2;
    if (cmd == "layout" && n == 5)
        return CmdLayout(a);
    if (cmd == "ours" && n == 3)
        return CmdOurs(a, zlvharness::kPressOk);
    if (cmd == "dialog" && n == 3)
        return CmdOurs(a, zlvharness::kPressCancel);
    if (cmd == "floor" && n == 4)
        return CmdFloor(a);
    if (cmd == "exec" && n >= 2)
        return CmdExec(n, a);
    if (cmd == "snapshot" && n == 1)
        return CmdSnapshot(a);
    if (cmd == "clean" && n == 2)
        return CmdClean(a);
    fprintf(stderr, "usage: zlvbench layout|ours|dialog|floor|exec|snapshot|clean ...\n");
    return 2;
}
