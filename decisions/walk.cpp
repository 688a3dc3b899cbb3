// The walks of the setup information (the installed marks, the marked
// components), and the walks of a plan that decide each of its entries for
// the removal or a dry run.
#include "decisions.h"

#include "setupinfo.h"

// Walks the setup information in two stages: this pass marks the components whose registry key
// exists, and the later walks visit only the marked ones. It must therefore run before
// DecideUnregistrations and DecideFileDeletions. Those hand each entry's verdict to a callback
// while the entry's target is still open. All the walks move the same Inf position, so they cannot
// be nested. A mark is only set here, never cleared.
void MarkInstalledComponents(const char *pszProductKey, void (*pfnComponent)(void *pContext, BOOL fInstalled),
                             void *pContext)
{
    char szComponentKey[INF_CB_COMPONENT_KEY];

    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent()) {
            InfGetComponentKey(szComponentKey);
            BOOL fInstalled = IsComponentInstalled(pszProductKey, szComponentKey);
            if (fInstalled)
                InfSetComponentMark(INSTALLED_MARK);
            if (pfnComponent)
                pfnComponent(pContext, fInstalled);
        }
    }
}

// Unlike the marking pass, this calls pfnComponent without a NULL check. The callback may step
// through the current component's entries, but must not rewind or move to another component.
void WalkMarkedComponents(void (*pfnComponent)(void *pContext), void *pContext)
{
    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent()) {
            if (InfGetComponentMark() == INSTALLED_MARK)
                pfnComponent(pContext);
        }
    }
}

void DecideUnregistrations(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan, PFN_UNREGISTRATION pfn, void *pContext)
{
    for (size_t i = 0; i < pPlan->cRegistration; ++i) {
        const PLAN_REGISTRATION *pEntry = &pPlan->rgRegistration[i];
        ENTRY_TARGET target;
        char szToolPath[CB_TOOL_PATH];
        char szCommandLine[CB_COMMAND_LINE];

        // The entry's file stays open, checked, until the callback is done.
        PATH_VERDICT verdict = CheckRegistrationEntry(pChecks, pEntry->szPath, pEntry->fControl, &target);
        BOOL fPathChecked = verdict == PATH_OK;
        if (fPathChecked)
            verdict = FormUnregisterCommand(pPlan->szStartDir, target.szPath, UNREGISTER_OPTIONS, szToolPath,
                                            szCommandLine);
        pfn(pContext, pEntry, verdict, &target, fPathChecked ? szToolPath : NULL, fPathChecked ? szCommandLine : NULL);
        CloseTarget(&target);
    }
}

void DecideFileDeletions(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan, CHECK_MODE mode, PFN_DELETION pfn,
                         void *pContext)
{
    ENTRY_TARGET target;
    for (size_t i = 0; i < pPlan->cFile; ++i) {
        const PLAN_FILE *pEntry = &pPlan->rgFile[i];
        PATH_VERDICT verdict = CheckFileEntry(pChecks, pEntry->szDirectory, pEntry->szFileName, mode, &target);
        pfn(pContext, pEntry, verdict, &target);
        CloseTarget(&target);
    }
    // The trace file, marked components or not.
    PATH_VERDICT verdict = CheckTraceFile(pChecks, mode, &target);
    pfn(pContext, NULL, verdict, &target);
    CloseTarget(&target);
}
