#include "removal.h"

#include <string.h>

// What a check opens shares everything: others may go on reading, writing
// and renaming; the handle keeps naming what it opened.
#define SHARE_ALL (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
#define FOLDER_ACCESS (FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE)

static void SetBase(PATH_BASE *pBase, ENTRY_VERDICT verdict)
{
    pBase->verdict = verdict;
    pBase->fOpenTried = FALSE;
    pBase->hFolder = NULL;
    pBase->szFinal[0] = L'\0';
    pBase->szWide[0] = L'\0';
    pBase->fSystem = -1;
    if (verdict != ENTRY_ACT)
        return;
    if (!WideFromAnsi(pBase->szText, pBase->szWide, CB_FILE_PATH)) {
        pBase->verdict = ENTRY_UNSPELLABLE;
        return;
    }
    // Wine reports a long path as a failure, not by the size it needs.
    DWORD n = wcslen(pBase->szWide) < MAX_PATH ? GetFullPathNameW(pBase->szWide, MAX_PATH, pBase->szCanonical, NULL)
                                              : MAX_PATH;
    if (n >= MAX_PATH)
        pBase->verdict = ENTRY_TOO_LONG;
    // No full form: nothing shows a path below it to stay inside.
    else if (n == 0)
        pBase->verdict = ENTRY_OUTSIDE;
}

// The Windows (fSystem FALSE) or the system directory as the base's text.
static ENTRY_VERDICT ReadSystemFolder(BOOL fSystem, char pszOut[CB_FILE_PATH])
{
    UINT n = fSystem ? GetSystemDirectoryA(pszOut, CB_FILE_PATH) : GetWindowsDirectoryA(pszOut, CB_FILE_PATH);
    // Left empty, a path would name the file in the root of the current drive.
    if (n == 0 || n >= CB_FILE_PATH) {
        pszOut[0] = '\0';
        return ENTRY_NO_SYSTEM_DIR;
    }
    return ENTRY_ACT;
}

void BeginPathChecks(PATH_CHECKS *pChecks, const char *pszInstallDir)
{
    PATH_BASE *rgBase = pChecks->rgBase;
    SetBase(&rgBase[BASE_INSTALL], JoinStrings(rgBase[BASE_INSTALL].szText, CB_FILE_PATH, pszInstallDir, NULL)
                                       ? ENTRY_ACT
                                       : ENTRY_TOO_LONG);
    SetBase(&rgBase[BASE_WINDOWS], ReadSystemFolder(FALSE, rgBase[BASE_WINDOWS].szText));
    SetBase(&rgBase[BASE_SYSTEM], ReadSystemFolder(TRUE, rgBase[BASE_SYSTEM].szText));
    SetBase(&rgBase[BASE_NATIVE], rgBase[BASE_WINDOWS].verdict != ENTRY_ACT ? rgBase[BASE_WINDOWS].verdict
                                  : JoinStrings(rgBase[BASE_NATIVE].szText, CB_FILE_PATH, rgBase[BASE_WINDOWS].szText,
                                                "\\Sysnative", NULL)
                                      ? ENTRY_ACT
                                      : ENTRY_TOO_LONG);
    pChecks->installAccess = 0;
    pChecks->iWayBase = -1;
    pChecks->cWay = 0;
    pChecks->szWayRest[0] = L'\0';
}

static void DropWay(PATH_CHECKS *pChecks, int iFrom)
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
    if (pBase->verdict != ENTRY_ACT || pBase->fOpenTried)
        return pBase->hFolder;
    pBase->fOpenTried = TRUE;
    // By its name, following links: a base may be reached through one; what
    // lies below it is then checked against the folder it leads to.
    ACCESS_MASK extra = kind == BASE_INSTALL ? pChecks->installAccess : 0;
    HANDLE h = CreateFileW(pBase->szCanonical, FOLDER_ACCESS | extra, SHARE_ALL, NULL, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE && extra)
        h = CreateFileW(pBase->szCanonical, FOLDER_ACCESS, SHARE_ALL, NULL, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, NULL);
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

