#include "removal.h"

#include "shell.h"

#include <string.h>

// Shared libraries other programs load from the system directory.
static const char *const s_rgszProtected[] = {"odbcjt32.dll", "msvcrt.dll", "mfc40.dll"};

const char *DescribeVerdict(ENTRY_VERDICT verdict)
{
    switch (verdict) {
    case ENTRY_ACT:
        return "acted on";
    case ENTRY_EXCLUDED:
        return "excluded control";
    case ENTRY_PROTECTED:
        return "protected system library";
    case ENTRY_TOO_LONG:
        return "too long";
    case ENTRY_OUTSIDE:
        return "outside its directory";
    case ENTRY_REPARSE_POINT:
        return "reparse point on the way";
    case ENTRY_NO_SYSTEM_DIR:
        return "Windows or system directory unreadable";
    case ENTRY_QUOTE:
        return "breaks the command line's quoting";
    case ENTRY_VOLUME_ROOT:
        return "root of a volume";
    case ENTRY_SYSTEM_FOLDER:
        return "Windows or system folder";
    case ENTRY_UNSPELLABLE:
        return "holds a character the code page cannot spell";
    case ENTRY_SHARED_FOLDER:
        return "a folder the system shares";
    case ENTRY_TOOL_TOO_LONG:
        return "the registration tool's path too long";
    case ENTRY_VERDICT_COUNT:
        break;
    }
    return "unknown";
}

// File names differ in ASCII letter case only as far as these checks need.
static BOOL EqualNoCase(const char *a, const char *b, size_t cch)
{
    for (size_t i = 0; i < cch; ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'a' && ca <= 'z')
            ca = (char)(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z')
            cb = (char)(cb - 'a' + 'A');
        if (ca != cb)
            return FALSE;
    }
    return TRUE;
}

BOOL IsExcludedControl(const char *pszControlPath)
{
    return strcmp(pszControlPath, EXCLUDED_CONTROL) == 0;
}

BOOL IsProtectedLibrary(const char *pszFileName)
{
    // The last component that names something: Windows drops "." and empty
    // components and trailing dots and blanks, so "msvcrt.dll\." and
    // "msvcrt.dll. " open msvcrt.dll.
    const char *name = NULL;
    size_t cchName = 0;
    for (const char *p = pszFileName;;) {
        size_t cch = strcspn(p, "\\/");
        size_t kept = cch;
        while (kept > 0 && (p[kept - 1] == '.' || p[kept - 1] == ' '))
            --kept;
        if (kept > 0) {
            name = p;
            cchName = kept;
        }
        p += cch;
        if (*p == '\0')
            break;
        ++p;
    }
    if (!name)
        return FALSE;
    for (const char *prot : s_rgszProtected) {
        if (strlen(prot) == cchName && EqualNoCase(name, prot, cchName))
            return TRUE;
    }
    return FALSE;
}

// Dots and blanks only, with two dots or more: Windows strips the trailing
// ones, so "...", ". ." and ".. " all climb like "..".
static BOOL IsDotsComponent(const char *p, size_t cch)
{
    size_t dots = 0;
    for (size_t i = 0; i < cch; ++i) {
        if (p[i] == '.')
            ++dots;
        else if (p[i] != ' ')
            return FALSE;
    }
    return dots >= 2;
}

// A colon names a drive or a stream; ".." climbs out.
static BOOL ClimbsOut(const char *pszRest)
{
    if (strchr(pszRest, ':'))
        return TRUE;
    for (const char *p = pszRest; *p;) {
        size_t cch = strcspn(p, "\\/");
        if (IsDotsComponent(p, cch))
            return TRUE;
        p += cch;
        if (*p)
            ++p;
    }
    return FALSE;
}

static ENTRY_VERDICT Canonical(const char *pszPath, char pszOut[MAX_PATH])
{
    // Wine reports a long path as a failure, not by the size it needs.
    if (strlen(pszPath) >= MAX_PATH)
        return ENTRY_TOO_LONG;
    DWORD n = GetFullPathNameA(pszPath, MAX_PATH, pszOut, NULL);
    if (n >= MAX_PATH)
        return ENTRY_TOO_LONG;
    // No canonical form: nothing shows the path to stay inside.
    if (n == 0)
        return ENTRY_OUTSIDE;
    return ENTRY_ACT;
}

