// Which installation directories may be swept: CheckSweepRootFinal and
// SweepRootOf. Each folder the sweep never takes is compared with the
// root by its final path and, when the root is open, by its identity (the
// volume's serial number and the file id), so another spelling of the same
// folder (\\localhost\C$\Windows, a drive letter mapped to it) is refused
// as its plain spelling is.
#include "decisions.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winternl.h>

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

// Read in the native view: the program is 32-bit.
static const WCHAR s_szProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// The profiles the list names beside its entries'.
static const WCHAR *const s_rgszNamedProfiles[] = {L"Default", L"Public"};

#define CCH_COMPARED 16384 /* the paths whose folders were compared with the root */
#define CCH_PLACES   8192  /* where the running user's known folders lie in the profile */
#define CCH_JOINED   (2 * MAX_PATH + 1)

// One folder whatever the path that opened it.
typedef struct {
    DWORD dwSerial;
    ULONGLONG ullIndex;
} FOLDER_ID;

typedef struct {
    const WCHAR *pszDir; // the root's final path, or its full form when it is not there
    BOOL fOpen;          // the root is open: its identity is known
    FOLDER_ID id;
    // The folders compared with the root by identity, each with every folder
    // above it: a walk up from a folder ends at the first one compared.
    WCHAR szCompared[CCH_COMPARED];
    size_t cchCompared;
    // The running user's profile, and the places of the known folders below
    // it ("Downloads", "AppData\LocalLow", ...), one after the other.
    WCHAR szProfile[MAX_PATH];
    WCHAR szPlaces[CCH_PLACES];
    size_t cchPlaces;
} SWEEP_ROOT;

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

// pszDir, then pszName below it, into cchOut characters; FALSE when it does not fit.
static BOOL JoinPathW(WCHAR *pszOut, size_t cchOut, const WCHAR *pszDir, const WCHAR *pszName)
{
    size_t cchDir = PathLengthW(pszDir), cchName = wcslen(pszName);
    if (cchDir + 1 + cchName >= cchOut)
        return FALSE;
    memcpy(pszOut, pszDir, cchDir * sizeof(WCHAR));
    pszOut[cchDir] = L'\\';
    memcpy(pszOut + cchDir + 1, pszName, (cchName + 1) * sizeof(WCHAR));
    return TRUE;
}

// Where the root of a final path or full form ends: after "X:\", or at the
// end of "\\server\share\".
static size_t RootLength(const WCHAR *pszPath)
{
    if (pszPath[0] != L'\0' && pszPath[1] == L':')
        return pszPath[2] == L'\\' ? 3 : 2;
    if (pszPath[0] != L'\\' || pszPath[1] != L'\\')
        return 0;
    const WCHAR *share = wcschr(pszPath + 2, L'\\');
    const WCHAR *end = share ? wcschr(share + 1, L'\\') : NULL;
    return end ? (size_t)(end - pszPath) + 1 : wcslen(pszPath);
}

// The length of the folder above the first cch characters of pszPath; 0 at
// the root.
static size_t ParentLength(const WCHAR *pszPath, size_t cch)
{
    size_t cchRoot = RootLength(pszPath);
    while (cch > cchRoot && pszPath[cch - 1] == L'\\')
        --cch;
    if (cch <= cchRoot)
        return 0;
    while (cch > cchRoot && pszPath[cch - 1] != L'\\')
        --cch;
    // Above the first folder below the root: the root, with its separator.
    return cch > cchRoot ? cch - 1 : cchRoot;
}

