// What the registry says is installed: the installation lookup, the
// components' keys, the product's own tree.
#include "decisions.h"

#include <string.h>

// A drive path ("X:\...") or a UNC path ("\\server\share...").
static BOOL IsAbsoluteFolder(const WCHAR *pszDir)
{
    if (((pszDir[0] >= L'A' && pszDir[0] <= L'Z') || (pszDir[0] >= L'a' && pszDir[0] <= L'z')) && pszDir[1] == L':' &&
        pszDir[2] == L'\\')
        return TRUE;
    // \\server\share: "\\?\" and "\\.\" name devices, not a server.
    if (pszDir[0] != L'\\' || pszDir[1] != L'\\')
        return FALSE;
    const WCHAR *server = pszDir + 2;
    size_t cchServer = wcscspn(server, L"\\");
    if (cchServer == 0 || server[cchServer] != L'\\' || server[cchServer + 1] == L'\0' ||
        server[cchServer + 1] == L'\\')
        return FALSE;
    if (cchServer == 1 && (server[0] == L'?' || server[0] == L'.'))
        return FALSE;
    return TRUE;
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

// The product key and its Installation, each opened as the tree's deletion
// opens it. Read through a link, "ZLV Path" and the components would be
// another product's, and OK would remove that product's folder.
static INSTALL_LOOKUP OpenInstallationKey(const char *pszProductKey, HKEY *phKey)
{
    WCHAR szWide[CB_LOOKUP_PATH];
    HKEY hProduct;
    if (!WideFromAnsi(pszProductKey, szWide, sizeof szWide / sizeof szWide[0]) ||
        OpenTreeKey(szWide, KEY_QUERY_VALUE, &hProduct) != ERROR_SUCCESS)
        return INSTALL_NO_KEY;
    INSTALL_LOOKUP result = INSTALL_FOUND;
    if (IsRegistryLink(hProduct))
        result = INSTALL_KEY_LINK;
    else if (OpenSubkey(hProduct, INSTALLATION_KEY_NAMEW, wcslen(INSTALLATION_KEY_NAMEW), KEY_QUERY_VALUE, phKey) !=
             ERROR_SUCCESS)
        result = INSTALL_NO_KEY;
    else if (IsRegistryLink(*phKey)) {
        RegCloseKey(*phKey);
        result = INSTALL_KEY_LINK;
    }
    RegCloseKey(hProduct);
    return result;
}

INSTALL_LOOKUP LookUpInstallation(const char *pszProductKey, char pszDir[CB_INSTALL_DIR])
{
    char szLookup[CB_LOOKUP_PATH];
    WCHAR szWide[CB_INSTALL_DIR];
    HKEY hKey;
    DWORD dwType = REG_NONE;

    pszDir[0] = '\0';
    if (!JoinStrings(szLookup, sizeof szLookup, pszProductKey, "\\" INSTALLATION_KEY_NAME, NULL))
        return INSTALL_KEY_TOO_LONG;
    INSTALL_LOOKUP result = OpenInstallationKey(pszProductKey, &hKey);
    if (result != INSTALL_FOUND)
        return result;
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
    case INSTALL_KEY_LINK:
        return "the product key or its key Installation is a registry link";
    }
    return "unknown";
}

