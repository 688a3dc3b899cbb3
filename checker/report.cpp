// report.cpp: everything the checker prints of a value, a load and a dry run.
// Every value is shown with its control characters escaped (ESC as <ESC>), so
// no value can hide or rewrite what the terminal shows. Exports the calls of
// report.h.
#include "report.h"

#include <setupapi.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// To a console in UTF-16: the console shows bytes in its own (OEM) code
// page, not the ANSI one they are spelled in. To a file or a pipe the ANSI
// bytes, as the uninstaller's trace is written.
static void WriteOut(const char *pch, size_t cb)
{
    static int s_fConsole = -1;
    static HANDLE s_hOut;
    if (s_fConsole < 0) {
        DWORD dwMode;
        s_hOut = GetStdHandle(STD_OUTPUT_HANDLE);
        s_fConsole = GetConsoleMode(s_hOut, &dwMode) ? 1 : 0;
    }
    if (!s_fConsole) {
        fwrite(pch, 1, cb, stdout);
        return;
    }
    int cch = cb ? MultiByteToWideChar(CP_ACP, 0, pch, (int)cb, NULL, 0) : 0;
    if (cch <= 0)
        return;
    std::wstring wide(cch, L'\0');
    MultiByteToWideChar(CP_ACP, 0, pch, (int)cb, &wide[0], cch);
    // A line ends as the C library ends it on a console.
    std::wstring text;
    for (WCHAR ch : wide) {
        if (ch == L'\n')
            text += L'\r';
        text += ch;
    }
    for (size_t at = 0; at < text.size();) {
        DWORD cchWritten = 0;
        if (!WriteConsoleW(s_hOut, text.c_str() + at, (DWORD)(text.size() - at), &cchWritten, NULL) || cchWritten == 0)
            return;
        at += cchWritten;
    }
}

void Print(const char *pszFormat, ...)
{
    char szLine[1024];
    va_list args;
    va_start(args, pszFormat);
    int cb = vsnprintf(szLine, sizeof szLine, pszFormat, args);
    va_end(args);
    if (cb < 0)
        return;
    if ((size_t)cb < sizeof szLine) {
        WriteOut(szLine, (size_t)cb);
        return;
    }
    std::string text((size_t)cb + 1, '\0');
    va_start(args, pszFormat);
    vsnprintf(&text[0], text.size(), pszFormat, args);
    va_end(args);
    WriteOut(text.c_str(), (size_t)cb);
}