static HANDLE OpenFolderPath(const WCHAR *pszPath)
{
    HANDLE h =
        CreateFileW(pszPath, FILE_READ_ATTRIBUTES, SHARE_ALL, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    return h == INVALID_HANDLE_VALUE ? NULL : h;
}

static BOOL IdentityOf(HANDLE h, FOLDER_ID *pId)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return FALSE;
    pId->dwSerial = info.dwVolumeSerialNumber;
    pId->ullIndex = ((ULONGLONG)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return TRUE;
}

// h is the folder pId names. The file id is read first, alone: the serial
// number costs a round trip to the volume (under Wine to its mount manager,
// about half a millisecond), and only a folder with the same id needs it.
static BOOL IsFolder(HANDLE h, const FOLDER_ID *pId)
{
    IO_STATUS_BLOCK io;
    LARGE_INTEGER index; // FILE_INTERNAL_INFORMATION
    FOLDER_ID id;
    if (NT_SUCCESS(NtQueryInformationFile(h, &io, &index, sizeof index, (FILE_INFORMATION_CLASS)6)) &&
        (ULONGLONG)index.QuadPart != pId->ullIndex)
        return FALSE;
    return IdentityOf(h, &id) && id.dwSerial == pId->dwSerial && id.ullIndex == pId->ullIndex;
}

// The folder the first cch characters of pszPath name is the one pId names.
static BOOL IsFolderAt(const WCHAR *pszPath, size_t cch, const FOLDER_ID *pId)
{
    WCHAR sz[MAX_PATH];
    if (cch >= MAX_PATH)
        return FALSE;
    memcpy(sz, pszPath, cch * sizeof(WCHAR));
    sz[cch] = L'\0';
    HANDLE h = OpenFolderPath(sz);
    if (!h)
        return FALSE;
    BOOL fSame = IsFolder(h, pId);
    CloseHandle(h);
    return fSame;
}

// The first cch characters of pszPath were compared with the root before;
// if not, they are noted now. A full note only costs more opens.
static BOOL ComparedBefore(SWEEP_ROOT *pRoot, const WCHAR *pszPath, size_t cch)
{
    for (size_t at = 0; at < pRoot->cchCompared; at += wcslen(pRoot->szCompared + at) + 1)
        if (SameName(pRoot->szCompared + at, -1, pszPath, (int)cch))
            return TRUE;
    if (pRoot->cchCompared + cch + 1 <= CCH_COMPARED) {
        memcpy(pRoot->szCompared + pRoot->cchCompared, pszPath, cch * sizeof(WCHAR));
        pRoot->szCompared[pRoot->cchCompared + cch] = L'\0';
        pRoot->cchCompared += cch + 1;
    }
    return FALSE;
}

// The root is pszFolder or holds it: by their final paths (a folder that is
// not there by its full form, one too long for a full form as written) and,
// the root open, by the identity of pszFolder and of every folder above it.
static BOOL IsOrHolds(SWEEP_ROOT *pRoot, const WCHAR *pszFolder)
{
    WCHAR szFull[MAX_PATH];
    WCHAR szFolder[CCH_FINAL_PATH];
    if (pszFolder[0] == L'\0')
        return FALSE;
    DWORD n = FullFormW(pszFolder, szFull);
    if (n == 0 || n >= MAX_PATH)
        return IsWithinW(pRoot->pszDir, pszFolder, TRUE);
    HANDLE h = OpenFolderPath(szFull);
    if (!h || !FinalPathOf(h, szFolder))
        memcpy(szFolder, szFull, (n + 1) * sizeof(WCHAR));
    BOOL fHit = IsWithinW(pRoot->pszDir, szFolder, TRUE);
    size_t cch = wcslen(szFolder);
    if (!fHit && pRoot->fOpen && !ComparedBefore(pRoot, szFolder, cch)) {
        fHit = h && IsFolder(h, &pRoot->id);
        for (cch = ParentLength(szFolder, cch); !fHit && cch > 0 && !ComparedBefore(pRoot, szFolder, cch);
             cch = ParentLength(szFolder, cch))
            fHit = IsFolderAt(szFolder, cch, &pRoot->id);
    }
    if (h)
        CloseHandle(h);
    return fHit;
}

// The root lies below the folder pId names: a folder above it, as its final
// path names them, is that folder.
static BOOL IsBelowFolder(const SWEEP_ROOT *pRoot, const FOLDER_ID *pId)
{
    const WCHAR *pszDir = pRoot->pszDir;
    for (size_t cch = ParentLength(pszDir, wcslen(pszDir)); cch > 0; cch = ParentLength(pszDir, cch))
        if (IsFolderAt(pszDir, cch, pId))
            return TRUE;
    return FALSE;
}

// The root of a drive of this machine by identity: another spelling of a
// drive's root (a share of a folder a volume is mounted on) is one too.
// Drives that could ask for a disk, and network drives, are not opened.
static BOOL IsDriveRoot(const SWEEP_ROOT *pRoot)
{
    DWORD dwDrives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        WCHAR szRoot[] = {(WCHAR)(L'A' + i), L':', L'\\', L'\0'};
        if (!(dwDrives & (1u << i)))
            continue;
        UINT type = GetDriveTypeW(szRoot);
        if ((type == DRIVE_FIXED || type == DRIVE_RAMDISK) && IsFolderAt(szRoot, 3, &pRoot->id))
            return TRUE;
    }
    return FALSE;
}

