#include "removal.h"

#include "setupinfo.h"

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

    if (FormUnregisterCommand(g_szStartDir, pszPath, pszOptions, szToolPath, szCommandLine) != ENTRY_ACT)
        return;
    RunToolToItsEnd(szToolPath, szCommandLine, &g_StartupInfo, &g_ProcessInfo);
}

typedef struct {
    PATH_CHECKS checks;
    const DRY_RUN *pDryRun;
} UNREGISTRATION;

static void UnregisterEntry(UNREGISTRATION *pRun, const char *pszEntry, BOOL fControl)
{
    ENTRY_TARGET target;
    char szToolPath[CB_TOOL_PATH];
    char szCommandLine[CB_COMMAND_LINE];

    // The entry's file stays open, checked, until the tool is done with it.
    ENTRY_VERDICT verdict = CheckRegistrationEntry(&pRun->checks, pszEntry, fControl, &target);
    BOOL fPathChecked = verdict == ENTRY_ACT;
    if (fPathChecked)
        verdict = FormUnregisterCommand(g_szStartDir, target.szPath, UNREGISTER_OPTIONS, szToolPath, szCommandLine);
    if (pRun->pDryRun)
        pRun->pDryRun->pfnUnregister(pRun->pDryRun->pContext, pszEntry, fControl, verdict, &target,
                                     fPathChecked ? szCommandLine : NULL);
    else if (verdict == ENTRY_ACT)
        RunUnregisterTool(target.szPath, UNREGISTER_OPTIONS);
    CloseTarget(&target);
    StepProgress();
}

static void UnregisterComponent(void *pContext)
{
    UNREGISTRATION *pRun = (UNREGISTRATION *)pContext;
    char szControl[INF_CB_CONTROL_PATH];
    char szLibrary[INF_CB_LIBRARY_PATH];

    while (InfNextControl()) {
        InfGetControlPath(szControl);
        UnregisterEntry(pRun, szControl, TRUE);
    }
    while (InfNextLibrary()) {
        InfGetLibraryPath(szLibrary);
        UnregisterEntry(pRun, szLibrary, FALSE);
    }
}

void UnregisterControls(const DRY_RUN *pDryRun)
{
    UNREGISTRATION run;
    run.pDryRun = pDryRun;
    BeginPathChecks(&run.checks, g_szInstallDir);
    WalkMarkedComponents(UnregisterComponent, &run);
    EndPathChecks(&run.checks);
}

void UnregisterComponentControls(void)
{
    UnregisterControls(NULL);
}
