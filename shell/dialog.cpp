// The uninstall dialog: UninstallDlgProc and ListInstalledComponents.
#include "shell.h"

#include "resource.h"
#include "setupinfo.h"

#include <string.h>

static void InstallationFailure(void)
{
    MessageBoxA(g_hMainWnd, BOX_INSTALLATION, BOX_CAPTION, MB_OK);
    ExitProcess((UINT)-1);
}

// The list must show every component OK removes: one it cannot hold ends
// the run as setup information that cannot be loaded does.
static void ListFailure(void)
{
    MessageBoxA(g_hMainWnd, BOX_SETUP_INFO, BOX_CAPTION, MB_OK);
    ExitProcess((UINT)-1);
}

// One line for each installed component: its name, " - ", its description.
static void ListComponent(void *pContext, BOOL fInstalled)
{
    HWND hDlg = (HWND)pContext;
    char szName[INF_CB_NAME];
    char szDescription[INF_CB_DESCRIPTION];
    char szEntry[CB_LIST_ENTRY];

    if (!fInstalled)
        return;
    szName[0] = '\0';
    szDescription[0] = '\0';
    InfGetComponentName(szName);
    InfGetComponentDescription(szDescription);
    JoinStrings(szEntry, sizeof szEntry, szName, " - ", szDescription, NULL);
    LRESULT lIndex = SendDlgItemMessageA(hDlg, IDC_COMPONENT_LIST, LB_ADDSTRING, 0, (LPARAM)szEntry);
    if (lIndex == LB_ERR || lIndex == LB_ERRSPACE)
        ListFailure();
}

void ListInstalledComponents(HWND hDlg)
{
    char szProductKey[INF_CB_PRODUCT_KEY];

    InfGetProductKey(szProductKey);
    // The product key starts with a separator that the registry path must not
    // have. Its first character goes whole: one byte of a double-byte
    // character would leave the other, which may read as "S" or "\".
    size_t cbFirst = FirstCharacterBytes(szProductKey);
    memmove(szProductKey, szProductKey + cbFirst, strlen(szProductKey + cbFirst) + 1);

    // Another product's setup information would have OK delete this
    // product's tree under its files.
    if (IsAnotherProduct(szProductKey) || !FindInstallation(szProductKey, g_szInstallDir))
        InstallationFailure();

    SetDlgItemTextA(hDlg, IDC_INSTALL_DIR, g_szInstallDir);
    MarkInstalledComponents(szProductKey, ListComponent, hDlg);
}

INT_PTR CALLBACK UninstallDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (uMsg) {
    case WM_INITDIALOG:
        ListInstalledComponents(hDlg);
        return TRUE;
    case WM_COMMAND:
        // The sender is the low word alone; its notification code does not matter.
        switch (LOWORD(wParam)) {
        // Once OK has started the removal, neither a second OK nor Cancel
        // (Enter, Esc, Close) does anything: it runs once, to its end.
        case IDOK:
            if (!IsRemovalStarted())
                RunUninstall(hDlg);
            break;
        case IDCANCEL:
            if (!IsRemovalStarted()) {
                EndDialog(hDlg, 1);
                PostQuitMessage(0);
            }
            break;
        }
        return TRUE;
    }
    return FALSE;
}
