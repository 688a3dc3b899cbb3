// DeleteRegistryTree: a key and everything below it, deepest first, each
// key opened by its counted name relative to its parent, as itself, and
// deleted through its own handle; the product's Installation last.
#include "removal.h"

#include <winternl.h>

#include <string.h>

extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE KeyHandle);

// Installation, the key the next run needs to find the product, goes last:
// a run cut short leaves the product where the next run shows it and completes.

// One walk of a tree: the path of the key at hand as its trace line names
// it, and the name the last listing found. One for the whole walk, not one
// per level, so that a chain of keys as deep as a key path allows takes
// little of the stack.
typedef struct {
    char szPath[CB_KEY_PATH];
    size_t cbPath;
    WCHAR szName[CCH_KEY_NAME];
    size_t cchName;
} TREE_WALK;

// Deletes the key the handle refers to, a link as itself, once it has no
// subkeys. RegDeleteKey would open it again by name and close it (two more
// server calls a key).
static BOOL DeleteOpenKey(HKEY hKey)
{
    return NT_SUCCESS(NtDeleteKey(hKey));
}

// Appends a backslash and the name listed last to the walk's path. The
// trace spells a NUL in the name, and each character the code page lacks,
// as "?". FALSE, and the path unchanged, when it does not fit: cut, the
// path would name another key.
static BOOL EnterListedName(TREE_WALK *pWalk)
{
    WCHAR szShown[CCH_KEY_NAME + 1];
    for (size_t i = 0; i < pWalk->cchName; ++i)
        szShown[i] = pWalk->szName[i] != L'\0' ? pWalk->szName[i] : L'?';
    szShown[pWalk->cchName] = L'\0';
    char *pszEnd = pWalk->szPath + pWalk->cbPath;
    size_t cbRoom = sizeof pWalk->szPath - pWalk->cbPath;
    if (cbRoom < 2 || !SpellAnsi(szShown, pszEnd + 1, cbRoom - 1))
        return FALSE;
    pszEnd[0] = '\\';
    pWalk->cbPath += 1 + strlen(pszEnd + 1);
    return TRUE;
}

static void LeaveListedName(TREE_WALK *pWalk, size_t cbParent)
{
    pWalk->cbPath = cbParent;
    pWalk->szPath[cbParent] = '\0';
}

// The subkey of hParent listed last, opened as itself by its counted name,
// for its children and its deletion; NULL when it cannot be opened. Where
// the right to delete it is refused, the keys below it may still go.
static HKEY OpenListedKey(HKEY hParent, const TREE_WALK *pWalk)
{
    HKEY hKey;
    LONG rc = OpenSubkey(hParent, pWalk->szName, pWalk->cchName, KEY_ENUMERATE_SUB_KEYS | DELETE, &hKey);
    if (rc == ERROR_ACCESS_DENIED)
        rc = OpenSubkey(hParent, pWalk->szName, pWalk->cchName, KEY_ENUMERATE_SUB_KEYS, &hKey);
    return rc == ERROR_SUCCESS ? hKey : NULL;
}

static int DeleteKeyBelow(TREE_WALK *pWalk, HKEY hParent);

// Keys done in this run's deletion, for its part of the bar.
static size_t g_cKeysDone;

// The product's Installation, stepped over by the walk of the product
// key's children to go last.
typedef struct {
    BOOL fSeen;
    HKEY hInstallation; // NULL when it cannot be opened: it stays
    char szPath[CB_KEY_PATH];
} LAST_KEY;

// Deletes every subkey of hKey, whose path the walk holds, deepest first,
// each traced after it was processed. With pLast, Installation is only
// opened and stepped over. TRUE when every subkey went but the one stepped
// over.
static BOOL DeleteChildren(TREE_WALK *pWalk, HKEY hKey, LAST_KEY *pLast)
{
    const size_t cbKey = pWalk->cbPath;
    DWORD dwIndex = 0;
    LONG rc;

    for (;;) {
        rc = ListSubkey(hKey, dwIndex, pWalk->szName, &pWalk->cchName);
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            break;
        // A child whose name or path does not fit is stepped over, untraced;
        // cut, the path would name another key. The keys above it then stay.
        if (rc != ERROR_SUCCESS || !EnterListedName(pWalk)) {
            ++dwIndex;
            continue;
        }
        if (pLast && !pLast->fSeen &&
            SameName(pWalk->szName, (int)pWalk->cchName, INSTALLATION_KEY_NAMEW, -1)) {
            pLast->fSeen = TRUE;
            memcpy(pLast->szPath, pWalk->szPath, pWalk->cbPath + 1);
            pLast->hInstallation = OpenListedKey(hKey, pWalk);
            LeaveListedName(pWalk, cbKey);
            ++dwIndex;
            continue;
        }
        // A deleted child's place is taken by the next one.
        if (DeleteKeyBelow(pWalk, hKey) == 0)
            ++dwIndex;
        WriteTraceLine(pWalk->szPath);
        LeaveListedName(pWalk, cbKey);
        ReportStep(STAGE_TREE, ++g_cKeysDone);
    }
    return rc == ERROR_NO_MORE_ITEMS && dwIndex == (pLast && pLast->fSeen ? 1u : 0u);
}

