// zlvstages: where the uninstaller's removal time goes. Calls the removal
// stages of the program itself one by one on a laid-out installation, with
// a clock around each; times their parts on another, intact one; or, given a
// floor manifest, times the floor's phases the same way.
//
//   zlvstages ours  <startDir> <installDir> <result>   (standard output: the trace)
//   zlvstages parts <startDir> <installDir> <result>   (standard output: the trace)
//   zlvstages floor <manifest> <regsvr32.exe> <result>
//   zlvstages calls <scratchDir> <result>              cost of single calls
//   zlvstages dialogparts <inf> <result>               the parts of start to dialog
//   zlvstages tools <regsvr32.exe> <control.dll> <scratchDir> <result>
#include "clock.h"
#include "removal.h"
#include "setupinfo.h"

#include <setupapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static std::string g_result;

// Appends one line such as "stage_plan_ms=12.3". The caller's Now() - t is worked out before this
// runs, so the formatting stays out of that figure. Calls passes microseconds; the name's suffix
// tells the unit.
static void Report(const char *name, double ms)
{
    // Name, figure and line end must fit in 128 bytes: snprintf would cut a longer line, and the
    // next one would run on from it.
    char b[128];
    snprintf(b, sizeof b, "%s=%.1f\n", name, ms);
    g_result += b;
}

static int Save(const char *path)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return 2;
    fputs(g_result.c_str(), f);
    // fputs may only have filled the stream's buffer, so a full disk can first show here.
    return fclose(f) == 0 ? 0 : 2;
}

static void CountInstalled(void *pContext, BOOL fInstalled)
{
    if (fInstalled)
        ++*(int *)pContext;
}

// What the dialog leaves behind, without the dialog: the program's own walk.
static int MarkInstalled()
{
    char product[INF_CB_PRODUCT_KEY];
    InfGetProductKey(product);
    int marked = 0;
    MarkInstalledComponents(product + FirstCharacterBytes(product), CountInstalled, &marked);
    return marked;
}

// Loads the start directory's setup information and marks what is installed.
static bool LoadAndMark(char **a)
{
    JoinStrings(g_szStartDir, sizeof g_szStartDir, a[0], NULL);
    JoinStrings(g_szInstallDir, sizeof g_szInstallDir, a[1], NULL);
    std::string inf = std::string(a[0]) + "\\zlsetup.inf";
    // A failed open is the only failure reported; if the walk marks nothing, the result is still
    // true.
    if (InfOpen(inf.c_str()) == INF_OPEN_FAILED)
        return false;
    MarkInstalled();
    return true;
}

// Callback for DecideFileDeletions: keeps the paths that passed the checks, as copies that outlast
// pTarget. A call without a plan entry, which the checker's ReportDeletion prints as the trace
// file, is left out.
static void NoteDecision(void *pContext, const PLAN_FILE *pEntry, PATH_VERDICT verdict, ENTRY_TARGET *pTarget)
{
    if (pEntry && verdict == PATH_OK)
        ((std::vector<std::string> *)pContext)->push_back(pTarget->szPath);
}

