// FormUnregisterCommand: the registration tool's quoted command line.
#include "decisions.h"

// A quote inside a path ends its quoting early, and backslashes before the
// closing quote escape it: either way the tool would see other arguments.
// Decided on whole characters: in code page 932 a name may end in 0x5C.
static BOOL BreaksQuoting(const WCHAR *pszPath)
{
    size_t cch = wcslen(pszPath);
    return wcschr(pszPath, L'"') != NULL || (cch > 0 && pszPath[cch - 1] == L'\\');
}

PATH_VERDICT FormUnregisterCommand(const char *pszStartDir, const char *pszFullPath, const char *pszOptions,
                                   char pszToolPath[CB_TOOL_PATH], char pszCommandLine[CB_COMMAND_LINE])
{
    WCHAR szStartDir[CB_TOOL_PATH];
    WCHAR szTool[CB_TOOL_PATH];
    WCHAR szFull[CB_FILE_PATH];

    pszCommandLine[0] = '\0';
    if (!JoinStrings(pszToolPath, CB_TOOL_PATH, pszStartDir, REGISTRATION_TOOL_FILE, NULL))
        return PATH_TOOL_PATH_TOO_LONG;
    if (!WideFromAnsi(pszStartDir, szStartDir, CB_TOOL_PATH) || !WideFromAnsi(pszToolPath, szTool, CB_TOOL_PATH) ||
        !WideFromAnsi(pszFullPath, szFull, CB_FILE_PATH))
        return PATH_UNSPELLABLE;
    if (BreaksQuoting(szTool) || BreaksQuoting(szFull))
        return PATH_BREAKS_QUOTING;
    // Quoted, a blank in either directory no longer splits the path.
    if (!JoinStrings(pszCommandLine, CB_COMMAND_LINE, "\"", pszToolPath, "\"", pszOptions, "\"", pszFullPath, "\"",
                     NULL))
        return PATH_TOO_LONG;
    return PATH_OK;
}
