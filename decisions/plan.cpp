// TakeRemovalPlan: what OK removes, taken out of the setup-information
// library once, before anything is removed. The stages then walk the plan,
// never the library's one cursor, so nothing that walks the library later
// (a listing run again, a dry run) can shorten or reorder a removal.
#include "decisions.h"

#include "setupinfo.h"

#include <string.h>

typedef struct {
    REMOVAL_PLAN *pPlan;
    BOOL fFill; // FALSE: only counted
    size_t cRegistrationMax, cFileMax;
    BOOL fOver; // more entries than counted: never written past the arrays
} PLAN_WALK;

// A component's control entries (fControl) or its library entries, from
// the first; FALSE once more are found than were counted.
static BOOL TakeRegistrations(PLAN_WALK *pWalk, BOOL fControl)
{
    REMOVAL_PLAN *pPlan = pWalk->pPlan;
    while (fControl ? InfNextControl() : InfNextLibrary()) {
        if (pWalk->fFill) {
            if (pPlan->cRegistration >= pWalk->cRegistrationMax)
                return FALSE;
            PLAN_REGISTRATION *pEntry = &pPlan->rgRegistration[pPlan->cRegistration];
            pEntry->fControl = fControl;
            if (fControl)
                InfGetControlPath(pEntry->szPath);
            else
                InfGetLibraryPath(pEntry->szPath);
        }
        ++pPlan->cRegistration;
    }
    return TRUE;
}

static BOOL TakeFiles(PLAN_WALK *pWalk)
{
    REMOVAL_PLAN *pPlan = pWalk->pPlan;
    while (InfNextFile()) {
        if (pWalk->fFill) {
            if (pPlan->cFile >= pWalk->cFileMax)
                return FALSE;
            PLAN_FILE *pEntry = &pPlan->rgFile[pPlan->cFile];
            InfGetFileDirectory(pEntry->szDirectory);
            InfGetFileName(pEntry->szFileName);
        }
        ++pPlan->cFile;
    }
    return TRUE;
}

// A component's entries start from the first each time it is current:
// controls, then libraries, then files, as the stages take them.
static void TakeComponent(void *pContext)
{
    PLAN_WALK *pWalk = (PLAN_WALK *)pContext;
    if (!TakeRegistrations(pWalk, TRUE) || !TakeRegistrations(pWalk, FALSE) || !TakeFiles(pWalk))
        pWalk->fOver = TRUE;
}

BOOL TakeRemovalPlan(const char *pszStartDir, const char *pszInstallDir, const char *pszProductKey,
                     REMOVAL_PLAN *pPlan)
{
    PLAN_WALK walk = {pPlan, FALSE, 0, 0, FALSE};

    ZeroMemory(pPlan, sizeof *pPlan);
    // Each fits: they are the start-up's own buffers, of these sizes.
    if (!JoinStrings(pPlan->szStartDir, sizeof pPlan->szStartDir, pszStartDir, NULL) ||
        !JoinStrings(pPlan->szInstallDir, sizeof pPlan->szInstallDir, pszInstallDir, NULL) ||
        !JoinStrings(pPlan->szProductKey, sizeof pPlan->szProductKey, pszProductKey, NULL))
        return FALSE;
    // Counted first, then taken into arrays of exactly that size.
    WalkMarkedComponents(TakeComponent, &walk);
    size_t cRegistration = pPlan->cRegistration, cFile = pPlan->cFile;
    HANDLE hHeap = GetProcessHeap();
    pPlan->rgRegistration =
        (PLAN_REGISTRATION *)HeapAlloc(hHeap, 0, (cRegistration ? cRegistration : 1) * sizeof(PLAN_REGISTRATION));
    pPlan->rgFile = (PLAN_FILE *)HeapAlloc(hHeap, 0, (cFile ? cFile : 1) * sizeof(PLAN_FILE));
    if (!pPlan->rgRegistration || !pPlan->rgFile) {
        FreeRemovalPlan(pPlan);
        return FALSE;
    }
    pPlan->cRegistration = pPlan->cFile = 0;
    walk.fFill = TRUE;
    walk.cRegistrationMax = cRegistration;
    walk.cFileMax = cFile;
    WalkMarkedComponents(TakeComponent, &walk);
    // Nothing else walks the library meanwhile: the second walk sees the first's entries.
    if (walk.fOver || pPlan->cRegistration != cRegistration || pPlan->cFile != cFile) {
        FreeRemovalPlan(pPlan);
        return FALSE;
    }
    return TRUE;
}

void FreeRemovalPlan(REMOVAL_PLAN *pPlan)
{
    HANDLE hHeap = GetProcessHeap();
    if (pPlan->rgRegistration)
        HeapFree(hHeap, 0, pPlan->rgRegistration);
    if (pPlan->rgFile)
        HeapFree(hHeap, 0, pPlan->rgFile);
    pPlan->rgRegistration = NULL;
    pPlan->rgFile = NULL;
    pPlan->cRegistration = pPlan->cFile = 0;
}