// Parts of the file stage, on an intact installation that the stages then
// never see: their runs start cold, as the program's and the floor's do.
static int Parts(char **a)
{
    if (!LoadAndMark(a))
        return 2;
    double t = Now();
    int files = 0;
    // The position of the walk lives in the library, not here, so it is reset before the nested
    // loops step through groups, components and files.
    InfRewind();
    while (InfNextGroup())
        while (InfNextComponent()) {
            if (InfGetComponentMark() != INSTALLED_MARK)
                continue;
            while (InfNextFile()) {
                char dir[INF_CB_FILE_DIR], name[INF_CB_FILE_NAME];
                InfGetFileDirectory(dir);
                InfGetFileName(name);
                ++files;
            }
        }
    Report("part_library_walk_ms", Now() - t);
    t = Now();
    std::vector<std::string> paths;
    REMOVAL_PLAN plan;
    if (!TakeRemovalPlan(g_szStartDir, g_szInstallDir, PRODUCT_REGISTRY_KEY, &plan))
        return 2;
    Report("part_plan_ms", Now() - t);
    t = Now();
    // The file stage's own decisions, each file opened as for its deletion.
    PATH_CHECKS checks;
    BeginPathChecks(&checks, g_szInstallDir, CHECK_DRY_ELEVATED);
    DecideFileDeletions(&checks, &plan, CHECK_DRY_ELEVATED, NoteDecision, &paths);
    EndPathChecks(&checks);
    FreeRemovalPlan(&plan);
    Report("part_decisions_with_opens_ms", Now() - t);
    t = Now();
    // Only the cost of the call matters, so its result is dropped. The files were opened just
    // before, so this is no first access.
    for (const std::string &p : paths)
        GetFileAttributesA(p.c_str());
    Report("part_one_GetFileAttributesA_per_file_ms", Now() - t);
    t = Now();
    for (const std::string &p : paths)
        WriteTraceLine(p.c_str());
    Report("part_trace_lines_per_file_ms", Now() - t);
    // Turns the figures into a cost per file: 50.0 ms with files=2000 is 0.025 ms each. It counts
    // the files walked, while the last two loops ran over paths, which holds only those that
    // passed the checks.
    g_result += "files=" + std::to_string(files) + "\n";
    return Save(a[2]);
}

// Removes the installation for real, so each run needs a freshly laid-out one, and the order of
// the stages matters.
static int Ours(char **a)
{
    if (!LoadAndMark(a))
        return 2;
    // The stages themselves, in the sequence's order, as the run calls them.
    double t0 = Now();
    // t0 stays for the total while t restarts at each stage. The total also holds the Report calls
    // in between.
    double t = t0;
    REMOVAL_PLAN plan;
    if (!TakeRemovalPlan(g_szStartDir, g_szInstallDir, PRODUCT_REGISTRY_KEY, &plan))
        return 2;
    Report("stage_plan_ms", Now() - t);
    t = Now();
    PATH_CHECKS checks;
    BeginPathChecks(&checks, g_szInstallDir, CHECK_FOR_REMOVAL);
    Report("stage_bases_ms", Now() - t);
    t = Now();
    // Unregistering a control runs code in the control's own file, so it has to come before the
    // files are deleted.
    UnregisterComponentControls(&checks, &plan);
    Report("stage_unregister_ms", Now() - t);
    t = Now();
    DeleteComponentFiles(&checks, &plan);
    DropWays(&checks);
    Report("stage_files_ms", Now() - t);
    t = Now();
    BOOL fSwept = SweepInstallationDirectory(&checks);
    Report("stage_subdirectories_ms", Now() - t);
    t = Now();
    DeleteRegistryTree(PRODUCT_REGISTRY_KEY, "");
    Report("stage_registry_ms", Now() - t);
    t = Now();
    // Comes last because Windows removes a directory only once it is empty. Ending the checks and
    // freeing the plan count into this stage.
    RemoveInstallationDirectory(&checks, fSwept);
    EndPathChecks(&checks);
    FreeRemovalPlan(&plan);
    Report("stage_install_dir_ms", Now() - t);
    Report("stages_total_ms", Now() - t0);
    return Save(a[2]);
}

// Groups the removals by kind, where floor.cpp takes the lines as they come. Within a kind the
// manifest's order is kept, so directories and keys still go deepest first.
static int Floor(char **a)
{
    FILE *f = fopen(a[0], "rb");
    if (!f)
        return 2;
    std::vector<std::string> lines;
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        // A letter, a space and at least one more character: "F a" is kept, "F " is dropped.
        if (strlen(line) > 2)
            lines.push_back(line);
    }
    fclose(f);
    // phases and names run in parallel: index 0 is 'C' with floor_controls_ms, index 3 'K' with
    // floor_keys_ms. Controls come first because their files must still exist, and files come
    // before the directories holding them.
    const char phases[] = "CFDK";
    const char *names[] = {"floor_controls_ms", "floor_files_ms", "floor_dirs_ms", "floor_keys_ms"};
    double t0 = Now();
    for (int ph = 0; ph < 4; ++ph) {
        double t = Now();
        for (const std::string &l : lines) {
            if (l[0] != phases[ph])
                continue;
            const char *p = l.c_str() + 2;
            if (ph == 0) {
                STARTUPINFOA si;
                PROCESS_INFORMATION pi;
                memset(&si, 0, sizeof si);
                si.cb = sizeof si;
                std::string cmd = std::string(a[1]) + " /u /s " + p;
                std::vector<char> c(cmd.begin(), cmd.end());
                c.push_back('\0');
                // Each control is waited for before the next starts. A tool that cannot be started
                // is skipped.
                if (CreateProcessA(a[1], c.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
                    WaitForSingleObject(pi.hProcess, INFINITE);
                    CloseHandle(pi.hThread);
                    CloseHandle(pi.hProcess);
                }
            } else if (ph == 1)
                DeleteFileA(p);
            else if (ph == 2)
                RemoveDirectoryA(p);
            else
                RegDeleteKeyA(HKEY_LOCAL_MACHINE, p);
        }
        Report(names[ph], Now() - t);
    }
    Report("floor_total_ms", Now() - t0);
    return Save(a[2]);
}

