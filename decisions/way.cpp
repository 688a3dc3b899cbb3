// OpenWay: the folders on the way to an entry, each opened relative to the
// one above and checked once, reused by the later entries below the same
// base, never by another base's.
#include "decisions.h"

#include <string.h>

// Level i of the way is named pszName: the entries that took it so far named it so.
static BOOL IsLevelNamed(const PATH_WAY *pWay, int i, const WCHAR *pszName, size_t cch)
{
    size_t start = i == 0 ? 0 : pWay->rgLevel[i - 1].cchRest + 1;
    size_t end = pWay->rgLevel[i].cchRest;
    return end >= start && SameName(pWay->szRest + start, (int)(end - start), pszName, (int)cch);
}

// Closes the folders of the way from level iFrom on.
static void DropWay(PATH_WAY *pWay, int iFrom)
{
    for (int i = iFrom; i < pWay->cLevel; ++i)
        CloseHandle(pWay->rgLevel[i].hFolder);
    if (iFrom < pWay->cLevel)
        pWay->cLevel = iFrom;
}

PATH_VERDICT OpenWay(PATH_CHECKS *pChecks, BASE_KIND kind, const WCHAR *pszRest, HANDLE *phFolder, BOOL *pfSystem,
                     const WCHAR **ppszLeaf, DWORD *pdwError)
{
    PATH_BASE *pBase = &pChecks->rgBase[kind];
    PATH_WAY *pWay = &pBase->way;
    *phFolder = NULL;
    *pfSystem = FALSE;
    *ppszLeaf = NULL;
    *pdwError = ERROR_PATH_NOT_FOUND;
    HANDLE hParent = pBase->hFolder;
    if (!hParent)
        return PATH_OK;

    BOOL fSystem = pBase->fSystem;
    const WCHAR *p = pszRest;
    int level = 0;
    for (const WCHAR *sep; (sep = wcschr(p, L'\\')) != NULL; p = sep + 1, ++level) {
        size_t cch = (size_t)(sep - p);
        if (level < pWay->cLevel && IsLevelNamed(pWay, level, p, cch)) {
            hParent = pWay->rgLevel[level].hFolder;
            fSystem = pWay->rgLevel[level].fSystem;
            continue;
        }
        DropWay(pWay, level);
        if (level >= MAX_WAY_DEPTH)
            return PATH_TOO_LONG;
        WCHAR szFinal[CCH_FINAL_PATH];
        HANDLE h;
        // Below the base, whatever the name: a link, or a system's
        // redirection, that leads elsewhere is not followed.
        switch (OpenBelow(hParent, p, cch, FOLDER_ACCESS, SHARE_ALL, FILE_DIRECTORY_FILE, pBase->szFinal, &h, szFinal,
                          pdwError)) {
        case OPENED:
            break;
        case OPEN_NOT_ITSELF:
            return PATH_LINK;
        case OPEN_TOO_LONG:
            return PATH_TOO_LONG;
        default:
            // Missing, or not to be entered: nothing below it can be reached.
            return PATH_OK;
        }
        size_t start = level == 0 ? 0 : pWay->rgLevel[level - 1].cchRest + 1;
        if (level > 0)
            pWay->szRest[start - 1] = L'\\';
        memcpy(pWay->szRest + start, p, cch * sizeof(WCHAR));
        pWay->szRest[start + cch] = L'\0';
        fSystem = IsSystemFolderFinal(pChecks, szFinal);
        pWay->rgLevel[level].hFolder = h;
        pWay->rgLevel[level].cchRest = start + cch;
        pWay->rgLevel[level].fSystem = fSystem;
        pWay->cLevel = level + 1;
        hParent = h;
    }
    *phFolder = hParent;
    *pfSystem = fSystem;
    *ppszLeaf = p;
    *pdwError = ERROR_SUCCESS;
    return PATH_OK;
}
