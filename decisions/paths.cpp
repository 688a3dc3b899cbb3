// The rules on paths as text: a path's full form, its length without its
// trailing separators, whether one path lies within another, and a folder's
// final path when it exists.
#include "decisions.h"

#include <string.h>

size_t PathLengthW(const WCHAR *pszPath)
{
    size_t cch = wcslen(pszPath);
    while (cch > 0 && pszPath[cch - 1] == L'\\')
        --cch;
    return cch;
}

DWORD FullFormW(const WCHAR *pszPath, WCHAR pszFull[MAX_PATH])
{
    // Wine reports a long path as a failure, not by the size it needs.
    DWORD n = wcslen(pszPath) < MAX_PATH ? GetFullPathNameW(pszPath, MAX_PATH, pszFull, NULL) : MAX_PATH;
    if (n == 0 || n >= MAX_PATH)
        pszFull[0] = L'\0';
    return n;
}

BOOL IsWithinW(const WCHAR *pszBase, const WCHAR *pszPath, BOOL fOrSame)
{
    size_t cch = PathLengthW(pszBase);
    if (wcslen(pszPath) < cch || !SameName(pszPath, (int)cch, pszBase, (int)cch))
        return FALSE;
    const WCHAR *rest = pszPath + cch;
    if (*rest != L'\0' && *rest != L'\\')
        return FALSE;
    while (*rest == L'\\')
        ++rest;
    return *rest != L'\0' || fOrSame;
}

BOOL IsFinalWithin(const WCHAR *pszBase, const WCHAR *pszFinal)
{
    // Letter case kept: both are read from the file system as it stores
    // them, and where it keeps case a folder differing only in case is
    // another folder.
    size_t cch = PathLengthW(pszBase);
    return wcsncmp(pszFinal, pszBase, cch) == 0 && pszFinal[cch] == L'\\' && pszFinal[cch + 1] != L'\0';
}

BOOL ResolveFolderW(const WCHAR *pszDir, WCHAR pszOut[CCH_FINAL_PATH])
{
    WCHAR szCanon[MAX_PATH];
    DWORD n = FullFormW(pszDir, szCanon);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    HANDLE h = CreateFileW(szCanon, FILE_READ_ATTRIBUTES, SHARE_ALL, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           NULL);
    if (h != INVALID_HANDLE_VALUE) {
        BOOL fFinal = FinalPathOf(h, pszOut);
        CloseHandle(h);
        if (fFinal)
            return TRUE;
    }
    memcpy(pszOut, szCanon, (n + 1) * sizeof(WCHAR));
    return TRUE;
}
