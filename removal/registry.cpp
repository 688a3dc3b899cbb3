// DeleteRegistryTree: a key and everything below it, deepest first, each
// key opened relative to its parent as itself; the product's Installation last.
#include "removal.h"

#include <string.h>

// Installation, the key the next run needs to find the product, goes last:
// a run cut short leaves the product where the next run shows it and completes.

// Opened as itself (REG_OPTION_OPEN_LINK), a registry link holds its target
// in SymbolicLinkValue. Followed, it would lead the deletion into that tree.
static BOOL IsRegistryLink(HKEY hKey)
{
    DWORD dwType;
    return RegQueryValueExW(hKey, L"SymbolicLinkValue", NULL, &dwType, NULL, NULL) == ERROR_SUCCESS &&
           dwType == REG_LINK;
}

typedef LONG(NTAPI *PFN_NT_DELETE_KEY)(HANDLE);

// Deletes the key the handle refers to. RegDeleteKey opens the key again by
// name and closes it (two more server calls a key); the native call deletes
// through the handle held already.
static BOOL DeleteOpenKey(HKEY hKey)
{
    static PFN_NT_DELETE_KEY s_pfnNtDeleteKey =
        (PFN_NT_DELETE_KEY)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey");
    if (s_pfnNtDeleteKey)
        return s_pfnNtDeleteKey(hKey) == 0;
    // The empty name deletes the key the handle refers to.
    return RegDeleteKeyW(hKey, L"") == ERROR_SUCCESS;
}

// hFrom\pszSubKey opened as itself, for its children and its deletion;
// NULL when it cannot be opened or is a registry link.
static HKEY OpenKeyToDelete(HKEY hFrom, const WCHAR *pszSubKey, DWORD *pcSubKeys)
{
    HKEY hKey;
    DWORD cValues = 0;
    const REGSAM samLook = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    // Opened for its deletion too; where that right is refused, the keys
    // below may still go.
    LONG rc = RegOpenKeyExW(hFrom, pszSubKey, REG_OPTION_OPEN_LINK, samLook | DELETE, &hKey);
    if (rc == ERROR_ACCESS_DENIED)
        rc = RegOpenKeyExW(hFrom, pszSubKey, REG_OPTION_OPEN_LINK, samLook, &hKey);
    if (rc != ERROR_SUCCESS)
        return NULL;
    // One look says whether there are children to walk and values that
    // could make the key a link: most keys have neither.
    *pcSubKeys = 0;
    if (RegQueryInfoKeyW(hKey, NULL, NULL, NULL, pcSubKeys, NULL, NULL, &cValues, NULL, NULL, NULL, NULL) !=
            ERROR_SUCCESS ||
        (cValues > 0 && IsRegistryLink(hKey))) {
        RegCloseKey(hKey);
        return NULL;
    }
    return hKey;
}

static int DeleteKeyBelow(HKEY hFrom, const WCHAR *pszSubKey, const char *pszKeyPath);

// Keys done in this run's deletion, for its part of the bar.
static size_t g_cKeysDone;

// The product's Installation, stepped over by the walk of the product
// key's children to go last.
typedef struct {
    BOOL fSeen;
    HKEY hInstallation; // NULL when it cannot be opened or is a link: it stays
    DWORD cSubKeys;
    char szPath[CB_KEY_PATH];
} LAST_KEY;

// Deletes every child of hKey, deepest first, each traced after it was
// processed. pszChildParent is the key's path with the separator for its
// children. With pLast, Installation is only opened and stepped over.
// TRUE when every child went but the one stepped over.
static BOOL DeleteChildren(HKEY hKey, DWORD cSubKeys, const char *pszChildParent, BOOL fChildrenFit, LAST_KEY *pLast)
{
    WCHAR szFoundName[256]; // a key name has at most 255 characters
    char szChildName[CB_KEY_PATH];
    char szChildPath[CB_KEY_PATH];
    DWORD dwIndex = 0;
    LONG rc = ERROR_NO_MORE_ITEMS;

    while (cSubKeys > 0) {
        // The enumeration overwrites the size with the name's length. It is
        // wide: the key is opened by its exact name, whatever the code page
        // can spell.
        DWORD cchName = sizeof szFoundName / sizeof szFoundName[0];
        rc = RegEnumKeyExW(hKey, dwIndex, szFoundName, &cchName, NULL, NULL, NULL, NULL);
        if (rc != ERROR_SUCCESS)
            break;
        // The trace spells what the code page lacks as "?". A child whose
        // path does not fit is stepped over, untraced; cut, the path would
        // name another key. The keys above it then stay.
        if (!fChildrenFit || !SpellAnsi(szFoundName, szChildName, sizeof szChildName) ||
            !JoinStrings(szChildPath, sizeof szChildPath, pszChildParent, szChildName, NULL)) {
            ++dwIndex;
            continue;
        }
        if (pLast && !pLast->fSeen && SameNameZ(szFoundName, INSTALLATION_KEY_NAMEW)) {
            pLast->fSeen = TRUE;
            memcpy(pLast->szPath, szChildPath, sizeof szChildPath);
            pLast->hInstallation = OpenKeyToDelete(hKey, szFoundName, &pLast->cSubKeys);
            ++dwIndex;
            continue;
        }
        // A deleted child's place is taken by the next one.
        if (DeleteKeyBelow(hKey, szFoundName, szChildPath) == 0)
            ++dwIndex;
        WriteTraceLine(szChildPath);
        ReportStep(STAGE_TREE, ++g_cKeysDone);
    }
    return rc == ERROR_NO_MORE_ITEMS && dwIndex == (pLast && pLast->fSeen ? 1u : 0u);
}

