// The uninstall dialog: UninstallDlgProc and ListInstalledComponents. It
// shows the start-up's findings, starts the run on OK and shows it; it never
// runs a stage.
#include "shell.h"

#include "resource.h"

// The listing runs once per process: a WM_INITDIALOG posted later adds nothing.
static BOOL g_fListed;

void ListInstalledComponents(HWND hDlg)
{
    SetDlgItemTextA(hDlg, IDC_INSTALL_DIR, g_szInstallDir);
    size_t cLines = ListLineCount();
    SendDlgItemMessageA(hDlg, IDC_COMPONENT_LIST, LB_INITSTORAGE, cLines, cLines * 64);
    for (size_t i = 0; i < cLines; ++i) {
        LRESULT lIndex = SendDlgItemMessageA(hDlg, IDC_COMPONENT_LIST, LB_ADDSTRING, 0, (LPARAM)ListLine(i));
        // The list must show every component OK removes: one it cannot hold
        // ends the run as setup information that cannot be loaded does.
        if (lIndex == LB_ERR || lIndex == LB_ERRSPACE)
            FailAndExit(BOX_SETUP_INFO);
    }
}

INT_PTR CALLBACK UninstallDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (uMsg) {
    case WM_INITDIALOG:
        if (!g_fListed) {
            g_fListed = TRUE;
            ListInstalledComponents(hDlg);
        }
        return TRUE;
    case WM_COMMAND:
        // The sender is the low word alone; its notification code does not
        // matter. Once OK has started the run, neither a second OK nor
        // Cancel (Enter, Esc, Close) does anything: it runs once, to its end,
        // and its end closes the dialog.
        switch (LOWORD(wParam)) {
        case IDOK:
            if (!IsRunStarted() && !BeginRun(hDlg)) {
                // No thread for the run: nothing was removed.
                EndDialog(hDlg, 1);
                PostQuitMessage(0);
            }
            break;
        case IDCANCEL:
            if (!IsRunStarted()) {
                EndDialog(hDlg, 1);
                PostQuitMessage(0);
            }
            break;
        }
        return TRUE;
    case WM_RUN_PROGRESS:
    case WM_TIMER:
        ShowRunProgress();
        return TRUE;
    case WM_RUN_END: {
        BOOL fRan;
        if (TakeRunEnd(&fRan)) {
            // A run that could not take its plan removed nothing.
            if (!fRan)
                FailAndExit(BOX_SETUP_INFO);
            EndDialog(hDlg, 1);
            PostQuitMessage(0);
        }
        return TRUE;
    }
    case WM_QUERYENDSESSION:
        // The main window gives the reason; the dialog, a window of its own,
        // says no as well.
        if (IsRunOn()) {
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
