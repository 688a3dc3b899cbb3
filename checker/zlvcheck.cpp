// zlvcheck: checks a zlsetup.inf before it ships, and shows what the
// uninstaller would do with it on this machine without changing anything.
//
//   zlvcheck PATH-TO-zlsetup.inf
//
// A device path (\\?\, \\.\) is not checked. A file that is not loadable
// is reported with the rule it breaks and where. A loadable one is printed
// as the library holds it; then the uninstaller's own start-up limits are
// applied as if it were started in the folder that holds the file, and where
// it would stop is reported; otherwise a dry run follows: the components
// installed here and every path OK would unregister, delete or pass over,
// with the reason for each one passed over, checked as far as the checker's
// own rights reach (it runs as invoked, OK elevated). The decisions come
// from the program's and the removal's own functions. This file holds main
// and the orchestration (the argument, the load, the start-up limits, the
// dry run's flow, the exit status); the printing, every value with its
// control characters escaped, is report.cpp's.
#include "report.h"
#include "setupinfo.h"

#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

#define EXIT_RUNS         0
#define EXIT_NOT_LOADABLE 1
#define EXIT_USAGE        2
#define EXIT_STOPS        3

static const char s_szUsage[] =
    "usage: zlvcheck PATH-TO-zlsetup.inf\n"
    "exit status:\n"
    "  0  loadable, and the uninstaller would run in the file's folder: the dry run shows what OK does\n"
    "  1  not loadable: the uninstaller would stop with \"" BOX_SETUP_INFO "\"\n"
    "  2  usage\n"
    "  3  loadable, but the uninstaller would stop before its dialog: the reason is printed\n";

static int Stop(const char *pszWhy, const char *pszBox)
{
    PrintStop(pszWhy, pszBox);
    return EXIT_STOPS;
}

// Elevated, as OK runs: TokenElevation of the checker's own token. Not known
// counts as not elevated, which claims less, never more.
static BOOL IsElevated(void)
{
    HANDLE hToken;
    TOKEN_ELEVATION elevation;
    DWORD cb;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return FALSE;
    BOOL fElevated =
        GetTokenInformation(hToken, TokenElevation, &elevation, sizeof elevation, &cb) && elevation.TokenIsElevated;
    CloseHandle(hToken);
    return fElevated;
}

// What OK would do, by the removal's own stages told to report instead of
// act: the same plan, the same opens and checks, nothing deleted. Without
// elevation the opens are an ordinary user's, and what only OK's rights
// would show is reported as not checked.
static int DryRun(const char *pszInfPath, const STARTUP *pStartUp)
{
    PATH_CHECKS checks;
    REMOVAL_PLAN plan;
    size_t installed = 0;
    CHECK_MODE mode = IsElevated() ? CHECK_DRY_ELEVATED : CHECK_DRY_UNELEVATED;

    // Through rdsetup.dll, as the uninstaller loads it.
    if (InfOpen(pszInfPath) == INF_OPEN_FAILED) {
        Print("\n%s: not loadable through rdsetup.dll now (changed since it was read?)\n", Shown(pszInfPath).c_str());
        return EXIT_NOT_LOADABLE;
    }

    Print("\nOn this machine (a dry run: nothing is changed)\n");
    if (mode == CHECK_DRY_UNELEVATED)
        Print("not elevated: the files are checked with an ordinary user's access; whether each can be deleted now "
              "needs elevation to check, and its line says so\n");
    Print("installation  %s\n", Shown(pStartUp->szInstallDir).c_str());
    Print("start directory (regsvr32.exe looked for here)  %s\n", Shown(pStartUp->szStartDir).c_str());
    MarkInstalledComponents(pStartUp->szProductKey, ReportComponent, &installed);
    if (!TakeRemovalPlan(pStartUp->szStartDir, pStartUp->szInstallDir, pStartUp->szProductKey, &plan)) {
        Print("\nNo dry run: no memory for the plan of the installed components\n");
        return EXIT_NOT_LOADABLE;
    }
    BeginPathChecks(&checks, pStartUp->szInstallDir, mode);

    Print("\nUnregistration, in order\n");
    DecideUnregistrations(&checks, &plan, ReportUnregistration, NULL);

    Print("\nFile deletion, in order (each deleted path is also a trace line)\n");
    DecideFileDeletions(&checks, &plan, mode, ReportDeletion, NULL);
    DropWays(&checks);

    Print("\nThen\n");
    HANDLE hInstall;
    PATH_VERDICT sweep = SweepRootOf(&checks, &hInstall);
    if (sweep == PATH_OK)
        Print("  remove every subdirectory of %s left without files%s\n", Shown(pStartUp->szInstallDir).c_str(),
              hInstall ? "" : "  (not there)");
    else
        PassOver("the removal of empty subdirectories", sweep, NULL);
    Print("  delete the registry tree HKEY_LOCAL_MACHINE\\%s, its key Installation last%s\n", PRODUCT_REGISTRY_KEY,
          ProductTreeExists() ? "" : "  (not there)");
    // Where the sweep is refused, so is the removal of the folder itself.
    if (sweep == PATH_OK)
        Print("  remove %s if it is empty by then\n", Shown(pStartUp->szInstallDir).c_str());
    else
        PassOver("the removal of the installation directory", sweep, NULL);
    EndPathChecks(&checks);
    FreeRemovalPlan(&plan);
    Print("\n%u of the components installed\n", (unsigned)installed);
    return EXIT_RUNS;
}

