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

void RunUninstall(HWND hDlg)
{
    PATH_CHECKS checks;
    HANDLE hInstall;

    BeginProgress(hDlg);
    ShowStage(STAGE_UNREGISTER);
    UnregisterComponentControls();
    ShowStage(STAGE_FILES);
    DeleteComponentFiles(g_szInstallDir);
    // The installation directory is opened once, checked, swept and removed
    // through that one handle.
    ShowStage(STAGE_FOLDERS);
    BOOL fOwnFolder = OpenSweepRoot(&checks, g_szInstallDir, &hInstall) == ENTRY_ACT && hInstall;
    if (fOwnFolder)
        RemoveSubdirectoriesBelow(hInstall, checks.rgBase[BASE_INSTALL].szFinal,
                                  checks.rgBase[BASE_INSTALL].szCanonical);
    ShowStage(STAGE_TREE);
    DeleteRegistryTree(PRODUCT_REGISTRY_KEY, "");
    // Only an empty folder goes, when the handle closes.
    if (fOwnFolder)
        DeleteOnClose(hInstall);
    EndPathChecks(&checks);
    EndProgress();
    EndDialog(hDlg, 1);
    PostQuitMessage(0);
}
