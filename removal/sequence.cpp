// RunUninstall: the stages in their fixed order, and the sweep and last
// removal of the installation directory through one checked handle.
#include "removal.h"

BOOL SweepInstallationDirectory(PATH_CHECKS *pChecks)
{
    HANDLE hInstall;
    if (OpenSweepRoot(pChecks, g_szInstallDir, &hInstall) != PATH_OK || !hInstall)
        return FALSE;
    RemoveSubdirectoriesBelow(hInstall, pChecks->rgBase[BASE_INSTALL].szFinal,
                              pChecks->rgBase[BASE_INSTALL].szCanonical);
    return TRUE;
}

void RemoveInstallationDirectory(PATH_CHECKS *pChecks, BOOL fSwept)
{
    // Only an empty folder goes, when the handle closes.
    if (fSwept)
        DeleteOnClose(pChecks->rgBase[BASE_INSTALL].hFolder);
    EndPathChecks(pChecks);
}

void RunUninstall(HWND hDlg)
{
    PATH_CHECKS checks;

    BeginProgress(hDlg);
    ShowStage(STAGE_UNREGISTER);
    UnregisterComponentControls();
    ShowStage(STAGE_FILES);
    DeleteComponentFiles(g_szInstallDir);
    ShowStage(STAGE_FOLDERS);
    BOOL fSwept = SweepInstallationDirectory(&checks);
    ShowStage(STAGE_TREE);
    DeleteRegistryTree(PRODUCT_REGISTRY_KEY, "");
    RemoveInstallationDirectory(&checks, fSwept);
    EndProgress();
    EndDialog(hDlg, 1);
    PostQuitMessage(0);
}
