#include "shell.h"

HINSTANCE g_hInstance;
HWND g_hMainWnd;
char g_szStartDir[256];
char g_szInstallDir[255];
