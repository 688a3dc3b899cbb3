// zlvcheck: checks a zlsetup.inf before it ships, and shows what the
// uninstaller would do with it on this machine without changing anything.
//
//   zlvcheck PATH-TO-zlsetup.inf
//
// A file that is not loadable is reported with the rule it breaks and where.
// A loadable one is printed as the library holds it; then the uninstaller's
// own start-up limits are applied as if it were started in the folder that
// holds the file, and where it would stop is reported; otherwise a dry run
// follows: the components installed here and every path OK would unregister,
// delete or pass over, with the reason for each one passed over. The
// decisions come from the program's and the removal's own functions. Every
// value is printed with its control characters escaped (ESC as \x1B), so no
// value can hide or rewrite what the terminal shows.
#include "infmodel.h"
#include "decisions.h"
#include "setupinfo.h"

#include <setupapi.h>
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

// Characters a terminal acts on rather than shows: C0 and C1 controls, DEL,
// line and paragraph separators, and the marks that reorder text.
static BOOL IsControl(WCHAR ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029 || ch == 0x200E || ch == 0x200F ||
           (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

// The value as printed: every control character written as \xHH (or \uHHHH
// past U+00FF), the rest in the code page as it came.
static std::string Shown(const char *psz)
{
    std::string out;
    int cch = MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
    if (cch <= 0)
        return out;
    std::wstring wide(cch, L'\0');
    MultiByteToWideChar(CP_ACP, 0, psz, -1, &wide[0], cch);
    wide.resize(cch - 1);
    size_t run = 0;
    for (size_t i = 0; i <= wide.size(); ++i) {
        if (i < wide.size() && !IsControl(wide[i]))
            continue;
        if (i > run) {
            int cb = WideCharToMultiByte(CP_ACP, 0, &wide[run], (int)(i - run), NULL, 0, NULL, NULL);
            std::string part(cb > 0 ? cb : 0, '\0');
            if (cb > 0)
                WideCharToMultiByte(CP_ACP, 0, &wide[run], (int)(i - run), &part[0], cb, NULL, NULL);
            out += part;
        }
        if (i < wide.size()) {
            char sz[8];
            snprintf(sz, sizeof sz, wide[i] < 0x100 ? "\\x%02X" : "\\u%04X", (unsigned)wide[i]);
            out += sz;
        }
        run = i + 1;
    }
    return out;
}

// A wide name as the library spells values: "?" for what the code page lacks.
static std::string ShownWide(const WCHAR *psz)
{
    std::string ansi(4 * wcslen(psz) + 1, '\0');
    SpellAnsi(psz, &ansi[0], ansi.size());
    return Shown(ansi.c_str());
}

// Errors in hexadecimal, as Windows and SetupAPI define them, with the names
// a reader looks up.
static void PrintError(DWORD dwError)
{
    static const struct {
        DWORD dwError;
        const char *pszName;
    } s_rgNames[] = {
        {ERROR_INVALID_FUNCTION, "ERROR_INVALID_FUNCTION"},
        {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
        {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
        {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
        {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
        {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
        {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
        {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
        {ERROR_INSUFFICIENT_BUFFER, "ERROR_INSUFFICIENT_BUFFER"},
        {ERROR_INVALID_NAME, "ERROR_INVALID_NAME"},
        {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE"},
        {ERROR_FILE_TOO_LARGE, "ERROR_FILE_TOO_LARGE"},
        {ERROR_EXPECTED_SECTION_NAME, "ERROR_EXPECTED_SECTION_NAME"},
        {ERROR_BAD_SECTION_NAME_LINE, "ERROR_BAD_SECTION_NAME_LINE"},
        {ERROR_SECTION_NAME_TOO_LONG, "ERROR_SECTION_NAME_TOO_LONG"},
        {ERROR_GENERAL_SYNTAX, "ERROR_GENERAL_SYNTAX"},
        {ERROR_WRONG_INF_STYLE, "ERROR_WRONG_INF_STYLE"},
        {ERROR_SECTION_NOT_FOUND, "ERROR_SECTION_NOT_FOUND"},
        {ERROR_LINE_NOT_FOUND, "ERROR_LINE_NOT_FOUND"},
    };
    printf(", error 0x%08lX", (unsigned long)dwError);
    for (const auto &named : s_rgNames)
        if (named.dwError == dwError)
            printf(" (%s)", named.pszName);
}

static void PrintLoadError(const WCHAR *pszPath, const InfLoadError *pErr)
{
    printf("%s: not loadable: %s", ShownWide(pszPath).c_str(), InfLoadRuleText(pErr->rule));
    if (pErr->szItem[0])
        printf(" (%s)", Shown(pErr->szItem).c_str());
    if (pErr->szSection[0])
        printf(", in [%s]", Shown(pErr->szSection).c_str());
    if (pErr->lineKind == INF_LINE_SECTION)
        printf(", line %u of the section", pErr->nLine);
    else if (pErr->lineKind == INF_LINE_FILE)
        printf(", line %u of the file", pErr->nLine);
    switch (pErr->rule) {
    case INF_RULE_FIELD_CUT:
        if (pErr->nField)
            printf(", field %u", pErr->nField);
        else
            printf(", the key");
        printf(": %llu characters as written; SetupAPI's parser cuts a field at %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_LINE_CUT:
        printf(": %llu characters as written; a parser may cut a line at %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_GROUPS:
    case INF_RULE_TOO_MANY_COMPONENTS:
    case INF_RULE_TOO_MANY_ENTRIES:
    case INF_RULE_TOO_MANY_SECTIONS:
        printf(": %llu, at most %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_SECTION_CHARS:
        printf(": %llu (the characters of the names in the section headers so far), at most %llu", pErr->nCount,
               pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_LOOKUPS:
        printf(": %llu (each %%name%% outside [Strings] times the lines of [Strings]), at most %llu", pErr->nCount,
               pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_LOOKUP_CHARS:
        printf(": %llu (the characters of each %%name%% outside [Strings] times the lines of [Strings]), at most %llu",
               pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_FILE_TOO_LARGE:
        printf(": %llu bytes, at most %llu (%llu in UTF-16)", pErr->nCount, pErr->nLimit, 2 * pErr->nLimit);
        break;
    default:
        if (pErr->nField)
            printf(", field %u", pErr->nField);
    }
    if (pErr->dwError)
        PrintError(pErr->dwError);
    printf("\n");
}

static void PrintModel(const InfModel *pModel)
{
    printf("product key  %s\n", Shown(pModel->szProductKey).c_str());
    for (const InfGroup &g : pModel->groups) {
        printf("group [%s]\n", Shown(g.szSection).c_str());
        for (const InfComponent &c : g.components) {
            printf("  component [%s]  key \"%s\"  name \"%s\"  description \"%s\"\n", Shown(c.szSection).c_str(),
                   Shown(c.szKey).c_str(), Shown(c.szName).c_str(), Shown(c.szDescription).c_str());
            for (const InfPathEntry &e : c.controls)
                printf("    control  %s\n", Shown(e.szPath).c_str());
            for (const InfPathEntry &e : c.libraries)
                printf("    library  %s\n", Shown(e.szPath).c_str());
            for (const InfFileEntry &e : c.files)
                printf("    file     %s, %s\n", Shown(e.szDirectory).c_str(), Shown(e.szName).c_str());
        }
    }
}

static void PrintNotes(const std::vector<InfNote> &notes)
{
    for (const InfNote &n : notes) {
        if (n.kind == INF_NOTE_DIRECTORY_ID)
            printf("warning: [%s] line %u of the file, %s: %s is a directory id that SetupAPI replaces with a "
                   "folder of the machine (or of where the file lies), so the value differs between machines\n",
                   Shown(n.szSection).c_str(), n.nFileLine, Shown(n.szItem).c_str(), Shown(n.szText).c_str());
        else
            printf("warning: [%s]: Windows takes strings from a locale section like this one before [Strings] "
                   "(Wine never does), so values can differ between machines\n",
                   Shown(n.szSection).c_str());
    }
}

static int Stop(const char *pszWhy, const char *pszBox)
{
    printf("\nThe uninstaller would stop here: %s; it shows \"%s\" and exits with -1\n", pszWhy, Shown(pszBox).c_str());
    return EXIT_STOPS;
}

static void PassOver(const char *pszWhat, PATH_VERDICT verdict, const char *pszDetail)
{
    printf("  pass over   %s  (%s%s%s)\n", Shown(pszWhat).c_str(), DescribeVerdict(verdict), pszDetail ? ": " : "",
           pszDetail ? pszDetail : "");
}

// Why an entry acted on cannot be acted on as it stands now.
static std::string TargetNote(const ENTRY_TARGET *pTarget)
{
    char sz[96];
    switch (pTarget->open) {
    case OPENED:
        return "";
    case OPEN_ABSENT:
        return "  (not there)";
    default:
        snprintf(sz, sizeof sz, "  (cannot be deleted now: in use, read-only or refused, error %lu)",
                 (unsigned long)pTarget->dwError);
        return sz;
    }
}

static void ReportComponent(void *pContext, BOOL fInstalled)
{
    char szName[INF_CB_NAME] = "";
    char szDescription[INF_CB_DESCRIPTION] = "";
    InfGetComponentName(szName);
    InfGetComponentDescription(szDescription);
    *(size_t *)pContext += fInstalled ? 1 : 0;
    printf("  %-13s %s - %s\n", fInstalled ? "installed" : "not installed", Shown(szName).c_str(),
           Shown(szDescription).c_str());
}

static void ReportUnregistration(void *pContext, const char *pszEntry, BOOL fControl, PATH_VERDICT verdict,
                                 const ENTRY_TARGET *pTarget, const char *pszCommandLine)
{
    (void)pContext;
    (void)fControl;
    if (verdict == PATH_OK) {
        printf("  unregister  %s\n              %s\n", Shown(pTarget->szPath).c_str(), Shown(pszCommandLine).c_str());
        return;
    }
    const char *pszDetail = NULL;
    if (verdict == PATH_TOO_LONG)
        pszDetail = pszCommandLine ? "the command line, tool and file, over 255 characters"
                                   : "the file's path, over 259 characters";
    PassOver(pszEntry, verdict, pszDetail);
}

static void ReportDeletion(void *pContext, const char *pszDirectory, const char *pszFileName, PATH_VERDICT verdict,
                           const ENTRY_TARGET *pTarget)
{
    (void)pContext;
    if (!pszDirectory) {
        if (verdict == PATH_OK)
            printf("  delete      %s  (the trace file, not traced)\n", Shown(pTarget->szPath).c_str());
        return;
    }
    if (verdict == PATH_OK) {
        printf("  delete      %s%s\n", Shown(pTarget->szPath).c_str(), TargetNote(pTarget).c_str());
        return;
    }
    char szWhat[CB_FILE_PATH + INF_CB_FILE_NAME + 4];
    snprintf(szWhat, sizeof szWhat, "%s, %s", pszDirectory, pszFileName);
    PassOver(szWhat, verdict, NULL);
}

// What OK would do, by the removal's own stages told to report instead of
// act: the same walk, the same opens and checks, nothing deleted.
static int DryRun(const char *pszInfPath, const char *pszStartDir, const char *pszProductKey, const char *pszInstallDir)
{
    PATH_CHECKS checks;
    size_t installed = 0;

    // Through rdsetup.dll, as the uninstaller loads it.
    if (InfOpen(pszInfPath) == INF_OPEN_FAILED) {
        printf("\n%s: not loadable through rdsetup.dll now (changed since it was read?)\n", Shown(pszInfPath).c_str());
        return EXIT_NOT_LOADABLE;
    }

    printf("\nOn this machine (a dry run: nothing is changed)\n");
    printf("installation  %s\n", Shown(pszInstallDir).c_str());
    printf("start directory (regsvr32.exe looked for here)  %s\n", Shown(pszStartDir).c_str());
    MarkInstalledComponents(pszProductKey, ReportComponent, &installed);

    printf("\nUnregistration, in order\n");
    DecideUnregistrations(pszStartDir, pszInstallDir, ReportUnregistration, NULL);

    printf("\nFile deletion, in order (each deleted path is also a trace line)\n");
    DecideFileDeletions(pszInstallDir, FALSE, ReportDeletion, NULL);

    printf("\nThen\n");
    HANDLE hInstall;
    PATH_VERDICT sweep = OpenSweepRoot(&checks, pszInstallDir, &hInstall);
    if (sweep == PATH_OK)
        printf("  remove every subdirectory of %s left without files%s\n", Shown(pszInstallDir).c_str(),
               hInstall ? "" : "  (not there)");
    else
        PassOver("the removal of empty subdirectories", sweep, NULL);
    printf("  delete the registry tree HKEY_LOCAL_MACHINE\\%s, its key Installation last%s\n", PRODUCT_REGISTRY_KEY,
           ProductTreeExists() ? "" : "  (not there)");
    // Where the sweep is refused, so is the removal of the folder itself.
    if (sweep == PATH_OK)
        printf("  remove %s if it is empty by then\n", Shown(pszInstallDir).c_str());
    else
        PassOver("the removal of the installation directory", sweep, NULL);
    EndPathChecks(&checks);
    printf("\n%u of the components installed\n", (unsigned)installed);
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

// The start-up limits: the start directory read through the ANSI call into
// 256 bytes, spelled exactly, and zlsetup.inf's path fitting 256 bytes.
// Returns the reason the program would stop there, or NULL.
static const char *CheckStartDirectory(const std::wstring &folder, char pszStartDir[CB_START_DIR])
{
    char szInfPath[INF_CB_PATH];
    static char s_szWhy[128];
    if (!ExactAnsi(folder.c_str(), pszStartDir, CB_START_DIR)) {
        int cb = WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, NULL, 0, NULL, NULL);
        pszStartDir[0] = '\0';
        if (cb > CB_START_DIR) {
            snprintf(s_szWhy, sizeof s_szWhy, "the start directory has %d characters, more than 255 fit", cb - 1);
            return s_szWhy;
        }
        return "the start directory holds a character the code page cannot spell exactly";
    }
    if (!FormSetupInfoPath(pszStartDir, szInfPath)) {
        snprintf(s_szWhy, sizeof s_szWhy,
                 "the start directory has %u characters: with \\zlsetup.inf that is over 255 (it may have 243)",
                 (unsigned)strlen(pszStartDir));
        return s_szWhy;
    }
    return NULL;
}

static int Check(const WCHAR *pszArg)
{
    WCHAR szFull[MAX_PATH];
    InfModel model;
    InfLoadError err;
    std::vector<InfNote> notes;

    // A path without a full form goes to the loader as given, which says
    // why: never cut, which could name another file.
    DWORD cch = GetFullPathNameW(pszArg, MAX_PATH, szFull, NULL);
    if (cch == 0 || cch >= MAX_PATH) {
        InfLoadModelW(pszArg, &model, &err, &notes);
        PrintLoadError(pszArg, &err);
        return EXIT_NOT_LOADABLE;
    }
    if (!InfLoadModelW(szFull, &model, &err, &notes)) {
        PrintLoadError(szFull, &err);
        return EXIT_NOT_LOADABLE;
    }
    printf("%s: loadable\n", ShownWide(szFull).c_str());
    PrintModel(&model);
    PrintNotes(notes);

    // The uninstaller loads zlsetup.inf from its start directory: as if it
    // were started in the folder that holds this file.
    std::wstring folder = FolderOf(szFull);
    const WCHAR *pszName = szFull + (folder.empty() ? 0 : folder.size() + (folder.back() == L'\\' ? 0 : 1));
    if (!SameNameZ(pszName, SETUP_INFO_FILE_NAMEW))
        printf("warning: the uninstaller reads zlsetup.inf in its start directory; this file is named %s\n",
               ShownWide(pszName).c_str());

    char szStartDir[CB_START_DIR];
    const char *pszWhy = CheckStartDirectory(folder, szStartDir);
    if (pszWhy) {
        printf("start directory  %s\n", ShownWide(folder.c_str()).c_str());
        return Stop(pszWhy, BOX_SETUP_INFO);
    }

    // The product key's first character, whole, is a separator the registry path does not have.
    char szProductKey[INF_CB_PRODUCT_KEY];
    JoinStrings(szProductKey, sizeof szProductKey, model.szProductKey + FirstCharacterBytes(model.szProductKey), NULL);
    if (!IsProductTree(szProductKey))
        printf("warning: the product key names HKEY_LOCAL_MACHINE\\%s, not the product's own tree "
               "HKEY_LOCAL_MACHINE\\%s, which OK deletes all the same\n",
               Shown(szProductKey).c_str(), PRODUCT_REGISTRY_KEY);
    if (IsAnotherProduct(szProductKey))
        return Stop("the product key is another product's while this product's tree exists", BOX_INSTALLATION);

    char szInstallDir[CB_INSTALL_DIR];
    INSTALL_LOOKUP lookup = LookUpInstallation(szProductKey, szInstallDir);
    if (lookup != INSTALL_FOUND) {
        std::string why = std::string("the installation is not found under HKEY_LOCAL_MACHINE\\") +
                          Shown(szProductKey) + "\\Installation: " + DescribeInstallationLookup(lookup);
        return Stop(why.c_str(), BOX_INSTALLATION);
    }
    // The dry run loads the file through the library by its name in the code page.
    char szInfPath[INF_CB_PATH];
    if (!ExactAnsi(szFull, szInfPath, sizeof szInfPath)) {
        printf("\nNo dry run: the file's path is not spelled exactly in the code page within %u bytes\n",
               (unsigned)sizeof szInfPath - 1);
        return EXIT_RUNS;
    }
    return DryRun(szInfPath, szStartDir, szProductKey, szInstallDir);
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
