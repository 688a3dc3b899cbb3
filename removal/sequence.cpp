// RunUninstall: the stages in their fixed order, below bases opened once for
// the whole run, and the sweep and last removal of the installation
// directory through that one checked handle.
#include "removal.h"

BOOL SweepInstallationDirectory(PATH_CHECKS *pChecks)
{
    HANDLE hInstall;
    if (SweepRootOf(pChecks, &hInstall) != PATH_OK || !hInstall)
        return FALSE;
    const PATH_BASE *pInstall = &pChecks->rgBase[BASE_INSTALL];
    RemoveSubdirectoriesBelow(hInstall, pInstall->szFinal, pInstall->szCanonical);
    return TRUE;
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
    // The trace file is one more file.
    if (pObserver && pObserver->pfnBegin)
        pObserver->pfnBegin(pObserver->pContext, pPlan->cRegistration, pPlan->cFile + 1);
    ReportStage(STAGE_UNREGISTER, pPlan->cRegistration);
    UnregisterComponentControls(&checks, pPlan);
    ReportStage(STAGE_FILES, pPlan->cFile + 1);
    DeleteComponentFiles(&checks, pPlan);
    DropWays(&checks);
    ReportStage(STAGE_FOLDERS, 0);
    BOOL fSwept = SweepInstallationDirectory(&checks);
    ReportStage(STAGE_TREE, 0);
    DeleteRegistryTree(PRODUCT_REGISTRY_KEY, "");
    RemoveInstallationDirectory(&checks, fSwept);
    EndPathChecks(&checks);
    g_pObserver = NULL;
}