// One of the shell's folders, the temporary folder or a native Program Files
// is the root or lies below it. One the system cannot name is not compared.
static BOOL HoldsSharedFolder(SWEEP_ROOT *pRoot)
{
    WCHAR szFolder[MAX_PATH];

    for (int csidl : s_rgShellFolders) {
        if (SHGetFolderPathW(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, szFolder) == S_OK &&
            IsOrHolds(pRoot, szFolder))
            return TRUE;
    }
    const DWORD cchFolder = sizeof szFolder / sizeof szFolder[0];
    DWORD n = GetTempPathW(cchFolder, szFolder);
    if (n > 0 && n < cchFolder && IsOrHolds(pRoot, szFolder))
        return TRUE;
    for (const WCHAR *var : s_rgszNativeFolderVariables) {
        n = GetEnvironmentVariableW(var, szFolder, cchFolder);
        if (n > 0 && n < cchFolder && IsOrHolds(pRoot, szFolder))
            return TRUE;
    }
    return FALSE;
}

// A known folder's path, into MAX_PATH characters.
static BOOL KnownFolderPath(IKnownFolderManager *pManager, REFKNOWNFOLDERID id, WCHAR pszPath[MAX_PATH])
{
    IKnownFolder *pFolder = NULL;
    WCHAR *psz = NULL;
    BOOL fRead = FALSE;
    if (SUCCEEDED(pManager->GetFolder(id, &pFolder)) && SUCCEEDED(pFolder->GetPath(KF_FLAG_DONT_VERIFY, &psz))) {
        DWORD n = FullFormW(psz, pszPath);
        fRead = n > 0 && n < MAX_PATH;
    }
    CoTaskMemFree(psz);
    if (pFolder)
        pFolder->Release();
    return fRead;
}

// Notes where pszFolder lies below the running user's profile, as the same
// place in every other profile is one of their known folders. FALSE when
// the notes are full: a place left out would be a folder left unchecked.
static BOOL NotePlace(SWEEP_ROOT *pRoot, const WCHAR *pszFolder)
{
    WCHAR szFull[MAX_PATH];
    DWORD n = FullFormW(pszFolder, szFull);
    if (n == 0 || n >= MAX_PATH || !IsWithinW(pRoot->szProfile, szFull, FALSE))
        return TRUE;
    const WCHAR *pszPlace = szFull + PathLengthW(pRoot->szProfile);
    while (*pszPlace == L'\\')
        ++pszPlace;
    size_t cch = PathLengthW(pszPlace);
    if (pRoot->cchPlaces + cch + 1 > CCH_PLACES)
        return FALSE;
    memcpy(pRoot->szPlaces + pRoot->cchPlaces, pszPlace, cch * sizeof(WCHAR));
    pRoot->szPlaces[pRoot->cchPlaces + cch] = L'\0';
    pRoot->cchPlaces += cch + 1;
    return TRUE;
}

