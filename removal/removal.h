/*
 * removal: the stages that the OK command runs, and their order.
 *
 *   sequence.cpp    RunUninstall: every stage, in its fixed order
 *   unregister.cpp  UnregisterComponentControls, RunUnregisterTool
 *   files.cpp       DeleteComponentFiles
 *   subdirs.cpp     RemoveSubdirectories, RemoveChildDirectory
 *   registry.cpp    DeleteRegistryTree
 *   trace.cpp       WriteTraceLine
 *   paths.cpp       forming and checking the paths the stages act on
 *   names.cpp       which names found on disk and in the registry may be used
 *   sharedfolders.cpp  which installation directories may be swept
 *
 * The stages read g_szStartDir and g_szInstallDir (shell.h) and the installed
 * marks held by the setup-information library (setupinfo.h).
 */
#ifndef ZLV_REMOVAL_H
#define ZLV_REMOVAL_H

#include <windows.h>

/* The product's registry tree under HKEY_LOCAL_MACHINE. */
#define PRODUCT_REGISTRY_KEY "Software\\Korvath\\Zelvane 1.0"

/* Buffer sizes, terminator included. */
#define CB_FILE_PATH    260 /* a file to unregister or delete */
#define CB_TOOL_PATH    256 /* the registration tool */
#define CB_COMMAND_LINE 256 /* the registration tool's command line */
#define CB_DIR_PATH     256 /* a directory the subdirectory removal walks */
#define CB_CHILD_PATH   260 /* a subdirectory it removes */
#define CB_KEY_PATH     512 /* a registry key path */

#define EXCLUDED_CONTROL    "ZLVRMWRK\\bin\\VSVIEW32.ocx"
#define UNREGISTER_OPTIONS  " /u /s "
#define TRACE_FILE_NAME     "\\zlvtrace.trc"

/* paths.cpp
 *
 * What the stages do with an entry, and why one is passed over. The stages
 * act only on ENTRY_ACT and call these very functions, so a checker can
 * report the same decisions. They change nothing; they read the file
 * system and the system's directories at most. */
typedef enum {
    ENTRY_ACT = 0,        /* the entry is acted on */
    ENTRY_EXCLUDED,       /* the control that keeps its registration */
    ENTRY_PROTECTED,      /* a shared system library in the system directory */
    ENTRY_TOO_LONG,       /* a path or command line does not fit its buffer */
    ENTRY_OUTSIDE,        /* climbs out of its directory: "..", a colon, a device */
    ENTRY_REPARSE_POINT,  /* a junction or directory link among the folders on the way */
    ENTRY_NO_SYSTEM_DIR,  /* the Windows or the system directory cannot be read */
    ENTRY_QUOTE,          /* a double quote would break out of the command line's quoting */
    ENTRY_VOLUME_ROOT,    /* sweep: the directory is the root of a volume */
    ENTRY_SYSTEM_FOLDER,  /* sweep: the Windows or system directory, or a folder holding one */
    ENTRY_UNSPELLABLE,    /* holds "?" or "*": a character the code page cannot spell, or a wildcard */
    ENTRY_SHARED_FOLDER,  /* sweep: at or below the Windows directory, or a shell folder or one holding one */
    ENTRY_TOOL_TOO_LONG,  /* the registration tool's path does not fit its buffer */
    ENTRY_VERDICT_COUNT   /* not a verdict: how many there are */
} ENTRY_VERDICT;

/* A short English phrase for a verdict, for reports. */
const char *DescribeVerdict(ENTRY_VERDICT verdict);

/* The excluded control, by exact comparison. */
BOOL IsExcludedControl(const char *pszControlPath);
/* One of the protected system libraries, by the last component that names
 * something once Windows has dropped "." components and trailing dots and
 * blanks, in any letter case. */
BOOL IsProtectedLibrary(const char *pszFileName);

/* pszPath must be pszBase followed by the rest. ENTRY_ACT when the rest has
 * no colon and no ".." component (nor one the platform turns into ".."),
 * the canonical form lies below the canonical base, and no existing folder
 * between the two is a reparse point. */
ENTRY_VERDICT CheckPathBelow(const char *pszBase, const char *pszPath);
/* Starts a stage's path checks: what CheckPathBelow worked out for earlier
 * entries (a base's canonical form, the folders on the way found plain) is
 * reused until the next call, since no entry of a stage can change it. */
void BeginPathChecks(void);

/* The file an entry deletes: pszPath gets the path by the destination table
 * (Windows directory, system directory or installation subdirectory). */
ENTRY_VERDICT FormFileDestination(const char *pszInstallDir, const char *pszDirectory, const char *pszFileName,
                                  char pszPath[CB_FILE_PATH]);

/* The file a control (fControl) or library entry unregisters: the
 * installation directory, a backslash, the entry path. */
ENTRY_VERDICT FormRegistrationPath(const char *pszInstallDir, const char *pszEntryPath, BOOL fControl,
                                   char pszPath[CB_FILE_PATH]);

/* The registration tool in the start directory and its command line:
 * "<tool path>" <options> "<full path>". */
ENTRY_VERDICT FormUnregisterCommand(const char *pszStartDir, const char *pszFullPath, const char *pszOptions,
                                    char pszToolPath[CB_TOOL_PATH], char pszCommandLine[CB_COMMAND_LINE]);

/* Folder helpers the checks share. Folders are compared as the file system
 * resolves them (ResolveFolder: links, short names, letter case). */
/* The Windows (fSystem FALSE) or system directory; ENTRY_NO_SYSTEM_DIR when
 * it cannot be read whole. */
ENTRY_VERDICT ReadSystemFolder(BOOL fSystem, char pszOut[CB_FILE_PATH]);
/* The folder as the file system resolves it when it exists, else its
 * canonical form; without "\\?\". */
ENTRY_VERDICT ResolveFolder(const char *pszDir, char pszOut[MAX_PATH]);
/* pszPath lies below pszBase, or is pszBase itself when fOrSame; both
 * resolved. "C:\inst2" is not below "C:\inst". */
BOOL IsWithin(const char *pszBase, const char *pszPath, BOOL fOrSame);
/* The same folder spelled alike, trailing separators aside. */
BOOL IsSameFolderText(const char *a, const char *b);
/* Length of pszBase without its trailing separators. */
size_t BaseLength(const char *pszBase);

/* sharedfolders.cpp */
/* Whether the subdirectory removal and the final removal of the
 * installation directory may act on pszDir: not the root of a volume, not
 * the Windows or system directory nor a folder holding one
 * (ENTRY_SYSTEM_FOLDER), not at or below the Windows directory, and neither
 * one of the shell's shared folders (profiles, Program Files, ProgramData,
 * the temporary folder, ...) nor a folder holding one (ENTRY_SHARED_FOLDER). */
ENTRY_VERDICT CheckSweepRoot(const char *pszDir);

/* names.cpp
 *
 * The ANSI calls spell a name the code page lacks with look-alikes
 * ("..\uFF3C.." reads as "..\.."), so names found by a search or an
 * enumeration are read in their wide form and used only in their exact
 * spelling (ExactAnsi, shell.h). */
/* A folder name the walk may enter and remove: one component, no "\", "/",
 * ":", "?" or "*", and not only dots and blanks. */
BOOL IsPlainFolderName(const char *pszName);
/* "?" or "*": no file name holds either; the library spells a character the
 * code page lacks as "?". */
BOOL HoldsWildcard(const char *pszPath);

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
