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
    case INSTALL_KEY_LINK:
        return "the product key or its key Installation is a registry link";
    }
    return "unknown";
}

// The key that holds a component's key ("Components" for the sample's),
// opened once for all the components it holds, as the tree's deletion
// reaches it: the product key's parent by its path, as the deletion opens
// the product key (a link on that way is followed by both), then each name
// from the product key's last one on as itself, and refused where it is a
// link, which the deletion never enters. It is taken again only for the same
// path below the same product key, and opened anew when it lacks the key
// asked for: a key deleted since holds none.
typedef struct {
    WCHAR szPath[CB_LOOKUP_PATH];
    size_t cProductNames;
    HKEY hKey;
} HOLDER_KEY;
static HOLDER_KEY g_holder;

// The next name of the path at *ppsz, as the registry reads a path (empty
// names are none), and its length; FALSE after the last.
static BOOL NextName(const WCHAR **ppsz, const WCHAR **ppszName, size_t *pcch)
{
    while (**ppsz == L'\\')
        ++*ppsz;
    if (**ppsz == L'\0')
        return FALSE;
    *ppszName = *ppsz;
    *pcch = wcscspn(*ppsz, L"\\");
    *ppsz += *pcch;
    return TRUE;
}

static size_t CountNames(const WCHAR *pszPath)
{
    const WCHAR *pszName;
    size_t cch, cNames = 0;
    while (NextName(&pszPath, &pszName, &cch))
        ++cNames;
    return cNames;
}

// The holder whose path is pszPath, below a product key of cProductNames
// names; NULL where it cannot be opened or a name below the product key's
// parent is a link. A product key of one name would be a root key of the
// machine's registry (Software, System), no product's tree: nothing below
// it is a component's.
static HKEY OpenHolder(const WCHAR *pszPath, size_t cProductNames)
{
    WCHAR szParent[CB_LOOKUP_PATH];
    const WCHAR *p = pszPath, *pszName;
    size_t cch, cchParent = 0;
    size_t cNames = CountNames(pszPath);
    if (cProductNames < 2 || cNames + 1 < cProductNames)
        return NULL;
    for (size_t i = 0; i + 1 < cProductNames && NextName(&p, &pszName, &cch); ++i) {
        if (cchParent > 0)
            szParent[cchParent++] = L'\\';
        memcpy(szParent + cchParent, pszName, cch * sizeof(WCHAR));
        cchParent += cch;
    }
    szParent[cchParent] = L'\0';
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szParent, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return NULL;
    while (NextName(&p, &pszName, &cch)) {
        HKEY hNext;
        LONG rc = OpenSubkey(hKey, pszName, cch, KEY_QUERY_VALUE, &hNext);
        RegCloseKey(hKey);
        if (rc != ERROR_SUCCESS)
            return NULL;
        hKey = hNext;
        if (IsRegistryLink(hKey)) {
            RegCloseKey(hKey);
            return NULL;
        }
    }
    return hKey;
}

BOOL IsComponentInstalled(const char *pszProductKey, const char *pszComponentKey)
{
    char szLookup[CB_LOOKUP_PATH];
    WCHAR szWide[CB_LOOKUP_PATH];
    WCHAR szProduct[CB_LOOKUP_PATH];

    // A key path that does not fit names no installed component.
    if (!JoinStrings(szLookup, sizeof szLookup, pszProductKey, pszComponentKey, NULL) ||
        !WideFromAnsi(szLookup, szWide, sizeof szWide / sizeof szWide[0]) ||
        !WideFromAnsi(pszProductKey, szProduct, sizeof szProduct / sizeof szProduct[0]))
        return FALSE;
    // The component's own key is the path's last name, and its holder the
    // path before it. Appended as it stands, the component's key may only
    // lengthen the product key's last name.
    WCHAR szLast[CB_LOOKUP_PATH];
    const WCHAR *p = szWide, *pszName, *pszLast = NULL;
    size_t cch, cchLast = 0;
    while (NextName(&p, &pszName, &cch)) {
        pszLast = pszName;
        cchLast = cch;
    }
    if (!pszLast)
        return FALSE;
    memcpy(szLast, pszLast, cchLast * sizeof(WCHAR));
    szWide[pszLast - szWide] = L'\0';
    const size_t cProductNames = CountNames(szProduct);
    for (int iOpen = 0; iOpen < 2; ++iOpen) {
        BOOL fTakenAgain = iOpen == 0 && g_holder.hKey && g_holder.cProductNames == cProductNames &&
                           wcscmp(g_holder.szPath, szWide) == 0;
        if (!fTakenAgain) {
            if (g_holder.hKey)
                RegCloseKey(g_holder.hKey);
            g_holder.hKey = OpenHolder(szWide, cProductNames);
            if (!g_holder.hKey)
                return FALSE;
            memcpy(g_holder.szPath, szWide, sizeof szWide);
            g_holder.cProductNames = cProductNames;
        }
        // Opened as itself, a link is there because the link is.
        HKEY hKey;
        if (OpenSubkey(g_holder.hKey, szLast, cchLast, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS) {
            RegCloseKey(hKey);
            return TRUE;
        }
        if (!fTakenAgain)
            return FALSE;
    }
    return FALSE;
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
