// WinMain and the main window. The start message starts the start-up on a
// thread of its own and returns, so the window answers from the first
// moment; the dialog runs once the start-up says it is done.
#include "shell.h"

#include "resource.h"

// The start message and the start-up's end each act once per process.
static BOOL g_fStartTaken, g_fStartUpTaken;

static void StartUninstall(HWND hWnd)
{
    WCHAR szStartDir[CB_START_DIR];
    // The current directory, not the one that holds the program file, is
    // the start directory. One that does not fit is never used cut.
    DWORD cch = GetCurrentDirectoryW(sizeof szStartDir / sizeof szStartDir[0], szStartDir);
    if (cch == 0 || cch >= sizeof szStartDir / sizeof szStartDir[0] || !StartStartUp(szStartDir, hWnd))
        FailAndExit(BOX_SETUP_INFO);
}

// The start-up is done: the box of the check that failed, or the dialog,
// which runs here until it ends.
static void ShowStartUpResult(void)
{
    const char *pszBox = StartUpBox(StartUpResult());
    if (pszBox)
        FailAndExit(pszBox);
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
        if (!g_fStartTaken) {
            g_fStartTaken = TRUE;
            StartUninstall(hWnd);
        }
        return 0;
    case WM_STARTUP_DONE:
        if (!g_fStartUpTaken && IsStartUpDone()) {
            g_fStartUpTaken = TRUE;
            ShowStartUpResult();
        }
        return 0;
    case WM_CLOSE:
        // Closed during a run, the window would take the dialog and the
        // program with it half-way.
        if (IsRunOn())
            return 0;
        break;
    case WM_QUERYENDSESSION:
        // A log-off that goes on anyway ends the run where it stands; the
        // next run finishes it.
        if (IsRunOn()) {
            WCHAR szReason[CCH_PRODUCT_TEXT];
            ProductText(SHUTDOWN_BLOCK_REASON, szReason);
            ShutdownBlockReasonCreate(hWnd, szReason);
            return FALSE;
        }
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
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
        ShowRegisterClassFailure();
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
    // However the loop ended, a run that has begun goes to its end: ended
    // here it would be an interrupted removal.
    WaitForRunEnd();
    return (int)msg.wParam;
}
