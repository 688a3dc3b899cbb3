#include "removal.h"

ENTRY_VERDICT OpenSweepRoot(PATH_CHECKS *pChecks, const char *pszInstallDir, HANDLE *phFolder)
{
    BeginPathChecks(pChecks, pszInstallDir);
    pChecks->installAccess = DELETE;
    const PATH_BASE *pInstall = &pChecks->rgBase[BASE_INSTALL];
    *phFolder = OpenBase(pChecks, BASE_INSTALL);
    // Swept from a volume's root, the Windows folders or a folder the system
    // shares, the removal would take every empty folder there, and the
    // folder itself. One that does not exist is judged by its full form.
    if (*phFolder)
        return CheckSweepRootFinal(pInstall->szFinal);
    if (pInstall->verdict != ENTRY_ACT)
        return pInstall->verdict;
    WCHAR szResolved[CCH_FINAL_PATH];
    return ResolveFolderW(pInstall->szCanonical, szResolved) ? CheckSweepRootFinal(szResolved) : ENTRY_OUTSIDE;
}

BOOL SweepInstallationDirectory(PATH_CHECKS *pChecks)
{
    HANDLE hInstall;
    if (OpenSweepRoot(pChecks, g_szInstallDir, &hInstall) != ENTRY_ACT || !hInstall)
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
