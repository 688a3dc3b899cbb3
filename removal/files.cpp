// DeleteComponentFiles: each file decided on is traced, then goes.
#include "removal.h"

// Each file decided on is traced; it goes when the walk closes it, after
// its trace line. The trace file goes untraced.
static void TraceDeletion(void *pContext, const char *pszDirectory, const char *pszFileName, PATH_VERDICT verdict,
                          const ENTRY_TARGET *pTarget)
{
    (void)pContext;
    (void)pszFileName;
    if (verdict == PATH_OK && pszDirectory)
        WriteTraceLine(pTarget->szPath);
    StepProgress();
}

void DeleteComponentFiles(const char *pszInstallDir)
{
    DecideFileDeletions(pszInstallDir, CHECK_FOR_REMOVAL, TraceDeletion, NULL);
}
