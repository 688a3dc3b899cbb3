#include "removal.h"

#include "setupinfo.h"

typedef struct {
    PATH_CHECKS checks;
    const DRY_RUN *pDryRun;
} FILE_REMOVAL;

static void DeleteEntriesOfComponent(void *pContext)
{
    FILE_REMOVAL *pRun = (FILE_REMOVAL *)pContext;
    char szDirectory[INF_CB_FILE_DIR];
    char szFileName[INF_CB_FILE_NAME];
    ENTRY_TARGET target;

    while (InfNextFile()) {
        InfGetFileDirectory(szDirectory);
        InfGetFileName(szFileName);
        ENTRY_VERDICT verdict = CheckFileEntry(&pRun->checks, szDirectory, szFileName, !pRun->pDryRun, &target);
        if (pRun->pDryRun)
            pRun->pDryRun->pfnDelete(pRun->pDryRun->pContext, szDirectory, szFileName, verdict, &target);
        else if (verdict == ENTRY_ACT)
            WriteTraceLine(target.szPath);
        // The file, opened for its deletion, goes here: after its trace line.
        CloseTarget(&target);
        StepProgress();
    }
}

void DeleteFiles(const char *pszInstallDir, const DRY_RUN *pDryRun)
{
    FILE_REMOVAL run;
    ENTRY_TARGET target;

    run.pDryRun = pDryRun;
    BeginPathChecks(&run.checks, pszInstallDir);
    WalkMarkedComponents(DeleteEntriesOfComponent, &run);
    // The trace file goes untraced, marked components or not.
    ENTRY_VERDICT verdict = CheckTraceFile(&run.checks, !pDryRun, &target);
    if (pDryRun)
        pDryRun->pfnDelete(pDryRun->pContext, NULL, NULL, verdict, &target);
    CloseTarget(&target);
    EndPathChecks(&run.checks);
}

void DeleteComponentFiles(const char *pszInstallDir)
{
    DeleteFiles(pszInstallDir, NULL);
}
