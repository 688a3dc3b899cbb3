// The keys of the product's tree as the deletion and the installation
// look-up open them: the tree's own key by its path (OpenTreeKey), every key
// below it by its counted name relative to its parent (OpenSubkey,
// ListSubkey), each as itself, and whether a key is a registry link.
#include "decisions.h"

#include <winternl.h>

#include <string.h>

extern "C" {
NTSTATUS NTAPI NtOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes);
NTSTATUS NTAPI NtEnumerateKey(HANDLE KeyHandle, ULONG Index, int KeyInformationClass, PVOID KeyInformation,
                              ULONG Length, PULONG ResultLength);
}

#define ZLV_KEY_BASIC_INFORMATION 0
#define ZLV_STATUS_BUFFER_OVERFLOW ((NTSTATUS)0x80000005)
#define ZLV_STATUS_NO_MORE_ENTRIES ((NTSTATUS)0x8000001A)

// What NtEnumerateKey hands out for KeyBasicInformation, with room for the
// longest name a listing passes on.
typedef struct {
    LARGE_INTEGER LastWriteTime;
    ULONG TitleIndex;
    ULONG NameLength; // in bytes
    WCHAR Name[CCH_KEY_NAME];
} KEY_BASIC_BUFFER;

LONG OpenTreeKey(const WCHAR *pszPath, REGSAM sam, HKEY *phKey)
{
    // The empty path would name HKEY_LOCAL_MACHINE itself, no key below it.
    if (pszPath[0] == L'\0')
        return ERROR_FILE_NOT_FOUND;
    // Through the Win32 call: it opens HKEY_LOCAL_MACHINE\Software in the
    // program's view, as every other part of the program and Windows' own
    // tools for a 32-bit program do.
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszPath, REG_OPTION_OPEN_LINK, sam, phKey);
}

LONG OpenSubkey(HKEY hParent, const WCHAR *pszName, size_t cchName, REGSAM sam, HKEY *phKey)
{
    UNICODE_STRING name;
    OBJECT_ATTRIBUTES attributes;
    HANDLE h = NULL;

    // The empty name would open the parent again.
    if (cchName == 0 || cchName > CCH_KEY_NAME)
        return ERROR_FILE_NOT_FOUND;
    // Counted: a NUL in the name is part of it. The Win32 calls end a name
    // at its first NUL, and so open another key, or the parent itself.
    name.Buffer = (PWSTR)pszName;
    name.Length = name.MaximumLength = (USHORT)(cchName * sizeof(WCHAR));
    // OBJ_OPENLINK: a registry link is opened as itself, never its target.
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_OPENLINK, hParent, NULL);
    NTSTATUS status = NtOpenKey(&h, sam, &attributes);
    if (!NT_SUCCESS(status))
        return (LONG)RtlNtStatusToDosError(status);
    *phKey = (HKEY)h;
    return ERROR_SUCCESS;
}

LONG ListSubkey(HKEY hKey, DWORD dwIndex, WCHAR pszName[CCH_KEY_NAME], size_t *pcchName)
{
    KEY_BASIC_BUFFER info;
    ULONG cbInfo = 0;
    *pcchName = 0;
    NTSTATUS status = NtEnumerateKey(hKey, dwIndex, ZLV_KEY_BASIC_INFORMATION, &info, sizeof info, &cbInfo);
    if (status == ZLV_STATUS_NO_MORE_ENTRIES)
        return ERROR_NO_MORE_ITEMS;
    if (status == ZLV_STATUS_BUFFER_OVERFLOW)
        return ERROR_MORE_DATA;
    if (!NT_SUCCESS(status))
        return (LONG)RtlNtStatusToDosError(status);
    size_t cch = info.NameLength / sizeof(WCHAR);
    if (cch > CCH_KEY_NAME)
        return ERROR_MORE_DATA;
    memcpy(pszName, info.Name, cch * sizeof(WCHAR));
    *pcchName = cch;
    return ERROR_SUCCESS;
}

BOOL IsRegistryLink(HKEY hKey)
{
    // Opened as itself, a link holds its target in SymbolicLinkValue.
    DWORD dwType;
    return RegQueryValueExW(hKey, L"SymbolicLinkValue", NULL, &dwType, NULL, NULL) == ERROR_SUCCESS &&
           dwType == REG_LINK;
}
