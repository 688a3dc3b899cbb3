// A hook library for one hostile row: it makes the uninstall dialog's list
// refuse its second entry with LB_ERRSPACE, as a list box out of memory
// would. Within the model's cap that cannot happen under Wine by itself
// (the list holds every entry the cap allows), so the row injects it. The
// test sets ListFailHook as a WH_CALLWNDPROC hook for every thread; it acts
// only in zlvuninst.exe, on the dialog that holds the component list, before
// the dialog's own WM_INITDIALOG runs.
#include <windows.h>

#include <string.h>

#define IDC_COMPONENT_LIST 1000

static WNDPROC s_pfnList;
static int s_cAdded;

static LRESULT CALLBACK FailingList(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == LB_ADDSTRING && ++s_cAdded >= 2)
        return LB_ERRSPACE;
    return CallWindowProcA(s_pfnList, hWnd, uMsg, wParam, lParam);
}

static BOOL InUninstaller(void)
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    const char *pszName = n && n < sizeof sz ? strrchr(sz, '\\') : NULL;
    return pszName && lstrcmpiA(pszName + 1, "zlvuninst.exe") == 0;
}

extern "C" __declspec(dllexport) LRESULT CALLBACK ListFailHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *pMsg = (const CWPSTRUCT *)lParam;
    if (nCode == HC_ACTION && pMsg->message == WM_INITDIALOG && !s_pfnList && InUninstaller()) {
        HWND hList = GetDlgItem(pMsg->hwnd, IDC_COMPONENT_LIST);
        if (hList)
            s_pfnList = (WNDPROC)SetWindowLongPtrA(hList, GWLP_WNDPROC, (LONG_PTR)FailingList);
    }
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}
