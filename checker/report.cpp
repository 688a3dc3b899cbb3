// report.cpp: everything the checker prints of a value, a load and a dry run.
// Every value is shown with its control characters escaped (ESC as \x1B), so
// no value can hide or rewrite what the terminal shows. Exports the calls of
// report.h.
#include "report.h"

#include <setupapi.h>
#include <stdio.h>
#include <string.h>

// Characters a terminal acts on rather than shows: C0 and C1 controls, DEL,
// line and paragraph separators, and the marks that reorder text.
static BOOL IsControl(WCHAR ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029 || ch == 0x200E || ch == 0x200F ||
           (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

// The value as printed: every control character written as \xHH (or \uHHHH
// past U+00FF), the rest in the code page as it came.
std::string Shown(const char *psz)
{
    std::string out;
    int cch = MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
    if (cch <= 0)
        return out;
    std::wstring wide(cch, L'\0');
    MultiByteToWideChar(CP_ACP, 0, psz, -1, &wide[0], cch);
    wide.resize(cch - 1);
    size_t run = 0;
    for (size_t i = 0; i <= wide.size(); ++i) {
        if (i < wide.size() && !IsControl(wide[i]))
            continue;
        if (i > run) {
            int cb = WideCharToMultiByte(CP_ACP, 0, &wide[run], (int)(i - run), NULL, 0, NULL, NULL);
            std::string part(cb > 0 ? cb : 0, '\0');
            if (cb > 0)
                WideCharToMultiByte(CP_ACP, 0, &wide[run], (int)(i - run), &part[0], cb, NULL, NULL);
            out += part;
        }
        if (i < wide.size()) {
            char sz[8];
            snprintf(sz, sizeof sz, wide[i] < 0x100 ? "\\x%02X" : "\\u%04X", (unsigned)wide[i]);
            out += sz;
        }
        run = i + 1;
    }
    return out;
}

// A wide name as the library spells values: "?" for what the code page lacks.
std::string ShownWide(const WCHAR *psz)
{
    std::string ansi(4 * wcslen(psz) + 1, '\0');
    SpellAnsi(psz, &ansi[0], ansi.size());
    return Shown(ansi.c_str());
}

// Errors in hexadecimal, as Windows and SetupAPI define them, with the names
// a reader looks up.
static void PrintError(DWORD dwError)
{
    static const struct {
        DWORD dwError;
        const char *pszName;
    } s_rgNames[] = {
        {ERROR_INVALID_FUNCTION, "ERROR_INVALID_FUNCTION"},
        {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
        {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
        {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
        {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
        {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
        {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
        {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
        {ERROR_INSUFFICIENT_BUFFER, "ERROR_INSUFFICIENT_BUFFER"},
        {ERROR_INVALID_NAME, "ERROR_INVALID_NAME"},
        {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE"},
        {ERROR_FILE_TOO_LARGE, "ERROR_FILE_TOO_LARGE"},
        {ERROR_EXPECTED_SECTION_NAME, "ERROR_EXPECTED_SECTION_NAME"},
        {ERROR_BAD_SECTION_NAME_LINE, "ERROR_BAD_SECTION_NAME_LINE"},
        {ERROR_SECTION_NAME_TOO_LONG, "ERROR_SECTION_NAME_TOO_LONG"},
        {ERROR_GENERAL_SYNTAX, "ERROR_GENERAL_SYNTAX"},
        {ERROR_WRONG_INF_STYLE, "ERROR_WRONG_INF_STYLE"},
        {ERROR_SECTION_NOT_FOUND, "ERROR_SECTION_NOT_FOUND"},
        {ERROR_LINE_NOT_FOUND, "ERROR_LINE_NOT_FOUND"},
    };
    printf(", error 0x%08lX", (unsigned long)dwError);
    for (const auto &named : s_rgNames)
        if (named.dwError == dwError)
            printf(" (%s)", named.pszName);
}

void PrintLoadError(const WCHAR *pszPath, const InfLoadError *pErr)
{
    printf("%s: not loadable: %s", ShownWide(pszPath).c_str(), InfLoadRuleText(pErr->rule));
    if (pErr->szItem[0])
        printf(" (%s)", Shown(pErr->szItem).c_str());
    if (pErr->szSection[0])
        printf(", in [%s]", Shown(pErr->szSection).c_str());
    if (pErr->lineKind == INF_LINE_SECTION)
        printf(", line %u of the section", pErr->nLine);
    else if (pErr->lineKind == INF_LINE_FILE)
        printf(", line %u of the file", pErr->nLine);
    switch (pErr->rule) {
    case INF_RULE_FIELD_CUT:
        if (pErr->nField)
            printf(", field %u", pErr->nField);
        else
            printf(", the key");
        printf(": %llu characters as written; SetupAPI's parser cuts a field at %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_LINE_CUT:
        printf(": %llu characters as written; a parser may cut a line at %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_GROUPS:
    case INF_RULE_TOO_MANY_COMPONENTS:
    case INF_RULE_TOO_MANY_ENTRIES:
    case INF_RULE_TOO_MANY_SECTIONS:
        printf(": %llu, at most %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_SECTION_CHARS:
        printf(": %llu (the characters of the names in the section headers so far), at most %llu", pErr->nCount,
               pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_LOOKUPS:
        printf(": %llu (each %%name%% outside [Strings] times the lines of [Strings]), at most %llu", pErr->nCount,
               pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_LOOKUP_CHARS:
        printf(": %llu (the characters of each %%name%% outside [Strings] times the lines of [Strings]), at most %llu",
               pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_FILE_TOO_LARGE:
        printf(": %llu bytes, at most %llu (%llu in UTF-16)", pErr->nCount, pErr->nLimit, 2 * pErr->nLimit);
        break;
    default:
        if (pErr->nField)
            printf(", field %u", pErr->nField);
    }
    if (pErr->dwError)
        PrintError(pErr->dwError);
    printf("\n");
}

void PrintModel(const InfModel *pModel)
{
    printf("product key  %s\n", Shown(pModel->szProductKey).c_str());
    for (const InfGroup &g : pModel->groups) {
        printf("group [%s]\n", Shown(g.szSection).c_str());
        for (const InfComponent &c : g.components) {
            printf("  component [%s]  key \"%s\"  name \"%s\"  description \"%s\"\n", Shown(c.szSection).c_str(),
                   Shown(c.szKey).c_str(), Shown(c.szName).c_str(), Shown(c.szDescription).c_str());
            for (const InfPathEntry &e : c.controls)
                printf("    control  %s\n", Shown(e.szPath).c_str());
            for (const InfPathEntry &e : c.libraries)
                printf("    library  %s\n", Shown(e.szPath).c_str());
            for (const InfFileEntry &e : c.files)
                printf("    file     %s, %s\n", Shown(e.szDirectory).c_str(), Shown(e.szName).c_str());
        }
    }
}

void PrintNotes(const std::vector<InfNote> &notes)
{
    for (const InfNote &n : notes) {
        if (n.kind == INF_NOTE_DIRECTORY_ID)
            printf("warning: [%s] line %u of the file, %s: %s is a directory id that SetupAPI replaces with a "
                   "folder of the machine (or of where the file lies), so the value differs between machines\n",
                   Shown(n.szSection).c_str(), n.nFileLine, Shown(n.szItem).c_str(), Shown(n.szText).c_str());
        else
            printf("warning: [%s]: Windows takes strings from a locale section like this one before [Strings] "
                   "(Wine never does), so values can differ between machines\n",
                   Shown(n.szSection).c_str());
    }
}

void PrintStop(const char *pszWhy, const char *pszBox)
{
    printf("\nThe uninstaller would stop here: %s; it shows \"%s\" and exits with -1\n", pszWhy, Shown(pszBox).c_str());
}

void PassOver(const char *pszWhat, PATH_VERDICT verdict, const char *pszDetail)
{
    printf("  pass over   %s  (%s%s%s)\n", Shown(pszWhat).c_str(), DescribeVerdict(verdict), pszDetail ? ": " : "",
           pszDetail ? pszDetail : "");
}

// Why an entry acted on cannot be acted on as it stands now.
static std::string TargetNote(const ENTRY_TARGET *pTarget)
{
    char sz[96];
    switch (pTarget->open) {
    case OPENED:
        return "";
    case OPEN_ABSENT:
        return "  (not there)";
    default:
        snprintf(sz, sizeof sz, "  (cannot be deleted now: in use, read-only or refused, error %lu)",
                 (unsigned long)pTarget->dwError);
        return sz;
    }
}

void ReportComponent(void *pContext, BOOL fInstalled)
{
    char szName[INF_CB_NAME] = "";
    char szDescription[INF_CB_DESCRIPTION] = "";
    InfGetComponentName(szName);
    InfGetComponentDescription(szDescription);
    *(size_t *)pContext += fInstalled ? 1 : 0;
    printf("  %-13s %s - %s\n", fInstalled ? "installed" : "not installed", Shown(szName).c_str(),
           Shown(szDescription).c_str());
}

void ReportUnregistration(void *pContext, const PLAN_REGISTRATION *pEntry, PATH_VERDICT verdict,
                          const ENTRY_TARGET *pTarget, const char *pszToolPath, const char *pszCommandLine)
{
    (void)pContext;
    (void)pszToolPath;
    if (verdict == PATH_OK) {
        printf("  unregister  %s\n              %s\n", Shown(pTarget->szPath).c_str(), Shown(pszCommandLine).c_str());
        return;
    }
    const char *pszDetail = NULL;
    if (verdict == PATH_TOO_LONG)
        pszDetail = pszCommandLine ? "the command line, tool and file, over 255 characters"
                                   : "the file's path, over 259 characters";
    PassOver(pEntry->szPath, verdict, pszDetail);
}

void ReportDeletion(void *pContext, const PLAN_FILE *pEntry, PATH_VERDICT verdict, ENTRY_TARGET *pTarget)
{
    (void)pContext;
    if (!pEntry) {
        if (verdict == PATH_OK)
            printf("  delete      %s  (the trace file, not traced)\n", Shown(pTarget->szPath).c_str());
        return;
    }
    if (verdict == PATH_OK) {
        printf("  delete      %s%s\n", Shown(pTarget->szPath).c_str(), TargetNote(pTarget).c_str());
        return;
    }
    char szWhat[CB_FILE_PATH + INF_CB_FILE_NAME + 4];
    snprintf(szWhat, sizeof szWhat, "%s, %s", pEntry->szDirectory, pEntry->szFileName);
    PassOver(szWhat, verdict, NULL);
}