// Every known folder of the running user, through the known-folder manager
// (those without a CSIDL too: Downloads, Saved Games, Links, LocalLow, ...),
// and the shared ones; folders without a path (virtual ones) are none. COM
// is initialised for it on the calling thread, whichever that is, and left
// as it was found.
static PATH_VERDICT CheckKnownFolders(SWEEP_ROOT *pRoot)
{
    HRESULT hrInit = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Already in the other apartment kind: COM is there, and not ours to end.
    if (FAILED(hrInit) && hrInit != RPC_E_CHANGED_MODE)
        return PATH_UNIDENTIFIED;
    IKnownFolderManager *pManager = NULL;
    KNOWNFOLDERID *rgId = NULL;
    UINT cId = 0;
    PATH_VERDICT verdict = PATH_UNIDENTIFIED;
    if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, NULL, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                   (void **)&pManager)) &&
        SUCCEEDED(pManager->GetFolderIds(&rgId, &cId)) && KnownFolderPath(pManager, FOLDERID_Profile, pRoot->szProfile))
        verdict = PATH_OK;
    for (UINT i = 0; i < cId && verdict == PATH_OK; ++i) {
        IKnownFolder *pFolder = NULL;
        WCHAR *pszPath = NULL;
        if (SUCCEEDED(pManager->GetFolder(rgId[i], &pFolder)) &&
            SUCCEEDED(pFolder->GetPath(KF_FLAG_DONT_VERIFY, &pszPath))) {
            if (IsOrHolds(pRoot, pszPath))
                verdict = PATH_KNOWN_FOLDER;
            else if (!NotePlace(pRoot, pszPath))
                verdict = PATH_UNIDENTIFIED;
        }
        CoTaskMemFree(pszPath);
        if (pFolder)
            pFolder->Release();
    }
    CoTaskMemFree(rgId);
    if (pManager)
        pManager->Release();
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return verdict;
}

// One profile of the machine: itself, then the folders at the places of the
// running user's known folders in it.
static PATH_VERDICT CheckProfile(SWEEP_ROOT *pRoot, const WCHAR *pszProfile)
{
    WCHAR szFolder[CCH_JOINED];
    if (IsOrHolds(pRoot, pszProfile))
        return PATH_PROFILE;
    if (IsSameFolder(pszProfile, pRoot->szProfile))
        return PATH_OK;
    for (size_t at = 0; at < pRoot->cchPlaces; at += wcslen(pRoot->szPlaces + at) + 1)
        if (JoinPathW(szFolder, CCH_JOINED, pszProfile, pRoot->szPlaces + at) && IsOrHolds(pRoot, szFolder))
            return PATH_KNOWN_FOLDER;
    return PATH_OK;
}

typedef enum { VALUE_READ, VALUE_ABSENT, VALUE_UNREADABLE } VALUE_READING;

// A path of the profile list, its variables expanded, into MAX_PATH characters.
static VALUE_READING ReadProfilePath(HKEY hKey, const WCHAR *pszName, WCHAR pszPath[MAX_PATH])
{
    WCHAR szRaw[MAX_PATH + 1];
    DWORD dwType = REG_NONE, cb = sizeof szRaw - sizeof(WCHAR);
    LONG rc = RegQueryValueExW(hKey, pszName, NULL, &dwType, (BYTE *)szRaw, &cb);
    if (rc == ERROR_FILE_NOT_FOUND)
        return VALUE_ABSENT;
    if (rc != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        return VALUE_UNREADABLE;
    szRaw[cb / sizeof(WCHAR)] = L'\0';
    DWORD n = ExpandEnvironmentStringsW(szRaw, pszPath, MAX_PATH);
    return n > 0 && n <= MAX_PATH ? VALUE_READ : VALUE_UNREADABLE;
}

// Every folder directly in the profiles' folder is a profile, whether or
// not the list names it. One whose path does not fit is held only by the
// profiles' folder and the folders above it, refused already.
static PATH_VERDICT CheckProfilesFolder(SWEEP_ROOT *pRoot, const WCHAR *pszProfiles)
{
    WCHAR szPattern[MAX_PATH], szPath[MAX_PATH];
    WIN32_FIND_DATAW fd;
    if (!JoinPathW(szPattern, MAX_PATH, pszProfiles, L"*"))
        return PATH_UNIDENTIFIED;
    HANDLE hFind = FindFirstFileW(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? PATH_OK
                                                                                                 : PATH_UNIDENTIFIED;
    PATH_VERDICT verdict = PATH_OK;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(fd.cFileName, L".") != 0 &&
            wcscmp(fd.cFileName, L"..") != 0 && JoinPathW(szPath, MAX_PATH, pszProfiles, fd.cFileName))
            verdict = CheckProfile(pRoot, szPath);
    } while (verdict == PATH_OK && FindNextFileW(hFind, &fd));
    if (verdict == PATH_OK && GetLastError() != ERROR_NO_MORE_FILES)
        verdict = PATH_UNIDENTIFIED;
    FindClose(hFind);
    return verdict;
}

