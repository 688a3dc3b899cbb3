// The main job on a sample installation: lays out Zelvane from the shipped
// sample zlsetup.inf (files, registry keys, controls registered with the
// system's regsvr32.exe), runs zlvuninst.exe from its start directory, and
// tells what went, what stayed and why.
//
//   zlvdemo.exe --headless     read the dialog, press OK, report
//   zlvdemo.exe --interactive  the real dialog for the user to answer
//   zlvdemo.exe --layout-only  lay out the installation and stop
//
// Exit status 0 when the outcome is the expected one.
#include "harness.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace zlvharness;

namespace {

// The layout, the uninstaller run and every later check build on these two absolute paths, neither
// of which ends in a backslash, so the pieces joined to them bring their own.
const char kStartDir[] = "C:\\ZelvaneSetup";
const char kInstallDir[] = "C:\\Program Files\\Korvath\\Zelvane";
const char kSkippedKey[] = "\\Components\\Report";    // the one component left uninstalled
const char kUserFile[] = "\\ZLVRMWRK\\userprefs.ini"; // a file no entry names
const char kMakerKey[] = "Software\\Korvath";
const char kClsidPrefix[] = "{5A1E0C7A-"; // the sample control's ids

// Cuts the module path at its last backslash: C:\x\zlvdemo.exe gives C:\x. The samples folder and
// zlvuninst.exe are thus found beside this program, whatever the current directory is.
std::string BinDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\'));
}

std::string SystemDir()
{
    char b[MAX_PATH];
    GetSystemDirectoryA(b, sizeof b);
    return b;
}

