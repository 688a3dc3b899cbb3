#include "removal.h"

#include "shell.h"

#include <string.h>

// A registry link would lead the deletion into the tree it points to: opened
// as itself (not followed), a link holds its target in SymbolicLinkValue.
// A key that cannot be looked at so is not taken to be plain either.
static BOOL MayBeRegistryLink(const char *pszKeyPath)
{
    HKEY hKey;
    DWORD dwType;

    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszKeyPath, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return TRUE;
    LONG rc = RegQueryValueExA(hKey, "SymbolicLinkValue", NULL, &dwType, NULL, NULL);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS && dwType == REG_LINK;
}

int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName)
{
    HKEY hParent;
    HKEY hKey;
    char szKeyPath[CB_KEY_PATH];
    char szChildParent[CB_KEY_PATH];
    char szChildName[CB_KEY_PATH];
    char szChildPath[CB_KEY_PATH];
    DWORD dwIndex = 0;
    DWORD cchName;
    int result;

    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszParentPath, 0, KEY_SET_VALUE, &hParent) != ERROR_SUCCESS)
        return 0;
    // Handed down, the parent path already ends in a backslash.
    if (!JoinStrings(szKeyPath, sizeof szKeyPath, pszParentPath, pszKeyName, NULL) || MayBeRegistryLink(szKeyPath) ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, szKeyPath, 0, KEY_ENUMERATE_SUB_KEYS, &hKey) != ERROR_SUCCESS) {
        RegCloseKey(hParent);
        return 0;
    }

    size_t cchKeyPath = strlen(szKeyPath);
    BOOL fChildrenFit = (cchKeyPath > 0 && szKeyPath[cchKeyPath - 1] == '\\')
                            ? JoinStrings(szChildParent, sizeof szChildParent, szKeyPath, NULL)
                            : JoinStrings(szChildParent, sizeof szChildParent, szKeyPath, "\\", NULL);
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
        if (DeleteRegistryTree(szChildParent, szChildName) == 0)
            ++dwIndex;
        WriteTraceLine(szChildPath);
    }
    RegCloseKey(hKey);

    result = RegDeleteKeyA(hParent, pszKeyName) == ERROR_SUCCESS ? 1 : 0;
    RegCloseKey(hParent);
    return result;
}