// Deletes the subkey of hParent listed last after everything below it: opened
// once, as itself, and deleted through its own handle. Most keys have no
// subkeys, so the deletion is tried first; only where it fails are they
// walked. A registry link opened as itself has none of its own: it goes,
// and its target is never entered.
static int DeleteKeyBelow(TREE_WALK *pWalk, HKEY hParent)
{
    HKEY hKey = OpenListedKey(hParent, pWalk);
    if (!hKey)
        return 0;
    BOOL fGone = DeleteOpenKey(hKey);
    if (!fGone) {
        DeleteChildren(pWalk, hKey, NULL);
        fGone = DeleteOpenKey(hKey);
    }
    RegCloseKey(hKey);
    return fGone ? 1 : 0;
}

// The product's tree: Installation goes last, only once every other key
// went, its own children first; its trace line is written before it goes,
// and then at once the product key goes too, with nothing between that can
// block or fail. A run ended before Installation goes is completed by the
// next run, which finds the product again.
static int DeleteProductTree(TREE_WALK *pWalk, HKEY hKey)
{
    LAST_KEY last;
    last.fSeen = FALSE;
    last.hInstallation = NULL;
    BOOL fAllWent = DeleteChildren(pWalk, hKey, &last);
    if (!last.fSeen)
        return DeleteOpenKey(hKey) ? 1 : 0;
    BOOL fEmptied = FALSE;
    if (fAllWent && last.hInstallation) {
        memcpy(pWalk->szPath, last.szPath, sizeof last.szPath);
        pWalk->cbPath = strlen(pWalk->szPath);
        fEmptied = DeleteChildren(pWalk, last.hInstallation, NULL);
    }
    WriteTraceLine(last.szPath);
    ReportStep(STAGE_TREE, ++g_cKeysDone);
    int result = 0;
    if (fEmptied && DeleteOpenKey(last.hInstallation))
        result = DeleteOpenKey(hKey) ? 1 : 0;
    if (last.hInstallation)
        RegCloseKey(last.hInstallation);
    return result;
}

// The tree's own key, by its path as itself. A link is no tree of this
// program's: neither it nor its target is touched.
static HKEY OpenTreeToDelete(const WCHAR *pszKeyPath)
{
    HKEY hKey;
    const REGSAM samLook = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    LONG rc = OpenTreeKey(pszKeyPath, samLook | DELETE, &hKey);
    if (rc == ERROR_ACCESS_DENIED)
        rc = OpenTreeKey(pszKeyPath, samLook, &hKey);
    if (rc != ERROR_SUCCESS)
        return NULL;
    if (IsRegistryLink(hKey)) {
        RegCloseKey(hKey);
        return NULL;
    }
    return hKey;
}

int DeleteRegistryTree(const char *pszParentPath, const char *pszKeyName)
{
    HKEY hParent;
    TREE_WALK walk;
    WCHAR szWideParent[CB_KEY_PATH];
    WCHAR szWideKey[CB_KEY_PATH];
    int result = 0;

    g_cKeysDone = 0;
    if (!WideFromAnsi(pszParentPath, szWideParent, CB_KEY_PATH))
        return 0;
    // The key is deleted only where its parent may be changed.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szWideParent, 0, KEY_SET_VALUE, &hParent) != ERROR_SUCCESS)
        return 0;
    // A parent path handed down already ends in a backslash. The key itself
    // is opened by its whole path: relative to a parent opened through a
    // link, it could not be told from the link's target.
    if (JoinStrings(walk.szPath, sizeof walk.szPath, pszParentPath, pszKeyName, NULL) &&
        WideFromAnsi(walk.szPath, szWideKey, CB_KEY_PATH)) {
        HKEY hKey = OpenTreeToDelete(szWideKey);
        if (hKey) {
            // Its children's paths take one separator more, none where the
            // path ends in one (a whole character, not a trail byte).
            walk.cbPath = strlen(walk.szPath);
            size_t cchWide = wcslen(szWideKey);
            if (cchWide > 0 && szWideKey[cchWide - 1] == L'\\')
                LeaveListedName(&walk, walk.cbPath - 1);
            if (SameNameZ(szWideKey, PRODUCT_REGISTRY_KEYW)) {
                result = DeleteProductTree(&walk, hKey);
            } else {
                DeleteChildren(&walk, hKey, NULL);
                result = DeleteOpenKey(hKey) ? 1 : 0;
            }
            RegCloseKey(hKey);
        }
    }
    RegCloseKey(hParent);
    return result;
}
