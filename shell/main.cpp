// WinMain and the main window: the whole run happens in its start message.
#include "shell.h"

#include "resource.h"
#include "setupinfo.h"

static void SetupInfoFailure(void)
{
    MessageBoxA(g_hMainWnd, BOX_SETUP_INFO, BOX_CAPTION, MB_OK);
    ExitProcess((UINT)-1);
}

// The whole run: the setup information is loaded and the dialog, the removal
// included, runs inside this one message.
static void StartUninstall(void)
{
    char szInfPath[INF_CB_PATH];
    WCHAR szWide[CB_START_DIR];
    DWORD cch = GetCurrentDirectoryA(sizeof g_szStartDir, g_szStartDir);
    DWORD cchWide = GetCurrentDirectoryW(sizeof szWide / sizeof szWide[0], szWide);

    // A directory that does not fit is reported, never used cut; one the code
    // page spells as another folder would load that folder's setup
    // information and start its regsvr32.exe.
    if (cch == 0 || cch >= sizeof g_szStartDir || cchWide == 0 || cchWide >= sizeof szWide / sizeof szWide[0] ||
        !IsExactSpelling(szWide, g_szStartDir)) {
        g_szStartDir[0] = '\0';
        SetupInfoFailure();
    }
    if (!FormSetupInfoPath(g_szStartDir, szInfPath))
        SetupInfoFailure();
    if (InfOpen(szInfPath) == INF_OPEN_FAILED)
        SetupInfoFailure();

    DialogBoxParamA(g_hInstance, MAKEINTRESOURCEA(IDD_UNINSTALL), g_hMainWnd, UninstallDlgProc, 0);
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_SIZE:
    case WM_COMMAND:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_UNINSTALL_START:
        StartUninstall();
        return 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    WNDCLASSA wc;
    wc.style = 0;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    // Neither resource exists: the window gets the default icon and no menu.
    wc.hIcon = LoadIconA(hInstance, MAIN_WINDOW_ICON);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = MAIN_WINDOW_MENU;
    wc.lpszClassName = MAIN_WINDOW_CLASS;
    if (!RegisterClassA(&wc)) {
        MessageBoxA(NULL, BOX_REGISTER_CLASS, "", MB_ICONEXCLAMATION | MB_OK);
        return 0;
    }
    g_hInstance = hInstance;

    HWND hWnd = CreateWindowExA(0, MAIN_WINDOW_CLASS, MAIN_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, g_hInstance, NULL);
    if (!hWnd)
        return 0;
    g_hMainWnd = hWnd;

    RECT rc;
    GetClientRect(hWnd, &rc);
    SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
    ShowWindow(hWnd, nCmdShow);

    SendMessageA(hWnd, WM_UNINSTALL_START, 0, 0);

    MSG msg;
    msg.wParam = 0;
    // GetMessage returns -1 on failure; looping on it would never end.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
