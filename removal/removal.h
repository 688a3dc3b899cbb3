/*
 * removal: the stages that OK runs, their fixed order, and the run on a
 * thread of its own. It knows no window: whoever shows the run hears of it
 * through a REMOVAL_OBSERVER.
 *
 *   run.cpp         StartRemoval: the run's thread, which takes the plan,
 *                   runs the sequence and reports its end
 *   sequence.cpp    RunUninstall: every stage, in its fixed order, below one
 *                   set of checked bases
 *   unregister.cpp  UnregisterComponentControls, RunUnregisterTool
 *   tool.cpp        RunToolToItsEnd: one start of the tool, in a job of its own
 *   files.cpp       DeleteComponentFiles, MarkForDeletion
 *   subdirs.cpp     RemoveSubdirectories: the sweep through folder handles
 *   registry.cpp    DeleteRegistryTree
 *   trace.cpp       WriteTraceLine
 *   state.cpp       what the start records for the run
 *
 * The stages act on what the decisions (decisions.h) decided, through the
 * handles those opened and checked, for the entries of the run's plan.
 */
#ifndef ZLV_REMOVAL_H
#define ZLV_REMOVAL_H

#include <windows.h>

#include "decisions.h"

/* state.cpp: what the start records for the run, and whom the run tells. */
extern char g_szStartDir[CB_START_DIR];
extern char g_szInstallDir[CB_INSTALL_DIR];

/* What the run tells whoever shows it, each call on the run's thread. */
typedef enum { STAGE_UNREGISTER = 0, STAGE_FILES, STAGE_FOLDERS, STAGE_TREE, STAGE_COUNT } REMOVAL_STAGE;

typedef struct {
    /* The plan is taken: its controls and libraries, and its files (the
     * trace file among them). Before every other call. */
    void (*pfnBegin)(void *pContext, size_t cRegistrations, size_t cFiles);
    /* A stage begins; cItems: its controls or files, 0 where not known ahead
     * (the folders, the keys). */
    void (*pfnStage)(void *pContext, REMOVAL_STAGE stage, size_t cItems);
    /* One more control, file, folder or key of the stage is done. */
    void (*pfnStep)(void *pContext, REMOVAL_STAGE stage, size_t cDone);
    /* The run is over: fRan FALSE when it could not take its plan and
     * removed nothing. The last call. */
    void (*pfnEnd)(void *pContext, BOOL fRan);
    void *pContext;
} REMOVAL_OBSERVER;

/* The run's observer while RunUninstall runs, NULL otherwise (a dry run, a
 * test of one stage). */
extern const REMOVAL_OBSERVER *g_pObserver;
void ReportStage(REMOVAL_STAGE stage, size_t cItems);
void ReportStep(REMOVAL_STAGE stage, size_t cDone);

/* run.cpp */
/* Starts the run on a thread of its own: it takes the plan of the installed
 * components from the setup-information library, runs the sequence and
 * calls pObserver->pfnEnd. The caller must not use the library meanwhile.
 * The thread's handle, or NULL when it cannot start (nothing is then
 * removed and pfnEnd is not called). */
HANDLE StartRemoval(const char *pszStartDir, const char *pszInstallDir, const char *pszProductKey,
                    const REMOVAL_OBSERVER *pObserver);

/* sequence.cpp */
/* Every stage, in its order, for the plan, below bases opened once for the
 * whole run; pObserver may be NULL. */
void RunUninstall(const REMOVAL_PLAN *pPlan, const REMOVAL_OBSERVER *pObserver);
/* The subdirectory removal of the installation directory, through the run's
 * own handle of it, its decision made here (the run makes it beside its
 * first stages). FALSE when it was not swept (refused, or not there). */
BOOL SweepInstallationDirectory(PATH_CHECKS *pChecks);
/* The last removal, through that one handle (only where it was swept). */
void RemoveInstallationDirectory(PATH_CHECKS *pChecks, BOOL fSwept);

/* unregister.cpp */
extern STARTUPINFOA g_StartupInfo;
extern PROCESS_INFORMATION g_ProcessInfo;
void UnregisterComponentControls(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan);
/* The tool and its command line as the decisions formed them. */
void RunUnregisterTool(const char *pszToolPath, const char *pszCommandLine);

/* tool.cpp */
/* Starts the tool suspended in a job of its own, lets it run, waits for it
 * at most TOOL_WAIT_MS and then ends it, and ends whatever it started that
 * still runs. FALSE when it could not be started. */
BOOL RunToolToItsEnd(const char *pszToolPath, char *pszCommandLine, STARTUPINFOA *pStartup,
                     PROCESS_INFORMATION *pProcess);

/* files.cpp */
void DeleteComponentFiles(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan);
/* Marks the handle's object to be deleted when its last handle closes. */
BOOL MarkForDeletion(HANDLE h);
/* Marks the file a check left for the removal (ENTRY_TARGET): the object it
 * opened, or the file it names below its checked folder, opened for that. */
BOOL MarkTargetForDeletion(const ENTRY_TARGET *pTarget);

/* subdirs.cpp */
/* Removes, deepest first, every folder below pszPath that holds no file;
 * pszPattern is "*.*" and only handed on. */
void RemoveSubdirectories(const char *pszPath, const char *pszPattern);
/* The same below the folder hFolder, whose full form (as the walk names it)
 * is pszFullForm. */
void RemoveSubdirectoriesBelow(HANDLE hFolder, const WCHAR *pszFullForm);
/* One folder that a listing of hParent found, cchName characters of pszName
 * (an embedded NUL is part of it) with the file id the listing gave: opened
 * below hParent as that very object (never a link that took its name since
 * the listing), walked, and removed through its own handle once empty.
 * cbChildPath: the bytes its path takes in the code page, which the walk's
 * buffers bound. */
void RemoveChildDirectory(HANDLE hParent, const WCHAR *pszName, size_t cchName, LONGLONG llFileId,
                          size_t cbChildPath);

/* registry.cpp */
int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName);

/* trace.cpp */
void WriteTraceLine(const char *pszPath);

#endif
