// infread.cpp: a section read through SetupAPI, line by line and value by
// value, each line checked against the library's own reading of it
// (inflines.h): the same lines, the same number of values, the same key, and
// the same text where nothing is substituted. A value over its buffer is
// refused, never cut. Exports the reader's calls declared in infload.h.
#include "infload.h"

// The longest value SetupAPI hands out, substitutions included, and its zero.
#define CCH_INF_STRING (MAX_INF_STRING_LENGTH + 2)

BOOL Fail(const SectionReader *pReader, InfLoadRule rule, const char *pszItem, UINT nField)
{
    InfLoadError *pError = pReader->pLoad->pError;
    pError->rule = rule;
    // Both fit: the section's name as shown and the item are held in buffers
    // of INF_CB_SECTION bytes, as the report's are, or are the format's names.
    JoinStrings(pError->szSection, sizeof pError->szSection, pReader->pszDisplay, NULL);
    pError->lineKind = pReader->nLine ? INF_LINE_SECTION : INF_LINE_NONE;
    pError->nLine = pReader->nLine;
    pError->nField = nField;
    JoinStrings(pError->szItem, sizeof pError->szItem, pszItem ? pszItem : "", NULL);
    return FALSE;
}

const InfRawLine *CurrentLine(const SectionReader *pReader)
{
    return &pReader->pLines->lines[pReader->nLine - 1];
}

/* The line as SetupAPI holds it must be the line as the library read it:
 * the same number of values (ReadKey checks the key). */
static int CheckLine(const SectionReader *pReader, INFCONTEXT *pContext)
{
    if (!pReader->pLines || pReader->nLine > pReader->pLines->lines.size()) {
        Fail(pReader, INF_RULE_MISREAD, NULL, 0);
        return -1;
    }
    const InfRawLine *pLine = CurrentLine(pReader);
    if (SetupGetFieldCount(pContext) != (pLine->fKey ? pLine->cFields - 1 : pLine->cFields)) {
        Fail(pReader, INF_RULE_MISREAD, NULL, 0);
        return -1;
    }
    return 1;
}

/* SetupAPI ran out of lines: the library must have read as many. */
static int EndOfLines(const SectionReader *pReader)
{
    size_t cLines = pReader->pLines ? pReader->pLines->lines.size() : 0;
    if (pReader->nLine != cLines) {
        Fail(pReader, INF_RULE_MISREAD, NULL, 0);
        return -1;
    }
    return 0;
}

/* A walk over every line of the section, counting them for the report:
 * 1 at a line, 0 past the last, -1 when the readings differ. Each walk
 * looks the section up once: under Wine every lookup passes over all
 * sections. */
int FirstLine(SectionReader *pReader, INFCONTEXT *pContext)
{
    pReader->nLine = 0;
    if (!SetupFindFirstLineW(pReader->pLoad->hInf, pReader->pszSection, NULL, pContext))
        return EndOfLines(pReader);
    pReader->nLine = 1;
    return CheckLine(pReader, pContext);
}

int NextLine(SectionReader *pReader, INFCONTEXT *pContext)
{
    if (!SetupFindNextLine(pContext, pContext))
        return EndOfLines(pReader);
    pReader->nLine++;
    return CheckLine(pReader, pContext);
}

/* A field as written, when it holds no substitution, must be what SetupAPI
 * hands out. */
static BOOL AgreesWithLines(const SectionReader *pReader, size_t iField, const WCHAR *pszValue)
{
    std::wstring written = InfLineField(pReader->pLoad->pRaw, CurrentLine(pReader), iField);
    return written.find(L'%') != std::wstring::npos || written == pszValue;
}

/* Reads the current line's key into pszKey, wide. A key too long for the
 * buffer is no key the format knows: it comes back as "", still a key. A
 * line with several values and no "=" has no key at all. (One value without
 * "=" is, to SetupAPI, its own key.) pszAnsi gets its spelling for reports.
 * SetupAPI must see a key where the library read one, and the same key. */
