// The start-up on a thread of its own: the start directory's checks, the
// load of zlsetup.inf, the installation lookup and the walk that marks and
// lists the installed components. At the caps of the setup information these
// take seconds, during which the main window must go on answering.
#include "shell.h"

#include "setupinfo.h"

#include <string.h>

typedef struct {
    WCHAR szStartDir[CB_START_DIR];
    HWND hNotify;
    HANDLE hThread;
    STARTUP startUp;
    STARTUP_RESULT result;
    // The list's lines, as the dialog adds them.
    char (*rgLine)[CB_LIST_ENTRY];
    size_t cLine, cLineMax;
    BOOL fListFailed;
    volatile LONG lDone; // the thread has finished its work and is about to end
} START_STATE;

// Written by the start-up's thread only, read by the window's once that
// thread has ended.
static START_STATE g_Start;

static BOOL LoadThroughLibrary(void *pContext, const char *pszPath, char pszProductKey[INF_CB_PRODUCT_KEY])
{
    (void)pContext;
    if (InfOpen(pszPath) == INF_OPEN_FAILED)
        return FALSE;
    InfGetProductKey(pszProductKey);
    return TRUE;
}

// One line for each installed component: its name, " - ", its description.
static void ListComponent(void *pContext, BOOL fInstalled)
{
    START_STATE *pStart = (START_STATE *)pContext;
    char szName[INF_CB_NAME];
    char szDescription[INF_CB_DESCRIPTION];

    if (!fInstalled || pStart->fListFailed)
        return;
    if (pStart->cLine == pStart->cLineMax) {
        size_t cMax = pStart->cLineMax ? 2 * pStart->cLineMax : 64;
        void *p = pStart->rgLine ? HeapReAlloc(GetProcessHeap(), 0, pStart->rgLine, cMax * CB_LIST_ENTRY)
                                 : HeapAlloc(GetProcessHeap(), 0, cMax * CB_LIST_ENTRY);
        if (!p) {
            pStart->fListFailed = TRUE;
            return;
        }
        pStart->rgLine = (char(*)[CB_LIST_ENTRY])p;
        pStart->cLineMax = cMax;
    }
    szName[0] = '\0';
    szDescription[0] = '\0';
    InfGetComponentName(szName);
    InfGetComponentDescription(szDescription);
    // Name and description fit the line: 127 and 3 and 127 bytes.
    JoinStrings(pStart->rgLine[pStart->cLine++], CB_LIST_ENTRY, szName, " - ", szDescription, NULL);
}

static DWORD WINAPI StartUpThread(LPVOID pParameter)
{
    START_STATE *pStart = (START_STATE *)pParameter;
    pStart->result = DecideStartUp(pStart->szStartDir, LoadThroughLibrary, NULL, &pStart->startUp);
    if (pStart->result == STARTUP_OK) {
        JoinStrings(g_szStartDir, sizeof g_szStartDir, pStart->startUp.szStartDir, NULL);
        JoinStrings(g_szInstallDir, sizeof g_szInstallDir, pStart->startUp.szInstallDir, NULL);
        MarkInstalledComponents(pStart->startUp.szProductKey, ListComponent, pStart);
    }
    InterlockedExchange(&pStart->lDone, TRUE);
    // Posted until it is taken: a queue filled by others only delays it.
    while (!PostMessageW(pStart->hNotify, WM_STARTUP_DONE, 0, 0) && IsWindow(pStart->hNotify))
        Sleep(10);
    return 0;
}

BOOL StartStartUp(const WCHAR *pszStartDir, HWND hNotify)
{
    size_t cch = wcslen(pszStartDir);
    if (cch >= CB_START_DIR)
        return FALSE;
    memcpy(g_Start.szStartDir, pszStartDir, (cch + 1) * sizeof(WCHAR));
    g_Start.hNotify = hNotify;
    g_Start.hThread = CreateThread(NULL, 0, StartUpThread, &g_Start, 0, NULL);
    return g_Start.hThread != NULL;
}

BOOL IsStartUpDone(void)
{
    if (!g_Start.hThread || !g_Start.lDone)
        return FALSE;
    // Its work is done: what is left of the thread is its return.
    WaitForSingleObject(g_Start.hThread, INFINITE);
    return TRUE;
}

STARTUP_RESULT StartUpResult(void)
{
    return g_Start.fListFailed && g_Start.result == STARTUP_OK ? STARTUP_NOT_LOADABLE : g_Start.result;
}

const char *StartUpProductKey(void)
{
    return g_Start.startUp.szProductKey;
}

size_t ListLineCount(void)
{
    return g_Start.cLine;
}

const char *ListLine(size_t i)
{
    return g_Start.rgLine[i];
}
