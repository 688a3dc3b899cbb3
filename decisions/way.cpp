// OpenWay: the folders on the way to an entry, each opened relative to the
// one above and checked once, reused by the entries after it.
#include "decisions.h"

#include <string.h>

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

PATH_VERDICT OpenWay(PATH_CHECKS *pChecks, BASE_KIND kind, const WCHAR *pszRest, HANDLE *phFolder, BOOL *pfSystem,
                     const WCHAR **ppszLeaf, DWORD *pdwError)
{
    *phFolder = NULL;
    *pfSystem = FALSE;
    *ppszLeaf = NULL;
    *pdwError = ERROR_PATH_NOT_FOUND;
    HANDLE hParent = OpenBase(pChecks, kind);
    if (!hParent)
        return PATH_OK;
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
            return PATH_TOO_LONG;
        WCHAR szFinal[CCH_FINAL_PATH];
        HANDLE h;
        // Below the base, whatever the name: a link, or a system's
        // redirection, that leads elsewhere is not followed.
        switch (OpenBelow(hParent, p, cch, FOLDER_ACCESS, SHARE_ALL, FILE_DIRECTORY_FILE, pszBaseFinal, &h, szFinal,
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
    return PATH_OK;
}
