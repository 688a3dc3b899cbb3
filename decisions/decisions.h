/*
 * decisions: what the removal acts on, decided by procedures that change
 * nothing, so that the checker's dry run goes through the very same code.
 *
 *   verdicts.cpp      PATH_VERDICT and its texts
 *   paths.cpp         the rules on paths as text: full forms, lengths, one
 *                     path within another, a folder's final path
 *   names.cpp         the rules on names alone: climbs, wildcards, the
 *                     excluded control, the protected libraries, the names a
 *                     walk opens
 *   ntfiles.cpp       one name opened relative to a folder's handle without
 *                     following a link, and the final path of a handle
 *   bases.cpp         PATH_CHECKS: the folders an entry lies below, each
 *                     opened once and checked
 *   way.cpp           the folders on the way to an entry below its base
 *   entries.cpp       an entry's path formed, checked, and its object opened
 *   command.cpp       the registration tool's quoted command line
 *   sweeproot.cpp     which installation directories may be swept
 *   keys.cpp          the keys of the product's tree, each opened as itself:
 *                     the tree's key by its path, every key below it by its
 *                     counted name relative to its parent
 *   installation.cpp  what the registry says is installed
 *   startup.cpp       the checks of the start, for the program and the checker
 *   plan.cpp          REMOVAL_PLAN: what OK removes, taken from the library once
 *   walk.cpp          the walks of the setup information, and of a plan's
 *                     entries with their verdicts
 *
 * Every check decides on the UTF-16 form of a path (common.h) and on the
 * handle of the object it acts on: a name checked and then used again could
 * name something else by the time it is used.
 */
#ifndef ZLV_DECISIONS_H
#define ZLV_DECISIONS_H

#include <windows.h>

#include "common.h"
#include "product.h"
#include "setupinfo.h"

/* verdicts.cpp
 *
 * What the stages do with an entry, and why one is passed over. */
typedef enum {
    PATH_OK = 0,             /* the entry is acted on */
    PATH_EXCLUDED,           /* the control that keeps its registration */
    PATH_PROTECTED,          /* a shared system library in the system directory */
    PATH_TOO_LONG,           /* a path or command line does not fit its buffer */
    PATH_OUTSIDE,            /* climbs out of its directory: "..", a colon, a device */
    PATH_LINK,               /* a junction or link on the way, or the entry's own file one */
    PATH_NO_SYSTEM_DIR,      /* the Windows or the system directory cannot be read */
    PATH_BREAKS_QUOTING,     /* a double quote would break out of the command line's quoting */
    PATH_VOLUME_ROOT,        /* sweep: the directory is the root of a volume */
    PATH_SYSTEM_FOLDER,      /* sweep: the Windows or system directory, or a folder holding one */
    PATH_UNSPELLABLE,        /* no exact spelling: "?" or "*" (a character the code page lacks, or a
                             wildcard), or bytes that are no whole characters of the code page */
    PATH_SHARED_FOLDER,      /* sweep: at or below the Windows directory, or a shell folder or one holding one */
    PATH_TOOL_PATH_TOO_LONG, /* the registration tool's path does not fit its buffer */
    PATH_PROFILE,            /* sweep: a profile, the profiles' folder, or a folder holding one */
    PATH_KNOWN_FOLDER,       /* sweep: a known folder of the running user, a shared one, the same place in
                                another profile, or a folder holding one */
    PATH_UNIDENTIFIED,       /* sweep: the folder's identity, the profiles or the known folders cannot be read */
    PATH_VERDICT_COUNT       /* not a verdict: how many there are */
} PATH_VERDICT;

/* A short English phrase for a verdict, for reports. */
const char *DescribeVerdict(PATH_VERDICT verdict);

/* names.cpp: rules on a name alone, decided on its UTF-16 form. */
/* The excluded control, by exact comparison. */
BOOL IsExcludedControl(const char *pszControlPath);
/* One of the protected system libraries, by the last component that names
 * something once Windows has dropped "." components and trailing dots and
 * blanks, letter case folded as the file system folds it. */
