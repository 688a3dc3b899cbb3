// UnregisterComponentControls, RunUnregisterTool: the tool for each control
// and library entry decided on.
#include "removal.h"

STARTUPINFOA g_StartupInfo;
PROCESS_INFORMATION g_ProcessInfo;

void RunUnregisterTool(const char *pszToolPath, const char *pszCommandLine)
{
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

    // CreateProcessA may write into the command line: a copy of its own.
    if (!JoinStrings(szCommandLine, sizeof szCommandLine, pszCommandLine, NULL))
        return;
    RunToolToItsEnd(pszToolPath, szCommandLine, &g_StartupInfo, &g_ProcessInfo);
}

typedef struct {
    size_t cDone;
} TOOL_STAGE;

// The tool for each entry decided on, while its checked file is held open.
static void UnregisterEntry(void *pContext, const PLAN_REGISTRATION *pEntry, PATH_VERDICT verdict,
                            const ENTRY_TARGET *pTarget, const char *pszToolPath, const char *pszCommandLine)
{
    TOOL_STAGE *pStage = (TOOL_STAGE *)pContext;
    (void)pEntry;
    (void)pTarget;
    if (verdict == PATH_OK)
        RunUnregisterTool(pszToolPath, pszCommandLine);
    ReportStep(STAGE_UNREGISTER, ++pStage->cDone);
}

void UnregisterComponentControls(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan)
{
    TOOL_STAGE stage = {0};
    DecideUnregistrations(pChecks, pPlan, UnregisterEntry, &stage);
}
