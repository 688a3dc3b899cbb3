#include "removal.h"

#include "shell.h"

void RunUninstall(HWND hDlg)
{
    UnregisterComponentControls();
    DeleteComponentFiles(g_szInstallDir);
    // Swept from a volume's root or above the Windows folder, the removal
    // would take every empty folder there.
    if (CheckSweepRoot(g_szInstallDir) == ENTRY_ACT)
        RemoveSubdirectories(g_szInstallDir, "*.*");
    DeleteRegistryTree(PRODUCT_REGISTRY_KEY, "");
    RemoveDirectoryA(g_szInstallDir);
    EndDialog(hDlg, 1);
    PostQuitMessage(0);
}
