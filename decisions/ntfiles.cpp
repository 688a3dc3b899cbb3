// One name opened relative to a folder's handle without following a link
// (OpenBelow), and a handle's final path.
#include "decisions.h"

#include <winternl.h>

#include <string.h>

#ifndef STATUS_OBJECT_NAME_INVALID
#define STATUS_OBJECT_NAME_INVALID ((NTSTATUS)0xC0000033)
#endif
#define ZLV_STATUS_NO_SUCH_FILE          ((NTSTATUS)0xC000000F)
#define ZLV_STATUS_OBJECT_NAME_NOT_FOUND ((NTSTATUS)0xC0000034)
#define ZLV_STATUS_OBJECT_PATH_NOT_FOUND ((NTSTATUS)0xC000003A)
#define ZLV_STATUS_DELETE_PENDING        ((NTSTATUS)0xC0000056)
#define ZLV_STATUS_NOT_A_DIRECTORY       ((NTSTATUS)0xC0000103)

// The final path in the form the checks compare: no "\\?\", "\\?\UNC\" as
// "\\". 0 when the handle has none; more than CCH_FINAL_PATH when it does
// not fit.
static DWORD ReadFinalPath(HANDLE h, WCHAR pszFinal[CCH_FINAL_PATH])
{
    WCHAR sz[CCH_FINAL_PATH + 8];
    const DWORD cchBuffer = sizeof sz / sizeof sz[0];
    // The DOS form: under Wine a tenth of the cost of the NT form.
    DWORD n = GetFinalPathNameByHandleW(h, sz, cchBuffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0)
        return 0;
    if (n >= cchBuffer)
        return CCH_FINAL_PATH + 1;
    const WCHAR *p = sz;
    size_t cchPrefix = 0;
    if (wcsncmp(sz, L"\\\\?\\UNC\\", 8) == 0) {
        p = sz + 7; // "\server...", to which one more backslash goes in front
        cchPrefix = 1;
    } else if (wcsncmp(sz, L"\\\\?\\", 4) == 0) {
        p = sz + 4;
    }
    size_t cch = wcslen(p) + cchPrefix;
    if (cch >= CCH_FINAL_PATH)
        return CCH_FINAL_PATH + 1;
    if (cchPrefix) {
        pszFinal[0] = L'\\';
        memcpy(pszFinal + 1, p, (cch - 1 + 1) * sizeof(WCHAR));
    } else {
        memcpy(pszFinal, p, (cch + 1) * sizeof(WCHAR));
    }
    return (DWORD)cch;
}

BOOL FinalPathOf(HANDLE h, WCHAR pszFinal[CCH_FINAL_PATH])
{
    DWORD n = ReadFinalPath(h, pszFinal);
    if (n == 0 || n >= CCH_FINAL_PATH) {
        pszFinal[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

BOOL RunsUnderWow64(void)
{
    // A constant of the process.
    static int s_fWow64 = -1;
    if (s_fWow64 < 0) {
        BOOL fWow64 = FALSE;
        s_fWow64 = IsWow64Process(GetCurrentProcess(), &fWow64) && fWow64;
    }
    return s_fWow64 == 1;
}

static OPEN_RESULT ResultOfStatus(NTSTATUS status)
{
    switch (status) {
    case ZLV_STATUS_NO_SUCH_FILE:
    case ZLV_STATUS_OBJECT_NAME_NOT_FOUND:
    case ZLV_STATUS_OBJECT_PATH_NOT_FOUND:
    case STATUS_OBJECT_NAME_INVALID:
    case ZLV_STATUS_NOT_A_DIRECTORY:
    // Another deletion of it is under way.
    case ZLV_STATUS_DELETE_PENDING:
        return OPEN_ABSENT;
    default:
        return OPEN_REFUSED;
    }
}

OPEN_RESULT OpenBelow(HANDLE hParent, const WCHAR *pszName, size_t cchName, ACCESS_MASK access, ULONG ulShare,
                      ULONG ulOptions, const WCHAR *pszWithin, HANDLE *phObject, WCHAR pszFinal[CCH_FINAL_PATH],
                      DWORD *pdwError)
{
    UNICODE_STRING name;
    OBJECT_ATTRIBUTES attributes;
    IO_STATUS_BLOCK io;
    HANDLE h = NULL;

    *phObject = NULL;
    if (pdwError)
        *pdwError = ERROR_SUCCESS;
    // An empty name would open the parent itself.
    if (cchName == 0 || cchName > 0x7FFF / sizeof(WCHAR))
        return OPEN_ABSENT;
    name.Buffer = (PWSTR)pszName;
    name.Length = name.MaximumLength = (USHORT)(cchName * sizeof(WCHAR));
    // Relative to the parent's handle, so a link that takes the name of a
    // folder above cannot redirect the open; FILE_OPEN_REPARSE_POINT opens
    // a link as itself instead of its target. Letter case as Win32 opens.
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, hParent, NULL);
    // Under WOW64 the system would redirect by the name the handle's folder
    // has (Wine sends a child of the native system folder to syswow64): the
    // child of the folder held is meant, nothing else.
    PVOID pRedirection = NULL;
    BOOL fRedirectionOff = RunsUnderWow64() && Wow64DisableWow64FsRedirection(&pRedirection);
    NTSTATUS status = NtOpenFile(&h, access | SYNCHRONIZE | (pszWithin ? FILE_READ_ATTRIBUTES : 0), &attributes, &io,
                                 ulShare, ulOptions | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT);
    if (fRedirectionOff)
        Wow64RevertWow64FsRedirection(pRedirection);
    if (!NT_SUCCESS(status)) {
        if (pdwError)
            *pdwError = RtlNtStatusToDosError(status);
        return ResultOfStatus(status);
    }
    if (pszWithin) {
        FILE_ATTRIBUTE_TAG_INFO tag;
        WCHAR szFinal[CCH_FINAL_PATH];
        if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            return OPEN_NOT_ITSELF;
        }
        // Wine follows a link all the same, and names its target here; a
        // handle whose folder was renamed away names it by its old path,
        // now through whatever took that name.
        DWORD n = ReadFinalPath(h, szFinal);
        if (n > 0 && n >= CCH_FINAL_PATH) {
            CloseHandle(h);
            return OPEN_TOO_LONG;
        }
        if (n == 0 || !IsFinalWithin(pszWithin, szFinal)) {
            CloseHandle(h);
            return OPEN_NOT_ITSELF;
        }
        if (pszFinal)
            memcpy(pszFinal, szFinal, (n + 1) * sizeof(WCHAR));
    }
    *phObject = h;
    return OPENED;
}

BOOL IsObjectOfId(HANDLE h, LONGLONG llFileId)
{
    IO_STATUS_BLOCK io;
    FILE_INTERNAL_INFORMATION info;
    return NT_SUCCESS(NtQueryInformationFile(h, &io, &info, sizeof info, FileInternalInformation)) &&
           info.IndexNumber.QuadPart == llFileId;
}