BOOL IsProtectedLibrary(const char *pszFileName);
BOOL IsProtectedLibraryW(const WCHAR *pszFileName);
/* The rest of a path below its base leaves it: a colon (a drive, a stream)
 * or a component of two dots or more with blanks (Windows strips trailing
 * dots and blanks, so "...", ". ." and ".. " climb like ".."). */
BOOL ClimbsOut(const WCHAR *pszRest);
/* "?" or "*": no file name holds either; the library spells a character the
 * code page lacks as "?". */
BOOL HoldsWildcard(const WCHAR *pszPath);
/* pszRest, a path below the system directory, lies in one of the folders
 * WOW64 does not redirect to SysWOW64 (catroot, spool, drivers\etc, ...). */
BOOL IsUnredirectedBelowSystem(const WCHAR *pszRest);
/* A folder name a walk may open below its parent: one component, no "\",
 * "/", ":", "?" or "*", and not only dots and blanks (which Windows' own
 * calls cannot name: they strip them to "." or ".."). */
BOOL IsPlainFolderName(const WCHAR *pszName);

/* What every open of a check shares: others may go on reading, writing and
 * renaming; a handle keeps naming what it opened. */
#define SHARE_ALL (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
/* A folder opened to be walked: listed, passed through, looked at. */
#define FOLDER_ACCESS (FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE)

/* ntfiles.cpp
 *
 * A final path, as the checks compare them: the DOS form the system gives
 * for a handle, without "\\?\" ("\\?\UNC\" becomes "\\"). */
#define CCH_FINAL_PATH 520

typedef enum {
    OPENED = 0,      /* the object is open and is the name itself */
    OPEN_ABSENT,     /* no such object, or a folder on its way is missing or a file */
    OPEN_REFUSED,    /* it exists but cannot be opened as asked: held by another
                         process, access refused, a folder where a file is expected */
    OPEN_NOT_ITSELF, /* opened, but it is a link, or lies outside where it must */
    OPEN_TOO_LONG,   /* its final path does not fit CCH_FINAL_PATH */
    OPEN_UNCHECKED   /* a dry run without elevation: whether the removal's open would
                         succeed (its access, others' sharing) takes rights it lacks */
} OPEN_RESULT;

/* Opens cchName characters of pszName, one component, relative to the folder
 * hParent without following a link. With pszWithin the object must be what
 * a check may act on: not a link (Windows opens a link as itself and shows
 * its attribute) and its final path below pszWithin (Wine opens a link's
 * target, whose final path names it). pszFinal, when given with pszWithin,
 * receives that final path; pdwError, when given, why the open failed. */
OPEN_RESULT OpenBelow(HANDLE hParent, const WCHAR *pszName, size_t cchName, ACCESS_MASK access, ULONG ulShare,
                      ULONG ulOptions, const WCHAR *pszWithin, HANDLE *phObject, WCHAR pszFinal[CCH_FINAL_PATH],
                      DWORD *pdwError);
/* The final path of a handle; FALSE when it has none or it does not fit. */
BOOL FinalPathOf(HANDLE h, WCHAR pszFinal[CCH_FINAL_PATH]);
/* The program is a 32-bit one on 64-bit Windows. */
BOOL RunsUnderWow64(void);
/* The handle's object has the file id a listing of its folder gave. */
BOOL IsObjectOfId(HANDLE h, LONGLONG llFileId);

/* paths.cpp */
/* The length of pszPath without its trailing separators, so "C:\" and "C:"
 * both end where a child's separator begins. */
size_t PathLengthW(const WCHAR *pszPath);
/* GetFullPathNameW into MAX_PATH characters: the length, 0 when the path has
 * no full form, MAX_PATH or more (pszFull empty) when it does not fit. */
