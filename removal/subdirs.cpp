#include "removal.h"

#include "shell.h"

#include <string.h>

// Entering a junction or directory link would leave the directory being
// swept, and removing one removes what it stands for.
static BOOL IsPlainDirectory(const WIN32_FIND_DATAA *pEntry)
{
    return (pEntry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(pEntry->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveSubdirectories(const char *pszPath, const char *pszPattern)
{
    char szSaved[CB_DIR_PATH];
    char szFullPath[CB_DIR_PATH];
    WIN32_FIND_DATAA entry;
    DWORD n;

    // A longer directory comes back as the size it needs, the buffer unfilled.
    n = GetCurrentDirectoryA(sizeof szSaved, szSaved);
    if (n == 0 || n >= sizeof szSaved)
        return;
    if (strcmp(pszPath, ".") == 0 || strcmp(pszPath, "..") == 0)
        return;
    if (!SetCurrentDirectoryA(pszPath))
        return;

    n = GetCurrentDirectoryA(sizeof szFullPath, szFullPath);
    if (n != 0 && n < sizeof szFullPath) {
        HANDLE hFind = FindFirstFileA("*.*", &entry);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                if (IsPlainDirectory(&entry)) {
                    // Each level enters by the relative name and comes back here.
                    RemoveSubdirectories(entry.cFileName, pszPattern);
                    RemoveChildDirectory(&entry, szFullPath);
                }
            } while (FindNextFileA(hFind, &entry));
            FindClose(hFind);
        }
    }
    SetCurrentDirectoryA(szSaved);
}

void RemoveChildDirectory(const WIN32_FIND_DATAA *pEntry, const char *pszParentPath)
{
    char szChild[CB_CHILD_PATH];

    if (!IsPlainDirectory(pEntry) || strcmp(pEntry->cFileName, ".") == 0 || strcmp(pEntry->cFileName, "..") == 0)
        return;
    // A path that does not fit would name another directory.
    if (!JoinStrings(szChild, sizeof szChild, pszParentPath, "\\", pEntry->cFileName, NULL))
        return;
    RemoveDirectoryA(szChild);
}
