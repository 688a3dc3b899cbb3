// The ANSI code page and UTF-16, both ways, in whole characters and exact
// spellings only (WideFromAnsi, ExactAnsi, SpellAnsi, IsExactSpelling).
#include "common.h"

#include <string.h>

BOOL WideFromAnsi(const char *pszAnsi, WCHAR *pszWide, size_t cchWide)
{
    if (cchWide == 0)
        return FALSE;
    // Invalid bytes fail instead of becoming U+FFFD or a guess.
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pszAnsi, -1, pszWide, (int)cchWide);
    if (n == 0) {
        pszWide[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

BOOL WideFromCodePage(UINT codePage, const char *pszText, WCHAR *pszWide, size_t cchWide)
{
    if (cchWide == 0)
        return FALSE;
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, pszText, -1, pszWide, (int)cchWide) == 0) {
        pszWide[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

// UTF-8 spells every character and takes neither the flag nor a default.
static int ToAnsi(const WCHAR *pszWide, char *pszAnsi, size_t cbAnsi, const char *pszDefault, BOOL *pfDefaultUsed)
{
    BOOL fUtf8 = GetACP() == CP_UTF8;
    return WideCharToMultiByte(CP_ACP, fUtf8 ? 0 : WC_NO_BEST_FIT_CHARS, pszWide, -1, pszAnsi, (int)cbAnsi,
                               fUtf8 ? NULL : pszDefault, fUtf8 ? NULL : pfDefaultUsed);
}

BOOL ExactAnsi(const WCHAR *pszWide, char *pszAnsi, size_t cbAnsi)
{
    BOOL fDefaultUsed = FALSE;
    if (cbAnsi == 0)
        return FALSE;
    if (ToAnsi(pszWide, pszAnsi, cbAnsi, NULL, &fDefaultUsed) == 0 || fDefaultUsed) {
        pszAnsi[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL SpellAnsi(const WCHAR *pszWide, char *pszAnsi, size_t cbAnsi)
{
    if (cbAnsi == 0)
        return FALSE;
    pszAnsi[0] = '\0';
    // Measured first: a double-byte code page may need two bytes a character.
    int cb = ToAnsi(pszWide, NULL, 0, "?", NULL);
    if (cb <= 0 || (size_t)cb > cbAnsi)
        return FALSE;
    if (ToAnsi(pszWide, pszAnsi, cbAnsi, "?", NULL) != cb) {
        pszAnsi[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

size_t FirstCharacterBytes(const char *pszAnsi)
{
    // The shortest start that converts: a lead byte alone does not.
    size_t cb = strnlen(pszAnsi, 4);
    for (size_t n = 1; n <= cb; ++n)
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pszAnsi, (int)n, NULL, 0) > 0)
            return n;
    return cb > 0 ? 1 : 0;
}

BOOL IsExactSpelling(const WCHAR *pszWide, const char *pszAnsi)
{
    char szExact[1024];
    return ExactAnsi(pszWide, szExact, sizeof szExact) && strcmp(szExact, pszAnsi) == 0;
}
