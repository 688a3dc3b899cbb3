// The program's instance and main window.
#include "shell.h"

HINSTANCE g_hInstance;
HWND g_hMainWnd;
