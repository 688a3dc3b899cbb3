// Which installation directories may be swept: CheckSweepRootFinal and
// SweepRootOf; folders compared by their final paths.
#include "decisions.h"

#include <shlobj.h>
#include <string.h>

// Folders the system and its users share: swept, every empty folder of theirs
// (Desktop, Startup, Temp, spool\printers, ...) would go with the product's.
static const int s_rgShellFolders[] = {
    CSIDL_PROFILE,          CSIDL_DESKTOPDIRECTORY,
    CSIDL_PERSONAL,         CSIDL_LOCAL_APPDATA,
    CSIDL_APPDATA,          CSIDL_STARTMENU,
    CSIDL_PROGRAMS,         CSIDL_STARTUP,
    CSIDL_FAVORITES,        CSIDL_TEMPLATES,
    CSIDL_SENDTO,           CSIDL_RECENT,
    CSIDL_MYMUSIC,          CSIDL_MYPICTURES,
    CSIDL_MYVIDEO,          CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
    CSIDL_COMMON_STARTUP,   CSIDL_COMMON_FAVORITES,
    CSIDL_COMMON_TEMPLATES, CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_PICTURES,  CSIDL_COMMON_VIDEO,
    CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMONX86,
};

// A 32-bit program on 64-bit Windows gets the 32-bit Program Files from the
// shell; the native ones only through the environment.
static const WCHAR *const s_rgszNativeFolderVariables[] = {L"ProgramW6432", L"CommonProgramW6432"};

// The same folder spelled alike, trailing separators aside.
static BOOL IsSameFolder(const WCHAR *a, const WCHAR *b)
{
    size_t cch = PathLengthW(a);
    return PathLengthW(b) == cch && SameName(a, (int)cch, b, (int)cch);
}

// "X:\" or "\\server\share".
static BOOL IsVolumeRootText(const WCHAR *pszDir)
{
    size_t cch = PathLengthW(pszDir);
    if (cch == 2 && pszDir[1] == L':')
        return TRUE;
    if (pszDir[0] != L'\\' || pszDir[1] != L'\\')
        return FALSE;
    const WCHAR *server = pszDir + 2;
    const WCHAR *share = wcschr(server, L'\\');
    if (!share)
        return TRUE;
    const WCHAR *more = wcschr(share + 1, L'\\');
    return !more || (size_t)(more - pszDir) >= cch;
}

// pszDir (final) is pszFolder or holds it. A folder that does not exist is
// compared in its full form; one without any is not compared.
static BOOL IsOrHolds(const WCHAR *pszDir, const WCHAR *pszFolder)
{
    WCHAR szResolved[CCH_FINAL_PATH];
    return pszFolder[0] != L'\0' && ResolveFolderW(pszFolder, szResolved) && IsWithinW(pszDir, szResolved, TRUE);
}

// One of the shell's folders, the temporary folder or a native Program Files
// is pszDir or lies below it. One the system cannot name is not compared.
static BOOL HoldsSharedFolder(const WCHAR *pszDir)
{
    WCHAR szFolder[MAX_PATH];

    for (int csidl : s_rgShellFolders) {
        if (SHGetFolderPathW(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, szFolder) == S_OK &&
            IsOrHolds(pszDir, szFolder))
            return TRUE;
    }
    const DWORD cchFolder = sizeof szFolder / sizeof szFolder[0];
    DWORD n = GetTempPathW(cchFolder, szFolder);
    if (n > 0 && n < cchFolder && IsOrHolds(pszDir, szFolder))
        return TRUE;
    for (const WCHAR *var : s_rgszNativeFolderVariables) {
        n = GetEnvironmentVariableW(var, szFolder, cchFolder);
        if (n > 0 && n < cchFolder && IsOrHolds(pszDir, szFolder))
            return TRUE;
    }
    return FALSE;
}

PATH_VERDICT CheckSweepRootFinal(const WCHAR *pszDir)
{
    char szSystem[CB_FILE_PATH];
    WCHAR szSystemWide[CB_FILE_PATH];
    WCHAR szVolume[MAX_PATH];
    WCHAR szSystemResolved[CCH_FINAL_PATH];
    WCHAR szWindowsResolved[CCH_FINAL_PATH];

    for (int fSystem = 0; fSystem <= 1; ++fSystem) {
        if (ReadSystemFolder(fSystem, szSystem) != PATH_OK || !WideFromAnsi(szSystem, szSystemWide, CB_FILE_PATH) ||
            !ResolveFolderW(szSystemWide, szSystemResolved))
            return PATH_NO_SYSTEM_DIR;
        if (IsWithinW(pszDir, szSystemResolved, TRUE))
            return PATH_SYSTEM_FOLDER;
        if (!fSystem)
            memcpy(szWindowsResolved, szSystemResolved, sizeof szWindowsResolved);
    }
    if (IsVolumeRootText(pszDir))
        return PATH_VOLUME_ROOT;
    // A mounted folder is a volume's root too.
    if (GetVolumePathNameW(pszDir, szVolume, MAX_PATH) && IsSameFolder(pszDir, szVolume))
        return PATH_VOLUME_ROOT;
    // Below the Windows directory every folder is the system's (spool,
    // Sysnative, SysWOW64, ...).
    if (IsWithinW(szWindowsResolved, pszDir, FALSE) || HoldsSharedFolder(pszDir))
        return PATH_SHARED_FOLDER;
    return PATH_OK;
}

PATH_VERDICT CheckSweepRoot(const char *pszDir)
{
    WCHAR szWide[CB_FILE_PATH];
    WCHAR szFinal[CCH_FINAL_PATH];
    if (!WideFromAnsi(pszDir, szWide, CB_FILE_PATH))
        return PATH_UNSPELLABLE;
    // No full form: nothing shows where it lies.
    if (!ResolveFolderW(szWide, szFinal))
        return PATH_OUTSIDE;
    return CheckSweepRootFinal(szFinal);
}

PATH_VERDICT SweepRootOf(const PATH_CHECKS *pChecks, HANDLE *phFolder)
{
    const PATH_BASE *pInstall = &pChecks->rgBase[BASE_INSTALL];
    *phFolder = pInstall->hFolder;
    // Swept from a volume's root, the Windows folders or a folder the system
    // shares, the removal would take every empty folder there, and the
    // folder itself. One that does not exist is judged by its full form.
    if (*phFolder)
        return CheckSweepRootFinal(pInstall->szFinal);
    if (pInstall->verdict != PATH_OK)
        return pInstall->verdict;
    WCHAR szResolved[CCH_FINAL_PATH];
    return ResolveFolderW(pInstall->szCanonical, szResolved) ? CheckSweepRootFinal(szResolved) : PATH_OUTSIDE;
}
