#include "removal.h"

#include <shlobj.h>
#include <string.h>

// Folders the system and its users share: swept, every empty folder of theirs
// (Desktop, Startup, Temp, spool\printers, ...) would go with the product's.
static const int s_rgShellFolders[] = {
    CSIDL_PROFILE,          CSIDL_DESKTOPDIRECTORY,        CSIDL_PERSONAL,
    CSIDL_LOCAL_APPDATA,    CSIDL_APPDATA,                 CSIDL_STARTMENU,
    CSIDL_PROGRAMS,         CSIDL_STARTUP,                 CSIDL_FAVORITES,
    CSIDL_TEMPLATES,        CSIDL_SENDTO,                  CSIDL_RECENT,
    CSIDL_MYMUSIC,          CSIDL_MYPICTURES,              CSIDL_MYVIDEO,
    CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,         CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_FAVORITES, CSIDL_COMMON_TEMPLATES,        CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_PICTURES,  CSIDL_COMMON_VIDEO,            CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILESX86,    CSIDL_PROGRAM_FILES_COMMONX86,
};

// A 32-bit program on 64-bit Windows gets the 32-bit Program Files from the
// shell; the native ones only through the environment.
static const char *const s_rgszNativeFolderVariables[] = {"ProgramW6432", "CommonProgramW6432"};

// "X:\" or "\\server\share"; pszDir canonical.
static BOOL IsVolumeRootText(const char *pszDir)
{
    size_t cch = BaseLength(pszDir);
    if (cch == 2 && pszDir[1] == ':')
        return TRUE;
    if (pszDir[0] != '\\' || pszDir[1] != '\\')
        return FALSE;
    const char *server = pszDir + 2;
    const char *share = strchr(server, '\\');
    if (!share)
        return TRUE;
    const char *more = strchr(share + 1, '\\');
    return !more || (size_t)(more - pszDir) >= cch;
}

// pszDir (resolved) is pszFolder or holds it. A folder that does not exist
// is compared in its canonical form; one without any is not compared.
static BOOL IsOrHolds(const char *pszDir, const char *pszFolder)
{
    char szResolved[MAX_PATH];
    return pszFolder[0] != '\0' && ResolveFolder(pszFolder, szResolved) == ENTRY_ACT &&
           IsWithin(pszDir, szResolved, TRUE);
}

// One of the shell's folders, the temporary folder or a native Program Files
// is pszDir or lies below it. One the system cannot name is not compared.
static BOOL HoldsSharedFolder(const char *pszDir)
{
    char szFolder[MAX_PATH];

    for (int csidl : s_rgShellFolders) {
        if (SHGetFolderPathA(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, szFolder) == S_OK &&
            IsOrHolds(pszDir, szFolder))
            return TRUE;
    }
    DWORD n = GetTempPathA(sizeof szFolder, szFolder);
    if (n > 0 && n < sizeof szFolder && IsOrHolds(pszDir, szFolder))
        return TRUE;
    for (const char *var : s_rgszNativeFolderVariables) {
        n = GetEnvironmentVariableA(var, szFolder, sizeof szFolder);
        if (n > 0 && n < sizeof szFolder && IsOrHolds(pszDir, szFolder))
            return TRUE;
    }
    return FALSE;
}

ENTRY_VERDICT CheckSweepRoot(const char *pszDir)
{
    char szDir[MAX_PATH];
    char szVolume[MAX_PATH];
    char szSystem[CB_FILE_PATH];
    char szSystemResolved[MAX_PATH];
    char szWindowsResolved[MAX_PATH];
    ENTRY_VERDICT verdict;

    if ((verdict = ResolveFolder(pszDir, szDir)) != ENTRY_ACT)
        return verdict;
    for (int fSystem = 0; fSystem <= 1; ++fSystem) {
        if ((verdict = ReadSystemFolder(fSystem, szSystem)) != ENTRY_ACT ||
            (verdict = ResolveFolder(szSystem, szSystemResolved)) != ENTRY_ACT)
            return verdict;
        if (IsWithin(szDir, szSystemResolved, TRUE))
            return ENTRY_SYSTEM_FOLDER;
        if (!fSystem)
            memcpy(szWindowsResolved, szSystemResolved, sizeof szWindowsResolved);
    }
    if (IsVolumeRootText(szDir))
        return ENTRY_VOLUME_ROOT;
    // A mounted folder is a volume's root too.
    if (GetVolumePathNameA(szDir, szVolume, sizeof szVolume) && IsSameFolderText(szDir, szVolume))
        return ENTRY_VOLUME_ROOT;
    // Below the Windows directory every folder is the system's (spool,
    // Sysnative, SysWOW64, ...).
    if (IsWithin(szWindowsResolved, szDir, FALSE) || HoldsSharedFolder(szDir))
        return ENTRY_SHARED_FOLDER;
    return ENTRY_ACT;
}