DWORD FullFormW(const WCHAR *pszPath, WCHAR pszFull[MAX_PATH]);
/* pszPath lies below pszBase, or is pszBase itself when fOrSame; both final
 * or full forms. "C:\inst2" is not below "C:\inst". */
BOOL IsWithinW(const WCHAR *pszBase, const WCHAR *pszPath, BOOL fOrSame);
/* pszFinal lies below pszBase, both final paths as the system reads them
 * for a handle: compared exactly, letter case kept. */
BOOL IsFinalWithin(const WCHAR *pszBase, const WCHAR *pszFinal);
/* The folder's final path when it exists, else its full form. */
BOOL ResolveFolderW(const WCHAR *pszDir, WCHAR pszOut[CCH_FINAL_PATH]);

/* What a check does with an entry's own file once its way is checked. */
typedef enum {
    CHECK_FOR_REMOVAL = 0, /* opened for the removal to delete it */
    CHECK_DRY_ELEVATED,    /* a dry run with the rights the removal has: opened as for its deletion, and closed */
    CHECK_DRY_UNELEVATED   /* a dry run without them: opened only as far as an ordinary user may (its
                              attributes), and OPEN_UNCHECKED where only the removal's rights would tell */
} CHECK_MODE;

/* bases.cpp, way.cpp
 *
 * A run's checks: the bases an entry may lie below, each opened once by its
 * name when the run begins, checked, and held to its end, and below each
 * base the folders on the way to the entry acted on last, each opened
 * relative to the folder above it and checked once. A handle keeps naming
 * the folder it opened even when a link later takes that folder's name, so
 * every stage acts below the very folders the run began with, never below
 * whatever has their names by then. The run owns the object and ends it with
 * EndPathChecks. */
/* BASE_NATIVE: "Sysnative" below the Windows directory, which reaches the
 * native system folder from a 32-bit program on 64-bit Windows. A path
 * through the system directory or that one is taken from there, opened by
 * its name as the system redirects it; below a base nothing is redirected. */
typedef enum { BASE_INSTALL = 0, BASE_WINDOWS, BASE_SYSTEM, BASE_NATIVE, BASE_COUNT } BASE_KIND;

#define MAX_WAY_DEPTH 130 /* a path of 259 characters has fewer folders below its base */

typedef struct {
    HANDLE hFolder;
    size_t cchRest; /* its name ends at szRest[cchRest] */
    BOOL fSystem;
} WAY_LEVEL;

/* The folders below a base that the entries so far went through, each held
 * open: the next entry takes those it shares with them. */
typedef struct {
    int cLevel;
    WAY_LEVEL rgLevel[MAX_WAY_DEPTH];
    WCHAR szRest[MAX_PATH]; /* their names, as the entries named them */
} PATH_WAY;

typedef struct {
    char szText[CB_FILE_PATH];   /* as paths below it begin: the installation directory, ... */
    PATH_VERDICT verdict;        /* PATH_OK, or why nothing below it is acted on */
    WCHAR szWide[CB_FILE_PATH];  /* szText in UTF-16 */
    WCHAR szCanonical[MAX_PATH]; /* its full form, below which its entries are formed */
    HANDLE hFolder;              /* NULL: it cannot be opened, everything below it is absent */
    BOOL fDeleteAccess;          /* hFolder may remove the folder itself */
    WCHAR szFinal[CCH_FINAL_PATH];
    BOOL fSystem; /* it is a system folder (IsSystemFolderFinal) */
    PATH_WAY way;
} PATH_BASE;

typedef struct {
    PATH_BASE rgBase[BASE_COUNT];
} PATH_CHECKS;

/* The Windows (fSystem FALSE) or the system directory as the program names
 * it; PATH_NO_SYSTEM_DIR, and pszOut empty, when it cannot be read. */
PATH_VERDICT ReadSystemFolder(BOOL fSystem, char pszOut[CB_FILE_PATH]);
/* Opens and checks every base now: pszInstallDir, the base of the entries
 * that are neither WINDIR nor WINSYSDIR, and the Windows and system
 * directories, read here. For the removal, and a dry run with its rights,
 * the installation directory is opened with the right to remove it. */
