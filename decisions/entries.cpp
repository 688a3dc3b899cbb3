// An entry's path formed by the destination table, checked in UTF-16 below
// its base, and its object opened: CheckFileEntry, CheckRegistrationEntry,
// CheckTraceFile, and the same decisions on their own for reports.
#include "decisions.h"

#include <string.h>

// What is done with the entry's own object once its way is checked.
typedef enum {
    LEAF_NONE,         // nothing: the path alone is checked
    LEAF_DELETE,       // opened for its deletion, which the removal marks
    LEAF_DRY_DELETE,   // opened as for its deletion, and only looked at
    LEAF_DRY_LOOK,     // opened as an ordinary user may, and only looked at
    LEAF_REGISTRATION, // opened and checked to be itself, held while the tool runs
} LEAF_MODE;

static void ClearTarget(ENTRY_TARGET *pTarget)
{
    pTarget->szPath[0] = '\0';
    pTarget->open = OPEN_ABSENT;
    pTarget->dwError = ERROR_SUCCESS;
    pTarget->hObject = NULL;
    pTarget->hFolder = NULL;
    pTarget->szLeaf[0] = L'\0';
}

void CloseTarget(ENTRY_TARGET *pTarget)
{
    if (pTarget->hObject)
        CloseHandle(pTarget->hObject);
    pTarget->hObject = NULL;
}

