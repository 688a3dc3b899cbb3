// The walks of the setup information: the installed marks, the marked
// components, and every entry of theirs decided for the removal or a dry run.
#include "decisions.h"

#include "setupinfo.h"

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

typedef struct {
    PATH_CHECKS checks;
    const char *pszStartDir;
    PFN_UNREGISTRATION pfn;
    void *pContext;
} UNREGISTRATION_WALK;

static void DecideUnregistration(UNREGISTRATION_WALK *pWalk, const char *pszEntry, BOOL fControl)
{
    ENTRY_TARGET target;
    char szToolPath[CB_TOOL_PATH];
    char szCommandLine[CB_COMMAND_LINE];

    // The entry's file stays open, checked, until the callback is done.
    PATH_VERDICT verdict = CheckRegistrationEntry(&pWalk->checks, pszEntry, fControl, &target);
    BOOL fPathChecked = verdict == PATH_OK;
    if (fPathChecked)
        verdict =
            FormUnregisterCommand(pWalk->pszStartDir, target.szPath, UNREGISTER_OPTIONS, szToolPath, szCommandLine);
    pWalk->pfn(pWalk->pContext, pszEntry, fControl, verdict, &target, fPathChecked ? szCommandLine : NULL);
    CloseTarget(&target);
}

static void DecideUnregistrationsOf(void *pContext)
{
    UNREGISTRATION_WALK *pWalk = (UNREGISTRATION_WALK *)pContext;
    char szControl[INF_CB_CONTROL_PATH];
    char szLibrary[INF_CB_LIBRARY_PATH];

    while (InfNextControl()) {
        InfGetControlPath(szControl);
        DecideUnregistration(pWalk, szControl, TRUE);
    }
    while (InfNextLibrary()) {
        InfGetLibraryPath(szLibrary);
        DecideUnregistration(pWalk, szLibrary, FALSE);
    }
}

void DecideUnregistrations(const char *pszStartDir, const char *pszInstallDir, PFN_UNREGISTRATION pfn, void *pContext)
{
    UNREGISTRATION_WALK walk;
    walk.pszStartDir = pszStartDir;
    walk.pfn = pfn;
    walk.pContext = pContext;
    BeginPathChecks(&walk.checks, pszInstallDir);
    WalkMarkedComponents(DecideUnregistrationsOf, &walk);
    EndPathChecks(&walk.checks);
}

typedef struct {
    PATH_CHECKS checks;
    CHECK_MODE mode;
    PFN_DELETION pfn;
    void *pContext;
} DELETION_WALK;

static void DecideDeletionsOf(void *pContext)
{
    DELETION_WALK *pWalk = (DELETION_WALK *)pContext;
    char szDirectory[INF_CB_FILE_DIR];
    char szFileName[INF_CB_FILE_NAME];
    ENTRY_TARGET target;

    while (InfNextFile()) {
        InfGetFileDirectory(szDirectory);
        InfGetFileName(szFileName);
        PATH_VERDICT verdict = CheckFileEntry(&pWalk->checks, szDirectory, szFileName, pWalk->mode, &target);
        pWalk->pfn(pWalk->pContext, szDirectory, szFileName, verdict, &target);
        // Opened for its deletion, the file goes here: after the callback.
        CloseTarget(&target);
    }
}

void DecideFileDeletions(const char *pszInstallDir, CHECK_MODE mode, PFN_DELETION pfn, void *pContext)
{
    DELETION_WALK walk;
    ENTRY_TARGET target;

    walk.mode = mode;
    walk.pfn = pfn;
    walk.pContext = pContext;
    BeginPathChecks(&walk.checks, pszInstallDir);
    WalkMarkedComponents(DecideDeletionsOf, &walk);
    // The trace file, marked components or not.
    PATH_VERDICT verdict = CheckTraceFile(&walk.checks, mode, &target);
    pfn(pContext, NULL, NULL, verdict, &target);
    CloseTarget(&target);
    EndPathChecks(&walk.checks);
}
