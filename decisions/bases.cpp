// PATH_CHECKS: the bases of a run (the installation, Windows, system and
// native system directories), each opened once by its name when the run
// begins, checked, and held to its end; which folders are system folders.
//
// Opened once: a base opened again by its name in a later stage could be a
// link by then (anyone who may write in its parent can put one there), and
// the later stages would act in whatever it leads to.
#include "decisions.h"

#include <string.h>

static void SetBase(PATH_BASE *pBase, PATH_VERDICT verdict)
{
    pBase->verdict = verdict;
    pBase->hFolder = NULL;
    pBase->fDeleteAccess = FALSE;
    pBase->szFinal[0] = L'\0';
    pBase->szWide[0] = L'\0';
    pBase->szCanonical[0] = L'\0';
    pBase->fSystem = FALSE;
    pBase->way.cLevel = 0;
    pBase->way.szRest[0] = L'\0';
    if (verdict != PATH_OK)
        return;
    if (!WideFromAnsi(pBase->szText, pBase->szWide, CB_FILE_PATH)) {
        pBase->verdict = PATH_UNSPELLABLE;
        return;
    }
    DWORD n = FullFormW(pBase->szWide, pBase->szCanonical);
    if (n >= MAX_PATH)
        pBase->verdict = PATH_TOO_LONG;
    // No full form: nothing shows a path below it to stay inside.
    else if (n == 0)
        pBase->verdict = PATH_OUTSIDE;
}

PATH_VERDICT ReadSystemFolder(BOOL fSystem, char pszOut[CB_FILE_PATH])
{
    UINT n = fSystem ? GetSystemDirectoryA(pszOut, CB_FILE_PATH) : GetWindowsDirectoryA(pszOut, CB_FILE_PATH);
    // Left empty, a path would name the file in the root of the current drive.
    if (n == 0 || n >= CB_FILE_PATH) {
        pszOut[0] = '\0';
        return PATH_NO_SYSTEM_DIR;
    }
    return PATH_OK;
}

// By its name, following links: a base may be reached through one; what
// lies below it is then checked against the folder it leads to.
static void OpenBase(PATH_BASE *pBase, ACCESS_MASK extra)
{
    if (pBase->verdict != PATH_OK)
        return;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (extra)
        h = CreateFileW(pBase->szCanonical, FOLDER_ACCESS | extra, SHARE_ALL, NULL, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, NULL);
    pBase->fDeleteAccess = h != INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        h = CreateFileW(pBase->szCanonical, FOLDER_ACCESS, SHARE_ALL, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                        NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !FinalPathOf(h, pBase->szFinal)) {
        CloseHandle(h);
        pBase->fDeleteAccess = FALSE;
        return;
    }
    pBase->hFolder = h;
}

// The installation directory as the entries are formed below it: "/"
// separates as "\" does, and is written as "\", so the entries read as they
// do below the same directory written with backslashes.
static PATH_VERDICT InstallationText(const char *pszInstallDir, char pszText[CB_FILE_PATH])
{
    WCHAR szWide[CB_FILE_PATH];
    if (!JoinStrings(pszText, CB_FILE_PATH, pszInstallDir, NULL))
        return PATH_TOO_LONG;
    // Not whole characters: SetBase says so.
    if (!WideFromAnsi(pszText, szWide, CB_FILE_PATH) || !wcschr(szWide, L'/'))
        return PATH_OK;
    for (WCHAR *p = szWide; *p; ++p)
        if (*p == L'/')
            *p = L'\\';
    return ExactAnsi(szWide, pszText, CB_FILE_PATH) ? PATH_OK : PATH_UNSPELLABLE;
}

void BeginPathChecks(PATH_CHECKS *pChecks, const char *pszInstallDir, CHECK_MODE mode)
{
    PATH_BASE *rgBase = pChecks->rgBase;
    SetBase(&rgBase[BASE_INSTALL], InstallationText(pszInstallDir, rgBase[BASE_INSTALL].szText));
    SetBase(&rgBase[BASE_WINDOWS], ReadSystemFolder(FALSE, rgBase[BASE_WINDOWS].szText));
    SetBase(&rgBase[BASE_SYSTEM], ReadSystemFolder(TRUE, rgBase[BASE_SYSTEM].szText));
    SetBase(&rgBase[BASE_NATIVE],
            rgBase[BASE_WINDOWS].verdict != PATH_OK ? rgBase[BASE_WINDOWS].verdict
            : JoinStrings(rgBase[BASE_NATIVE].szText, CB_FILE_PATH, rgBase[BASE_WINDOWS].szText, "\\Sysnative", NULL)
                ? PATH_OK
                : PATH_TOO_LONG);
    // The installation directory goes last, through this handle: it is opened
    // with the right to remove it where the run may.
    OpenBase(&rgBase[BASE_INSTALL], mode == CHECK_DRY_UNELEVATED ? 0 : DELETE);
    for (int kind = BASE_WINDOWS; kind < BASE_COUNT; ++kind)
        OpenBase(&rgBase[kind], 0);
    // Where there is no native folder (32-bit Windows), Sysnative names
    // nothing and opens nothing.
    for (PATH_BASE &base : pChecks->rgBase)
        base.fSystem = base.hFolder && IsSystemFolderFinal(pChecks, base.szFinal);
}

void DropWays(PATH_CHECKS *pChecks)
{
    for (PATH_BASE &base : pChecks->rgBase) {
        for (int i = 0; i < base.way.cLevel; ++i)
            CloseHandle(base.way.rgLevel[i].hFolder);
        base.way.cLevel = 0;
    }
}

void EndPathChecks(PATH_CHECKS *pChecks)
{
    DropWays(pChecks);
    for (PATH_BASE &base : pChecks->rgBase) {
        if (base.hFolder)
            CloseHandle(base.hFolder);
        base.hFolder = NULL;
    }
}

HANDLE BaseFolder(const PATH_CHECKS *pChecks, BASE_KIND kind)
{
    return pChecks->rgBase[kind].hFolder;
}

BOOL IsSystemFolderFinal(const PATH_CHECKS *pChecks, const WCHAR *pszFinal)
{
    static const BASE_KIND s_rgSystem[] = {BASE_SYSTEM, BASE_NATIVE};
    for (BASE_KIND kind : s_rgSystem)
        if (pChecks->rgBase[kind].hFolder && SameNameZ(pszFinal, pChecks->rgBase[kind].szFinal))
            return TRUE;
    return FALSE;
}
