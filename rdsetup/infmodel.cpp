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

// The longest value SetupAPI hands out, substitutions included, and its zero.
#define CCH_INF_STRING (MAX_INF_STRING_LENGTH + 2)

/* What every section reader shares. */
struct LoadContext {
    HINF hInf;
    const InfRawFile *pRaw;
    InfLoadError *pError;
    std::vector<InfNote> *pNotes;
    InfModel *pModel;
    ULONGLONG cComponents; /* stored so far, against the cap */
    ULONGLONG cEntries;
    /* Sections already read, by name, and where the model holds what they
     * gave: a section named again is copied from there, not read again, so
     * SetupAPI reads each line once however often it is named, and the
     * model is the only copy kept. */
    std::map<std::wstring, std::pair<size_t, size_t>> components; /* group, component */
    std::map<std::wstring, size_t> groups;
};

/* The section being read and the line within it, for the error report and
 * for comparing SetupAPI's reading of the line with the library's own. */
struct SectionReader {
    const LoadContext *pLoad;
    const WCHAR *pszSection;     /* as SetupAPI is asked for it */
    const char *pszDisplay;      /* as reports show it */
    const InfRawSection *pLines; /* the library's own reading; NULL when absent */
    UINT nLine;                  /* 1-based; 0 before the first line */
};

static BOOL Fail(const SectionReader *pReader, InfLoadRule rule, const char *pszItem, UINT nField)
{
    InfLoadError *pError = pReader->pLoad->pError;
    pError->rule = rule;
    CopyWhole(pError->szSection, sizeof pError->szSection, pReader->pszDisplay);
    pError->lineKind = pReader->nLine ? INF_LINE_SECTION : INF_LINE_NONE;
    pError->nLine = pReader->nLine;
    pError->nField = nField;
    CopyWhole(pError->szItem, sizeof pError->szItem, pszItem ? pszItem : "");
    return FALSE;
}

static const InfRawLine *CurrentLine(const SectionReader *pReader)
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
static int FirstLine(SectionReader *pReader, INFCONTEXT *pContext)
{
    pReader->nLine = 0;
    if (!SetupFindFirstLineW(pReader->pLoad->hInf, pReader->pszSection, NULL, pContext))
        return EndOfLines(pReader);
    pReader->nLine = 1;
    return CheckLine(pReader, pContext);
}

static int NextLine(SectionReader *pReader, INFCONTEXT *pContext)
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
static BOOL ReadKey(const SectionReader *pReader, INFCONTEXT *pContext, WCHAR *pszKey, DWORD cchKey, char *pszAnsi,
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
static BOOL ReadOnlyKey(const SectionReader *pReader, INFCONTEXT *pContext, const WCHAR *pszWanted, char *pszAnsi,
                        size_t cbAnsi)
{
    WCHAR szKey[INF_CB_SECTION];
    if (!ReadKey(pReader, pContext, szKey, INF_CB_SECTION, pszAnsi, cbAnsi))
        return FALSE;
    return InfNamesEqual(szKey, pszWanted) || Fail(pReader, INF_RULE_UNKNOWN_KEY, pszAnsi, 0);
}

/* A value that is no path holding %<number>%: the machine decides what it reads. */
static void NoteDirectoryId(const SectionReader *pReader, size_t iField, const char *pszKey)
{
    std::vector<InfNote> *pNotes = pReader->pLoad->pNotes;
    if (!pNotes)
        return;
    const InfRawFile *pRaw = pReader->pLoad->pRaw;
    std::wstring id = InfFindDirectoryId(pRaw, InfLineField(pRaw, CurrentLine(pReader), iField));
    if (id.empty())
        return;
    InfNote note;
    memset(&note, 0, sizeof note);
    note.kind = INF_NOTE_DIRECTORY_ID;
    CopyWhole(note.szSection, sizeof note.szSection, pReader->pszDisplay);
    note.nFileLine = CurrentLine(pReader)->nFileLine;
    CopyWhole(note.szItem, sizeof note.szItem, pszKey);
    SpellAnsi(id.c_str(), note.szText, sizeof note.szText);
    pNotes->push_back(note);
}

/* Reads field nField whole into pszValue in the code page's own spelling:
 * a value over either buffer is refused, never cut. pWide, when given, gets
 * the value as SetupAPI holds it. */
static BOOL ReadValue(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nField, char *pszValue, DWORD cbValue,
                      const char *pszKey, BOOL fPath, std::wstring *pWide = NULL)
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
    if (!fPath)
        NoteDirectoryId(pReader, iField, pszKey);
    if (!SpellAnsi(szWide, pszValue, cbValue))
        return Fail(pReader, INF_RULE_TOO_LONG, pszKey, nField);
    if (pWide)
        *pWide = szWide;
    return TRUE;
}