// pszWithin: where the object must lie, for an object that is checked once
// opened (NULL: none is). A file in a system folder is: there the system's
// own redirection may reach another folder's file than the name names.
static void OpenLeaf(HANDLE hFolder, const WCHAR *pszLeaf, LEAF_MODE mode, const WCHAR *pszWithin,
                     ENTRY_TARGET *pTarget)
{
    size_t cchLeaf = wcslen(pszLeaf);
    const ULONG ulOptions = FILE_NON_DIRECTORY_FILE;
    switch (mode) {
    case LEAF_NONE:
        return;
    case LEAF_DELETE:
        // The removal writes the trace line first and only then marks the
        // file: a run ended in that write deletes nothing that no line names.
        // One of a system folder is opened and checked now, and marked then;
        // any other is opened for its deletion then, below its checked
        // folder, in one call: nothing of it needs a check of its own.
        if (!pszWithin) {
            if (cchLeaf >= MAX_PATH) {
                pTarget->open = OPEN_TOO_LONG;
                return;
            }
            pTarget->hFolder = hFolder;
            memcpy(pTarget->szLeaf, pszLeaf, (cchLeaf + 1) * sizeof(WCHAR));
            pTarget->open = OPENED;
            return;
        }
        pTarget->open = OpenBelow(hFolder, pszLeaf, cchLeaf, DELETE, SHARE_ALL, ulOptions, pszWithin, &pTarget->hObject,
                                  NULL, &pTarget->dwError);
        return;
    case LEAF_DRY_DELETE:
    case LEAF_DRY_LOOK: {
        // Without elevation DELETE is refused in Program Files and the
        // Windows folders, where the removal gets it: only the attributes,
        // which the folder's listing grants, and which take no part in
        // sharing either.
        BOOL fLook = mode == LEAF_DRY_LOOK;
        pTarget->open = OpenBelow(hFolder, pszLeaf, cchLeaf, (fLook ? 0 : DELETE) | FILE_READ_ATTRIBUTES, SHARE_ALL,
                                  ulOptions, pszWithin, &pTarget->hObject, NULL, &pTarget->dwError);
        FILE_BASIC_INFO info;
        // A read-only file opens for its deletion, and then refuses it.
        if (pTarget->open == OPENED &&
            GetFileInformationByHandleEx(pTarget->hObject, FileBasicInfo, &info, sizeof info) &&
            (info.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
            CloseTarget(pTarget);
            pTarget->open = OPEN_REFUSED;
            pTarget->dwError = ERROR_ACCESS_DENIED;
        }
        if (fLook && pTarget->open == OPENED) {
            CloseTarget(pTarget);
            pTarget->open = OPEN_UNCHECKED;
        }
        return;
    }
    case LEAF_REGISTRATION:
        // Without delete sharing: nobody renames or replaces it while the
        // tool loads it by its name. With read access: a handle that only
        // reads attributes takes no part in sharing, and would hold nothing.
        pTarget->open = OpenBelow(hFolder, pszLeaf, cchLeaf, FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, ulOptions, pszWithin, &pTarget->hObject, NULL,
                                  &pTarget->dwError);
        return;
    }
}

// The checks of a path below a base, in UTF-16: pszWidePath is the whole
// path, formed of whole characters, and begins with the base's text.
static PATH_VERDICT CheckBelowBase(PATH_CHECKS *pChecks, BASE_KIND kind, const WCHAR *pszWidePath, LEAF_MODE mode,
                                   ENTRY_TARGET *pTarget)
{
    const PATH_BASE *pBase = &pChecks->rgBase[kind];
    WCHAR szFormed[MAX_PATH];
    WCHAR szCanonical[MAX_PATH];
    HANDLE hFolder;
    BOOL fSystem;
    const WCHAR *pszLeaf;
    PATH_VERDICT verdict;

    if (pBase->szWide[0] == L'\0')
        return pBase->verdict;
    // "?" stands for a character the code page could not spell: the entry
    // names no file that this path would reach.
    if (HoldsWildcard(pszWidePath))
        return PATH_UNSPELLABLE;
    const WCHAR *pszBelow = pszWidePath + wcslen(pBase->szWide);
    if (ClimbsOut(pszBelow))
        return PATH_OUTSIDE;
    if (pBase->verdict != PATH_OK)
        return pBase->verdict;
    // Formed below the base's own full form, so every entry, the sweep and
    // the last removal name one folder however "ZLV Path" is written.
    size_t cchBase = PathLengthW(pBase->szCanonical), cchBelow = wcslen(pszBelow);
    if (cchBase + cchBelow >= MAX_PATH)
        return PATH_TOO_LONG;
    memcpy(szFormed, pBase->szCanonical, cchBase * sizeof(WCHAR));
    memcpy(szFormed + cchBase, pszBelow, (cchBelow + 1) * sizeof(WCHAR));
    DWORD n = FullFormW(szFormed, szCanonical);
    if (n >= MAX_PATH)
        return PATH_TOO_LONG;
    if (n == 0)
        return PATH_OUTSIDE;
    // Device names ("CON", "nul.txt") come back as \\.\CON and fail here.
    if (!IsWithinW(pBase->szCanonical, szCanonical, FALSE))
        return PATH_OUTSIDE;
    // Through the system directory or Sysnative the name means what the
    // system makes of it (under WOW64: syswow64, the native folder): the way
    // starts at that folder.
    static const BASE_KIND s_rgRedirected[] = {BASE_SYSTEM, BASE_NATIVE};
    for (BASE_KIND redirected : s_rgRedirected) {
        const PATH_BASE *pRedirected = &pChecks->rgBase[redirected];
        if (redirected != kind && pRedirected->verdict == PATH_OK &&
            IsWithinW(pRedirected->szCanonical, szCanonical, FALSE) &&
            !IsWithinW(pRedirected->szCanonical, pBase->szCanonical, TRUE)) {
            kind = redirected;
            pBase = pRedirected;
            break;
        }
    }
    const WCHAR *pszRest = szCanonical + PathLengthW(pBase->szCanonical);
    while (*pszRest == L'\\')
        ++pszRest;
    // Below the system directory WOW64 leaves some folders alone: there the
    // name means the native folder's.
    if (kind == BASE_SYSTEM && RunsUnderWow64() && IsUnredirectedBelowSystem(pszRest))
        kind = BASE_NATIVE;

    pTarget->open = OPEN_ABSENT;
    if ((verdict = OpenWay(pChecks, kind, pszRest, &hFolder, &fSystem, &pszLeaf, &pTarget->dwError)) != PATH_OK)
        return verdict;
    if (!hFolder)
        return PATH_OK;
    // The protected libraries stay in the system directory whatever route
    // an entry takes there ("WINDIR" with "system32\msvcrt.dll", an
    // installation directory inside the system directory or a link to it).
    if (IsProtectedLibraryW(pszLeaf) && fSystem)
        return PATH_PROTECTED;
    const WCHAR *pszWithin = mode == LEAF_REGISTRATION || fSystem ? pChecks->rgBase[kind].szFinal : NULL;
    OpenLeaf(hFolder, pszLeaf, mode, pszWithin, pTarget);
    if (pTarget->open == OPEN_NOT_ITSELF)
        return PATH_LINK;
    if (pTarget->open == OPEN_TOO_LONG)
        return PATH_TOO_LONG;
    return PATH_OK;
}

// pszPath in UTF-16 from pieces each of whole characters: joined first, a
// piece ending in a lead byte would take the next backslash as its second
// byte.
static BOOL WholePieces(const char *pszA, const char *pszB)
{
    WCHAR szWide[CB_FILE_PATH];
    return WideFromAnsi(pszA, szWide, CB_FILE_PATH) && (!pszB || WideFromAnsi(pszB, szWide, CB_FILE_PATH));
}

static PATH_VERDICT CheckFormed(PATH_CHECKS *pChecks, BASE_KIND kind, const char *pszPiece1, const char *pszPiece2,
                                LEAF_MODE mode, ENTRY_TARGET *pTarget)
{
    WCHAR szWide[CB_FILE_PATH];
    if (!WholePieces(pszPiece1, pszPiece2) || !WideFromAnsi(pTarget->szPath, szWide, CB_FILE_PATH))
        return PATH_UNSPELLABLE;
    return CheckBelowBase(pChecks, kind, szWide, mode, pTarget);
}

// The leaf's treatment for a check's mode.
static LEAF_MODE LeafMode(CHECK_MODE mode)
{
    return mode == CHECK_FOR_REMOVAL ? LEAF_DELETE : mode == CHECK_DRY_ELEVATED ? LEAF_DRY_DELETE : LEAF_DRY_LOOK;
}

PATH_VERDICT CheckFileEntry(PATH_CHECKS *pChecks, const char *pszDirectory, const char *pszFileName,
                            CHECK_MODE checkMode, ENTRY_TARGET *pTarget)
{
    const PATH_BASE *rgBase = pChecks->rgBase;
    LEAF_MODE mode = LeafMode(checkMode);
    PATH_VERDICT verdict;

    ClearTarget(pTarget);
    BOOL fSystem = strcmp(pszDirectory, WINSYSDIR_KEYWORD) == 0;
    if (fSystem || strcmp(pszDirectory, WINDIR_KEYWORD) == 0) {
        // Tested on the name, before the system directory is read.
        if (fSystem && IsProtectedLibrary(pszFileName))
            return PATH_PROTECTED;
        const PATH_BASE *pBase = &rgBase[fSystem ? BASE_SYSTEM : BASE_WINDOWS];
        if (pBase->verdict == PATH_NO_SYSTEM_DIR)
            return PATH_NO_SYSTEM_DIR;
        if (!JoinStrings(pTarget->szPath, CB_FILE_PATH, pBase->szText, "\\", pszFileName, NULL))
            return PATH_TOO_LONG;
        verdict = CheckFormed(pChecks, fSystem ? BASE_SYSTEM : BASE_WINDOWS, pszFileName, NULL, mode, pTarget);
    } else {
        if (rgBase[BASE_INSTALL].verdict == PATH_TOO_LONG ||
            !JoinStrings(pTarget->szPath, CB_FILE_PATH, rgBase[BASE_INSTALL].szText, "\\", pszDirectory, "\\",
                         pszFileName, NULL))
            return PATH_TOO_LONG;
        verdict = CheckFormed(pChecks, BASE_INSTALL, pszDirectory, pszFileName, mode, pTarget);
    }
    if (verdict != PATH_OK)
        CloseTarget(pTarget);
    return verdict;
}

PATH_VERDICT CheckRegistrationEntry(PATH_CHECKS *pChecks, const char *pszEntryPath, BOOL fControl,
                                    ENTRY_TARGET *pTarget)
{
    const PATH_BASE *pBase = &pChecks->rgBase[BASE_INSTALL];
    ClearTarget(pTarget);
    if (fControl && IsExcludedControl(pszEntryPath))
        return PATH_EXCLUDED;
    if (pBase->verdict == PATH_TOO_LONG ||
        !JoinStrings(pTarget->szPath, CB_FILE_PATH, pBase->szText, "\\", pszEntryPath, NULL))
        return PATH_TOO_LONG;
    PATH_VERDICT verdict = CheckFormed(pChecks, BASE_INSTALL, pszEntryPath, NULL, LEAF_REGISTRATION, pTarget);
    if (verdict != PATH_OK)
        CloseTarget(pTarget);
    return verdict;
}

PATH_VERDICT FormFileDestination(const char *pszInstallDir, const char *pszDirectory, const char *pszFileName,
                                 char pszPath[CB_FILE_PATH])
{
    PATH_CHECKS checks;
    ENTRY_TARGET target;
    BeginPathChecks(&checks, pszInstallDir, CHECK_DRY_ELEVATED);
    PATH_VERDICT verdict = CheckFileEntry(&checks, pszDirectory, pszFileName, CHECK_DRY_ELEVATED, &target);
    CloseTarget(&target);
    EndPathChecks(&checks);
    memcpy(pszPath, target.szPath, strlen(target.szPath) + 1);
    return verdict;
}

PATH_VERDICT FormRegistrationPath(const char *pszInstallDir, const char *pszEntryPath, BOOL fControl,
                                  char pszPath[CB_FILE_PATH])
{
    PATH_CHECKS checks;
    ENTRY_TARGET target;
    BeginPathChecks(&checks, pszInstallDir, CHECK_DRY_ELEVATED);
    PATH_VERDICT verdict = CheckRegistrationEntry(&checks, pszEntryPath, fControl, &target);
    CloseTarget(&target);
    EndPathChecks(&checks);
    memcpy(pszPath, target.szPath, strlen(target.szPath) + 1);
    return verdict;
}

PATH_VERDICT CheckPathBelow(const char *pszBase, const char *pszPath)
{
    PATH_CHECKS checks;
    ENTRY_TARGET target;
    PATH_VERDICT verdict = PATH_OUTSIDE;
    size_t cchBase = strlen(pszBase);

    ClearTarget(&target);
    if (strncmp(pszPath, pszBase, cchBase) != 0)
        return PATH_OUTSIDE;
    if (!JoinStrings(target.szPath, CB_FILE_PATH, pszPath, NULL))
        return PATH_TOO_LONG;
    BeginPathChecks(&checks, pszBase, CHECK_DRY_ELEVATED);
    verdict = CheckFormed(&checks, BASE_INSTALL, pszPath + cchBase, NULL, LEAF_NONE, &target);
    EndPathChecks(&checks);
    return verdict;
}

PATH_VERDICT CheckTraceFile(PATH_CHECKS *pChecks, CHECK_MODE mode, ENTRY_TARGET *pTarget)
{
    const PATH_BASE *pBase = &pChecks->rgBase[BASE_INSTALL];
    ClearTarget(pTarget);
    if (pBase->verdict == PATH_TOO_LONG ||
        !JoinStrings(pTarget->szPath, CB_FILE_PATH, pBase->szText, TRACE_FILE_NAME, NULL))
        return PATH_TOO_LONG;
    PATH_VERDICT verdict =
        CheckFormed(pChecks, BASE_INSTALL, TRACE_FILE_NAME, NULL, LeafMode(mode), pTarget);
    if (verdict != PATH_OK)
        CloseTarget(pTarget);
    return verdict;
}