void BeginPathChecks(PATH_CHECKS *pChecks, const char *pszInstallDir, CHECK_MODE mode);
void EndPathChecks(PATH_CHECKS *pChecks);
/* Closes the folders of every way, keeping the bases: a folder still held
 * open would stay, delete pending, and keep its parent from going. */
void DropWays(PATH_CHECKS *pChecks);
/* The base's handle; NULL when it could not be opened. */
HANDLE BaseFolder(const PATH_CHECKS *pChecks, BASE_KIND kind);
/* The folders of pszRest, a full form's components below the base, each
 * opened and checked (or taken from the way held below that base): PATH_OK
 * with *phFolder the last one's handle, *pfSystem whether it is a system
 * folder, and *ppszLeaf the last component; *phFolder NULL when a folder on
 * the way is missing or cannot be entered (*pdwError says why). PATH_LINK
 * when one is a link or leads out of the base, PATH_TOO_LONG when one's
 * final path does not fit. */
PATH_VERDICT OpenWay(PATH_CHECKS *pChecks, BASE_KIND kind, const WCHAR *pszRest, HANDLE *phFolder, BOOL *pfSystem,
                     const WCHAR **ppszLeaf, DWORD *pdwError);
/* pszFinal is the system directory or the native one. */
BOOL IsSystemFolderFinal(const PATH_CHECKS *pChecks, const WCHAR *pszFinal);

/* entries.cpp */
typedef struct {
    char szPath[CB_FILE_PATH]; /* the path as formed: what the trace and the tool name */
    OPEN_RESULT open;          /* for PATH_OK: whether hObject holds its object */
    DWORD dwError;             /* why it was not opened, as a Windows error */
    HANDLE hObject;            /* for OPENED; the caller closes it with CloseTarget */
    /* For the removal of a file whose own object needs no check (one in no
     * system folder): not opened yet, but the checked folder it lies in (the
     * checks' own handle, valid until the next check) and its name there. */
    HANDLE hFolder;
    WCHAR szLeaf[MAX_PATH];
} ENTRY_TARGET;

/* What the file stage does with a file entry: szPath by the destination table
 * (Windows directory, system directory or installation subdirectory), every
 * check made and, for PATH_OK, its file opened as mode says. For the
 * removal, a file of a system folder is opened for its deletion and checked
 * to be that folder's (hObject); any other is left for the removal to open
 * below its checked folder (hFolder, szLeaf) once its trace line is out. */
PATH_VERDICT CheckFileEntry(PATH_CHECKS *pChecks, const char *pszDirectory, const char *pszFileName, CHECK_MODE mode,
                            ENTRY_TARGET *pTarget);
/* The file a control (fControl) or library entry unregisters: the
 * installation directory, a backslash, the entry path; checked, and for
 * PATH_OK held open while the tool runs, so it cannot be renamed or
 * replaced in the meantime. */
PATH_VERDICT CheckRegistrationEntry(PATH_CHECKS *pChecks, const char *pszEntryPath, BOOL fControl,
                                    ENTRY_TARGET *pTarget);
/* The trace file, the installation directory followed by "\zlvtrace.trc",
 * as CheckFileEntry treats a file entry. */
PATH_VERDICT CheckTraceFile(PATH_CHECKS *pChecks, CHECK_MODE mode, ENTRY_TARGET *pTarget);
void CloseTarget(ENTRY_TARGET *pTarget);

/* The same decisions on their own, each in checks of its own, closing what
 * they opened: nothing is deleted. */
PATH_VERDICT FormFileDestination(const char *pszInstallDir, const char *pszDirectory, const char *pszFileName,
                                 char pszPath[CB_FILE_PATH]);
PATH_VERDICT FormRegistrationPath(const char *pszInstallDir, const char *pszEntryPath, BOOL fControl,
                                  char pszPath[CB_FILE_PATH]);