// Length of pszBase without its trailing separators, so "C:\" and "C:"
// both end where a child's separator begins.
size_t BaseLength(const char *pszBase)
{
    size_t cch = strlen(pszBase);
    while (cch > 0 && pszBase[cch - 1] == '\\')
        --cch;
    return cch;
}

// The same folder spelled alike, trailing separators aside.
BOOL IsSameFolderText(const char *a, const char *b)
{
    size_t cch = BaseLength(a);
    return BaseLength(b) == cch && EqualNoCase(a, b, cch);
}

// pszPath lies below pszBase, or is pszBase itself when fOrSame; both
// canonical. "C:\inst2" is not below "C:\inst".
BOOL IsWithin(const char *pszBase, const char *pszPath, BOOL fOrSame)
{
    size_t cch = BaseLength(pszBase);
    if (strlen(pszPath) < cch || !EqualNoCase(pszPath, pszBase, cch))
        return FALSE;
    const char *rest = pszPath + cch;
    if (*rest != '\0' && *rest != '\\')
        return FALSE;
    while (*rest == '\\')
        ++rest;
    return *rest != '\0' || fOrSame;
}

// What one stage has worked out already, since no entry can change it: the
// canonical form of the last base, and the deepest folder below it whose
// every folder on the way, itself included, exists and is no reparse point.
static char s_szBaseText[MAX_PATH];
static char s_szBaseCanonical[MAX_PATH];
static ENTRY_VERDICT s_baseVerdict;
static char s_szPlainFolder[MAX_PATH];

void BeginPathChecks(void)
{
    s_szBaseText[0] = '\0';
    s_szPlainFolder[0] = '\0';
}

static ENTRY_VERDICT CanonicalBase(const char *pszBase, char pszOut[MAX_PATH])
{
    if (s_szBaseText[0] == '\0' || strcmp(s_szBaseText, pszBase) != 0) {
        s_baseVerdict = Canonical(pszBase, s_szBaseCanonical);
        // A base too long to remember is worked out every time.
        if (!JoinStrings(s_szBaseText, sizeof s_szBaseText, pszBase, NULL))
            s_szBaseText[0] = '\0';
        s_szPlainFolder[0] = '\0';
    }
    memcpy(pszOut, s_szBaseCanonical, MAX_PATH);
    return s_baseVerdict;
}

// The first cch characters of pszPath name s_szPlainFolder or a folder on
// the way to it.
static BOOL IsKnownPlain(const char *pszPath, size_t cch)
{
    return strncmp(s_szPlainFolder, pszPath, cch) == 0 &&
           (s_szPlainFolder[cch] == '\0' || s_szPlainFolder[cch] == '\\');
}

ENTRY_VERDICT CheckPathBelow(const char *pszBase, const char *pszPath)
{
    char szBase[MAX_PATH];
    char szPath[MAX_PATH];
    ENTRY_VERDICT verdict;
    size_t cchBase = strlen(pszBase);

    if (strncmp(pszPath, pszBase, cchBase) != 0 || ClimbsOut(pszPath + cchBase))
        return ENTRY_OUTSIDE;
    if ((verdict = CanonicalBase(pszBase, szBase)) != ENTRY_ACT ||
        (verdict = Canonical(pszPath, szPath)) != ENTRY_ACT)
        return verdict;
    // Device names ("CON", "nul.txt") come back as \\.\CON and fail here.
    if (!IsWithin(szBase, szPath, FALSE))
        return ENTRY_OUTSIDE;

    // A junction or link swapped in on the way leads out of the base. Only
    // the folders that exist can be one; the file itself is not a folder.
    for (size_t i = BaseLength(szBase) + 1; szPath[i] != '\0'; ++i) {
        if (szPath[i] != '\\' || IsKnownPlain(szPath, i))
            continue;
        szPath[i] = '\0';
        DWORD attr = GetFileAttributesA(szPath);
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_REPARSE_POINT))
            memcpy(s_szPlainFolder, szPath, i + 1);
        szPath[i] = '\\';
        if (attr == INVALID_FILE_ATTRIBUTES)
            break;
        if (attr & FILE_ATTRIBUTE_REPARSE_POINT)
            return ENTRY_REPARSE_POINT;
    }
    return ENTRY_ACT;
}

