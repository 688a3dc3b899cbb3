// The run as the dialog shows it. OK greys the buttons and Close, adds the
// stage's line and the bar, and starts the run on a thread of its own; the
// run tells this file what it did, and this file tells the dialog.
//
// The run writes what it has done into one number, which costs it nothing
// (a message a file would cost a round trip to the window system each), and
// posts WM_RUN_PROGRESS only when a stage begins; the dialog reads the number
// then and on a timer while the run is on. It reads the number, never a
// message's parameters: a message posted by anyone else shows only the truth.
#include "shell.h"

#include "resource.h"

#include <commctrl.h>

// Of the bar, the folders and the registry tree each take this part of the
// tools and files, as their numbers are not known in advance.
#define SHARE_DIVISOR 8
// The stage in the number's top bits, what it has done in the others.
#define STAGE_SHIFT 28
#define DONE_MASK   ((1UL << STAGE_SHIFT) - 1)

typedef struct {
    HWND hDlg;
    HWND hBar;
    HWND hStage;
    HANDLE hThread;
    BOOL fStarted;
    BOOL fOver;
    int iStageShown; // -1 none yet
    UINT nPosition;  // the bar only grows
    // Written by the run's thread.
    volatile LONG lCounts; // FALSE until the plan's numbers below are in
    size_t cRegistrations, cFiles;
    volatile LONG lState; // stage and what it has done, or -1
    volatile LONG lEnded; // the run has called its end
    volatile LONG lRan;
} RUN_VIEW;

static RUN_VIEW g_Run = {NULL, NULL, NULL, NULL, FALSE, FALSE, -1, 0, 0, 0, 0, -1, 0, 0};

// The dialog's timer for the bar while the run is on.
#define IDT_RUN_PROGRESS 1

static void OnBegin(void *pContext, size_t cRegistrations, size_t cFiles)
{
    (void)pContext;
    g_Run.cRegistrations = cRegistrations;
    g_Run.cFiles = cFiles;
    InterlockedExchange(&g_Run.lCounts, TRUE);
}

static void OnStep(void *pContext, REMOVAL_STAGE stage, size_t cDone)
{
    (void)pContext;
    LONG lState = (LONG)(((ULONG)stage << STAGE_SHIFT) | (ULONG)(cDone < DONE_MASK ? cDone : DONE_MASK));
    InterlockedExchange(&g_Run.lState, lState);
}

static void OnStage(void *pContext, REMOVAL_STAGE stage, size_t cItems)
{
    (void)cItems;
    OnStep(pContext, stage, 0);
    // Shown at once; a queue filled by others leaves it to the timer.
    PostMessageW(g_Run.hDlg, WM_RUN_PROGRESS, 0, 0);
}

static void OnEnd(void *pContext, BOOL fRan)
{
    (void)pContext;
    InterlockedExchange(&g_Run.lRan, fRan);
    InterlockedExchange(&g_Run.lEnded, TRUE);
    // Posted until it is taken: a queue filled by others only delays the end.
    while (!PostMessageW(g_Run.hDlg, WM_RUN_END, 0, 0) && IsWindow(g_Run.hDlg))
        Sleep(10);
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

BOOL BeginRun(HWND hDlg)
{
    static const REMOVAL_OBSERVER s_observer = {OnBegin, OnStage, OnStep, OnEnd, NULL};
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};

    g_Run.fStarted = TRUE;
    g_Run.hDlg = hDlg;
    // Nothing more can be asked of the dialog: the buttons, Enter, Esc and
    // the Close command wait for the removal's end, which closes it.
    EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDCANCEL), FALSE);
    EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // Below the list the stage, between the buttons the bar.
    InitCommonControlsEx(&icc);
    g_Run.hStage = AddControl(hDlg, "STATIC", SS_LEFT, IDC_STAGE, 20, 185, 282, 9);
    g_Run.hBar = AddControl(hDlg, PROGRESS_CLASSA, 0, IDC_PROGRESS, 72, 199, 171, 12);
    SetTimer(hDlg, IDT_RUN_PROGRESS, PROGRESS_EVERY_MS, NULL);
    g_Run.hThread = StartRemoval(g_szStartDir, g_szInstallDir, StartUpProductKey(), &s_observer);
    if (!g_Run.hThread)
        g_Run.fOver = TRUE;
    return g_Run.hThread != NULL;
}

