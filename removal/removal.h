/*
 * removal: the stages that the OK command runs, and their order.
 *
 *   sequence.cpp    RunUninstall: every stage, in its fixed order
 *   unregister.cpp  UnregisterComponentControls, RunUnregisterTool
 *   tool.cpp        RunToolToItsEnd: one start of the tool, in a job of its own
 *   files.cpp       DeleteComponentFiles
 *   subdirs.cpp     RemoveSubdirectories: the sweep through folder handles
 *   registry.cpp    DeleteRegistryTree
 *   trace.cpp       WriteTraceLine
 *   progress.cpp    what the dialog shows while the removal runs, and the
 *                   moments its window gets to answer
 *   state.cpp       what the start and the dialog record for the stages
 *
 * The stages act on what the decisions (decisions.h) decided, through the
 * handles those opened and checked; they read g_szStartDir, g_szInstallDir
 * and the installed marks held by the setup-information library.
 */
#ifndef ZLV_REMOVAL_H
#define ZLV_REMOVAL_H

#include <windows.h>

#include "decisions.h"

/* state.cpp: what the start and the dialog record for the stages. */
extern char g_szStartDir[CB_START_DIR];
extern char g_szInstallDir[CB_INSTALL_DIR];

/* sequence.cpp */
void RunUninstall(HWND hDlg);
/* The subdirectory removal of g_szInstallDir: opened once, checked, swept.
 * FALSE when it was not swept (refused, or not there). The checks keep the
 * folder's handle for RemoveInstallationDirectory. */
BOOL SweepInstallationDirectory(PATH_CHECKS *pChecks);
/* The last removal, through that one handle (only where it was swept);
 * ends the checks. */
void RemoveInstallationDirectory(PATH_CHECKS *pChecks, BOOL fSwept);

/* unregister.cpp */
extern STARTUPINFOA g_StartupInfo;
extern PROCESS_INFORMATION g_ProcessInfo;
void UnregisterComponentControls(void);
void RunUnregisterTool(const char *pszPath, const char *pszOptions);

/* tool.cpp */
/* Starts the tool suspended in a job of its own, lets it run, waits for it
 * at most TOOL_WAIT_MS and then ends it, and ends whatever it started that
 * still runs. FALSE when it could not be started. */
BOOL RunToolToItsEnd(const char *pszToolPath, char *pszCommandLine, STARTUPINFOA *pStartup,
                     PROCESS_INFORMATION *pProcess);

/* files.cpp */
void DeleteComponentFiles(const char *pszInstallDir);

/* subdirs.cpp */
/* Removes, deepest first, every folder below pszPath that holds no file;
 * pszPattern is "*.*" and only handed on. */
void RemoveSubdirectories(const char *pszPath, const char *pszPattern);
/* The same below the folder hFolder, whose final path is pszFinal and
 * whose full form (as the walk names it) is pszFullForm. */
void RemoveSubdirectoriesBelow(HANDLE hFolder, const WCHAR *pszFinal, const WCHAR *pszFullForm);
/* One folder pszName that a listing of hParent found: opened below hParent
 * as itself (never through a link that took its name since the listing,
 * never out of the folder swept, whose final path is pszRoot), walked, and
 * removed through its own handle once empty. cbChildPath: the bytes its
 * path takes in the code page, which the walk's buffers bound. */
void RemoveChildDirectory(HANDLE hParent, const WCHAR *pszRoot, const WCHAR *pszName, size_t cbChildPath);

/* registry.cpp */
int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName);

/* trace.cpp */
void WriteTraceLine(const char *pszPath);

/* progress.cpp
 *
 * Once BeginProgress has run, the stages report each entry, folder and key
 * they are done with, and every wait lets the window answer: the thread's
 * messages are dispatched at least every 50 ms, the dialog repaints, and OK,
 * Cancel, Enter, Esc and Close do nothing. Without it (a dry run, a test of
 * a stage) these do nothing but wait. */
typedef enum { STAGE_UNREGISTER = 0, STAGE_FILES, STAGE_FOLDERS, STAGE_TREE } REMOVAL_STAGE;
/* OK has started the removal: it runs once, and nothing stops it half-way. */
BOOL IsRemovalStarted(void);
/* Disables the buttons and Close, and shows a progress bar below the list. */
void BeginProgress(HWND hDlg);
void ShowStage(REMOVAL_STAGE stage);
/* One more entry, folder or key done. */
void StepProgress(void);
/* Dispatches the thread's messages now. */
void LetWindowAnswer(void);
/* WaitForSingleObject that lets the window answer meanwhile. */
DWORD WaitAnswering(HANDLE h, DWORD dwMilliseconds);
/* The bar at its end, before the dialog closes. */
void EndProgress(void);

#endif
