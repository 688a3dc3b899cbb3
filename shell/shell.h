/*
 * shell: start-up, the main window, and the uninstall dialog.
 *
 *   main.cpp     WinMain, MainWndProc
 *   dialog.cpp   UninstallDlgProc, ListInstalledComponents
 *   globals.cpp  the window state the later steps read
 *
 * What the start and the dialog record for the removal (the start and
 * installation directories, the installed marks) and the installation
 * lookups are the removal's (removal.h).
 */
#ifndef ZLV_SHELL_H
#define ZLV_SHELL_H

#include <windows.h>

#include "removal.h"

/* Sent once, before the message loop starts: the whole run happens in it. */
#define WM_UNINSTALL_START (WM_USER + 1)

/* globals.cpp */
extern HINSTANCE g_hInstance;
extern HWND g_hMainWnd;

/* main.cpp */
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* dialog.cpp */
INT_PTR CALLBACK UninstallDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void ListInstalledComponents(HWND hDlg);

#endif
