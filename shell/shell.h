/*
 * shell: start-up, the main window, and the uninstall dialog. It shows and
 * never runs a stage: the start-up's checks and the removal each run on a
 * thread of their own and tell the windows what they did.
 *
 *   main.cpp      WinMain, MainWndProc
 *   startup.cpp   the start-up's thread: the checks, the load of zlsetup.inf,
 *                 the installed components and their list
 *   dialog.cpp    UninstallDlgProc, ListInstalledComponents
 *   progress.cpp  the run as the dialog shows it: the buttons, the stage, the
 *                 bar, and the run's end
 *   boxes.cpp     the message boxes, their texts in UTF-16
 *   globals.cpp   the window state the later steps read
 */
#ifndef ZLV_SHELL_H
#define ZLV_SHELL_H

#include <windows.h>

#include "removal.h"

/* Sent once, before the message loop starts: it starts the start-up. Any
 * later one does nothing. */
#define WM_UNINSTALL_START (WM_USER + 1)
/* Posted to the main window by the start-up's thread when it is done, to
 * the dialog by the run when a stage begins and when it is over. Each only
 * says "look now": what it is about is read from the state of the thread
 * that posted it, so a message posted by anyone else changes nothing. */
#define WM_STARTUP_DONE (WM_APP + 1)
#define WM_RUN_PROGRESS (WM_APP + 2)
#define WM_RUN_END      (WM_APP + 3)

/* globals.cpp */
extern HINSTANCE g_hInstance;
extern HWND g_hMainWnd;

/* main.cpp */
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* startup.cpp */
/* Starts the start-up's thread for the start directory pszStartDir; it
 * posts WM_STARTUP_DONE to hNotify. FALSE when it cannot start. */
BOOL StartStartUp(const WCHAR *pszStartDir, HWND hNotify);
/* The start-up's thread has ended: its result can be read. */
BOOL IsStartUpDone(void);
/* What it found: STARTUP_OK, or the check that stopped it; a list it could
 * not hold stops it as setup information that does not load does. */
STARTUP_RESULT StartUpResult(void);
/* The product key the start-up used, its first character dropped. */
const char *StartUpProductKey(void);
/* The lines of the list, one per installed component. */
size_t ListLineCount(void);
const char *ListLine(size_t i);

/* dialog.cpp */
INT_PTR CALLBACK UninstallDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void ListInstalledComponents(HWND hDlg);

/* progress.cpp */
/* OK: the buttons and Close greyed, the stage and the bar shown, and the run
 * started on its own thread. FALSE when it cannot start. */
BOOL BeginRun(HWND hDlg);
/* OK has started a run that is not over yet. */
BOOL IsRunOn(void);
/* OK has started a run, over or not: a second OK starts nothing. */
BOOL IsRunStarted(void);
/* WM_RUN_PROGRESS, and the dialog's timer while the run is on: the stage and
 * the bar as the run last reported them. */
void ShowRunProgress(void);
/* WM_RUN_END: TRUE when the run really is over; the bar is then at its end
 * and *pfRan says whether it ran. */
BOOL TakeRunEnd(BOOL *pfRan);
/* Waits for a run that has begun to end, however the dialog ended. */
void WaitForRunEnd(void);

/* boxes.cpp */
/* A box owned by the main window, caption "ERROR", then the end of the
 * process with exit code -1. */
void FailAndExit(const char *pszText);
/* The box of a failed class registration: no owner, no caption. */
void ShowRegisterClassFailure(void);
/* A text of the product's set on a window in UTF-16. */
void SetProductText(HWND hWnd, const char *pszText);
/* Room for the longest of the product's texts, and one of them in UTF-16. */
#define CCH_PRODUCT_TEXT 128
void ProductText(const char *pszText, WCHAR pszWide[CCH_PRODUCT_TEXT]);

#endif
