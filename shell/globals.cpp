#include "shell.h"

HINSTANCE g_hInstance;
HWND g_hMainWnd;
