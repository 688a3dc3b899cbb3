// UnregisterComponentControls, RunUnregisterTool: the tool for each control
// and library entry decided on.
#include "removal.h"

STARTUPINFOA g_StartupInfo;
PROCESS_INFORMATION g_ProcessInfo;

void RunUnregisterTool(const char *pszPath, const char *pszOptions)
{
    char szToolPath[CB_TOOL_PATH];
    char szCommandLine[CB_COMMAND_LINE];

    g_StartupInfo.cb = sizeof g_StartupInfo;
    g_StartupInfo.lpDesktop = NULL;
    g_StartupInfo.lpTitle = NULL;
    g_StartupInfo.dwX = 0;
    g_StartupInfo.dwY = 0;
    g_StartupInfo.dwXSize = 0;
    g_StartupInfo.dwYSize = 0;
    g_StartupInfo.dwFlags = 0;
    g_StartupInfo.wShowWindow = SW_SHOWDEFAULT;
    g_ProcessInfo.hProcess = NULL;

    if (FormUnregisterCommand(g_szStartDir, pszPath, pszOptions, szToolPath, szCommandLine) != PATH_OK)
        return;
    RunToolToItsEnd(szToolPath, szCommandLine, &g_StartupInfo, &g_ProcessInfo);
}

// The tool for each entry decided on, while its checked file is held open.
static void UnregisterEntry(void *pContext, const char *pszEntry, BOOL fControl, PATH_VERDICT verdict,
                            const ENTRY_TARGET *pTarget, const char *pszCommandLine)
{
    (void)pContext;
    (void)pszEntry;
    (void)fControl;
    (void)pszCommandLine;
    if (verdict == PATH_OK)
        RunUnregisterTool(pTarget->szPath, UNREGISTER_OPTIONS);
    StepProgress();
}

void UnregisterComponentControls(void)
{
    DecideUnregistrations(g_szStartDir, g_szInstallDir, UnregisterEntry, NULL);
}