// The folder that holds the file, named as the current directory is: a
// drive's root keeps its backslash. "" when the path has no folder.
static std::wstring FolderOf(const WCHAR *pszFull)
{
    const WCHAR *pszSlash = wcsrchr(pszFull, L'\\');
    if (!pszSlash)
        return std::wstring();
    size_t cch = (size_t)(pszSlash - pszFull);
    if (cch == 2 && pszFull[1] == L':')
        ++cch;
    return std::wstring(pszFull, cch);
}

// The setup information the checker loaded stands for the one in the start
// directory: its product key is the one the start-up goes on with.
static BOOL GiveLoadedKey(void *pContext, const char *pszPath, char pszProductKey[INF_CB_PRODUCT_KEY])
{
    (void)pszPath;
    JoinStrings(pszProductKey, INF_CB_PRODUCT_KEY, ((const InfModel *)pContext)->szProductKey, NULL);
    return TRUE;
}

// Why the uninstaller would stop at a start-up check, as a reader reads it.
static std::string StartUpWhy(STARTUP_RESULT result, const std::wstring &folder, const STARTUP *pStartUp)
{
    char sz[160];
    switch (result) {
    case STARTUP_START_DIR_TOO_LONG:
        snprintf(sz, sizeof sz, "the start directory has %d characters, more than 255 fit",
                 WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, NULL, 0, NULL, NULL) - 1);
        return sz;
    case STARTUP_START_DIR_UNSPELLABLE:
        return "the start directory holds a character the code page cannot spell exactly";
    case STARTUP_SETUP_INFO_PATH_TOO_LONG:
        snprintf(sz, sizeof sz,
                 "the start directory has %u characters: with \\zlsetup.inf that is over 255 (it may have 243)",
                 (unsigned)strlen(pStartUp->szStartDir));
        return sz;
    case STARTUP_ANOTHER_PRODUCT:
        return "the product key is another product's while this product's tree exists";
    case STARTUP_NO_INSTALLATION:
        return std::string("the installation is not found under HKEY_LOCAL_MACHINE\\") +
               Shown(pStartUp->szProductKey) + "\\Installation: " + DescribeInstallationLookup(pStartUp->lookup);
    default:
        return "";
    }
}

