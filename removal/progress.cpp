// The dialog during a removal: the stage, the progress bar, the thread's
// messages dispatched, OK and Cancel doing nothing.
#include "removal.h"

#include "resource.h"
#include "setupinfo.h"

#include <commctrl.h>

// The window's part of a removal: a bar that only grows, the stage's name,
// and the thread's messages dispatched often enough that the window never
// looks hung, while OK and Cancel do nothing.
// Of the bar, the folders and the registry tree each take this part of the
// tools and files, as their numbers are not known in advance.
#define SHARE_DIVISOR 8

typedef struct {
    HWND hDlg; // NULL: no removal shows progress (a dry run, a test)
    HWND hBar;
    HWND hStage;
    BOOL fStarted; // the removal has begun: it runs at most once
    DWORD dwLastPump;
    UINT nPosition;
    UINT nStageEnd; // the bar's end for the stage that runs
    UINT nEntries;  // tools and files
    UINT nShare;    // folders', and the tree's, part
} PROGRESS;

static PROGRESS g_Progress;

static void CountEntries(void *pContext)
{
    UINT *pn = (UINT *)pContext;
    while (InfNextControl())
        ++*pn;
    while (InfNextLibrary())
        ++*pn;
    while (InfNextFile())
        ++*pn;
}

// A child control placed in dialog units, in the dialog's own font.
static HWND AddControl(HWND hDlg, const char *pszClass, DWORD dwStyle, int id, int x, int y, int cx, int cy)
{
    RECT rc = {x, y, x + cx, y + cy};
    MapDialogRect(hDlg, &rc);
    HWND h = CreateWindowExA(0, pszClass, "", WS_CHILD | WS_VISIBLE | dwStyle, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, hDlg, (HMENU)(INT_PTR)id,
                             (HINSTANCE)GetWindowLongPtrA(hDlg, GWLP_HINSTANCE), NULL);
    if (h)
        SendMessageA(h, WM_SETFONT, SendMessageA(hDlg, WM_GETFONT, 0, 0), FALSE);
    return h;
}

BOOL IsRemovalStarted(void)
{
    return g_Progress.fStarted;
}

void BeginProgress(HWND hDlg)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};

    g_Progress.fStarted = TRUE;
    g_Progress.hDlg = hDlg;
    g_Progress.nPosition = 0;
    g_Progress.nEntries = 0;
    WalkMarkedComponents(CountEntries, &g_Progress.nEntries);
    g_Progress.nShare = g_Progress.nEntries / SHARE_DIVISOR + 1;
    // Nothing more can be asked of the dialog: the buttons, Enter, Esc and
    // the Close command wait for the removal's end, which closes it.
    EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDCANCEL), FALSE);
    EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // Below the list the stage, between the buttons the bar.
    InitCommonControlsEx(&icc);
    g_Progress.hStage = AddControl(hDlg, "STATIC", SS_LEFT, IDC_STAGE, 20, 185, 282, 9);
    g_Progress.hBar = AddControl(hDlg, PROGRESS_CLASSA, 0, IDC_PROGRESS, 72, 199, 171, 12);
    SendMessageA(g_Progress.hBar, PBM_SETRANGE32, 0, g_Progress.nEntries + 2 * g_Progress.nShare + 1);
    SendMessageA(g_Progress.hBar, PBM_SETPOS, 0, 0);
    g_Progress.dwLastPump = GetTickCount() - PUMP_EVERY_MS;
}

void LetWindowAnswer(void)
{
    MSG msg;
    if (!g_Progress.hDlg)
        return;
    g_Progress.dwLastPump = GetTickCount();
    SendMessageA(g_Progress.hBar, PBM_SETPOS, g_Progress.nPosition, 0);
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        // The quit message belongs to the loop after the dialog.
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (!IsDialogMessageA(g_Progress.hDlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void ShowStage(REMOVAL_STAGE stage)
{
    static const char *const s_rgszStage[] = {"Unregistering the controls...", "Deleting the files...",
                                              "Removing the empty folders...", "Deleting the registry tree..."};
    if (!g_Progress.hDlg)
        return;
    // What the stage before left of its part is done now.
    if (g_Progress.nPosition < g_Progress.nStageEnd)
        g_Progress.nPosition = g_Progress.nStageEnd;
    switch (stage) {
    case STAGE_UNREGISTER:
    case STAGE_FILES:
        g_Progress.nStageEnd = g_Progress.nEntries;
        break;
    case STAGE_FOLDERS:
        g_Progress.nStageEnd = g_Progress.nEntries + g_Progress.nShare;
        break;
    case STAGE_TREE:
        g_Progress.nStageEnd = g_Progress.nEntries + 2 * g_Progress.nShare;
        break;
    }
    SetWindowTextA(g_Progress.hStage, s_rgszStage[stage]);
    LetWindowAnswer();
}

void StepProgress(void)
{
    if (!g_Progress.hDlg)
        return;
    // Folders and keys come in unknown numbers: each takes a step of their
    // part while it lasts.
    if (g_Progress.nPosition + 1 < g_Progress.nStageEnd)
        ++g_Progress.nPosition;
    if (GetTickCount() - g_Progress.dwLastPump >= PUMP_EVERY_MS)
        LetWindowAnswer();
}

void EndProgress(void)
{
    if (!g_Progress.hDlg)
        return;
    g_Progress.nPosition = g_Progress.nEntries + 2 * g_Progress.nShare + 1;
    LetWindowAnswer();
    g_Progress.hDlg = NULL;
}

DWORD WaitAnswering(HANDLE h, DWORD dwMilliseconds)
{
    if (!g_Progress.hDlg)
        return WaitForSingleObject(h, dwMilliseconds);
    DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD dwSpent = GetTickCount() - dwStart;
        if (dwSpent >= dwMilliseconds)
            return WaitForSingleObject(h, 0);
        DWORD rc = MsgWaitForMultipleObjects(1, &h, FALSE, dwMilliseconds - dwSpent, QS_ALLINPUT);
        if (rc != WAIT_OBJECT_0 + 1)
            return rc;
        LetWindowAnswer();
    }
}