// The profiles of the machine: the profiles' folder, each profile the
// profile list names, its Default and Public profiles, and every folder in
// the profiles' folder; in each, the places of the known folders.
static PATH_VERDICT CheckProfiles(SWEEP_ROOT *pRoot)
{
    HKEY hList;
    WCHAR szProfiles[MAX_PATH], szPath[MAX_PATH], szName[256];
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, s_szProfileList, 0, KEY_READ | KEY_WOW64_64KEY, &hList) != ERROR_SUCCESS)
        return PATH_UNIDENTIFIED;
    PATH_VERDICT verdict = ReadProfilePath(hList, L"ProfilesDirectory", szProfiles) == VALUE_READ ? PATH_OK
                                                                                                 : PATH_UNIDENTIFIED;
    if (verdict == PATH_OK && IsOrHolds(pRoot, szProfiles))
        verdict = PATH_PROFILE;
    for (const WCHAR *pszName : s_rgszNamedProfiles) {
        VALUE_READING reading = verdict == PATH_OK ? ReadProfilePath(hList, pszName, szPath) : VALUE_ABSENT;
        if (reading == VALUE_UNREADABLE)
            verdict = PATH_UNIDENTIFIED;
        else if (reading == VALUE_READ)
            verdict = CheckProfile(pRoot, szPath);
    }
    for (DWORD i = 0; verdict == PATH_OK; ++i) {
        DWORD cchName = sizeof szName / sizeof szName[0];
        LONG rc = RegEnumKeyExW(hList, i, szName, &cchName, NULL, NULL, NULL, NULL);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        HKEY hProfile;
        if (rc != ERROR_SUCCESS ||
            RegOpenKeyExW(hList, szName, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hProfile) != ERROR_SUCCESS) {
            verdict = PATH_UNIDENTIFIED;
            break;
        }
        VALUE_READING reading = ReadProfilePath(hProfile, L"ProfileImagePath", szPath);
        RegCloseKey(hProfile);
        if (reading == VALUE_UNREADABLE)
            verdict = PATH_UNIDENTIFIED;
        else if (reading == VALUE_READ)
            verdict = CheckProfile(pRoot, szPath);
    }
    RegCloseKey(hList);
    return verdict == PATH_OK ? CheckProfilesFolder(pRoot, szProfiles) : verdict;
}

// The Windows (fSystem FALSE) or the system directory in UTF-16.
static BOOL SystemFolderW(BOOL fSystem, WCHAR pszOut[CB_FILE_PATH])
{
    char szSystem[CB_FILE_PATH];
    return ReadSystemFolder(fSystem, szSystem) == PATH_OK && WideFromAnsi(szSystem, pszOut, CB_FILE_PATH);
}

