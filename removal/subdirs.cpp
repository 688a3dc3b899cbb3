// RemoveSubdirectories: the empty folders below the installation directory,
// deepest first, listed, opened and removed through folder handles.
#include "removal.h"

#include <string.h>

// Bytes a name takes in the ANSI code page, as the folder's path would be
// spelled; more than fits a path when it fits none.
static size_t AnsiBytes(const WCHAR *pszName)
{
    char sz[CB_CHILD_PATH];
    return SpellAnsi(pszName, sz, sizeof sz) ? strlen(sz) : CB_CHILD_PATH;
}

static BOOL SweepFolder(HANDLE hFolder, size_t cbPath);

// Folders done in this run's sweep, for its part of the bar.
static size_t g_cFoldersDone;

// A listed folder opened by its name below the folder that listed it, as
// itself: a link that took its name since the listing (Windows opens a link
// as itself, Wine as its target) is another object, with another file id.
static OPEN_RESULT OpenListed(HANDLE hParent, const WCHAR *pszName, size_t cchName, LONGLONG llFileId,
                              ACCESS_MASK access, HANDLE *phFolder)
{
    OPEN_RESULT result =
        OpenBelow(hParent, pszName, cchName, access, SHARE_ALL, FILE_DIRECTORY_FILE, NULL, phFolder, NULL, NULL);
    if (result == OPENED && !IsObjectOfId(*phFolder, llFileId)) {
        CloseHandle(*phFolder);
        *phFolder = NULL;
        return OPEN_NOT_ITSELF;
    }
    return result;
}

void RemoveChildDirectory(HANDLE hParent, const WCHAR *pszName, size_t cchName, LONGLONG llFileId, size_t cbChild)
{
    HANDLE h;
    BOOL fWalk = TRUE, fRemove = TRUE;

    OPEN_RESULT result = OpenListed(hParent, pszName, cchName, llFileId, FOLDER_ACCESS | DELETE, &h);
    // A folder that may not be removed may still hold some that may; one
    // that may not be entered is still offered for removal.
    if (result == OPEN_REFUSED) {
        fRemove = FALSE;
        result = OpenListed(hParent, pszName, cchName, llFileId, FOLDER_ACCESS, &h);
    }
    if (result == OPEN_REFUSED) {
        fWalk = FALSE;
        fRemove = TRUE;
        result = OpenListed(hParent, pszName, cchName, llFileId, DELETE | FILE_READ_ATTRIBUTES, &h);
    }
    if (result != OPENED)
        return;
    // The walk names a folder it enters in 256 bytes, one it removes in 260.
    // One that still holds a file is refused: not asked.
    if (fWalk && cbChild < CB_DIR_PATH && SweepFolder(h, cbChild))
        fRemove = FALSE;
    if (fRemove)
        MarkForDeletion(h);
    CloseHandle(h);
    ReportStep(STAGE_FOLDERS, ++g_cFoldersDone);
}

// TRUE when the folder holds a file, or a link, after its walk.
static BOOL SweepFolder(HANDLE hFolder, size_t cbPath)
{
    // Small: one buffer lives on each level of the walk.
    union {
        FILE_ID_BOTH_DIR_INFO first;
        BYTE bytes[2048];
    } listing;
    WCHAR szName[MAX_PATH];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    BOOL fHolds = FALSE;

    while (GetFileInformationByHandleEx(hFolder, kind, &listing, sizeof listing)) {
        kind = FileIdBothDirectoryInfo;
        for (const BYTE *p = listing.bytes;;) {
            const FILE_ID_BOTH_DIR_INFO *pEntry = (const FILE_ID_BOTH_DIR_INFO *)p;
            size_t cchName = pEntry->FileNameLength / sizeof(WCHAR);
            // A junction or link is neither entered nor removed: removing one
            // removes what it stands for.
            if (!(pEntry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                (pEntry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                fHolds = TRUE;
            } else if (cchName < MAX_PATH) {
                memcpy(szName, pEntry->FileName, cchName * sizeof(WCHAR));
                szName[cchName] = L'\0';
                size_t cbChild = cbPath + 1 + AnsiBytes(szName);
                // "." and ".." are no children; a folder whose path would
                // not fit 260 bytes is left as it is. A name holding a NUL,
                // which no file system of Windows' stores, is no plain name
                // either; the others are opened by their counted length.
                if (IsPlainFolderName(szName) && wcslen(szName) == cchName && cbChild < CB_CHILD_PATH)
                    RemoveChildDirectory(hFolder, szName, cchName, pEntry->FileId.QuadPart, cbChild);
            }
            if (pEntry->NextEntryOffset == 0)
                break;
            p += pEntry->NextEntryOffset;
        }
    }
    return fHolds;
}

void RemoveSubdirectoriesBelow(HANDLE hFolder, const WCHAR *pszFullForm)
{
    g_cFoldersDone = 0;
    // The walk names a folder as its full form without a trailing
    // separator, to which each child's path adds one.
    size_t cch = PathLengthW(pszFullForm);
    WCHAR szFull[MAX_PATH];
    if (cch >= MAX_PATH)
        return;
    memcpy(szFull, pszFullForm, cch * sizeof(WCHAR));
    szFull[cch] = L'\0';
    size_t cbPath = AnsiBytes(szFull);
    if (cbPath < CB_DIR_PATH)
        SweepFolder(hFolder, cbPath);
}

void RemoveSubdirectories(const char *pszPath, const char *pszPattern)
{
    WCHAR szWide[CB_DIR_PATH];
    WCHAR szFull[MAX_PATH];
    FILE_ATTRIBUTE_TAG_INFO tag;

    // Every search is for "*.*"; the pattern is only handed on.
    (void)pszPattern;
    if (strcmp(pszPath, ".") == 0 || strcmp(pszPath, "..") == 0)
        return;
    if (!WideFromAnsi(pszPath, szWide, CB_DIR_PATH))
        return;
    DWORD n = FullFormW(szWide, szFull);
    if (n == 0 || n >= MAX_PATH)
        return;
    HANDLE h = CreateFileW(szFull, FOLDER_ACCESS, SHARE_ALL, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        RemoveSubdirectoriesBelow(h, szFull);
    CloseHandle(h);
}