// KeyName("Software\X", 7) gives "Software\X\K00007". Calls spells its relative names with the
// same K%05d, and the two must stay alike for the relative calls to hit these keys.
static std::string KeyName(const char *base, int i)
{
    char b[256];
    snprintf(b, sizeof b, "%s\\K%05d", base, i);
    return b;
}

// Can be called again after the keys are deleted: RegCreateKeyExA also creates missing parents,
// and opens a key that already exists. Each handle is closed at once.
static void MakeKeys(const char *base, int n)
{
    for (int i = 0; i < n; ++i) {
        HKEY h;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyName(base, i).c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) ==
            ERROR_SUCCESS)
            RegCloseKey(h);
    }
}

// Cost of single calls that the stages make, each timed over n repetitions,
// in a scratch key and a scratch folder of their own.
static int Calls(char **a)
{
    // Figures are microseconds per call: 50 ms over 2000 calls is 50 * 1000 / 2000 = 25. One
    // result name contains 2000, so it has to change along with n.
    const int n = 2000;
    const char *base = "Software\\ZelvaneBench\\Calls";
    MakeKeys(base, n);
    double t = Now();
    for (int i = 0; i < n; ++i) {
        HKEY h;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyName(base, i).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &h) == ERROR_SUCCESS)
            RegCloseKey(h);
    }
    Report("reg_open_full_path_and_close_us", (Now() - t) * 1000 / n);
    HKEY hBase;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, base, 0, KEY_ALL_ACCESS, &hBase);
    t = Now();
    for (int i = 0; i < n; ++i) {
        HKEY h;
        char name[16];
        snprintf(name, sizeof name, "K%05d", i);
        if (RegOpenKeyExA(hBase, name, 0, KEY_ENUMERATE_SUB_KEYS, &h) == ERROR_SUCCESS)
            RegCloseKey(h);
    }
    Report("reg_open_relative_and_close_us", (Now() - t) * 1000 / n);
    HKEY hLeaf;
    // K00000 has no subkeys, so the enumeration finds nothing: the price of learning that a key is
    // a leaf.
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyName(base, 0).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &hLeaf);
    t = Now();
    for (int i = 0; i < n; ++i) {
        char name[512];
        DWORD cch = sizeof name;
        RegEnumKeyExA(hLeaf, 0, name, &cch, NULL, NULL, NULL, NULL);
    }
    Report("reg_enum_on_leaf_us", (Now() - t) * 1000 / n);
    // Closed before the deletions, since a key with an open handle is only marked for deletion
    // until that closes.
    RegCloseKey(hLeaf);
    t = Now();
    for (int i = 0; i < n; ++i) {
        char name[512];
        // Set anew each time, because RegEnumKeyExA overwrites the buffer size with the length of
        // the name found, 6 for K00000.
        DWORD cch = sizeof name;
        RegEnumKeyExA(hBase, 0, name, &cch, NULL, NULL, NULL, NULL);
    }
    Report("reg_enum_index0_of_2000_us", (Now() - t) * 1000 / n);
    t = Now();
    for (int i = 0; i < n; ++i)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyName(base, i).c_str());
    Report("reg_delete_full_path_us", (Now() - t) * 1000 / n);
    MakeKeys(base, n);
    t = Now();
    for (int i = 0; i < n; ++i) {
        char name[16];
        snprintf(name, sizeof name, "K%05d", i);
        RegDeleteKeyA(hBase, name);
    }
    Report("reg_delete_relative_us", (Now() - t) * 1000 / n);
    MakeKeys(base, n);
    t = Now();
    int before = 0;
    // KeyName returns a temporary string, but it lives until the whole statement is done, so the
    // pointer into it holds during the call.
    for (int i = 0; i < n; ++i)
        before += DeleteRegistryTree("Software\\ZelvaneBench\\Calls\\", KeyName("", i).c_str() + 1);
    Report("DeleteRegistryTree_on_leaf_us", (Now() - t) * 1000 / n);
    RegCloseKey(hBase);
    // Child before parent: RegDeleteKeyA refuses a key that still has subkeys.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, base);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ZelvaneBench");

    std::string dir = a[0];
    CreateDirectoryA(dir.c_str(), NULL);
    std::vector<std::string> dirs;
    for (int i = 0; i < 200; ++i) {
        char b[32];
        snprintf(b, sizeof b, "\\s%03d", i);
        dirs.push_back(dir + b);
        CreateDirectoryA(dirs.back().c_str(), NULL);
    }
    char saved[MAX_PATH];
    // Kept so that each round can step back out. Windows does not remove a directory that is a
    // process's current one, so staying in the last would make its removal below fail.
    GetCurrentDirectoryA(sizeof saved, saved);
    t = Now();
    for (const std::string &d : dirs) {
        SetCurrentDirectoryA(d.c_str());
        SetCurrentDirectoryA(saved);
    }
    Report("dir_SetCurrentDirectory_in_and_back_us", (Now() - t) * 1000 / dirs.size());
    t = Now();
    for (const std::string &d : dirs) {
        WIN32_FIND_DATAA e;
        HANDLE h = FindFirstFileA((d + "\\*.*").c_str(), &e);
        if (h != INVALID_HANDLE_VALUE) {
            // Even an empty subdirectory yields "." and "..", so the loop fetches an entry before
            // it ends.
            while (FindNextFileA(h, &e))
                ;
            FindClose(h);
        }
    }
    Report("dir_find_all_in_empty_dir_us", (Now() - t) * 1000 / dirs.size());
    t = Now();
    for (const std::string &d : dirs)
        GetFileAttributesA(d.c_str());
    Report("dir_GetFileAttributesA_us", (Now() - t) * 1000 / dirs.size());
    t = Now();
    for (const std::string &d : dirs)
        RemoveDirectoryA(d.c_str());
    Report("dir_RemoveDirectoryA_us", (Now() - t) * 1000 / dirs.size());
    RemoveDirectoryA(dir.c_str());
    t = Now();
    for (int i = 0; i < n; ++i)
        WriteTraceLine("C:\\zlvbench\\inst\\d000\\e0\\f000000.dat");
    Report("trace_line_us", (Now() - t) * 1000 / n);
    return Save(a[1]);
}

