// Which installation directories may be swept: CheckSweepRootFinal and
// OpenSweepRoot; folders compared by their final paths.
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

// Length of a path without its trailing separators.
static size_t BaseLength(const WCHAR *pszPath)
{
    size_t cch = wcslen(pszPath);
    while (cch > 0 && pszPath[cch - 1] == L'\\')
        --cch;
    return cch;
}

BOOL IsWithinW(const WCHAR *pszBase, const WCHAR *pszPath, BOOL fOrSame)
{
    size_t cch = BaseLength(pszBase);
    if (wcslen(pszPath) < cch || !SameName(pszPath, (int)cch, pszBase, (int)cch))
        return FALSE;
    const WCHAR *rest = pszPath + cch;
    if (*rest != L'\0' && *rest != L'\\')
        return FALSE;
    while (*rest == L'\\')
        ++rest;
    return *rest != L'\0' || fOrSame;
}

// The same folder spelled alike, trailing separators aside.
static BOOL IsSameFolder(const WCHAR *a, const WCHAR *b)
{
    size_t cch = BaseLength(a);
    return BaseLength(b) == cch && SameName(a, (int)cch, b, (int)cch);
}

BOOL ResolveFolderW(const WCHAR *pszDir, WCHAR pszOut[CCH_FINAL_PATH])
{
    WCHAR szCanon[MAX_PATH];
    // Wine reports a long path as a failure, not by the size it needs.
    DWORD n = wcslen(pszDir) < MAX_PATH ? GetFullPathNameW(pszDir, MAX_PATH, szCanon, NULL) : MAX_PATH;
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    HANDLE h = CreateFileW(szCanon, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        BOOL fFinal = FinalPathOf(h, pszOut);
        CloseHandle(h);
        if (fFinal)
            return TRUE;
    }
    memcpy(pszOut, szCanon, (n + 1) * sizeof(WCHAR));
    return TRUE;
}

// "X:\" or "\\server\share".
static BOOL IsVolumeRootText(const WCHAR *pszDir)
{
    size_t cch = BaseLength(pszDir);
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
    WCHAR szSystem[MAX_PATH];
    WCHAR szVolume[MAX_PATH];
    WCHAR szSystemResolved[CCH_FINAL_PATH];
    WCHAR szWindowsResolved[CCH_FINAL_PATH];

    for (int fSystem = 0; fSystem <= 1; ++fSystem) {
        UINT n = fSystem ? GetSystemDirectoryW(szSystem, MAX_PATH) : GetWindowsDirectoryW(szSystem, MAX_PATH);
        if (n == 0 || n >= MAX_PATH || !ResolveFolderW(szSystem, szSystemResolved))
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

PATH_VERDICT OpenSweepRoot(PATH_CHECKS *pChecks, const char *pszInstallDir, HANDLE *phFolder)
{
    BeginPathChecks(pChecks, pszInstallDir);
    pChecks->installAccess = DELETE;
    const PATH_BASE *pInstall = &pChecks->rgBase[BASE_INSTALL];
    *phFolder = OpenBase(pChecks, BASE_INSTALL);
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
