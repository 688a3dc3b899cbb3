// infload.cpp: the loaders. The file is opened and held against writers, the
// library's own reading of its lines (inflines.h) made, SetupAPI's opened
// beside it, and then [Setup] and [Groups] read, each group and component
// once however often it is named, into the model. Exports InfLoadModel,
// InfLoadModelW and InfClearModel (infmodel.h).
#include "infload.h"

#include <string.h>

#include <new>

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
        if (!RoomForGroup(pLoad, cLines))
            return FALSE;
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
