// What the registry says is installed: the installation lookup, the
// components' keys, the product's own tree.
#include "decisions.h"

#include <string.h>

static BOOL IsSeparator(WCHAR c)
{
    return c == L'\\' || c == L'/';
}

// A drive path ("X:\...") or a UNC path ("\\server\share..."), with either
// separator: Windows takes "/" as it takes "\".
static BOOL IsAbsoluteFolder(const WCHAR *pszDir)
{
    if (((pszDir[0] >= L'A' && pszDir[0] <= L'Z') || (pszDir[0] >= L'a' && pszDir[0] <= L'z')) && pszDir[1] == L':' &&
        IsSeparator(pszDir[2]))
        return TRUE;
    // \\server\share: "\\?\" and "\\.\", in either separator, name devices, not a server.
    if (!IsSeparator(pszDir[0]) || !IsSeparator(pszDir[1]))
        return FALSE;
    const WCHAR *server = pszDir + 2;
    size_t cchServer = wcscspn(server, L"\\/");
    if (cchServer == 0 || !IsSeparator(server[cchServer]) || server[cchServer + 1] == L'\0' ||
        IsSeparator(server[cchServer + 1]))
        return FALSE;
    if (cchServer == 1 && (server[0] == L'?' || server[0] == L'.'))
        return FALSE;
    return TRUE;
}

// A component that ends in a blank or a dot: Windows strips them where it
// ends a path but not inside one, so no Win32 name reaches that folder
// exactly, and entries below it would name another one.
static BOOL HasUnreachableComponent(const WCHAR *pszDir)
{
    for (const WCHAR *p = pszDir; *p;) {
        size_t cch = wcscspn(p, L"\\/");
        BOOL fDots = cch > 0 && wcsspn(p, L".") == cch && cch <= 2;
        if (cch > 0 && !fDots && (p[cch - 1] == L' ' || p[cch - 1] == L'.'))
            return TRUE;
        p += cch;
        while (*p == L'\\' || *p == L'/')
            ++p;
    }
    return FALSE;
}

// The ANSI read converts a string value with a best fit; the wide read shows
// whether that spelling is the value itself.
static BOOL IsValueSpelledExactly(HKEY hKey, const char *pszAnsi)
{
    WCHAR szWide[CB_INSTALL_DIR + 1];
    DWORD dwType = 0;
    DWORD cbWide = sizeof szWide - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, INSTALL_DIR_VALUEW, NULL, &dwType, (BYTE *)szWide, &cbWide) != ERROR_SUCCESS)
        return FALSE;
    szWide[cbWide / sizeof(WCHAR)] = L'\0';
    return IsExactSpelling(szWide, pszAnsi);
}

INSTALL_LOOKUP LookUpInstallation(const char *pszProductKey, char pszDir[CB_INSTALL_DIR])
{
    char szLookup[CB_LOOKUP_PATH];
    WCHAR szWide[CB_INSTALL_DIR];
    HKEY hKey;
    DWORD dwType = REG_NONE;
    INSTALL_LOOKUP result = INSTALL_FOUND;

    pszDir[0] = '\0';
    if (!JoinStrings(szLookup, sizeof szLookup, pszProductKey, "\\" INSTALLATION_KEY_NAME, NULL))
        return INSTALL_KEY_TOO_LONG;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, szLookup, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return INSTALL_NO_KEY;
    DWORD cbData = CB_INSTALL_DIR;
    LONG rc = RegQueryValueExA(hKey, INSTALL_DIR_VALUE, NULL, &dwType, (BYTE *)pszDir, &cbData);
    // An empty or relative directory would point the removal at the current
    // drive or directory instead of the product; bytes of another type are
    // no path at all, and need not be whole characters.
    if (rc == ERROR_MORE_DATA)
        result = INSTALL_VALUE_TOO_LONG;
    else if (rc != ERROR_SUCCESS)
        result = INSTALL_NO_VALUE;
    else if (dwType != REG_SZ && dwType != REG_EXPAND_SZ)
        result = INSTALL_NOT_STRING;
    else if (cbData == 0 || !memchr(pszDir, '\0', cbData))
        result = INSTALL_NOT_USABLE;
    else if (!WideFromAnsi(pszDir, szWide, sizeof szWide / sizeof szWide[0]))
        result = INSTALL_NOT_WHOLE;
    else if (!IsAbsoluteFolder(szWide))
        result = INSTALL_NOT_USABLE;
    else if (!IsValueSpelledExactly(hKey, pszDir))
        result = INSTALL_NOT_EXACT;
    else if (HasUnreachableComponent(szWide))
        result = INSTALL_NOT_REACHED;
    RegCloseKey(hKey);
    if (result != INSTALL_FOUND)
        pszDir[0] = '\0';
    return result;
}

BOOL FindInstallation(const char *pszProductKey, char pszDir[CB_INSTALL_DIR])
{
    return LookUpInstallation(pszProductKey, pszDir) == INSTALL_FOUND;
}

const char *DescribeInstallationLookup(INSTALL_LOOKUP lookup)
{
    switch (lookup) {
    case INSTALL_FOUND:
        return "found";
    case INSTALL_KEY_TOO_LONG:
        return "the installation key's path does not fit";
    case INSTALL_NO_KEY:
        return "no installation key";
    case INSTALL_NO_VALUE:
        return "no \"ZLV Path\" value";
    case INSTALL_VALUE_TOO_LONG:
        return "\"ZLV Path\" longer than 254 characters";
    case INSTALL_NOT_STRING:
        return "\"ZLV Path\" is not a string value (REG_SZ or REG_EXPAND_SZ)";
    case INSTALL_NOT_USABLE:
        return "\"ZLV Path\" is not an absolute directory";
    case INSTALL_NOT_WHOLE:
        return "\"ZLV Path\" holds bytes that are no whole characters of the code page";
    case INSTALL_NOT_EXACT:
        return "\"ZLV Path\" holds a character the code page cannot spell";
    case INSTALL_NOT_REACHED:
        return "\"ZLV Path\" has a folder name ending in a blank or a dot, which Windows strips";
    }
    return "unknown";
}

BOOL IsComponentInstalled(const char *pszProductKey, const char *pszComponentKey)
{
    char szLookup[CB_LOOKUP_PATH];
    HKEY hKey;

    // A key path that does not fit names no installed component.
    if (!JoinStrings(szLookup, sizeof szLookup, pszProductKey, pszComponentKey, NULL))
        return FALSE;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, szLookup, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(hKey);
    return TRUE;
}

BOOL ProductTreeExists(void)
{
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PRODUCT_REGISTRY_KEYW, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(hKey);
    return TRUE;
}

BOOL FormSetupInfoPath(const char *pszStartDir, char pszPath[INF_CB_PATH])
{
    return JoinStrings(pszPath, INF_CB_PATH, pszStartDir, SETUP_INFO_FILE, NULL);
}

BOOL IsProductTree(const char *pszProductKey)
{
    WCHAR szWide[INF_CB_PRODUCT_KEY];
    return WideFromAnsi(pszProductKey, szWide, sizeof szWide / sizeof szWide[0]) &&
           SameNameZ(szWide, PRODUCT_REGISTRY_KEYW);
}

BOOL IsAnotherProduct(const char *pszProductKey)
{
    // Absent, the fixed tree cannot be deleted in the other product's place.
    return !IsProductTree(pszProductKey) && ProductTreeExists();
}
