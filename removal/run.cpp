// StartRemoval: the run on a thread of its own. It owns what it acts on:
// the plan it takes before anything is removed and the handles it opens;
// the window that started it only hears from it.
#include "removal.h"

#include <string.h>

typedef struct {
    char szStartDir[CB_START_DIR];
    char szInstallDir[CB_INSTALL_DIR];
    char szProductKey[INF_CB_PRODUCT_KEY];
    REMOVAL_OBSERVER observer;
} RUN_START;

// The run's one start: a second OK never reaches here.
static RUN_START g_RunStart;

static DWORD WINAPI RunThread(LPVOID pParameter)
{
    const RUN_START *pStart = (const RUN_START *)pParameter;
    REMOVAL_PLAN plan;
    BOOL fRan = TakeRemovalPlan(pStart->szStartDir, pStart->szInstallDir, pStart->szProductKey, &plan);
    if (fRan) {
        RunUninstall(&plan, &pStart->observer);
        FreeRemovalPlan(&plan);
    }
    // The trace is out and the tools have ended: the run is over.
    if (pStart->observer.pfnEnd)
        pStart->observer.pfnEnd(pStart->observer.pContext, fRan);
    return 0;
}

HANDLE StartRemoval(const char *pszStartDir, const char *pszInstallDir, const char *pszProductKey,
                    const REMOVAL_OBSERVER *pObserver)
{
    if (!JoinStrings(g_RunStart.szStartDir, sizeof g_RunStart.szStartDir, pszStartDir, NULL) ||
        !JoinStrings(g_RunStart.szInstallDir, sizeof g_RunStart.szInstallDir, pszInstallDir, NULL) ||
        !JoinStrings(g_RunStart.szProductKey, sizeof g_RunStart.szProductKey, pszProductKey, NULL))
        return NULL;
    g_RunStart.observer = *pObserver;
    return CreateThread(NULL, 0, RunThread, &g_RunStart, 0, NULL);
}