// Way level i is named pszName: the entries that took it so far named it so.
static BOOL IsLevelNamed(const PATH_CHECKS *pChecks, int i, const WCHAR *pszName, size_t cch)
{
    size_t start = i == 0 ? 0 : pChecks->rgWay[i - 1].cchRest + 1;
    size_t end = pChecks->rgWay[i].cchRest;
    return end >= start && SameName(pChecks->szWayRest + start, (int)(end - start), pszName, (int)cch);
}

static BOOL IsBaseSystemFolder(PATH_CHECKS *pChecks, BASE_KIND kind)
{
    PATH_BASE *pBase = &pChecks->rgBase[kind];
    if (pBase->fSystem < 0)
        pBase->fSystem = IsSystemFolderFinal(pChecks, pBase->szFinal) ? 1 : 0;
    return pBase->fSystem == 1;
}

ENTRY_VERDICT OpenWay(PATH_CHECKS *pChecks, BASE_KIND kind, const WCHAR *pszRest, HANDLE *phFolder, BOOL *pfSystem,
                      const WCHAR **ppszLeaf, DWORD *pdwError)
{
    *phFolder = NULL;
    *pfSystem = FALSE;
    *ppszLeaf = NULL;
    *pdwError = ERROR_PATH_NOT_FOUND;
    HANDLE hParent = OpenBase(pChecks, kind);
    if (!hParent)
        return ENTRY_ACT;
    const WCHAR *pszBaseFinal = pChecks->rgBase[kind].szFinal;
    if (pChecks->iWayBase != (int)kind) {
        DropWay(pChecks, 0);
        pChecks->iWayBase = (int)kind;
    }

    BOOL fSystem = IsBaseSystemFolder(pChecks, kind);
    const WCHAR *p = pszRest;
    int level = 0;
    for (const WCHAR *sep; (sep = wcschr(p, L'\\')) != NULL; p = sep + 1, ++level) {
        size_t cch = (size_t)(sep - p);
        if (level < pChecks->cWay && IsLevelNamed(pChecks, level, p, cch)) {
            hParent = pChecks->rgWay[level].hFolder;
            fSystem = pChecks->rgWay[level].fSystem;
            continue;
        }
        DropWay(pChecks, level);
        if (level >= MAX_WAY_DEPTH)
            return ENTRY_TOO_LONG;
        WCHAR szFinal[CCH_FINAL_PATH];
        HANDLE h;
        // Below the base, whatever the name: a link, or a system's
        // redirection, that leads elsewhere is not followed.
        switch (OpenBelow(hParent, p, cch, FOLDER_ACCESS, SHARE_ALL, FILE_DIRECTORY_FILE, pszBaseFinal, &h, szFinal,
                          pdwError)) {
        case OPENED:
            break;
        case OPEN_NOT_ITSELF:
            return ENTRY_REPARSE_POINT;
        case OPEN_TOO_LONG:
            return ENTRY_TOO_LONG;
        default:
            // Missing, or not to be entered: nothing below it can be reached.
            return ENTRY_ACT;
        }
        size_t start = level == 0 ? 0 : pChecks->rgWay[level - 1].cchRest + 1;
        if (level > 0)
            pChecks->szWayRest[start - 1] = L'\\';
        memcpy(pChecks->szWayRest + start, p, cch * sizeof(WCHAR));
        pChecks->szWayRest[start + cch] = L'\0';
        fSystem = IsSystemFolderFinal(pChecks, szFinal);
        pChecks->rgWay[level].hFolder = h;
        pChecks->rgWay[level].cchRest = start + cch;
        pChecks->rgWay[level].fSystem = fSystem;
        pChecks->cWay = level + 1;
        hParent = h;
    }
    *phFolder = hParent;
    *pfSystem = fSystem;
    *ppszLeaf = p;
    *pdwError = ERROR_SUCCESS;
    return ENTRY_ACT;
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