/* pszPath must be pszBase followed by the rest, as CheckFileEntry forms paths
 * below a base. */
PATH_VERDICT CheckPathBelow(const char *pszBase, const char *pszPath);

/* command.cpp */
/* The registration tool in the start directory and its command line:
 * "<tool path>" <options> "<full path>". */
PATH_VERDICT FormUnregisterCommand(const char *pszStartDir, const char *pszFullPath, const char *pszOptions,
                                   char pszToolPath[CB_TOOL_PATH], char pszCommandLine[CB_COMMAND_LINE]);

/* sweeproot.cpp */
/* Whether the subdirectory removal and the final removal of the
 * installation directory may act on the folder whose final path is
 * pszFinal, open as hFolder (NULL when it does not exist): not the root of
 * a volume, not the Windows or a system directory nor a folder holding one
 * (PATH_SYSTEM_FOLDER), not at or below the Windows directory, and not one
 * of the shell's shared folders (the user's profile, Program Files,
 * ProgramData, the temporary folder, ...) nor a folder holding one
 * (PATH_SHARED_FOLDER), nor a known folder (PATH_KNOWN_FOLDER) or a profile
 * (PATH_PROFILE), as sweeproot.cpp lists them. Each is compared by its final
 * path and, with hFolder, by identity (the volume's serial number and the
 * file id), so another spelling of it is refused too. Initialises COM on
 * the calling thread while it runs, and leaves it as it was. */
PATH_VERDICT CheckSweepRootFinal(const WCHAR *pszFinal, HANDLE hFolder);
/* The same for a folder named by pszDir, opened to find its final path;
 * one that does not exist is judged by its full form. */
PATH_VERDICT CheckSweepRoot(const char *pszDir);

/* The installation directory as the sweep and its last removal take it:
 * the run's own base, judged by CheckSweepRootFinal. PATH_OK with *phFolder
 * its handle, NULL when it does not exist. The handle is the checks' own;
 * EndPathChecks closes it. */
PATH_VERDICT SweepRootOf(const PATH_CHECKS *pChecks, HANDLE *phFolder);

/* keys.cpp
 *
 * The product's tree as the deletion and the installation look-up both open
 * it: a key opened as itself is the key the listing of its parent found,
 * and a registry link is the link, never its target. */
/* A key name as a listing passes it on: longer ones fit no key path. */
#define CCH_KEY_NAME (CB_KEY_PATH - 1)
/* pszPath below HKEY_LOCAL_MACHINE, in the program's view (Software is
 * Software\Wow6432Node under WOW64), opened as itself; a link on its way is
 * followed, as by every open by a path. ERROR_SUCCESS, or why not. */
LONG OpenTreeKey(const WCHAR *pszPath, REGSAM sam, HKEY *phKey);
/* The cchName characters of pszName, NULs among them, one name below
 * hParent, opened as itself. ERROR_SUCCESS, or why not. */
LONG OpenSubkey(HKEY hParent, const WCHAR *pszName, size_t cchName, REGSAM sam, HKEY *phKey);
/* The counted name of hKey's subkey number dwIndex (no terminator):
 * ERROR_NO_MORE_ITEMS after the last, ERROR_MORE_DATA for a name longer
 * than CCH_KEY_NAME. */
LONG ListSubkey(HKEY hKey, DWORD dwIndex, WCHAR pszName[CCH_KEY_NAME], size_t *pcchName);
/* A key opened as itself is a registry link. */
BOOL IsRegistryLink(HKEY hKey);

/* installation.cpp: what the registry says is installed. Product keys are
 * registry paths below HKEY_LOCAL_MACHINE, each key opened as keys.cpp
 * opens it: the product key by its path, its Installation below it. */