// The key path with the separator its children's paths take: none more
// where it ends in one (a whole character, not a trail byte).
static BOOL FormChildParent(const char *pszKeyPath, char pszChildParent[CB_KEY_PATH])
{
    WCHAR szWide[CB_KEY_PATH];
    size_t cch = WideFromAnsi(pszKeyPath, szWide, CB_KEY_PATH) ? wcslen(szWide) : 0;
    BOOL fSeparator = cch > 0 && szWide[cch - 1] == L'\\';
    return JoinStrings(pszChildParent, CB_KEY_PATH, pszKeyPath, fSeparator ? "" : "\\", NULL);
}

// Deletes hFrom\pszSubKey after everything below it; pszKeyPath is its path
// below HKEY_LOCAL_MACHINE, from which the trace lines of its children are
// formed. Each key is opened once, relative to its parent, looked at as
// itself, and deleted through its own handle.
static int DeleteKeyBelow(HKEY hFrom, const WCHAR *pszSubKey, const char *pszKeyPath)
{
    char szChildParent[CB_KEY_PATH];
    DWORD cSubKeys;
    HKEY hKey = OpenKeyToDelete(hFrom, pszSubKey, &cSubKeys);
    if (!hKey)
        return 0;
    BOOL fChildrenFit = JoinStrings(szChildParent, sizeof szChildParent, pszKeyPath, "\\", NULL);
    DeleteChildren(hKey, cSubKeys, szChildParent, fChildrenFit, NULL);
    int result = DeleteOpenKey(hKey) ? 1 : 0;
    RegCloseKey(hKey);
    return result;
}

// The product's tree: Installation goes last, only once every other key
// went, its own children first; its trace line is written before it goes,
// and then at once the product key goes too, with nothing between that can
// block or fail. A run ended before Installation goes is completed by the
// next run, which finds the product again.
static int DeleteProductTree(HKEY hKey, DWORD cSubKeys, const char *pszChildParent, BOOL fChildrenFit)
{
    LAST_KEY last;
    last.fSeen = FALSE;
    last.hInstallation = NULL;
    BOOL fAllWent = DeleteChildren(hKey, cSubKeys, pszChildParent, fChildrenFit, &last);
    if (!last.fSeen)
        return DeleteOpenKey(hKey) ? 1 : 0;
    BOOL fEmptied = FALSE;
    if (fAllWent && last.hInstallation) {
        char szInner[CB_KEY_PATH];
        BOOL fInnerFit = JoinStrings(szInner, sizeof szInner, last.szPath, "\\", NULL);
        fEmptied = DeleteChildren(last.hInstallation, last.cSubKeys, szInner, fInnerFit, NULL);
    }
    WriteTraceLine(last.szPath);
    ReportStep(STAGE_TREE, ++g_cKeysDone);
    int result = 0;
    if (fEmptied && DeleteOpenKey(last.hInstallation))
        result = DeleteOpenKey(hKey) ? 1 : 0;
    if (last.hInstallation)
        RegCloseKey(last.hInstallation);
    return result;
}

int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName)
{
    HKEY hParent;
    char szKeyPath[CB_KEY_PATH];
    char szChildParent[CB_KEY_PATH];
    WCHAR szWideParent[CB_KEY_PATH];
    WCHAR szWideKey[CB_KEY_PATH];
    DWORD cSubKeys;
    int result = 0;

    g_cKeysDone = 0;
    if (!WideFromAnsi(pszParentPath, szWideParent, CB_KEY_PATH))
        return 0;
    // The key is deleted only where its parent may be changed.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szWideParent, 0, KEY_SET_VALUE, &hParent) != ERROR_SUCCESS)
        return 0;
    // A parent path handed down already ends in a backslash. The key itself
    // is opened by its whole path: relative to a parent opened through a
    // link, it could not be told from the link's target.
    if (JoinStrings(szKeyPath, sizeof szKeyPath, pszParentPath, pszKeyName, NULL) &&
        WideFromAnsi(szKeyPath, szWideKey, CB_KEY_PATH)) {
        HKEY hKey = OpenKeyToDelete(HKEY_LOCAL_MACHINE, szWideKey, &cSubKeys);
        if (hKey) {
            BOOL fChildrenFit = FormChildParent(szKeyPath, szChildParent);
            if (SameNameZ(szWideKey, PRODUCT_REGISTRY_KEYW)) {
                result = DeleteProductTree(hKey, cSubKeys, szChildParent, fChildrenFit);
            } else {
                DeleteChildren(hKey, cSubKeys, szChildParent, fChildrenFit, NULL);
                result = DeleteOpenKey(hKey) ? 1 : 0;
            }
            RegCloseKey(hKey);
        }
    }
    RegCloseKey(hParent);
    return result;
}
