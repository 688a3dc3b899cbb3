/*
 * removal: the stages that the OK command runs, and their order.
 *
 *   sequence.cpp    RunUninstall: every stage, in its fixed order
 *   unregister.cpp  UnregisterComponentControls, RunUnregisterTool
 *   files.cpp       DeleteComponentFiles
 *   subdirs.cpp     RemoveSubdirectories, RemoveChildDirectory
 *   registry.cpp    DeleteRegistryTree
 *   trace.cpp       WriteTraceLine
 *
 * The stages read g_szStartDir and g_szInstallDir (shell.h) and the installed
 * marks held by the setup-information library (setupinfo.h).
 */
#ifndef ZLV_REMOVAL_H
#define ZLV_REMOVAL_H

#include <windows.h>

/* The product's registry tree under HKEY_LOCAL_MACHINE. */
#define PRODUCT_REGISTRY_KEY "Software\\Korvath\\Zelvane 1.0"

/* sequence.cpp */
void RunUninstall(HWND hDlg);

/* unregister.cpp */
extern STARTUPINFOA g_StartupInfo;
extern PROCESS_INFORMATION g_ProcessInfo;
void UnregisterComponentControls(void);
void RunUnregisterTool(const char *pszPath, const char *pszOptions);

/* files.cpp */
void DeleteComponentFiles(const char *pszInstallDir);

/* subdirs.cpp */
void RemoveSubdirectories(const char *pszPath, const char *pszPattern);
void RemoveChildDirectory(const WIN32_FIND_DATAA *pEntry, const char *pszParentPath);

/* registry.cpp */
int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName);

/* trace.cpp */
void WriteTraceLine(const char *pszPath);

#endif