typedef enum {
    INSTALL_FOUND = 0,
    INSTALL_KEY_TOO_LONG,   /* the installation key's path does not fit */
    INSTALL_NO_KEY,         /* the installation key cannot be opened */
    INSTALL_NO_VALUE,       /* no "ZLV Path" */
    INSTALL_VALUE_TOO_LONG, /* "ZLV Path" does not fit 255 bytes */
    INSTALL_NOT_STRING,     /* "ZLV Path" is not REG_SZ or REG_EXPAND_SZ */
    INSTALL_NOT_USABLE,     /* unterminated, empty, relative, or a device path */
    INSTALL_NOT_WHOLE,      /* bytes that are no whole characters of the code page */
    INSTALL_NOT_EXACT,      /* the code page spells it as another folder */
    INSTALL_NOT_REACHED,    /* a folder name ends in a blank or a dot: no Win32 name reaches it */
    INSTALL_KEY_LINK        /* the product key or its Installation is a registry link */
} INSTALL_LOOKUP;
/* Reads "ZLV Path" of the product's installation key into pszDir; pszDir is
 * empty unless INSTALL_FOUND. */
INSTALL_LOOKUP LookUpInstallation(const char *pszProductKey, char pszDir[CB_INSTALL_DIR]);
/* LookUpInstallation(...) == INSTALL_FOUND. */
BOOL FindInstallation(const char *pszProductKey, char pszDir[CB_INSTALL_DIR]);
/* A short English phrase, for reports. */
const char *DescribeInstallationLookup(INSTALL_LOOKUP lookup);
/* The component's key (the product key followed directly by the component
 * key) exists as the tree's deletion finds it: opened as itself (a link is
 * there because the link is), and reached through no link below the
 * product key's parent. A path longer than 255 characters names no
 * component. The key that holds it is kept open for the next component of
 * the same holder. */
BOOL IsComponentInstalled(const char *pszProductKey, const char *pszComponentKey);
/* The product's fixed registry tree exists: its key, opened as itself. */
BOOL ProductTreeExists(void);
/* The setup-information file's path: the start directory followed by
 * "\zlsetup.inf". FALSE when it does not fit 256 bytes. */
BOOL FormSetupInfoPath(const char *pszStartDir, char pszPath[INF_CB_PATH]);
/* The product key (its first character dropped) names the product's fixed
 * registry tree, letter case aside, compared as the registry compares. */
BOOL IsProductTree(const char *pszProductKey);
/* The setup information is another product's: its key is not the fixed
 * tree while that tree exists, so OK would delete the wrong tree. */
BOOL IsAnotherProduct(const char *pszProductKey);

/* startup.cpp
 *
 * The checks of the start, in their order: the start directory fits 256
 * bytes and the code page spells it exactly, zlsetup.inf's path fits, the
 * file loads, its product key (first character dropped) is no other
 * product's, and the installation is found. */
typedef enum {
    STARTUP_OK = 0,
    STARTUP_START_DIR_TOO_LONG,       /* over 255 bytes in the code page */
    STARTUP_START_DIR_UNSPELLABLE,    /* a character the code page cannot spell exactly */
    STARTUP_SETUP_INFO_PATH_TOO_LONG, /* with \zlsetup.inf over 255 */
    STARTUP_NOT_LOADABLE,             /* the setup information does not load */
    STARTUP_ANOTHER_PRODUCT,          /* another product's key while this product's tree exists */
    STARTUP_NO_INSTALLATION           /* the installation is not found: STARTUP::lookup says why */
} STARTUP_RESULT;

typedef struct {
    char szStartDir[CB_START_DIR];
    char szSetupInfoPath[INF_CB_PATH];
    char szProductKey[INF_CB_PRODUCT_KEY]; /* its first character dropped */
    char szInstallDir[CB_INSTALL_DIR];
    INSTALL_LOOKUP lookup;
} STARTUP;

/* Loads the setup information at pszPath and gives its product key as the
 * file holds it; FALSE when it does not load. */