ENTRY_VERDICT ReadSystemFolder(BOOL fSystem, char pszOut[CB_FILE_PATH])
{
    // Read once: the two do not change while the program runs.
    static char s_rgszFolder[2][CB_FILE_PATH];
    static UINT s_rgcch[2];
    static BOOL s_rgfRead[2];
    int i = fSystem ? 1 : 0;
    if (!s_rgfRead[i]) {
        s_rgcch[i] = i ? GetSystemDirectoryA(s_rgszFolder[1], CB_FILE_PATH)
                       : GetWindowsDirectoryA(s_rgszFolder[0], CB_FILE_PATH);
        s_rgfRead[i] = TRUE;
    }
    UINT n = s_rgcch[i];
    // Left empty, the path would name the file in the root of the current drive.
    if (n == 0 || n >= CB_FILE_PATH) {
        pszOut[0] = '\0';
        return ENTRY_NO_SYSTEM_DIR;
    }
    memcpy(pszOut, s_rgszFolder[i], n + 1);
    return ENTRY_ACT;
}

// The folder as the file system resolves it (links, short names, letter
// case) when it exists, else its canonical form; without "\\?\".
ENTRY_VERDICT ResolveFolder(const char *pszDir, char pszOut[MAX_PATH])
{
    char szCanon[MAX_PATH];
    char szFinal[MAX_PATH + 8];
    ENTRY_VERDICT verdict = Canonical(pszDir, szCanon);

    if (verdict != ENTRY_ACT)
        return verdict;
    HANDLE h = CreateFileA(szCanon, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return JoinStrings(pszOut, MAX_PATH, szCanon, NULL) ? ENTRY_ACT : ENTRY_TOO_LONG;
    DWORD n = GetFinalPathNameByHandleA(h, szFinal, sizeof szFinal, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n >= sizeof szFinal)
        return ENTRY_TOO_LONG;
    if (n == 0)
        return JoinStrings(pszOut, MAX_PATH, szCanon, NULL) ? ENTRY_ACT : ENTRY_TOO_LONG;
    BOOL fits;
    if (strncmp(szFinal, "\\\\?\\UNC\\", 8) == 0)
        fits = JoinStrings(pszOut, MAX_PATH, "\\\\", szFinal + 8, NULL);
    else if (strncmp(szFinal, "\\\\?\\", 4) == 0)
        fits = JoinStrings(pszOut, MAX_PATH, szFinal + 4, NULL);
    else
        fits = JoinStrings(pszOut, MAX_PATH, szFinal, NULL);
    return fits ? ENTRY_ACT : ENTRY_TOO_LONG;
}

// The protected libraries stay in the system directory whatever route an
// entry takes there ("WINDIR" with "system32\msvcrt.dll", an installation
// directory inside the system directory), and under WOW64 in the native
// system folder too, which "Sysnative" below the Windows directory reaches.
static ENTRY_VERDICT CheckProtectedInSystemDir(const char *pszPath)
{
    char szSystem[CB_FILE_PATH];
    char szSystemResolved[MAX_PATH];
    char szParent[MAX_PATH];
    char szParentResolved[MAX_PATH];
    char szNative[CB_FILE_PATH];
    ENTRY_VERDICT verdict;
    BOOL fWow64 = FALSE;

    if (!IsProtectedLibrary(pszPath))
        return ENTRY_ACT;
    if ((verdict = ReadSystemFolder(TRUE, szSystem)) != ENTRY_ACT ||
        (verdict = ResolveFolder(szSystem, szSystemResolved)) != ENTRY_ACT ||
        (verdict = Canonical(pszPath, szParent)) != ENTRY_ACT)
        return verdict;
    size_t cch = strlen(szParent);
    while (cch > 3 && szParent[cch - 1] == '\\')
        szParent[--cch] = '\0';
    char *cut = strrchr(szParent, '\\');
    if (!cut)
        return ENTRY_ACT;
    cut[cut == szParent + 2 ? 1 : 0] = '\0'; // keep the root's backslash: "C:\"
    if ((verdict = ResolveFolder(szParent, szParentResolved)) != ENTRY_ACT)
        return verdict;
    if (IsSameFolderText(szParentResolved, szSystemResolved))
        return ENTRY_PROTECTED;
    // Not known to be outside WOW64: the native folder is compared as well.
    if (IsWow64Process(GetCurrentProcess(), &fWow64) && !fWow64)
        return ENTRY_ACT;
    if ((verdict = ReadSystemFolder(FALSE, szSystem)) != ENTRY_ACT)
        return verdict;
    if (!JoinStrings(szNative, sizeof szNative, szSystem, "\\Sysnative", NULL))
        return ENTRY_TOO_LONG;
    if ((verdict = ResolveFolder(szNative, szSystemResolved)) != ENTRY_ACT)
        return verdict;
    return IsSameFolderText(szParentResolved, szSystemResolved) ? ENTRY_PROTECTED : ENTRY_ACT;
}

ENTRY_VERDICT FormFileDestination(const char *pszInstallDir, const char *pszDirectory, const char *pszFileName,
                                  char pszPath[CB_FILE_PATH])
{
    char szBase[CB_FILE_PATH];
    ENTRY_VERDICT verdict;
    BOOL fits;

    pszPath[0] = '\0';
    if (strcmp(pszDirectory, "WINDIR") == 0) {
        if ((verdict = ReadSystemFolder(FALSE, szBase)) != ENTRY_ACT)
            return verdict;
        fits = JoinStrings(pszPath, CB_FILE_PATH, szBase, "\\", pszFileName, NULL);
    } else if (strcmp(pszDirectory, "WINSYSDIR") == 0) {
        // Tested on the name, before the system directory is read.
        if (IsProtectedLibrary(pszFileName))
            return ENTRY_PROTECTED;
        if ((verdict = ReadSystemFolder(TRUE, szBase)) != ENTRY_ACT)
            return verdict;
        fits = JoinStrings(pszPath, CB_FILE_PATH, szBase, "\\", pszFileName, NULL);
    } else {
        if (!JoinStrings(szBase, sizeof szBase, pszInstallDir, NULL))
            return ENTRY_TOO_LONG;
        fits = JoinStrings(pszPath, CB_FILE_PATH, szBase, "\\", pszDirectory, "\\", pszFileName, NULL);
    }
    if (!fits)
        return ENTRY_TOO_LONG;
    // "?" stands for a character the code page could not spell: the entry
    // names no file that this path would reach.
    if (HoldsWildcard(pszPath))
        return ENTRY_UNSPELLABLE;
    if ((verdict = CheckPathBelow(szBase, pszPath)) != ENTRY_ACT)
        return verdict;
    return CheckProtectedInSystemDir(pszPath);
}

ENTRY_VERDICT FormRegistrationPath(const char *pszInstallDir, const char *pszEntryPath, BOOL fControl,
                                   char pszPath[CB_FILE_PATH])
{
    pszPath[0] = '\0';
    if (fControl && IsExcludedControl(pszEntryPath))
        return ENTRY_EXCLUDED;
    if (!JoinStrings(pszPath, CB_FILE_PATH, pszInstallDir, "\\", pszEntryPath, NULL))
        return ENTRY_TOO_LONG;
    if (HoldsWildcard(pszPath))
        return ENTRY_UNSPELLABLE;
    return CheckPathBelow(pszInstallDir, pszPath);
}

// A quote inside a path ends its quoting early, and backslashes before the
// closing quote escape it: either way the tool would see other arguments.
static BOOL BreaksQuoting(const char *pszPath)
{
    size_t cch = strlen(pszPath);
    return strchr(pszPath, '"') != NULL || (cch > 0 && pszPath[cch - 1] == '\\');
}

ENTRY_VERDICT FormUnregisterCommand(const char *pszStartDir, const char *pszFullPath, const char *pszOptions,
                                    char pszToolPath[CB_TOOL_PATH], char pszCommandLine[CB_COMMAND_LINE])
{
    pszCommandLine[0] = '\0';
    if (!JoinStrings(pszToolPath, CB_TOOL_PATH, pszStartDir, "\\regsvr32.exe", NULL))
        return ENTRY_TOOL_TOO_LONG;
    if (BreaksQuoting(pszToolPath) || BreaksQuoting(pszFullPath))
        return ENTRY_QUOTE;
    // Quoted, a blank in either directory no longer splits the path.
    if (!JoinStrings(pszCommandLine, CB_COMMAND_LINE, "\"", pszToolPath, "\"", pszOptions, "\"", pszFullPath, "\"",
                     NULL))
        return ENTRY_TOO_LONG;
    return ENTRY_ACT;
}