// True for folders as well as files, which lets main use it for both.
bool Exists(const std::string &p)
{
    return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Any failed open counts as absent, so a true result means the key can be opened for reading.
bool KeyExists(HKEY root, const std::string &path)
{
    HKEY h;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Returns the exit code, or -1 when the program cannot be started. LayOut takes any non-zero
// result as a failure, so both cases stop it there. A NULL curDir stands for the caller's own
// directory.
int RunAndWait(const std::string &exe, const std::string &args, const char *curDir)
{
    ProcessStart start;
    start.exe = exe;
    start.args = args;
    start.currentDir = curDir ? curDir : "";
    start.inheritHandles = true;
    Process p = StartProcess(start);
    DWORD code = 1;
    if (!p.started)
        return -1;
    FinishProcess(p, INFINITE, &code);
    return (int)code;
}

// The sample control's registrations: CLSID key -> file it names.
std::vector<std::pair<std::string, std::string>> Registrations()
{
    std::vector<std::pair<std::string, std::string>> found;
    HKEY clsid;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &clsid) != ERROR_SUCCESS)
        return found;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // Reset on each turn because RegEnumKeyExA overwrites it with the length of the name it
        // returned. Otherwise a longer name after a short one would not fit and would end the loop
        // early.
        DWORD cch = sizeof name;
        if (RegEnumKeyExA(clsid, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        if (strncmp(name, kClsidPrefix, strlen(kClsidPrefix)) != 0)
            continue;
        // Starts empty, so a class without an InprocServer32 value is still recorded, with no file
        // beside it.
        char file[MAX_PATH] = "";
        LONG cb = sizeof file;
        RegQueryValueA(clsid, (std::string(name) + "\\InprocServer32").c_str(), file, &cb);
        // The first string is a label for printing and also the identity main compares before and
        // after the run. It is not a path that can be opened as it stands.
        found.push_back(std::make_pair(std::string("HKCR\\CLSID\\") + name, std::string(file)));
    }
    RegCloseKey(clsid);
    return found;
}

// Adds each folder before the folders inside it and leaves out dir itself, which is why main
// prints the installation directory on its own. A directory that cannot be listed adds nothing.
void CollectFolders(const std::string &dir, std::vector<std::string> *out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        // "." and ".." must be dropped: following them would make the recursion go round the same
        // folders.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !strcmp(fd.cFileName, ".") ||
            !strcmp(fd.cFileName, ".."))
            continue;
        std::string sub = dir + "\\" + fd.cFileName;
        out->push_back(sub);
        CollectFolders(sub, out);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// Counts mismatches and carries on, so one run reports all of them. The count decides the exit
// status of main.
struct Check {
    int failures = 0;
    void Expect(bool ok, const std::string &what)
    {
        if (!ok) {
            ++failures;
            printf("  UNEXPECTED: %s\n", what.c_str());
        }
    }
};

// Works in a fixed order: the start directory, the sample installation, the controls over its
// placeholder files, then the user's file. Each step needs the folders made before it.
Installation LayOut()
{
    Installation inst;
    inst.ok = false;
    std::string bin = BinDir();
    // The folder must exist before the copies, and the || chain stops at the first failure. FALSE
    // lets a copy replace the file of an earlier run.
    if (!MakeFolders(kStartDir) ||
        !CopyFileA((bin + "\\samples\\zlsetup.inf").c_str(), (std::string(kStartDir) + "\\zlsetup.inf").c_str(),
                   FALSE) ||
        !CopyFileA((SystemDir() + "\\regsvr32.exe").c_str(), (std::string(kStartDir) + "\\regsvr32.exe").c_str(),
                   FALSE)) {
        inst.problem = "cannot prepare the start directory";
        return inst;
    }
    LayoutOptions opt;
    opt.installDir = kInstallDir;
    opt.skipKeys.push_back(kSkippedKey);
    // With these files on disk, main can check that the uninstaller keeps them; had they never
    // been created, there would be nothing to keep.
    opt.filesOfSkipped = true;
    opt.traceFile = true;
    inst = LayOutInstallation(std::string(kStartDir) + "\\zlsetup.inf", opt);
    if (!inst.ok)
        return inst;

    // Real controls in place of the sample files, registered as a setup would.
    std::string control = bin + "\\samples\\zlvsample.dll";
    std::string regsvr32 = SystemDir() + "\\regsvr32.exe";
    for (const RegistrationEntry &r : inst.registrations) {
        // The copy comes first because regsvr32 loads the file it is given. The path is quoted
        // since "Program Files" holds a blank, and /s keeps regsvr32 from showing a box that would
        // wait for an answer.
        if (!CopyFileA(control.c_str(), r.path.c_str(), FALSE) || RunAndWait(regsvr32, "/s \"" + r.path + "\"", NULL)) {
            inst.ok = false;
            inst.problem = "cannot register " + r.path;
            return inst;
        }
    }
    std::string user = std::string(kInstallDir) + kUserFile;
    HANDLE h = CreateFileA(user.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return inst;
}

void Section(const char *title)
{
    printf("\n== %s\n", title);
}

} // namespace

// Lays out, records the state, runs the uninstaller, then compares what is left with what the
// layout says should be left. Returns 2 for an unknown option, and 1 for a failed layout or any
// unexpected result.
int main(int argc, char **argv)
{
    bool headless = true, layoutOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--interactive"))
            headless = false;
        else if (!strcmp(argv[i], "--layout-only"))
            layoutOnly = true;
        else if (strcmp(argv[i], "--headless") != 0) {
            fprintf(stderr, "usage: zlvdemo [--headless | --interactive | --layout-only]\n");
            return 2;
        }
    }
    // Unbuffered, so that these lines keep their place among those a child process writes to the
    // same output.
    setvbuf(stdout, NULL, _IONBF, 0);

    Installation inst = LayOut();
    if (!inst.ok) {
        printf("zlvdemo: %s\n", inst.problem.c_str());
        return 1;
    }
    // Folders and registrations are listed before the run, because what the uninstaller removes
    // can no longer be found by listing afterwards.
    std::vector<std::string> foldersBefore;
    CollectFolders(kInstallDir, &foldersBefore);
    std::vector<std::pair<std::string, std::string>> regsBefore = Registrations();

    Section("Sample installation laid out");
    printf("start directory         %s (zlsetup.inf, regsvr32.exe)\n", kStartDir);
    printf("installation directory  %s\n", kInstallDir);
    printf("files %u, folders %u, registry keys %u, registered controls %u\n", (unsigned)inst.files.size(),
           (unsigned)foldersBefore.size(), (unsigned)inst.keys.size(), (unsigned)regsBefore.size());
    if (layoutOnly)
        return 0;

    std::string exe = BinDir() + "\\zlvuninst.exe";
    Outcome o;
    if (headless) {
        o = RunUninstaller(exe, kStartDir, "", kPressOk);
        Section("The dialog shows");
        printf("caption                 %s\n", o.dialog.caption.c_str());
        printf("installation directory  %s\n", o.dialog.installDir.c_str());
        for (const std::string &item : o.dialog.items)
            printf("component               %s\n", item.c_str());
        printf("-> OK pressed\n");
        Section("Trace (standard output of zlvuninst.exe)");
        // Written by length and not through a format, so percent signs and zero bytes in the trace
        // come out unchanged.
        fwrite(o.out.data(), 1, o.out.size(), stdout);
    } else {
        Section("The dialog is open: choose OK or Cancel");
        // RunAndWait fills no Outcome, so these are set by hand. A failed start is still caught:
        // its -1 becomes a non-zero exit code.
        o.started = true;
        o.ended = true;
        o.exitCode = (DWORD)RunAndWait(exe, "", kStartDir);
    }

    Check check;
    // Only the interactive user can cancel, and a surviving product key is the sign of it. In a
    // headless run OK was pressed, so the same key counts as a failure below.
    bool cancelled = !headless && KeyExists(HKEY_LOCAL_MACHINE, inst.productKey);
    printf("\nzlvuninst.exe ended with exit code %d%s\n", (int)o.exitCode, cancelled ? " (cancelled)" : "");
    check.Expect(o.started && o.ended && o.exitCode == 0, "exit code 0");
    if (headless)
        check.Expect(o.problem.empty(), o.problem);

    Section("Files");
    std::set<std::string> reported;
    for (const FileEntry &e : inst.fileEntries) {
        // Several entries may name one path; the first decides what is printed and checked.
        if (!reported.insert(e.path).second)
            continue;
        bool there = Exists(e.path);

        // For example, a created file of the left-out component has installed false, so shouldGo
        // is false and the check below wants it still there.
        bool shouldGo = !cancelled && e.installed && !e.protectedLibrary;
        printf("%-8s %s", there ? "stayed" : "removed", e.path.c_str());
        if (e.protectedLibrary)
            printf(" (protected shared library)");
        else if (!e.installed)
            printf(" (component not installed: %s)", e.component.c_str());
        else if (!e.created)
            printf(" (a file of the system's, not laid out)");
        printf("\n");
        if (e.created || e.protectedLibrary)
            check.Expect(there != shouldGo, e.path + (shouldGo ? " removed" : " kept"));
    }
    std::string user = std::string(kInstallDir) + kUserFile;
    printf("%-8s %s (no entry names it)\n", Exists(user) ? "stayed" : "removed", user.c_str());
    check.Expect(Exists(user), user + " kept");
    std::string trace = std::string(kInstallDir) + "\\zlvtrace.trc";
    printf("%-8s %s (the trace file)\n", Exists(trace) ? "stayed" : "removed", trace.c_str());
    check.Expect(Exists(trace) == cancelled, trace);

    Section("Folders");
    // Folders are only printed: none of these lines reaches check.Expect or changes the exit
    // status.
    for (const std::string &f : foldersBefore)
        printf("%-8s %s%s\n", Exists(f) ? "stayed" : "removed", f.c_str(), Exists(f) ? " (still holds files)" : "");
    printf("%-8s %s%s\n", Exists(kInstallDir) ? "stayed" : "removed", kInstallDir,
           Exists(kInstallDir) ? " (still holds files)" : "");

    Section("Registry (HKEY_LOCAL_MACHINE)");
    for (const std::string &k : inst.keys) {
        bool there = KeyExists(HKEY_LOCAL_MACHINE, k);
        printf("%-8s %s\n", there ? "stayed" : "removed", k.c_str());
        check.Expect(there == cancelled, k);
    }
    printf("%-8s %s (the maker's key)\n", KeyExists(HKEY_LOCAL_MACHINE, kMakerKey) ? "stayed" : "removed", kMakerKey);
    // Expected to survive after OK as well as after Cancel, unlike the keys in the loop above.
    check.Expect(KeyExists(HKEY_LOCAL_MACHINE, kMakerKey), kMakerKey);

    Section("Control registrations");
    std::vector<std::pair<std::string, std::string>> regsAfter = Registrations();
    for (const auto &reg : regsBefore) {
        bool there = false;
        for (const auto &a : regsAfter)
            there = there || a.first == reg.first;
        std::string file = reg.second;
        // 25 is the length of the compared ending, so a path of 30 characters is compared from
        // offset 5. The size test comes first because the unsigned subtraction would wrap on a
        // shorter path.
        bool excluded = file.size() >= 25 && file.compare(file.size() - 25, 25, "ZLVRMWRK\\bin\\VSVIEW32.ocx") == 0;
        printf("%-8s %s  %s%s\n", there ? "stayed" : "removed", reg.first.c_str(), file.c_str(),
               excluded ? " (the excluded control)" : "");
        // The excluded control stays registered in either case; the others stay only after Cancel.
        check.Expect(there == (cancelled || excluded), reg.first + " " + file);
    }

    Section("Outcome");
    if (check.failures)
        printf("%d unexpected result(s)\n", check.failures);
    else
        printf("as expected%s\n", cancelled ? ": nothing was removed" : "");
    return check.failures ? 1 : 0;
}