typedef BOOL (*PFN_LOAD_SETUP_INFO)(void *pContext, const char *pszPath, char pszProductKey[INF_CB_PRODUCT_KEY]);
/* pszStartDir: the start directory as the system names it in UTF-16. Every
 * field of *pStartUp up to the check that failed is filled. */
STARTUP_RESULT DecideStartUp(const WCHAR *pszStartDir, PFN_LOAD_SETUP_INFO pfnLoad, void *pContext,
                             STARTUP *pStartUp);
/* The box the program shows for a result, NULL for STARTUP_OK. */
const char *StartUpBox(STARTUP_RESULT result);

/* plan.cpp
 *
 * What OK removes, taken out of the setup-information library once before
 * anything is removed: every control and library entry of the installed
 * components (in the library's order, a component's controls before its
 * libraries), then every file entry. The stages walk the plan, never the
 * library. */
typedef struct {
    BOOL fControl; /* else a library entry */
    char szPath[INF_CB_LIBRARY_PATH];
} PLAN_REGISTRATION;

typedef struct {
    char szDirectory[INF_CB_FILE_DIR]; /* WINDIR_KEYWORD, WINSYSDIR_KEYWORD or a subdirectory */
    char szFileName[INF_CB_FILE_NAME];
} PLAN_FILE;

typedef struct {
    char szStartDir[CB_START_DIR];
    char szInstallDir[CB_INSTALL_DIR];
    char szProductKey[INF_CB_PRODUCT_KEY]; /* its first character dropped */
    PLAN_REGISTRATION *rgRegistration;
    size_t cRegistration;
    PLAN_FILE *rgFile;
    size_t cFile;
} REMOVAL_PLAN;

/* Takes the entries of every component with the installed mark. FALSE, and
 * nothing held, when there is no memory for them. */
BOOL TakeRemovalPlan(const char *pszStartDir, const char *pszInstallDir, const char *pszProductKey,
                     REMOVAL_PLAN *pPlan);
void FreeRemovalPlan(REMOVAL_PLAN *pPlan);

/* walk.cpp
 *
 * The walks of the setup information: every component, or only those with
 * the installed mark; and the walks of a plan that decide each entry. */
/* Marks every component whose key exists below the product key with the
 * installed mark, and calls pfnComponent (when given) for each component in
 * the library's order, installed or not, the library's cursor on it. */
void MarkInstalledComponents(const char *pszProductKey, void (*pfnComponent)(void *pContext, BOOL fInstalled),
                             void *pContext);
/* Walks the marked components from the first: pfnComponent is called with
 * each, the library's cursor on it, so its entries can be walked. */
void WalkMarkedComponents(void (*pfnComponent)(void *pContext), void *pContext);
/* One control or library entry of the plan, decided: pTarget its path and
 * its file, held open while the callback runs; pszToolPath and
 * pszCommandLine NULL when its path was refused, else the tool and its
 * command line ("" when that was refused). */
typedef void (*PFN_UNREGISTRATION)(void *pContext, const PLAN_REGISTRATION *pEntry, PATH_VERDICT verdict,
                                   const ENTRY_TARGET *pTarget, const char *pszToolPath, const char *pszCommandLine);
/* One file entry of the plan, and last the trace file (pEntry NULL),
 * decided; for the removal pTarget->hObject is its file, opened for its
 * deletion, which the callback may mark. The walk closes it after the
 * callback. */
typedef void (*PFN_DELETION)(void *pContext, const PLAN_FILE *pEntry, PATH_VERDICT verdict, ENTRY_TARGET *pTarget);
/* Every control, then every library entry, below the run's checks; the
 * tool in the plan's start directory. */
void DecideUnregistrations(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan, PFN_UNREGISTRATION pfn, void *pContext);
/* Every file entry of the plan, then the trace file. */
void DecideFileDeletions(PATH_CHECKS *pChecks, const REMOVAL_PLAN *pPlan, CHECK_MODE mode, PFN_DELETION pfn,
                         void *pContext);

#endif