// Does not wait: it returns the process handle, which the caller waits for and closes, or NULL if
// the start failed. args go in unquoted, so the paths are expected to hold no spaces.
static HANDLE StartTool(const std::string &tool, const std::string &args)
{
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    std::string cmd = tool + " " + args;
    std::vector<char> c(cmd.begin(), cmd.end());
    c.push_back('\0');
    if (!CreateProcessA(tool.c_str(), c.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return NULL;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Unregistering ten controls one start-and-wait at a time, against starting
// all ten and then waiting for them all.
static int Tools(char **a)
{
    std::string tool = a[0], dll = a[1], dir = a[2];
    CreateDirectoryA(dir.c_str(), NULL);
    std::vector<std::string> controls;
    for (int i = 0; i < 10; ++i) {
        char b[32];
        snprintf(b, sizeof b, "\\t%05d.ocx", i);
        controls.push_back(dir + b);
        // Each copy needs a file name of its own, because control.cpp derives the class key from
        // it. FALSE lets copies left by an earlier run be overwritten.
        CopyFileA(dll.c_str(), controls.back().c_str(), FALSE);
    }
    for (int round = 0; round < 3; ++round) {
        // Untimed: registers the controls so that the timed loop has keys to remove. The second
        // way gets the same preparation.
        for (const std::string &c : controls) {
            HANDLE h = StartTool(tool, "/s " + c);
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
        double t = Now();
        for (const std::string &c : controls) {
            HANDLE h = StartTool(tool, "/u /s " + c);
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
        Report(("tools_one_at_a_time_ms_" + std::to_string(round)).c_str(), Now() - t);
        for (const std::string &c : controls) {
            HANDLE h = StartTool(tool, "/s " + c);
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
        t = Now();
        std::vector<HANDLE> all;
        for (const std::string &c : controls)
            all.push_back(StartTool(tool, "/u /s " + c));
        // One call can wait on at most 64 handles; ten fit, but a larger set would need several
        // waits.
        WaitForMultipleObjects((DWORD)all.size(), all.data(), TRUE, INFINITE);
        for (HANDLE h : all)
            CloseHandle(h);
        Report(("tools_all_started_then_waited_ms_" + std::to_string(round)).c_str(), Now() - t);
    }
    for (const std::string &c : controls)
        DeleteFileA(c.c_str());
    RemoveDirectoryA(dir.c_str());
    return Save(a[3]);
}

// The parts of the time from start to dialog: loading the setup information,
// looking up each component's key, and filling a sorted list box.
static int DialogParts(char **a)
{
    double t = Now();
    HINF hInf = SetupOpenInfFileA(a[0], NULL, INF_STYLE_WIN4, NULL);
    Report("dialog_SetupOpenInfFileA_alone_ms", Now() - t);
    if (hInf != INVALID_HANDLE_VALUE) {
        // One section lookup by name per component, as any reader needs.
        t = Now();
        INFCONTEXT ctx;
        for (int i = 0; i < 5000; ++i) {
            char section[16];
            snprintf(section, sizeof section, "C%05d", i);
            // The names run from C00000 to C04999. Whether one is found is not looked at, so with
            // fewer such sections misses are timed too.
            SetupFindFirstLineA(hInf, section, NULL, &ctx);
        }
        Report("dialog_5000_SetupFindFirstLineA_ms", Now() - t);
        SetupCloseInfFile(hInf);
    }
    t = Now();
    if (InfOpen(a[0]) == INF_OPEN_FAILED)
        return 2;
    Report("dialog_InfOpen_ms", Now() - t);
    t = Now();
    int marked = MarkInstalled();
    Report("dialog_key_lookups_ms", Now() - t);
    g_result += "marked=" + std::to_string(marked) + "\n";
    // Without WS_VISIBLE the list is never painted, which keeps drawing out of the figure.
    // LBS_SORT makes each insert search for its place among the earlier entries.
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 400,
                                300, NULL, NULL, GetModuleHandleA(NULL), NULL);
    t = Now();
    InfRewind();
    while (InfNextGroup())
        while (InfNextComponent()) {
            char name[INF_CB_NAME] = "", desc[INF_CB_DESCRIPTION] = "", entry[512];
            InfGetComponentName(name);
            InfGetComponentDescription(desc);
            JoinStrings(entry, sizeof entry, name, " - ", desc, NULL);
            // The list box keeps its own copy of the string, so entry can be reused for the next
            // component.
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)entry);
        }
    Report("dialog_sorted_list_fill_ms", Now() - t);
    DestroyWindow(list);
    return Save(a[1]);
}

int main(int argc, char **argv)
{
    // Each command needs its exact number of arguments: "tools" takes four, which with the program
    // and the command itself makes argc 6. argv + 2 makes a[0] the first one after the command.
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "ours" && argc == 5)
        return Ours(argv + 2);
    if (cmd == "parts" && argc == 5)
        return Parts(argv + 2);
    if (cmd == "dialogparts" && argc == 4)
        return DialogParts(argv + 2);
    if (cmd == "tools" && argc == 6)
        return Tools(argv + 2);
    if (cmd == "calls" && argc == 4)
        return Calls(argv + 2);
    if (cmd == "floor" && argc == 5)
        return Floor(argv + 2);
    fprintf(stderr, "usage: zlvstages ours <startDir> <installDir> <result> | floor <manifest> <regsvr32> <result>\n");
    return 2;
}