// Characters a terminal acts on rather than shows: C0 and C1 controls, DEL,
// line and paragraph separators, and the marks that reorder text.
static BOOL IsControl(WCHAR ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029 || ch == 0x200E || ch == 0x200F ||
           (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

// An escape holds what no path can: "<" and ">" are in no Windows name. A
// "<" of the value itself is escaped too, so every "<" printed begins one.
static void AppendEscape(std::string *pOut, WCHAR ch)
{
    static const char *const s_rgszC0[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                           "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                           "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    char sz[16];
    if (ch < 0x20)
        snprintf(sz, sizeof sz, "<%s>", s_rgszC0[ch]);
    else if (ch == 0x7F)
        snprintf(sz, sizeof sz, "<DEL>");
    else
        snprintf(sz, sizeof sz, "<U+%04X>", (unsigned)ch);
    *pOut += sz;
}

// The value as printed: every control character and "<" escaped (ESC as
// <ESC>, U+200F as <U+200F>), the rest in the code page as it came.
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
        if (i < wide.size() && !IsControl(wide[i]) && wide[i] != L'<')
            continue;
        if (i > run) {
            int cb = WideCharToMultiByte(CP_ACP, 0, &wide[run], (int)(i - run), NULL, 0, NULL, NULL);
            std::string part(cb > 0 ? cb : 0, '\0');
            if (cb > 0)
                WideCharToMultiByte(CP_ACP, 0, &wide[run], (int)(i - run), &part[0], cb, NULL, NULL);
            out += part;
        }
        if (i < wide.size())
            AppendEscape(&out, wide[i]);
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
    Print(", error 0x%08lX", (unsigned long)dwError);
    for (const auto &named : s_rgNames)
        if (named.dwError == dwError)
            Print(" (%s)", named.pszName);
}

void PrintLoadError(const WCHAR *pszPath, const InfLoadError *pErr)
{
    Print("%s: not loadable: %s", ShownWide(pszPath).c_str(), InfLoadRuleText(pErr->rule));
    if (pErr->szItem[0])
        Print(" (%s)", Shown(pErr->szItem).c_str());
    if (pErr->szSection[0])
        Print(", in [%s]", Shown(pErr->szSection).c_str());
    if (pErr->lineKind == INF_LINE_SECTION)
        Print(", line %u of the section", pErr->nLine);
    else if (pErr->lineKind == INF_LINE_FILE)
        Print(", line %u of the file", pErr->nLine);
    switch (pErr->rule) {
    case INF_RULE_FIELD_CUT:
        if (pErr->nField)
            Print(", field %u", pErr->nField);
        else
            Print(", the key");
        Print(": %llu characters as written; SetupAPI's parser cuts a field at %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_LINE_CUT:
        Print(": %llu characters as written; a parser may cut a line at %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_GROUPS:
    case INF_RULE_TOO_MANY_COMPONENTS:
    case INF_RULE_TOO_MANY_ENTRIES:
    case INF_RULE_TOO_MANY_SECTIONS:
        Print(": %llu, at most %llu", pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_SECTION_CHARS:
        Print(": %llu (the characters of the names in the section headers so far), at most %llu", pErr->nCount,
              pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_LOOKUPS:
        Print(": %llu (each %%name%% outside [Strings] times the lines of [Strings]), at most %llu", pErr->nCount,
              pErr->nLimit);
        break;
    case INF_RULE_TOO_MANY_LOOKUP_CHARS:
        Print(": %llu (the characters of each %%name%% outside [Strings] times the lines of [Strings]), at most %llu",
              pErr->nCount, pErr->nLimit);
        break;
    case INF_RULE_FILE_TOO_LARGE:
        Print(": %llu bytes, at most %llu (%llu in UTF-16)", pErr->nCount, pErr->nLimit, 2 * pErr->nLimit);
        break;
    default:
        if (pErr->nField)
            Print(", field %u", pErr->nField);
    }
    if (pErr->dwError)
        PrintError(pErr->dwError);
    Print("\n");
}

void PrintModel(const InfModel *pModel)
{
    Print("product key  %s\n", Shown(pModel->szProductKey).c_str());
    for (const InfGroup &g : pModel->groups) {
        Print("group [%s]\n", Shown(g.szSection).c_str());
        for (const InfComponent &c : g.components) {
            Print("  component [%s]  key \"%s\"  name \"%s\"  description \"%s\"\n", Shown(c.szSection).c_str(),
                  Shown(c.szKey).c_str(), Shown(c.szName).c_str(), Shown(c.szDescription).c_str());
            for (const InfPathEntry &e : c.controls)
                Print("    control  %s\n", Shown(e.szPath).c_str());
            for (const InfPathEntry &e : c.libraries)
                Print("    library  %s\n", Shown(e.szPath).c_str());
            for (const InfFileEntry &e : c.files)
                Print("    file     %s, %s\n", Shown(e.szDirectory).c_str(), Shown(e.szName).c_str());
        }
    }
}

void PrintNotes(const std::vector<InfNote> &notes)
{
    for (const InfNote &n : notes) {
        if (n.kind == INF_NOTE_DIRECTORY_ID)
            Print("warning: [%s] line %u of the file, %s: %s is a directory id that SetupAPI replaces with a "
                  "folder of the machine (or of where the file lies), so the value differs between machines\n",
                  Shown(n.szSection).c_str(), n.nFileLine, Shown(n.szItem).c_str(), Shown(n.szText).c_str());
        else
            Print("warning: [%s]: Windows takes strings from a locale section like this one before [Strings] "
                  "(Wine never does), so values can differ between machines\n",
                  Shown(n.szSection).c_str());
    }
}

void PrintStop(const char *pszWhy, const char *pszBox)
{
    // The box's text as the program shows it: written in one code page, shown in UTF-16.
    WCHAR szBox[128];
    WideFromCodePage(PRODUCT_TEXT_CODE_PAGE, pszBox, szBox, sizeof szBox / sizeof szBox[0]);
    Print("\nThe uninstaller would stop here: %s; it shows \"%s\" and exits with -1\n", pszWhy, ShownWide(szBox).c_str());
}

void PassOver(const char *pszWhat, PATH_VERDICT verdict, const char *pszDetail)
{
    Print("  pass over   %s  (%s%s%s)\n", Shown(pszWhat).c_str(), DescribeVerdict(verdict), pszDetail ? ": " : "",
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
    case OPEN_UNCHECKED:
        return "  (there; whether it can be deleted now needs elevation to check)";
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
    Print("  %-13s %s - %s\n", fInstalled ? "installed" : "not installed", Shown(szName).c_str(),
          Shown(szDescription).c_str());
}

void ReportUnregistration(void *pContext, const PLAN_REGISTRATION *pEntry, PATH_VERDICT verdict,
                          const ENTRY_TARGET *pTarget, const char *pszToolPath, const char *pszCommandLine)
{
    (void)pContext;
    (void)pszToolPath;
    if (verdict == PATH_OK) {
        Print("  unregister  %s\n              %s\n", Shown(pTarget->szPath).c_str(), Shown(pszCommandLine).c_str());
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
            Print("  delete      %s  (the trace file, not traced)\n", Shown(pTarget->szPath).c_str());
        return;
    }
    if (verdict == PATH_OK) {
        Print("  delete      %s%s\n", Shown(pTarget->szPath).c_str(), TargetNote(pTarget).c_str());
        return;
    }
    char szWhat[CB_FILE_PATH + INF_CB_FILE_NAME + 4];
    snprintf(szWhat, sizeof szWhat, "%s, %s", pEntry->szDirectory, pEntry->szFileName);
    PassOver(szWhat, verdict, NULL);
}
