#include "infmodel.h"

#include <setupapi.h>
#include <string.h>

#include <new>

void CopyWhole(char *pszDest, size_t cbDest, const char *pszSrc)
{
    size_t cch = strlen(pszSrc);
    if (cch >= cbDest)
        cch = 0;
    memcpy(pszDest, pszSrc, cch);
    pszDest[cch] = '\0';
}

/* Keys compare as SetupAPI compares them, without letter case; ours are ASCII. */
static BOOL KeyIs(const char *pszKey, const char *pszName)
{
    for (;; ++pszKey, ++pszName) {
        unsigned char a = (unsigned char)*pszKey;
        unsigned char b = (unsigned char)*pszName;
        if (a >= 'a' && a <= 'z')
            a = (unsigned char)(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = (unsigned char)(b - 'a' + 'A');
        if (a != b)
            return FALSE;
        if (a == '\0')
            return TRUE;
    }
}

/* The section being read and the line within it, for the error report. */
struct SectionReader {
    HINF hInf;
    const char *pszSection;
    UINT nLine; /* 1-based; 0 before the first line */
    InfLoadError *pError;
};

static BOOL Fail(const SectionReader *pReader, InfLoadRule rule, const char *pszItem, UINT nField)
{
    InfLoadError *pError = pReader->pError;
    pError->rule = rule;
    CopyWhole(pError->szSection, sizeof pError->szSection, pReader->pszSection);
    pError->lineKind = pReader->nLine ? INF_LINE_SECTION : INF_LINE_NONE;
    pError->nLine = pReader->nLine;
    pError->nField = nField;
    CopyWhole(pError->szItem, sizeof pError->szItem, pszItem ? pszItem : "");
    return FALSE;
}

/* Reads the current line's key into pszKey. A key too long for the buffer is
 * no key the format knows: it comes back as "", still a key. A line with
 * several values and no "=" has no key at all. (One value without "=" is,
 * to SetupAPI, its own key.) */
static BOOL ReadKey(const SectionReader *pReader, INFCONTEXT *pContext, char *pszKey, DWORD cbKey)
{
    DWORD cbNeeded = 0;
    if (!SetupGetStringFieldA(pContext, 0, NULL, 0, &cbNeeded))
        return Fail(pReader, INF_RULE_NO_KEY, NULL, 0);
    if (cbNeeded == 0 || cbNeeded > cbKey) {
        pszKey[0] = '\0';
        return TRUE;
    }
    if (!SetupGetStringFieldA(pContext, 0, pszKey, cbKey, NULL))
        return Fail(pReader, INF_RULE_UNREADABLE, NULL, 0);
    return TRUE;
}

/* Reads field nField whole into pszValue: the size SetupAPI needs is
 * measured first, so a value over the buffer is refused, never cut. */
static BOOL ReadValue(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nField, char *pszValue,
                      DWORD cbValue, const char *pszKey)
{
    DWORD cbNeeded = 0;
    if (!SetupGetStringFieldA(pContext, nField, NULL, 0, &cbNeeded) || cbNeeded == 0)
        return Fail(pReader, INF_RULE_UNREADABLE, pszKey, nField);
    if (cbNeeded > cbValue)
        return Fail(pReader, INF_RULE_TOO_LONG, pszKey, nField);
    if (!SetupGetStringFieldA(pContext, nField, pszValue, cbValue, NULL))
        return Fail(pReader, INF_RULE_UNREADABLE, pszKey, nField);
    return TRUE;
}

static BOOL CheckFieldCount(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nWanted, const char *pszKey)
{
    if (SetupGetFieldCount(pContext) != nWanted)
        return Fail(pReader, INF_RULE_FIELD_COUNT, pszKey, 0);
    return TRUE;
}

/* A line naming a section: one field, a name SetupAPI can hold, and the
 * section must exist (empty is fine). */
static BOOL ReadSectionName(const SectionReader *pReader, INFCONTEXT *pContext, const char *pszKey,
                            char *pszName, DWORD cbName)
{
    if (!CheckFieldCount(pReader, pContext, 1, pszKey) ||
        !ReadValue(pReader, pContext, 1, pszName, cbName, pszKey))
        return FALSE;
    if (SetupGetLineCountA(pReader->hInf, pszName) < 0)
        return Fail(pReader, INF_RULE_MISSING_SECTION, pszName, 0);
    return TRUE;
}

/* A walk over every line of the section, counting them for the report. */
static BOOL FirstLine(SectionReader *pReader, INFCONTEXT *pContext)
{
    pReader->nLine = 0;
    if (!SetupFindFirstLineA(pReader->hInf, pReader->pszSection, NULL, pContext))
        return FALSE;
    pReader->nLine = 1;
    return TRUE;
}

static BOOL NextLine(SectionReader *pReader, INFCONTEXT *pContext)
{
    if (!SetupFindNextLine(pContext, pContext))
        return FALSE;
    pReader->nLine++;
    return TRUE;
}

/* Key, Name and Description: at most once each, one field. */
struct TextItem {
    const char *pszKey;
    char *pszValue;
    DWORD cbValue;
    BOOL fSeen;
};

static BOOL LoadComponent(HINF hInf, InfComponent *pComponent, InfLoadError *pError)
{
    SectionReader reader = {hInf, pComponent->szSection, 0, pError};
    INFCONTEXT context;
    char szKey[INF_CB_SECTION];
    TextItem texts[] = {
        {"Key", pComponent->szKey, sizeof pComponent->szKey, FALSE},
        {"Name", pComponent->szName, sizeof pComponent->szName, FALSE},
        {"Description", pComponent->szDescription, sizeof pComponent->szDescription, FALSE},
    };

    for (BOOL fLine = FirstLine(&reader, &context); fLine; fLine = NextLine(&reader, &context)) {
        if (!ReadKey(&reader, &context, szKey, sizeof szKey))
            return FALSE;
        TextItem *pText = NULL;
        for (TextItem &text : texts)
            if (KeyIs(szKey, text.pszKey))
                pText = &text;

        if (pText) {
            if (pText->fSeen)
                return Fail(&reader, INF_RULE_DUPLICATE_KEY, szKey, 0);
            if (!CheckFieldCount(&reader, &context, 1, szKey) ||
                !ReadValue(&reader, &context, 1, pText->pszValue, pText->cbValue, szKey))
                return FALSE;
            pText->fSeen = TRUE;
        } else if (KeyIs(szKey, "Control") || KeyIs(szKey, "Library")) {
            InfPathEntry entry;
            if (!CheckFieldCount(&reader, &context, 1, szKey) ||
                !ReadValue(&reader, &context, 1, entry.szPath, sizeof entry.szPath, szKey))
                return FALSE;
            (KeyIs(szKey, "Control") ? pComponent->controls : pComponent->libraries).push_back(entry);
        } else if (KeyIs(szKey, "File")) {
            InfFileEntry entry;
            if (!CheckFieldCount(&reader, &context, 2, szKey) ||
                !ReadValue(&reader, &context, 1, entry.szDirectory, sizeof entry.szDirectory, szKey) ||
                !ReadValue(&reader, &context, 2, entry.szName, sizeof entry.szName, szKey))
                return FALSE;
            pComponent->files.push_back(entry);
        } else {
            return Fail(&reader, INF_RULE_UNKNOWN_KEY, szKey, 0);
        }
    }
    return TRUE;
}

static BOOL LoadGroup(HINF hInf, InfGroup *pGroup, InfLoadError *pError)
{
    SectionReader reader = {hInf, pGroup->szSection, 0, pError};
    INFCONTEXT context;
    char szKey[INF_CB_SECTION];

    for (BOOL fLine = FirstLine(&reader, &context); fLine; fLine = NextLine(&reader, &context)) {
        if (!ReadKey(&reader, &context, szKey, sizeof szKey))
            return FALSE;
        if (!KeyIs(szKey, "Component"))
            return Fail(&reader, INF_RULE_UNKNOWN_KEY, szKey, 0);
        // Every mention is an item of its own, with its own mark.
        pGroup->components.push_back(InfComponent{});
        InfComponent *pComponent = &pGroup->components.back();
        if (!ReadSectionName(&reader, &context, szKey, pComponent->szSection, sizeof pComponent->szSection) ||
            !LoadComponent(hInf, pComponent, pError))
            return FALSE;
    }
    return TRUE;
}

/* [Groups] takes Group lines only: a misspelt one must not drop a group. */
static BOOL LoadGroups(HINF hInf, InfModel *pModel, InfLoadError *pError)
{
    SectionReader reader = {hInf, "Groups", 0, pError};
    INFCONTEXT context;
    char szKey[INF_CB_SECTION];

    for (BOOL fLine = FirstLine(&reader, &context); fLine; fLine = NextLine(&reader, &context)) {
        if (!ReadKey(&reader, &context, szKey, sizeof szKey))
            return FALSE;
        if (!KeyIs(szKey, "Group"))
            return Fail(&reader, INF_RULE_UNKNOWN_KEY, szKey, 0);
        pModel->groups.push_back(InfGroup{});
        InfGroup *pGroup = &pModel->groups.back();
        if (!ReadSectionName(&reader, &context, szKey, pGroup->szSection, sizeof pGroup->szSection) ||
            !LoadGroup(hInf, pGroup, pError))
            return FALSE;
    }
    return TRUE;
}

/* [Setup] takes ProductKey exactly once and nothing else. */
static BOOL LoadSetup(HINF hInf, InfModel *pModel, InfLoadError *pError)
{
    SectionReader reader = {hInf, "Setup", 0, pError};
    INFCONTEXT context;
    char szKey[INF_CB_SECTION];
    BOOL fFound = FALSE;

    for (BOOL fLine = FirstLine(&reader, &context); fLine; fLine = NextLine(&reader, &context)) {
        if (!ReadKey(&reader, &context, szKey, sizeof szKey))
            return FALSE;
        if (!KeyIs(szKey, "ProductKey"))
            return Fail(&reader, INF_RULE_UNKNOWN_KEY, szKey, 0);
        if (fFound)
            return Fail(&reader, INF_RULE_DUPLICATE_KEY, szKey, 0);
        if (!CheckFieldCount(&reader, &context, 1, szKey) ||
            !ReadValue(&reader, &context, 1, pModel->szProductKey, sizeof pModel->szProductKey, szKey))
            return FALSE;
        fFound = TRUE;
    }
    if (!fFound) {
        reader.nLine = 0;
        return Fail(&reader, INF_RULE_NO_PRODUCT_KEY, "ProductKey", 0);
    }
    return TRUE;
}

void InfClearModel(InfModel *pModel)
{
    pModel->szProductKey[0] = '\0';
    std::vector<InfGroup>().swap(pModel->groups);
}

BOOL InfLoadModel(const char *pszPath, InfModel *pModel, InfLoadError *pError)
{
    InfLoadError scratch;
    char szFullPath[MAX_PATH];
    UINT nErrorLine = 0;
    BOOL fLoaded = FALSE;

    if (!pError)
        pError = &scratch;
    memset(pError, 0, sizeof *pError);
    InfClearModel(pModel);

    if (!pszPath) {
        pError->rule = INF_RULE_BAD_PATH;
        pError->dwError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // A bare file name would make SetupAPI look in the system's INF folder.
    DWORD cch = GetFullPathNameA(pszPath, sizeof szFullPath, szFullPath, NULL);
    if (cch == 0 || cch >= sizeof szFullPath) {
        pError->rule = INF_RULE_BAD_PATH;
        pError->dwError = cch ? ERROR_FILENAME_EXCED_RANGE : GetLastError();
        return FALSE;
    }
    if (GetFileAttributesA(szFullPath) == INVALID_FILE_ATTRIBUTES) {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) {
            pError->rule = INF_RULE_FILE_MISSING;
            pError->dwError = dwError;
            return FALSE;
        }
    }

    HINF hInf = SetupOpenInfFileA(szFullPath, NULL, INF_STYLE_WIN4, &nErrorLine);
    if (hInf == INVALID_HANDLE_VALUE) {
        pError->rule = INF_RULE_OPEN_FAILED;
        pError->dwError = GetLastError();
        pError->lineKind = nErrorLine ? INF_LINE_FILE : INF_LINE_NONE;
        pError->nLine = nErrorLine;
        return FALSE;
    }

    try {
        fLoaded = LoadSetup(hInf, pModel, pError) && LoadGroups(hInf, pModel, pError);
    } catch (const std::bad_alloc &) {
        memset(pError, 0, sizeof *pError);
        pError->rule = INF_RULE_NO_MEMORY;
        pError->dwError = ERROR_NOT_ENOUGH_MEMORY;
        fLoaded = FALSE;
    }
    SetupCloseInfFile(hInf);

    if (!fLoaded)
        InfClearModel(pModel);
    return fLoaded;
}

const char *InfLoadRuleText(InfLoadRule rule)
{
    switch (rule) {
    case INF_RULE_NONE:
        return "loaded";
    case INF_RULE_BAD_PATH:
        return "path has no usable full form";
    case INF_RULE_FILE_MISSING:
        return "file not found";
    case INF_RULE_OPEN_FAILED:
        return "SetupAPI cannot open the file";
    case INF_RULE_NO_PRODUCT_KEY:
        return "no ProductKey in [Setup]";
    case INF_RULE_NO_KEY:
        return "line without a key";
    case INF_RULE_UNKNOWN_KEY:
        return "unknown key";
    case INF_RULE_FIELD_COUNT:
        return "wrong number of fields";
    case INF_RULE_DUPLICATE_KEY:
        return "key given more than once";
    case INF_RULE_MISSING_SECTION:
        return "names a section that does not exist";
    case INF_RULE_TOO_LONG:
        return "value longer than its limit";
    case INF_RULE_UNREADABLE:
        return "SetupAPI cannot read the value";
    case INF_RULE_NO_MEMORY:
        return "out of memory";
    }
    return "unknown rule";
}