BOOL IsRunOn(void)
{
    return g_Run.fStarted && !g_Run.fOver;
}

BOOL IsRunStarted(void)
{
    return g_Run.fStarted;
}

// The bar's parts: the tools, the files, then the folders' and the tree's
// shares, and one more for the end.
static void BarParts(UINT rgStart[STAGE_COUNT + 1], UINT *pnShare)
{
    UINT nShare = (UINT)((g_Run.cRegistrations + g_Run.cFiles) / SHARE_DIVISOR + 1);
    rgStart[STAGE_UNREGISTER] = 0;
    rgStart[STAGE_FILES] = (UINT)g_Run.cRegistrations;
    rgStart[STAGE_FOLDERS] = rgStart[STAGE_FILES] + (UINT)g_Run.cFiles;
    rgStart[STAGE_TREE] = rgStart[STAGE_FOLDERS] + nShare;
    rgStart[STAGE_COUNT] = rgStart[STAGE_TREE] + nShare + 1;
    *pnShare = nShare;
}

static void SetBar(UINT nPosition)
{
    // Only forward.
    if (nPosition <= g_Run.nPosition && g_Run.nPosition != 0)
        return;
    g_Run.nPosition = nPosition;
    SendMessageW(g_Run.hBar, PBM_SETPOS, nPosition, 0);
}

void ShowRunProgress(void)
{
    static const char *const s_rgszStage[] = {STAGE_TEXT_UNREGISTER, STAGE_TEXT_FILES, STAGE_TEXT_FOLDERS,
                                              STAGE_TEXT_TREE};
    UINT rgStart[STAGE_COUNT + 1], nShare;

    LONG lState = g_Run.lState;
    if (!g_Run.fStarted || !g_Run.lCounts || lState < 0)
        return;
    int iStage = (int)((ULONG)lState >> STAGE_SHIFT);
    size_t cDone = (ULONG)lState & DONE_MASK;
    if (iStage >= STAGE_COUNT || iStage < g_Run.iStageShown)
        return;
    BarParts(rgStart, &nShare);
    if (iStage != g_Run.iStageShown) {
        if (g_Run.iStageShown < 0)
            SendMessageW(g_Run.hBar, PBM_SETRANGE32, 0, rgStart[STAGE_COUNT]);
        g_Run.iStageShown = iStage;
        SetProductText(g_Run.hStage, s_rgszStage[iStage]);
    }
    // Each control and file a step of its own; folders and keys, whose
    // numbers are not known, a step of their stage's share while it lasts.
    UINT nPart = rgStart[iStage + 1] - rgStart[iStage];
    if (iStage >= STAGE_FOLDERS)
        nPart = nShare - 1;
    SetBar(rgStart[iStage] + (UINT)(cDone < nPart ? cDone : nPart));
}

BOOL TakeRunEnd(BOOL *pfRan)
{
    UINT rgStart[STAGE_COUNT + 1], nShare;
    if (!g_Run.fStarted || g_Run.fOver || !g_Run.lEnded)
        return FALSE;
    // It has called its end: its thread is about to return.
    WaitForSingleObject(g_Run.hThread, INFINITE);
    g_Run.fOver = TRUE;
    KillTimer(g_Run.hDlg, IDT_RUN_PROGRESS);
    *pfRan = g_Run.lRan;
    ShutdownBlockReasonDestroy(g_hMainWnd);
    if (g_Run.lCounts) {
        BarParts(rgStart, &nShare);
        SendMessageW(g_Run.hBar, PBM_SETRANGE32, 0, rgStart[STAGE_COUNT]);
        SetBar(rgStart[STAGE_COUNT]);
    }
    return TRUE;
}

void WaitForRunEnd(void)
{
    if (g_Run.hThread)
        WaitForSingleObject(g_Run.hThread, INFINITE);
}
