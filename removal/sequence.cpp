// RunUninstall: the stages in their fixed order, below bases opened once for
// the whole run, and the sweep and last removal of the installation
// directory through that one checked handle.
#include "removal.h"

// Which folders the sweep never takes is asked of the system once a run
// (the known folders alone take a tenth of a second under Wine): decided on
// a thread of its own while the tools and the files go, on the run's own
// handle of the installation directory, which no stage changes.
typedef struct {
    const PATH_CHECKS *pChecks;
    PATH_VERDICT verdict;
    HANDLE hRoot;
} SWEEP_ROOT_DECISION;

static DWORD WINAPI DecideSweepRoot(LPVOID pParameter)
{
    SWEEP_ROOT_DECISION *pDecision = (SWEEP_ROOT_DECISION *)pParameter;
    pDecision->verdict = SweepRootOf(pDecision->pChecks, &pDecision->hRoot);
    return 0;
}

static HANDLE BeginSweepRootDecision(const PATH_CHECKS *pChecks, SWEEP_ROOT_DECISION *pDecision)
{
    pDecision->pChecks = pChecks;
    return CreateThread(NULL, 0, DecideSweepRoot, pDecision, 0, NULL);
}

// The decision's verdict once it is made; made here when it had no thread.
static PATH_VERDICT EndSweepRootDecision(HANDLE hThread, SWEEP_ROOT_DECISION *pDecision)
{
    if (hThread) {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    } else {
        DecideSweepRoot(pDecision);
    }
    return pDecision->verdict;
}

// The sweep of the installation directory through the run's own handle,
// where its decision lets it.
static BOOL SweepDecidedRoot(PATH_CHECKS *pChecks, PATH_VERDICT verdict)
{
    HANDLE hInstall = pChecks->rgBase[BASE_INSTALL].hFolder;
    if (verdict != PATH_OK || !hInstall)
        return FALSE;
    RemoveSubdirectoriesBelow(hInstall, pChecks->rgBase[BASE_INSTALL].szCanonical);
    return TRUE;
}

BOOL SweepInstallationDirectory(PATH_CHECKS *pChecks)
{
    SWEEP_ROOT_DECISION decision;
    decision.pChecks = pChecks;
    return SweepDecidedRoot(pChecks, EndSweepRootDecision(NULL, &decision));
}

void RemoveInstallationDirectory(PATH_CHECKS *pChecks, BOOL fSwept)
{
    // Only an empty folder goes, when the handle closes at the end of the checks.
    if (fSwept && pChecks->rgBase[BASE_INSTALL].fDeleteAccess)
        MarkForDeletion(pChecks->rgBase[BASE_INSTALL].hFolder);
}

void RunUninstall(const REMOVAL_PLAN *pPlan, const REMOVAL_OBSERVER *pObserver)
{
    PATH_CHECKS checks;

    g_pObserver = pObserver;
    // Every base opened and checked now, once: a link that takes the
    // installation directory's name during a stage leads no later stage away.
    BeginPathChecks(&checks, pPlan->szInstallDir, CHECK_FOR_REMOVAL);
    SWEEP_ROOT_DECISION decision;
    HANDLE hDecision = BeginSweepRootDecision(&checks, &decision);
    // The trace file is one more file.
    if (pObserver && pObserver->pfnBegin)
        pObserver->pfnBegin(pObserver->pContext, pPlan->cRegistration, pPlan->cFile + 1);
    ReportStage(STAGE_UNREGISTER, pPlan->cRegistration);
    UnregisterComponentControls(&checks, pPlan);
    ReportStage(STAGE_FILES, pPlan->cFile + 1);
    DeleteComponentFiles(&checks, pPlan);
    DropWays(&checks);
    ReportStage(STAGE_FOLDERS, 0);
    BOOL fSwept = SweepDecidedRoot(&checks, EndSweepRootDecision(hDecision, &decision));
    ReportStage(STAGE_TREE, 0);
    DeleteRegistryTree(PRODUCT_REGISTRY_KEY, "");
    RemoveInstallationDirectory(&checks, fSwept);
    EndPathChecks(&checks);
    g_pObserver = NULL;
}