// A full form "\\?\..." or "\\.\...": a path past Win32's reading of
// paths, or a device. No start directory of the uninstaller is spelled so.
static BOOL IsDevicePath(const WCHAR *pszFull)
{
    return pszFull[0] == L'\\' && pszFull[1] == L'\\' && (pszFull[2] == L'?' || pszFull[2] == L'.') &&
           (pszFull[3] == L'\\' || pszFull[3] == L'\0');
}

static int Check(const WCHAR *pszArg)
{
    WCHAR szFull[MAX_PATH];
    InfModel model;
    InfLoadError err;
    std::vector<InfNote> notes;

    // A path without a full form goes to the loader as given, which says
    // why: never cut, which could name another file.
    DWORD cch = FullFormW(pszArg, szFull);
    if (cch == 0 || cch >= MAX_PATH) {
        InfLoadModelW(pszArg, &model, &err, &notes);
        PrintLoadError(pszArg, &err);
        return EXIT_NOT_LOADABLE;
    }
    // Spelled so, or a device name ("nul.inf"), the full form is so; "//?/"
    // and "//./" become "\\?\" and "\\.\".
    if (IsDevicePath(szFull)) {
        Print("%s: not checked: a device path (\\\\?\\ or \\\\.\\), in which the uninstaller never starts; give "
              "the file's path on its drive or share (C:\\... or \\\\server\\share\\...)\n",
              ShownWide(szFull).c_str());
        return EXIT_NOT_LOADABLE;
    }
    if (!InfLoadModelW(szFull, &model, &err, &notes)) {
        PrintLoadError(szFull, &err);
        return EXIT_NOT_LOADABLE;
    }
    Print("%s: loadable\n", ShownWide(szFull).c_str());
    PrintModel(&model);
    PrintNotes(notes);

    // The uninstaller loads zlsetup.inf from its start directory: as if it
    // were started in the folder that holds this file.
    std::wstring folder = FolderOf(szFull);
    const WCHAR *pszName = szFull + (folder.empty() ? 0 : folder.size() + (folder.back() == L'\\' ? 0 : 1));
    if (!SameNameZ(pszName, SETUP_INFO_FILE_NAMEW))
        Print("warning: the uninstaller reads zlsetup.inf in its start directory; this file is named %s\n",
              ShownWide(pszName).c_str());

    // The uninstaller's own start-up checks, in its order.
    STARTUP startUp;
    STARTUP_RESULT result = DecideStartUp(folder.c_str(), GiveLoadedKey, &model, &startUp);
    // The checks on the start directory come before the load, the others after it.
    if (result != STARTUP_OK && result < STARTUP_NOT_LOADABLE) {
        Print("start directory  %s\n", ShownWide(folder.c_str()).c_str());
        return Stop(StartUpWhy(result, folder, &startUp).c_str(), StartUpBox(result));
    }
    if (!IsProductTree(startUp.szProductKey))
        Print("warning: the product key names HKEY_LOCAL_MACHINE\\%s, not the product's own tree "
              "HKEY_LOCAL_MACHINE\\%s, which OK deletes all the same\n",
              Shown(startUp.szProductKey).c_str(), PRODUCT_REGISTRY_KEY);
    if (result != STARTUP_OK)
        return Stop(StartUpWhy(result, folder, &startUp).c_str(), StartUpBox(result));
    // The dry run loads the file through the library by its name in the code page.
    char szInfPath[INF_CB_PATH];
    if (!ExactAnsi(szFull, szInfPath, sizeof szInfPath)) {
        Print("\nNo dry run: the file's path is not spelled exactly in the code page within %u bytes\n",
              (unsigned)sizeof szInfPath - 1);
        return EXIT_RUNS;
    }
    return DryRun(szInfPath, &startUp);
}

int main(void)
{
    // The wide command line: the ANSI one would hand over a path spelled
    // with a best fit, which can name another file.
    int argc = 0;
    WCHAR **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        fputs(s_szUsage, stderr);
        return EXIT_USAGE;
    }
    int rc = Check(argv[1]);
    LocalFree(argv);
    return rc;
}
