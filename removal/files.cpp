// DeleteComponentFiles: each file decided on is traced, then marked, then
// closed, and so goes; MarkForDeletion.
#include "removal.h"

BOOL MarkForDeletion(HANDLE h)
{
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

typedef struct {
    size_t cDone;
} FILE_STAGE;

BOOL MarkTargetForDeletion(const ENTRY_TARGET *pTarget)
{
    HANDLE h;
    if (pTarget->hObject)
        return MarkForDeletion(pTarget->hObject);
    // Opened and marked in one call: it goes when this handle closes.
    if (!pTarget->hFolder || OpenBelow(pTarget->hFolder, pTarget->szLeaf, wcslen(pTarget->szLeaf), DELETE, SHARE_ALL,
                                       FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, NULL, &h, NULL,
                                       NULL) != OPENED)
        return FALSE;
    CloseHandle(h);
    return TRUE;
}

// The line first, then the mark: a run ended in the write of a line leaves
// that file for the next run, which traces and removes it. The trace file
// goes untraced.
static void TraceAndDelete(void *pContext, const PLAN_FILE *pEntry, PATH_VERDICT verdict, ENTRY_TARGET *pTarget)
{
    FILE_STAGE *pStage = (FILE_STAGE *)pContext;
    if (verdict == PATH_OK && pEntry)
        WriteTraceLine(pTarget->szPath);
    // Its result is not examined: a file that does not go stays, as any
    // failed deletion.
    if (verdict == PATH_OK)
        MarkTargetForDeletion(pTarget);
    CloseTarget(pTarget);
    ReportStep(STAGE_FILES, ++pStage->cDone);
}

void DeleteComponentFiles(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan)
{
    FILE_STAGE stage = {0};
    DecideFileDeletions(pChecks, pPlan, CHECK_FOR_REMOVAL, TraceAndDelete, &stage);
}
