// PATH_CHECKS: the bases of a stage (the installation, Windows, system and
// native system directories), each opened once by its name and checked;
// which folders are system folders.
#include "decisions.h"

#include <string.h>

static void SetBase(PATH_BASE *pBase, PATH_VERDICT verdict)
{
    pBase->verdict = verdict;
    pBase->fOpenTried = FALSE;
    pBase->hFolder = NULL;
    pBase->szFinal[0] = L'\0';
    pBase->szWide[0] = L'\0';
    pBase->fSystem = -1;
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

void BeginPathChecks(PATH_CHECKS *pChecks, const char *pszInstallDir)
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
    pChecks->installAccess = 0;
    pChecks->iWayBase = -1;
    pChecks->cWay = 0;
    pChecks->szWayRest[0] = L'\0';
}

void DropWay(PATH_CHECKS *pChecks, int iFrom)
{
    for (int i = iFrom; i < pChecks->cWay; ++i)
        CloseHandle(pChecks->rgWay[i].hFolder);
    if (iFrom < pChecks->cWay)
        pChecks->cWay = iFrom;
}

void EndPathChecks(PATH_CHECKS *pChecks)
{
    DropWay(pChecks, 0);
    for (PATH_BASE &base : pChecks->rgBase) {
        if (base.hFolder)
            CloseHandle(base.hFolder);
        base.hFolder = NULL;
    }
}

HANDLE OpenBase(PATH_CHECKS *pChecks, BASE_KIND kind)
{
    PATH_BASE *pBase = &pChecks->rgBase[kind];
    if (pBase->verdict != PATH_OK || pBase->fOpenTried)
        return pBase->hFolder;
    pBase->fOpenTried = TRUE;
    // By its name, following links: a base may be reached through one; what
    // lies below it is then checked against the folder it leads to.
    ACCESS_MASK extra = kind == BASE_INSTALL ? pChecks->installAccess : 0;
    HANDLE h = CreateFileW(pBase->szCanonical, FOLDER_ACCESS | extra, SHARE_ALL, NULL, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE && extra)
        h = CreateFileW(pBase->szCanonical, FOLDER_ACCESS, SHARE_ALL, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                        NULL);
    if (h == INVALID_HANDLE_VALUE)
        return NULL;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !FinalPathOf(h, pBase->szFinal)) {
        CloseHandle(h);
        return NULL;
    }
    pBase->hFolder = h;
    return h;
}

BOOL IsSystemFolderFinal(PATH_CHECKS *pChecks, const WCHAR *pszFinal)
{
    // Where there is no native folder (32-bit Windows), Sysnative names
    // nothing and opens nothing.
    static const BASE_KIND s_rgSystem[] = {BASE_SYSTEM, BASE_NATIVE};
    for (BASE_KIND kind : s_rgSystem)
        if (OpenBase(pChecks, kind) && SameNameZ(pszFinal, pChecks->rgBase[kind].szFinal))
            return TRUE;
    return FALSE;
}
