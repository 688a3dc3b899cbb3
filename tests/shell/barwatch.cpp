// A hook library for the run's tests: set as a WH_CALLWNDPROC hook for every
// thread, it writes, in zlvuninst.exe only, each range and position the
// uninstall dialog's progress bar is given, and "closed" when the dialog
// goes, one a line, to the file that ZLV_BAR_LOG names. The bar's last
// moments are seen so, which no probe from outside can see before the
// dialog has gone.
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#define IDC_COMPONENT_LIST 1000

static BOOL InUninstaller(void)
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    const char *pszName = n && n < sizeof sz ? strrchr(sz, '\\') : NULL;
    return pszName && lstrcmpiA(pszName + 1, "zlvuninst.exe") == 0;
}

static void Log(const char *pszLine)
{
    char szPath[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ZLV_BAR_LOG", szPath, sizeof szPath);
    if (n == 0 || n >= sizeof szPath)
        return;
    HANDLE h = CreateFileA(szPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(h, pszLine, (DWORD)strlen(pszLine), &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
    CloseHandle(h);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK BarWatchHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *pMsg = (const CWPSTRUCT *)lParam;
    if (nCode == HC_ACTION && InUninstaller()) {
        char szClass[32] = "";
        char szLine[64];
        GetClassNameA(pMsg->hwnd, szClass, sizeof szClass);
        if (strcmp(szClass, PROGRESS_CLASSA) == 0 && pMsg->message == PBM_SETPOS) {
            snprintf(szLine, sizeof szLine, "position %u", (unsigned)pMsg->wParam);
            Log(szLine);
        } else if (strcmp(szClass, PROGRESS_CLASSA) == 0 && pMsg->message == PBM_SETRANGE32) {
            snprintf(szLine, sizeof szLine, "range %u", (unsigned)pMsg->lParam);
            Log(szLine);
        } else if (pMsg->message == WM_DESTROY && GetDlgItem(pMsg->hwnd, IDC_COMPONENT_LIST)) {
            Log("closed");
        }
    }
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}