BOOL ReadKey(const SectionReader *pReader, INFCONTEXT *pContext, WCHAR *pszKey, DWORD cchKey, char *pszAnsi,
             size_t cbAnsi)
{
    const InfRawLine *pLine = CurrentLine(pReader);
    BOOL fWrittenKey = pLine->fKey || pLine->cFields == 1;
    pszKey[0] = L'\0';
    pszAnsi[0] = '\0';
    if (!SetupGetStringFieldW(pContext, 0, pszKey, cchKey, NULL)) {
        BOOL fTooLong = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
        pszKey[0] = L'\0';
        if (fTooLong != fWrittenKey)
            return Fail(pReader, INF_RULE_MISREAD, NULL, 0);
        return fTooLong || Fail(pReader, INF_RULE_NO_KEY, NULL, 0);
    }
    if (!fWrittenKey || !AgreesWithLines(pReader, 0, pszKey))
        return Fail(pReader, INF_RULE_MISREAD, NULL, 0);
    SpellAnsi(pszKey, pszAnsi, cbAnsi);
    return TRUE;
}

/* A line of a section that takes one key only: any other makes the file not
 * loadable, so a misspelt line cannot silently drop an item. */
BOOL ReadOnlyKey(const SectionReader *pReader, INFCONTEXT *pContext, const WCHAR *pszWanted, char *pszAnsi,
                 size_t cbAnsi)
{
    WCHAR szKey[INF_CB_SECTION];
    if (!ReadKey(pReader, pContext, szKey, INF_CB_SECTION, pszAnsi, cbAnsi))
        return FALSE;
    return InfNamesEqual(szKey, pszWanted) || Fail(pReader, INF_RULE_UNKNOWN_KEY, pszAnsi, 0);
}

/* Reads field nField whole into pszValue in the code page's own spelling:
 * a value over either buffer is refused, never cut. pWide, when given, gets
 * the value as SetupAPI holds it. */
BOOL ReadValue(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nField, char *pszValue, DWORD cbValue,
               const char *pszKey, BOOL fPath, std::wstring *pWide)
{
    WCHAR szWide[CCH_INF_STRING];
    pszValue[0] = '\0';
    if (!SetupGetStringFieldW(pContext, nField, szWide, CCH_INF_STRING, NULL))
        return Fail(pReader, GetLastError() == ERROR_INSUFFICIENT_BUFFER ? INF_RULE_TOO_LONG : INF_RULE_UNREADABLE,
                    pszKey, nField);
    const InfRawLine *pLine = CurrentLine(pReader);
    size_t iField = pLine->fKey ? nField : nField - 1;
    if (!AgreesWithLines(pReader, iField, szWide))
        return Fail(pReader, INF_RULE_MISREAD, pszKey, nField);
    if (!fPath && pReader->pLoad->pNotes)
        NoteDirectoryId(pReader->pLoad->pRaw, pLine, iField, pReader->pszDisplay, pszKey, pReader->pLoad->pNotes);
    if (!SpellAnsi(szWide, pszValue, cbValue))
        return Fail(pReader, INF_RULE_TOO_LONG, pszKey, nField);
    if (pWide)
        *pWide = szWide;
    return TRUE;
}

BOOL CheckFieldCount(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nWanted, const char *pszKey)
{
    if (SetupGetFieldCount(pContext) != nWanted)
        return Fail(pReader, INF_RULE_FIELD_COUNT, pszKey, 0);
    return TRUE;
}

/* A line naming a section: one field, a name SetupAPI can hold, and the
 * section must exist (empty is fine). The wide name is the one looked up. */
BOOL ReadSectionName(const SectionReader *pReader, INFCONTEXT *pContext, const char *pszKey, char *pszName,
                     DWORD cbName, std::wstring *pWide)
{
    if (!CheckFieldCount(pReader, pContext, 1, pszKey) ||
        !ReadValue(pReader, pContext, 1, pszName, cbName, pszKey, FALSE, pWide))
        return FALSE;
    if (pWide->size() >= INF_CB_SECTION)
        return Fail(pReader, INF_RULE_TOO_LONG, pszKey, 1);
    // The library's own reading says which sections exist; the walk of the
    // section then checks that SetupAPI holds the same lines.
    if (!InfFindLines(pReader->pLoad->pRaw, pWide->c_str()))
        return Fail(pReader, INF_RULE_MISSING_SECTION, pszName, 0);
    return TRUE;
}

SectionReader Reader(const LoadContext *pLoad, const WCHAR *pszSection, const char *pszDisplay)
{
    return SectionReader{pLoad, pszSection, pszDisplay, InfFindLines(pLoad->pRaw, pszSection), 0};
}
