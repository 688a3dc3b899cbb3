#include "removal.h"

// A quote inside a path ends its quoting early, and backslashes before the
// closing quote escape it: either way the tool would see other arguments.
// Decided on whole characters: in code page 932 a name may end in 0x5C.
static BOOL BreaksQuoting(const WCHAR *pszPath)
{
    size_t cch = wcslen(pszPath);
    return wcschr(pszPath, L'"') != NULL || (cch > 0 && pszPath[cch - 1] == L'\\');
}

ENTRY_VERDICT FormUnregisterCommand(const char *pszStartDir, const char *pszFullPath, const char *pszOptions,
                                    char pszToolPath[CB_TOOL_PATH], char pszCommandLine[CB_COMMAND_LINE])
{
    WCHAR szStartDir[CB_TOOL_PATH];
    WCHAR szTool[CB_TOOL_PATH];
    WCHAR szFull[CB_FILE_PATH];

    pszCommandLine[0] = '\0';
    if (!JoinStrings(pszToolPath, CB_TOOL_PATH, pszStartDir, "\\regsvr32.exe", NULL))
        return ENTRY_TOOL_TOO_LONG;
    if (!WideFromAnsi(pszStartDir, szStartDir, CB_TOOL_PATH) || !WideFromAnsi(pszToolPath, szTool, CB_TOOL_PATH) ||
        !WideFromAnsi(pszFullPath, szFull, CB_FILE_PATH))
        return ENTRY_UNSPELLABLE;
    if (BreaksQuoting(szTool) || BreaksQuoting(szFull))
        return ENTRY_QUOTE;
    // Quoted, a blank in either directory no longer splits the path.
    if (!JoinStrings(pszCommandLine, CB_COMMAND_LINE, "\"", pszToolPath, "\"", pszOptions, "\"", pszFullPath, "\"",
                     NULL))
        return ENTRY_TOO_LONG;
    return ENTRY_ACT;
}