static BOOL CheckFieldCount(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nWanted, const char *pszKey)
{
    if (SetupGetFieldCount(pContext) != nWanted)
        return Fail(pReader, INF_RULE_FIELD_COUNT, pszKey, 0);
    return TRUE;
}

/* A line naming a section: one field, a name SetupAPI can hold, and the
 * section must exist (empty is fine). The wide name is the one looked up. */
static BOOL ReadSectionName(const SectionReader *pReader, INFCONTEXT *pContext, const char *pszKey, char *pszName,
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

static SectionReader Reader(const LoadContext *pLoad, const WCHAR *pszSection, const char *pszDisplay)
{
    return SectionReader{pLoad, pszSection, pszDisplay, InfFindLines(pLoad->pRaw, pszSection), 0};
}

static ULONGLONG AddCapped(ULONGLONG a, ULONGLONG b)
{
    return a > ~0ULL - b ? ~0ULL : a + b;
}

struct SectionTally {
    ULONGLONG cComponents;
    ULONGLONG cEntries;
};

typedef std::map<std::wstring, SectionTally> TallyMemo;

/* The key of the current line is one of the names given. */
static BOOL LineKeyIsOneOf(INFCONTEXT *pContext, const WCHAR *const *ppszNames, size_t cNames)
{
    WCHAR szKey[INF_CB_SECTION];
    if (!SetupGetStringFieldW(pContext, 0, szKey, INF_CB_SECTION, NULL))
        return FALSE;
    for (size_t i = 0; i < cNames; ++i)
        if (InfNamesEqual(szKey, ppszNames[i]))
            return TRUE;
    return FALSE;
}

/* How many items the file makes, each mention counted, for the report on a
 * file over the cap: each section is read once, however often it is named,
 * so a file that multiplies its sections is counted in the time its text
 * takes. */
static SectionTally TallySection(HINF hInf, const std::wstring &section, BOOL fGroup, TallyMemo *pComponents,
                                 TallyMemo *pGroups)
{
    static const WCHAR *const s_rgszEntries[] = {L"Control", L"Library", L"File"};
    static const WCHAR *const s_rgszComponent[] = {L"Component"};
    TallyMemo *pMemo = fGroup ? pGroups : pComponents;
    auto found = pMemo->find(section);
    if (found != pMemo->end())
        return found->second;

    SectionTally tally = {0, 0};
    INFCONTEXT context;
    for (BOOL fLine = SetupFindFirstLineW(hInf, section.c_str(), NULL, &context); fLine;
         fLine = SetupFindNextLine(&context, &context)) {
        if (!fGroup) {
            if (LineKeyIsOneOf(&context, s_rgszEntries, 3))
                tally.cEntries = AddCapped(tally.cEntries, 1);
            continue;
        }
        WCHAR szName[INF_CB_SECTION];
        if (!LineKeyIsOneOf(&context, s_rgszComponent, 1) ||
            !SetupGetStringFieldW(&context, 1, szName, INF_CB_SECTION, NULL))
            continue;
        SectionTally component = TallySection(hInf, szName, FALSE, pComponents, pGroups);
        tally.cComponents = AddCapped(tally.cComponents, 1);
        tally.cEntries = AddCapped(tally.cEntries, component.cEntries);
    }
    (*pMemo)[section] = tally;
    return tally;
}

/* The file makes more than the model holds: the report gives its count. */
static BOOL OverCap(const LoadContext *pLoad, InfLoadRule rule)
{
    static const WCHAR *const s_rgszGroup[] = {L"Group"};
    TallyMemo components, groups;
    SectionTally total = {0, 0};
    INFCONTEXT context;
    for (BOOL fLine = SetupFindFirstLineW(pLoad->hInf, L"Groups", NULL, &context); fLine;
         fLine = SetupFindNextLine(&context, &context)) {
        WCHAR szName[INF_CB_SECTION];
        if (!LineKeyIsOneOf(&context, s_rgszGroup, 1) ||
            !SetupGetStringFieldW(&context, 1, szName, INF_CB_SECTION, NULL))
            continue;
        SectionTally group = TallySection(pLoad->hInf, szName, TRUE, &components, &groups);
        total.cComponents = AddCapped(total.cComponents, group.cComponents);
        total.cEntries = AddCapped(total.cEntries, group.cEntries);
    }
    InfLoadError *pError = pLoad->pError;
    memset(pError, 0, sizeof *pError);
    pError->rule = rule;
    if (rule == INF_RULE_TOO_MANY_COMPONENTS) {
        pError->nCount = total.cComponents > pLoad->cComponents ? total.cComponents : pLoad->cComponents;
        pError->nLimit = INF_MAX_COMPONENTS;
    } else {
        pError->nCount = total.cEntries > pLoad->cEntries ? total.cEntries : pLoad->cEntries;
        pError->nLimit = INF_MAX_ENTRIES;
    }
    CopyWhole(pError->szSection, sizeof pError->szSection, "Groups");
    return FALSE;
}

/* Counted as they are stored, so no more than the cap is ever held. */
static BOOL CountComponents(LoadContext *pLoad, size_t cComponents)
{
    pLoad->cComponents += cComponents;
    return pLoad->cComponents <= INF_MAX_COMPONENTS || OverCap(pLoad, INF_RULE_TOO_MANY_COMPONENTS);
}

static BOOL CountEntries(LoadContext *pLoad, size_t cEntries)
{
    pLoad->cEntries += cEntries;
    return pLoad->cEntries <= INF_MAX_ENTRIES || OverCap(pLoad, INF_RULE_TOO_MANY_ENTRIES);
}

static size_t EntriesOf(const InfComponent &component)
{
    return component.controls.size() + component.libraries.size() + component.files.size();
}

/* Key, Name and Description: at most once each, one field. */
struct TextItem {
    const WCHAR *pszKey;
    char *pszValue;
    DWORD cbValue;
    BOOL fSeen;
};

/* How many lines of the section, as the library read them, have that key. */
static size_t LinesKeyed(const SectionReader *pReader, const WCHAR *pszKey)
{
    size_t n = 0;
    if (pReader->pLines)
        for (const InfRawLine &line : pReader->pLines->lines)
            n += line.fKey && InfNamesEqual(InfLineField(pReader->pLoad->pRaw, &line, 0).c_str(), pszKey);
    return n;
}

/* Room for the entries the section's lines name, when they fit the cap, so
 * no list holds more than its entries. */
static void ReserveEntries(const SectionReader *pReader, InfComponent *pComponent)
{
    size_t cControls = LinesKeyed(pReader, L"Control"), cLibraries = LinesKeyed(pReader, L"Library"),
           cFiles = LinesKeyed(pReader, L"File");
    if (pReader->pLoad->cEntries + cControls + cLibraries + cFiles > INF_MAX_ENTRIES)
        return;
    pComponent->controls.reserve(cControls);
    pComponent->libraries.reserve(cLibraries);
    pComponent->files.reserve(cFiles);
}

static BOOL LoadComponent(LoadContext *pLoad, InfComponent *pComponent, const std::wstring &section)
{
    SectionReader reader = Reader(pLoad, section.c_str(), pComponent->szSection);
    ReserveEntries(&reader, pComponent);
    INFCONTEXT context;
    WCHAR szKey[INF_CB_SECTION];
    char szAnsiKey[INF_CB_SECTION];
    TextItem texts[] = {
        {L"Key", pComponent->szKey, sizeof pComponent->szKey, FALSE},
        {L"Name", pComponent->szName, sizeof pComponent->szName, FALSE},
        {L"Description", pComponent->szDescription, sizeof pComponent->szDescription, FALSE},
    };

    int rc;
    for (rc = FirstLine(&reader, &context); rc > 0; rc = NextLine(&reader, &context)) {
        if (!ReadKey(&reader, &context, szKey, INF_CB_SECTION, szAnsiKey, sizeof szAnsiKey))
            return FALSE;
        TextItem *pText = NULL;
        for (TextItem &text : texts)
            if (InfNamesEqual(szKey, text.pszKey))
                pText = &text;

        if (pText) {
            if (pText->fSeen)
                return Fail(&reader, INF_RULE_DUPLICATE_KEY, szAnsiKey, 0);
            if (!CheckFieldCount(&reader, &context, 1, szAnsiKey) ||
                !ReadValue(&reader, &context, 1, pText->pszValue, pText->cbValue, szAnsiKey, FALSE))
                return FALSE;
            pText->fSeen = TRUE;
        } else if (InfNamesEqual(szKey, L"Control") || InfNamesEqual(szKey, L"Library")) {
            InfPathEntry entry;
            if (!CountEntries(pLoad, 1) || !CheckFieldCount(&reader, &context, 1, szAnsiKey) ||
                !ReadValue(&reader, &context, 1, entry.szPath, sizeof entry.szPath, szAnsiKey, TRUE))
                return FALSE;
            (InfNamesEqual(szKey, L"Control") ? pComponent->controls : pComponent->libraries).push_back(entry);
        } else if (InfNamesEqual(szKey, L"File")) {
            InfFileEntry entry;
            if (!CountEntries(pLoad, 1) || !CheckFieldCount(&reader, &context, 2, szAnsiKey) ||
                !ReadValue(&reader, &context, 1, entry.szDirectory, sizeof entry.szDirectory, szAnsiKey, TRUE) ||
                !ReadValue(&reader, &context, 2, entry.szName, sizeof entry.szName, szAnsiKey, TRUE))
                return FALSE;
            pComponent->files.push_back(entry);
        } else {
            return Fail(&reader, INF_RULE_UNKNOWN_KEY, szAnsiKey, 0);
        }
    }
    return rc == 0;
}

static BOOL LoadGroup(LoadContext *pLoad, size_t iGroup, const std::wstring &section)
{
    InfGroup *pGroup = &pLoad->pModel->groups[iGroup];
    SectionReader reader = Reader(pLoad, section.c_str(), pGroup->szSection);
    INFCONTEXT context;
    char szAnsiKey[INF_CB_SECTION];
    if (reader.pLines && reader.pLines->lines.size() <= INF_MAX_COMPONENTS - pLoad->cComponents)
        pGroup->components.reserve(reader.pLines->lines.size());

    int rc;
    for (rc = FirstLine(&reader, &context); rc > 0; rc = NextLine(&reader, &context)) {
        if (!ReadOnlyKey(&reader, &context, L"Component", szAnsiKey, sizeof szAnsiKey) || !CountComponents(pLoad, 1))
            return FALSE;
        // Every mention is an item of its own, with its own mark.
        pGroup->components.push_back(InfComponent{});
        InfComponent *pComponent = &pGroup->components.back();
        std::wstring name;
        if (!ReadSectionName(&reader, &context, szAnsiKey, pComponent->szSection, sizeof pComponent->szSection, &name))
            return FALSE;
        auto read = pLoad->components.find(name);
        if (read != pLoad->components.end()) {
            const InfComponent &first = pLoad->pModel->groups[read->second.first].components[read->second.second];
            if (!CountEntries(pLoad, EntriesOf(first)))
                return FALSE;
            *pComponent = first;
            continue;
        }
        if (!LoadComponent(pLoad, pComponent, name))
            return FALSE;
        pLoad->components.emplace(name, std::make_pair(iGroup, pGroup->components.size() - 1));
    }
    return rc == 0;
}

/* [Groups] takes Group lines only. */
static BOOL LoadGroups(LoadContext *pLoad, InfModel *pModel)
{
    SectionReader reader = Reader(pLoad, L"Groups", "Groups");
    INFCONTEXT context;
    char szAnsiKey[INF_CB_SECTION];
    size_t cLines = reader.pLines ? reader.pLines->lines.size() : 0;
    if (cLines <= INF_MAX_GROUPS)
        pModel->groups.reserve(cLines);

    int rc;
    for (rc = FirstLine(&reader, &context); rc > 0; rc = NextLine(&reader, &context)) {
        if (!ReadOnlyKey(&reader, &context, L"Group", szAnsiKey, sizeof szAnsiKey))
            return FALSE;
        // Counted as they are stored, as components and entries are.
        if (pModel->groups.size() == INF_MAX_GROUPS) {
            InfLoadError *pError = pLoad->pError;
            memset(pError, 0, sizeof *pError);
            pError->rule = INF_RULE_TOO_MANY_GROUPS;
            CopyWhole(pError->szSection, sizeof pError->szSection, "Groups");
            pError->nCount = cLines;
            pError->nLimit = INF_MAX_GROUPS;
            return FALSE;
        }
        pModel->groups.push_back(InfGroup{});
        InfGroup *pGroup = &pModel->groups.back();
        std::wstring name;
        if (!ReadSectionName(&reader, &context, szAnsiKey, pGroup->szSection, sizeof pGroup->szSection, &name))
            return FALSE;
        auto read = pLoad->groups.find(name);
        if (read != pLoad->groups.end()) {
            const std::vector<InfComponent> &first = pModel->groups[read->second].components;
            size_t cEntries = 0;
            for (const InfComponent &component : first)
                cEntries += EntriesOf(component);
            if (!CountComponents(pLoad, first.size()) || !CountEntries(pLoad, cEntries))
                return FALSE;
            pGroup->components = first;
            continue;
        }
        if (!LoadGroup(pLoad, pModel->groups.size() - 1, name))
            return FALSE;
        pLoad->groups.emplace(name, pModel->groups.size() - 1);
    }
    return rc == 0;
}

/* [Setup] takes ProductKey exactly once and nothing else. */
static BOOL LoadSetup(const LoadContext *pLoad, InfModel *pModel)
{
    SectionReader reader = Reader(pLoad, L"Setup", "Setup");
    INFCONTEXT context;
    char szAnsiKey[INF_CB_SECTION];
    BOOL fFound = FALSE;

    int rc;
    for (rc = FirstLine(&reader, &context); rc > 0; rc = NextLine(&reader, &context)) {
        if (!ReadOnlyKey(&reader, &context, L"ProductKey", szAnsiKey, sizeof szAnsiKey))
            return FALSE;
        if (fFound)
            return Fail(&reader, INF_RULE_DUPLICATE_KEY, szAnsiKey, 0);
        if (!CheckFieldCount(&reader, &context, 1, szAnsiKey) ||
            !ReadValue(&reader, &context, 1, pModel->szProductKey, sizeof pModel->szProductKey, szAnsiKey, FALSE))
            return FALSE;
        fFound = TRUE;
    }
    if (rc < 0)
        return FALSE;
    if (!fFound) {
        reader.nLine = 0;
        return Fail(&reader, INF_RULE_NO_PRODUCT_KEY, "ProductKey", 0);
    }
    return TRUE;
}

/* Sections such as [Strings.0409]: Windows substitutes from them before
 * [Strings], Wine never does. */
static void NoteLocaleStrings(const InfRawFile *pRaw, std::vector<InfNote> *pNotes)
{
    static const WCHAR s_szPrefix[] = L"STRINGS.";
    const size_t cchPrefix = sizeof s_szPrefix / sizeof s_szPrefix[0] - 1;
    for (const auto &named : pRaw->index) {
        if (named.first.compare(0, cchPrefix, s_szPrefix) != 0)
            continue;
        InfNote note;
        memset(&note, 0, sizeof note);
        note.kind = INF_NOTE_LOCALE_STRINGS;
        SpellAnsi(pRaw->sections[named.second].name.c_str(), note.szSection, sizeof note.szSection);
        pNotes->push_back(note);
    }
}

void InfClearModel(InfModel *pModel)
{
    pModel->szProductKey[0] = '\0';
    std::vector<InfGroup>().swap(pModel->groups);
}

BOOL InfLoadModel(const char *pszPath, InfModel *pModel, InfLoadError *pError, std::vector<InfNote> *pNotes)
{
    std::wstring path;
    if (pszPath) {
        int cch = MultiByteToWideChar(CP_ACP, 0, pszPath, -1, NULL, 0);
        path.assign(cch > 0 ? cch : 1, L'\0');
        if (cch > 0)
            MultiByteToWideChar(CP_ACP, 0, pszPath, -1, &path[0], cch);
    }
    return InfLoadModelW(pszPath ? path.c_str() : NULL, pModel, pError, pNotes);
}

BOOL InfLoadModelW(const WCHAR *pszPath, InfModel *pModel, InfLoadError *pError, std::vector<InfNote> *pNotes)
{
    InfLoadError scratch;
    WCHAR szFullPath[MAX_PATH];
    UINT nErrorLine = 0;
    BOOL fLoaded = FALSE;

    if (!pError)
        pError = &scratch;
    memset(pError, 0, sizeof *pError);
    InfClearModel(pModel);
    if (pNotes)
        pNotes->clear();

    if (!pszPath) {
        pError->rule = INF_RULE_BAD_PATH;
        pError->dwError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // A bare file name would make SetupAPI look in the system's INF folder.
    DWORD cch = GetFullPathNameW(pszPath, MAX_PATH, szFullPath, NULL);
    if (cch == 0 || cch >= MAX_PATH) {
        pError->rule = INF_RULE_BAD_PATH;
        pError->dwError = cch ? ERROR_FILENAME_EXCED_RANGE : GetLastError();
        return FALSE;
    }
    // Held open against writers, so SetupAPI and the library read one text.
    HANDLE hFile =
        CreateFileW(szFullPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        DWORD dwError = GetLastError();
        BOOL fMissing = dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
        pError->rule = fMissing ? INF_RULE_FILE_MISSING : INF_RULE_OPEN_FAILED;
        pError->dwError = dwError;
        return FALSE;
    }

    // The library's own reading comes first: SetupAPI under Wine is slow on
    // a file of very many sections before anything of it is read.
    HINF hInf = INVALID_HANDLE_VALUE;
    try {
        InfRawFile raw;
        if (InfReadLines(hFile, &raw, pError)) {
            hInf = SetupOpenInfFileW(szFullPath, NULL, INF_STYLE_WIN4, &nErrorLine);
            if (hInf == INVALID_HANDLE_VALUE) {
                pError->rule = INF_RULE_OPEN_FAILED;
                pError->dwError = GetLastError();
                pError->lineKind = nErrorLine ? INF_LINE_FILE : INF_LINE_NONE;
                pError->nLine = nErrorLine;
            } else if (raw.nSyntaxLine) {
                pError->rule = INF_RULE_MISREAD;
                pError->lineKind = INF_LINE_FILE;
                pError->nLine = raw.nSyntaxLine;
            } else {
                LoadContext load = {hInf, &raw, pError, pNotes, pModel, 0, 0, {}, {}};
                fLoaded = LoadSetup(&load, pModel) && LoadGroups(&load, pModel);
                if (fLoaded && pNotes)
                    NoteLocaleStrings(&raw, pNotes);
            }
        }
    } catch (const std::bad_alloc &) {
        memset(pError, 0, sizeof *pError);
        pError->rule = INF_RULE_NO_MEMORY;
        pError->dwError = ERROR_NOT_ENOUGH_MEMORY;
        fLoaded = FALSE;
    }
    if (hInf != INVALID_HANDLE_VALUE)
        SetupCloseInfFile(hInf);
    CloseHandle(hFile);

    if (!fLoaded) {
        InfClearModel(pModel);
        if (pNotes)
            pNotes->clear();
    }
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
    case INF_RULE_READ_FAILED:
        return "the file cannot be read";
    case INF_RULE_FIELD_CUT:
        return "field the parser would cut";
    case INF_RULE_LINE_CUT:
        return "line the parser may cut";
    case INF_RULE_MISREAD:
        return "SetupAPI reads the line otherwise";
    case INF_RULE_TOO_MANY_COMPONENTS:
        return "more components than the model holds";
    case INF_RULE_TOO_MANY_ENTRIES:
        return "more entries than the model holds";
    case INF_RULE_TOO_MANY_SECTIONS:
        return "more sections than the library reads";
    case INF_RULE_TOO_MANY_LOOKUPS:
        return "more string look-ups than allowed";
    case INF_RULE_FILE_TOO_LARGE:
        return "file larger than the library reads";
    case INF_RULE_TOO_MANY_GROUPS:
        return "more groups than the model holds";
    case INF_RULE_TOO_MANY_SECTION_CHARS:
        return "more section-name characters than allowed";
    case INF_RULE_TOO_MANY_LOOKUP_CHARS:
        return "more look-up characters than allowed";
    case INF_RULE_COUNT:
        break;
    }
    return "unknown rule";
}
