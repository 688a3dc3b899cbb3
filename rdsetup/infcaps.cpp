// infcaps.cpp: the model's caps (infrules.h). Groups, components and entries
// are counted as they are stored, so no more than a cap is ever held; a file
// over one is reported with its own count, tallied from SetupAPI's lines.
// Exports CountComponents, CountEntries and RoomForGroup (infload.h).
#include "infload.h"

#include <string.h>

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

/* A cap passed, reported against [Groups], where the count starts. */
static BOOL ReportCap(InfLoadError *pError, InfLoadRule rule, ULONGLONG nCount, ULONGLONG nLimit)
{
    memset(pError, 0, sizeof *pError);
    pError->rule = rule;
    JoinStrings(pError->szSection, sizeof pError->szSection, "Groups", NULL); // fits: a name of the format
    pError->nCount = nCount;
    pError->nLimit = nLimit;
    return FALSE;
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
    if (rule == INF_RULE_TOO_MANY_COMPONENTS)
        return ReportCap(pLoad->pError, rule,
                         total.cComponents > pLoad->cComponents ? total.cComponents : pLoad->cComponents,
                         INF_MAX_COMPONENTS);
    return ReportCap(pLoad->pError, rule, total.cEntries > pLoad->cEntries ? total.cEntries : pLoad->cEntries,
                     INF_MAX_ENTRIES);
}

/* Counted as they are stored, so no more than the cap is ever held. */
BOOL CountComponents(LoadContext *pLoad, size_t cComponents)
{
    pLoad->cComponents += cComponents;
    return pLoad->cComponents <= INF_MAX_COMPONENTS || OverCap(pLoad, INF_RULE_TOO_MANY_COMPONENTS);
}

BOOL CountEntries(LoadContext *pLoad, size_t cEntries)
{
    pLoad->cEntries += cEntries;
    return pLoad->cEntries <= INF_MAX_ENTRIES || OverCap(pLoad, INF_RULE_TOO_MANY_ENTRIES);
}

/* Groups are counted as they are stored, as components and entries are. */
BOOL RoomForGroup(const LoadContext *pLoad, size_t cLines)
{
    return pLoad->pModel->groups.size() != INF_MAX_GROUPS ||
           ReportCap(pLoad->pError, INF_RULE_TOO_MANY_GROUPS, cLines, INF_MAX_GROUPS);
}
