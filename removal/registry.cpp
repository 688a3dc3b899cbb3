#include "removal.h"

#include "shell.h"

#include <string.h>

// Opened as itself (REG_OPTION_OPEN_LINK), a registry link holds its target
// in SymbolicLinkValue. Followed, it would lead the deletion into that tree.
static BOOL IsRegistryLink(HKEY hKey)
{
    DWORD dwType;
    return RegQueryValueExA(hKey, "SymbolicLinkValue", NULL, &dwType, NULL, NULL) == ERROR_SUCCESS &&
           dwType == REG_LINK;
}

// Deletes hFrom\pszSubKey after everything below it; pszKeyPath is its path
// below HKEY_LOCAL_MACHINE, from which the trace lines of its children are
// formed. Each key is opened once, relative to its parent (a server call
// each is what removal costs), looked at as itself, and deleted through its
// own handle.
static int DeleteKeyBelow(HKEY hFrom, const char *pszSubKey, const char *pszKeyPath)
{
    HKEY hKey;
    char szChildParent[CB_KEY_PATH];
    char szChildName[CB_KEY_PATH];
    char szChildPath[CB_KEY_PATH];
    DWORD dwIndex = 0;
    DWORD cchName;
    int result;

    if (RegOpenKeyExA(hFrom, pszSubKey, REG_OPTION_OPEN_LINK, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return 0;
    if (IsRegistryLink(hKey)) {
        RegCloseKey(hKey);
        return 0;
    }

    size_t cchKeyPath = strlen(pszKeyPath);
    BOOL fChildrenFit = (cchKeyPath > 0 && pszKeyPath[cchKeyPath - 1] == '\\')
                            ? JoinStrings(szChildParent, sizeof szChildParent, pszKeyPath, NULL)
                            : JoinStrings(szChildParent, sizeof szChildParent, pszKeyPath, "\\", NULL);
    for (;;) {
        // The enumeration overwrites the size with the name's length.
        cchName = sizeof szChildName;
        if (RegEnumKeyExA(hKey, dwIndex, szChildName, &cchName, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        // A child whose path does not fit is stepped over, untraced; cut, the
        // path would name another key. The keys above it then stay.
        if (!fChildrenFit || !JoinStrings(szChildPath, sizeof szChildPath, szChildParent, szChildName, NULL)) {
            ++dwIndex;
            continue;
        }
        // A deleted child's place is taken by the next one.
        if (DeleteKeyBelow(hKey, szChildName, szChildPath) == 0)
            ++dwIndex;
        WriteTraceLine(szChildPath);
    }

    // The empty name deletes the key the handle refers to.
    result = RegDeleteKeyA(hKey, "") == ERROR_SUCCESS ? 1 : 0;
    RegCloseKey(hKey);
    return result;
}

int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName)
{
    HKEY hParent;
    char szKeyPath[CB_KEY_PATH];
    int result = 0;

    // The key is deleted only where its parent may be changed.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszParentPath, 0, KEY_SET_VALUE, &hParent) != ERROR_SUCCESS)
        return 0;
    // A parent path handed down already ends in a backslash. The key itself
    // is opened by its whole path: relative to a parent opened through a
    // link, it could not be told from the link's target.
    if (JoinStrings(szKeyPath, sizeof szKeyPath, pszParentPath, pszKeyName, NULL))
        result = DeleteKeyBelow(HKEY_LOCAL_MACHINE, szKeyPath, szKeyPath);
    RegCloseKey(hParent);
    return result;
}