// The registry's name of the product key's parent (for the product's under
// WOW64 "\REGISTRY\Machine\Software\Wow6432Node\Korvath"), read once for
// all the components of one product key: only the text of the name is kept,
// so a key that changed since can only fail to match it.
static BOOL ReadProductParentName(const char *pszProductKey, WCHAR pszName[CCH_REGISTRY_NAME], size_t *pcchName)
{
    static char s_szFor[CB_LOOKUP_PATH];
    static WCHAR s_szName[CCH_REGISTRY_NAME];
    static size_t s_cchName;
    if (s_cchName == 0 || strcmp(s_szFor, pszProductKey) != 0) {
        WCHAR szWide[CB_LOOKUP_PATH];
        HKEY hKey;
        s_cchName = 0;
        if (!JoinStrings(s_szFor, sizeof s_szFor, pszProductKey, NULL) ||
            !WideFromAnsi(pszProductKey, szWide, sizeof szWide / sizeof szWide[0]) ||
            OpenTreeKey(szWide, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
            return FALSE;
        size_t cch = 0;
        BOOL fRead = RegistryNameOf(hKey, s_szName, &cch);
        RegCloseKey(hKey);
        while (fRead && cch > 0 && s_szName[cch - 1] != L'\\')
            --cch;
        // Without its last backslash; none at all: no name of a key below
        // HKEY_LOCAL_MACHINE.
        if (!fRead || cch <= 1)
            return FALSE;
        s_cchName = cch - 1;
    }
    memcpy(pszName, s_szName, s_cchName * sizeof(WCHAR));
    *pcchName = s_cchName;
    return TRUE;
}

// The name the registry gives the key of pszPath, the product key followed
// by a component's key, when no link below the product key's parent was
// followed on the way: the parent's name, then pszPath's components from the
// product key's last one on (which the component's key may lengthen: it is
// appended as it stands), each after one backslash.
static BOOL FormRegistryName(const char *pszProductKey, const WCHAR *pszPath, WCHAR pszName[CCH_REGISTRY_NAME],
                             size_t *pcchName)
{
    WCHAR szProduct[CB_LOOKUP_PATH];
    size_t cch;
    if (!WideFromAnsi(pszProductKey, szProduct, sizeof szProduct / sizeof szProduct[0]) ||
        !ReadProductParentName(pszProductKey, pszName, &cch))
        return FALSE;
    // The product key's components above its last one, as the registry
    // reads a path: empty ones name nothing.
    size_t cAbove = 0;
    for (const WCHAR *p = szProduct; *p; ++p)
        if (*p != L'\\' && (p[1] == L'\\' || p[1] == L'\0'))
            ++cAbove;
    if (cAbove == 0)
        return FALSE;
    --cAbove;
    const WCHAR *p = pszPath;
    for (;;) {
        while (*p == L'\\')
            ++p;
        if (*p == L'\0')
            break;
        size_t cchPart = wcscspn(p, L"\\");
        if (cAbove > 0) {
            --cAbove;
        } else {
            if (cch + 1 + cchPart > CCH_REGISTRY_NAME)
                return FALSE;
            pszName[cch] = L'\\';
            memcpy(pszName + cch + 1, p, cchPart * sizeof(WCHAR));
            cch += 1 + cchPart;
        }
        p += cchPart;
    }
    *pcchName = cch;
    return TRUE;
}

BOOL IsComponentInstalled(const char *pszProductKey, const char *pszComponentKey)
{
    char szLookup[CB_LOOKUP_PATH];
    WCHAR szWide[CB_LOOKUP_PATH];
    WCHAR szExpected[CCH_REGISTRY_NAME];
    WCHAR szFound[CCH_REGISTRY_NAME];
    size_t cchExpected, cchFound;
    HKEY hKey;

    // A key path that does not fit names no installed component.
    if (!JoinStrings(szLookup, sizeof szLookup, pszProductKey, pszComponentKey, NULL) ||
        !WideFromAnsi(szLookup, szWide, sizeof szWide / sizeof szWide[0]) ||
        !FormRegistryName(pszProductKey, szWide, szExpected, &cchExpected))
        return FALSE;
    // Opened as itself, a link is there because the link is. A link on the
    // way is followed by the open and shows in the key's name: the tree's
    // deletion, which opens each key below its parent as itself, never
    // reaches a key through one.
    if (OpenTreeKey(szWide, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return FALSE;
    BOOL fInTree = RegistryNameOf(hKey, szFound, &cchFound) &&
                   SameName(szFound, (int)cchFound, szExpected, (int)cchExpected);
    RegCloseKey(hKey);
    return fInTree;
}

BOOL ProductTreeExists(void)
{
    HKEY hKey;
    if (OpenTreeKey(PRODUCT_REGISTRY_KEYW, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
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
