// What the start records for the run, and the run's observer.
#include "removal.h"

char g_szStartDir[CB_START_DIR];
char g_szInstallDir[CB_INSTALL_DIR];
const REMOVAL_OBSERVER *g_pObserver;

void ReportStage(REMOVAL_STAGE stage, size_t cItems)
{
    if (g_pObserver && g_pObserver->pfnStage)
        g_pObserver->pfnStage(g_pObserver->pContext, stage, cItems);
}

void ReportStep(REMOVAL_STAGE stage, size_t cDone)
{
    if (g_pObserver && g_pObserver->pfnStep)
        g_pObserver->pfnStep(g_pObserver->pContext, stage, cDone);
}
