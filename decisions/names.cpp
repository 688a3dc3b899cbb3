// Rules on a name alone, decided on its UTF-16 form: the excluded control,
// the protected libraries, climbs, wildcards, names a walk opens.
#include "decisions.h"

#include <string.h>

static const WCHAR *const s_rgszProtected[] = {PROTECTED_LIBRARIESW};

static BOOL IsSeparator(WCHAR ch)
{
    return ch == L'\\' || ch == L'/';
}

BOOL IsExcludedControl(const char *pszControlPath)
{
    // Byte for byte: two strings of whole characters are equal only so.
    return strcmp(pszControlPath, EXCLUDED_CONTROL) == 0;
}

BOOL IsProtectedLibraryW(const WCHAR *pszFileName)
{
    // The last component that names something: Windows drops "." and empty
    // components and trailing dots and blanks, so "msvcrt.dll\." and
    // "msvcrt.dll. " open msvcrt.dll.
    const WCHAR *name = NULL;
    size_t cchName = 0;
    for (const WCHAR *p = pszFileName;;) {
        size_t cch = 0;
        while (p[cch] && !IsSeparator(p[cch]))
            ++cch;
        size_t kept = cch;
        while (kept > 0 && (p[kept - 1] == L'.' || p[kept - 1] == L' '))
            --kept;
        if (kept > 0) {
            name = p;
            cchName = kept;
        }
        p += cch;
        if (*p == L'\0')
            break;
        ++p;
    }
    if (!name)
        return FALSE;
    for (const WCHAR *prot : s_rgszProtected) {
        if (SameName(name, (int)cchName, prot, -1))
            return TRUE;
    }
    return FALSE;
}

BOOL IsProtectedLibrary(const char *pszFileName)
{
    WCHAR szWide[CB_FILE_PATH];
    return WideFromAnsi(pszFileName, szWide, CB_FILE_PATH) && IsProtectedLibraryW(szWide);
}

// Dots and blanks only, with two dots or more.
static BOOL IsDotsComponent(const WCHAR *p, size_t cch)
{
    size_t dots = 0;
    for (size_t i = 0; i < cch; ++i) {
        if (p[i] == L'.')
            ++dots;
        else if (p[i] != L' ')
            return FALSE;
    }
    return dots >= 2;
}

BOOL ClimbsOut(const WCHAR *pszRest)
{
    if (wcschr(pszRest, L':'))
        return TRUE;
    for (const WCHAR *p = pszRest; *p;) {
        size_t cch = 0;
        while (p[cch] && !IsSeparator(p[cch]))
            ++cch;
        if (IsDotsComponent(p, cch))
            return TRUE;
        p += cch;
        if (*p)
            ++p;
    }
    return FALSE;
}

BOOL HoldsWildcard(const WCHAR *pszPath)
{
    return wcspbrk(pszPath, L"?*") != NULL;
}

BOOL IsUnredirectedBelowSystem(const WCHAR *pszRest)
{
    // The folders of System32 that WOW64's file system redirector leaves
    // alone, as "File System Redirector" in the 64-bit programming guide
    // lists them; driverstore is redirected before Windows 7.
    static const struct {
        const WCHAR *pszFolder;
        DWORD dwSinceVersion; // major and minor, 0x0601 Windows 7
    } s_rgExempt[] = {{L"catroot", 0},     {L"catroot2", 0}, {L"driverstore", 0x0601}, {L"drivers\\etc", 0},
                      {L"logfiles", 0}, {L"spool", 0}};
    DWORD dwVersion = GetVersion();
    DWORD dwMajorMinor = (LOBYTE(LOWORD(dwVersion)) << 8) | HIBYTE(LOWORD(dwVersion));
    size_t cchRest = wcslen(pszRest);
    for (const auto &exempt : s_rgExempt) {
        size_t cch = wcslen(exempt.pszFolder);
        if (dwMajorMinor < exempt.dwSinceVersion || cchRest < cch)
            continue;
        if (SameName(pszRest, (int)cch, exempt.pszFolder, (int)cch) && (pszRest[cch] == L'\\' || pszRest[cch] == L'\0'))
            return TRUE;
    }
    return FALSE;
}

BOOL IsPlainFolderName(const WCHAR *pszName)
{
    // A separator, a colon or a wildcard makes the name a path of its own.
    if (pszName[0] == L'\0' || wcspbrk(pszName, L"\\/:?*") != NULL)
        return FALSE;
    return wcsspn(pszName, L". ") != wcslen(pszName);
}