// The rules on a root whose identity is read (pRoot->fOpen) or not.
static PATH_VERDICT CheckRoot(SWEEP_ROOT *pRoot)
{
    const WCHAR *pszDir = pRoot->pszDir;
    WCHAR szWindows[CB_FILE_PATH], szSystem[CB_FILE_PATH], szNative[CB_FILE_PATH];
    WCHAR szWindowsResolved[CCH_FINAL_PATH];
    WCHAR szVolume[MAX_PATH];
    FOLDER_ID windowsId;

    if (!SystemFolderW(FALSE, szWindows) || !SystemFolderW(TRUE, szSystem) ||
        !ResolveFolderW(szWindows, szWindowsResolved))
        return PATH_NO_SYSTEM_DIR;
    // Both system folders: under WOW64 the system directory opens as
    // SysWOW64, and Sysnative is the native one.
    if (IsOrHolds(pRoot, szWindows) || IsOrHolds(pRoot, szSystem) ||
        (JoinPathW(szNative, CB_FILE_PATH, szWindows, L"Sysnative") && IsOrHolds(pRoot, szNative)))
        return PATH_SYSTEM_FOLDER;
    if (IsVolumeRootText(pszDir))
        return PATH_VOLUME_ROOT;
    // A mounted folder is a volume's root too.
    if (GetVolumePathNameW(pszDir, szVolume, MAX_PATH) && IsSameFolder(pszDir, szVolume))
        return PATH_VOLUME_ROOT;
    if (pRoot->fOpen && IsDriveRoot(pRoot))
        return PATH_VOLUME_ROOT;
    // Below the Windows directory every folder is the system's (spool,
    // Sysnative, SysWOW64, ...).
    if (IsWithinW(szWindowsResolved, pszDir, FALSE))
        return PATH_SHARED_FOLDER;
    if (pRoot->fOpen) {
        HANDLE h = OpenFolderPath(szWindowsResolved);
        BOOL fRead = h && IdentityOf(h, &windowsId);
        if (h)
            CloseHandle(h);
        if (!fRead)
            return PATH_NO_SYSTEM_DIR;
        if (IsBelowFolder(pRoot, &windowsId))
            return PATH_SHARED_FOLDER;
    }
    if (HoldsSharedFolder(pRoot))
        return PATH_SHARED_FOLDER;
    PATH_VERDICT verdict = CheckKnownFolders(pRoot);
    return verdict == PATH_OK ? CheckProfiles(pRoot) : verdict;
}

PATH_VERDICT CheckSweepRootFinal(const WCHAR *pszFinal, HANDLE hFolder)
{
    SWEEP_ROOT root;
    root.pszDir = pszFinal;
    root.fOpen = hFolder != NULL;
    root.cchCompared = 0;
    root.szProfile[0] = L'\0';
    root.cchPlaces = 0;
    // Without its identity the root could be any folder by another spelling.
    if (hFolder && !IdentityOf(hFolder, &root.id))
        return PATH_UNIDENTIFIED;
    return CheckRoot(&root);
}

PATH_VERDICT CheckSweepRoot(const char *pszDir)
{
    WCHAR szWide[CB_FILE_PATH];
    WCHAR szFull[MAX_PATH];
    WCHAR szFinal[CCH_FINAL_PATH];
    if (!WideFromAnsi(pszDir, szWide, CB_FILE_PATH))
        return PATH_UNSPELLABLE;
    // No full form: nothing shows where it lies.
    DWORD n = FullFormW(szWide, szFull);
    if (n == 0 || n >= MAX_PATH)
        return PATH_OUTSIDE;
    HANDLE h = OpenFolderPath(szFull);
    if (!h || !FinalPathOf(h, szFinal))
        memcpy(szFinal, szFull, (n + 1) * sizeof(WCHAR));
    PATH_VERDICT verdict = CheckSweepRootFinal(szFinal, h);
    if (h)
        CloseHandle(h);
    return verdict;
}

PATH_VERDICT SweepRootOf(const PATH_CHECKS *pChecks, HANDLE *phFolder)
{
    const PATH_BASE *pInstall = &pChecks->rgBase[BASE_INSTALL];
    *phFolder = pInstall->hFolder;
    // Swept from a volume's root, the Windows folders or a folder the system
    // shares, the removal would take every empty folder there, and the
    // folder itself. One that does not exist is judged by its full form.
    if (*phFolder)
        return CheckSweepRootFinal(pInstall->szFinal, *phFolder);
    if (pInstall->verdict != PATH_OK)
        return pInstall->verdict;
    WCHAR szResolved[CCH_FINAL_PATH];
    return ResolveFolderW(pInstall->szCanonical, szResolved) ? CheckSweepRootFinal(szResolved, NULL) : PATH_OUTSIDE;
}
