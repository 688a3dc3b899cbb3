#include "shell.h"

#include "removal.h"
#include "resource.h"
#include "setupinfo.h"

#include <ctype.h>
#include <string.h>

static void InstallationFailure(void)
{
    MessageBoxA(g_hMainWnd, "Can\xB4t find installationinformation.", "ERROR", MB_OK);
    ExitProcess((UINT)-1);
}

BOOL IsUsableInstallDir(const char *pszDir, DWORD cbData)
{
    if (cbData == 0 || !memchr(pszDir, '\0', cbData))
        return FALSE;
    if (isalpha((unsigned char)pszDir[0]) && pszDir[1] == ':' && pszDir[2] == '\\')
        return TRUE;
    // \\server\share: "\\?\" and "\\.\" name devices, not a server.
    if (pszDir[0] != '\\' || pszDir[1] != '\\')
        return FALSE;
    const char *server = pszDir + 2;
    size_t cchServer = strcspn(server, "\\");
    if (cchServer == 0 || server[cchServer] != '\\' || server[cchServer + 1] == '\0' ||
        server[cchServer + 1] == '\\')
        return FALSE;
    if ((cchServer == 1 && (server[0] == '?' || server[0] == '.')))
        return FALSE;
    return TRUE;
}

void ListInstalledComponents(HWND hDlg)
{
    char szProductKey[256];
    char szComponentKey[256];
    char szLookup[256];
    char szName[128];
    char szDescription[128];
    char szEntry[512];
    HKEY hKey;

    InfGetProductKey(szProductKey);
    // The product key starts with a separator that the registry path must not have.
    if (szProductKey[0] != '\0')
        memmove(szProductKey, szProductKey + 1, strlen(szProductKey));

    if (!JoinStrings(szLookup, sizeof szLookup, szProductKey, "\\Installation", NULL) ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, szLookup, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        InstallationFailure();

    DWORD cbData = sizeof g_szInstallDir;
    LONG rc = RegQueryValueExA(hKey, "ZLV Path", NULL, NULL, (BYTE *)g_szInstallDir, &cbData);
    RegCloseKey(hKey);
    // An empty or relative directory would point the removal at the current
    // drive or directory instead of the product.
    if (rc != ERROR_SUCCESS || !IsUsableInstallDir(g_szInstallDir, cbData)) {
        g_szInstallDir[0] = '\0';
        InstallationFailure();
    }

    SetDlgItemTextA(hDlg, IDC_INSTALL_DIR, g_szInstallDir);

    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent()) {
            szLookup[0] = '\0';
            szName[0] = '\0';
            szDescription[0] = '\0';
            InfGetComponentKey(szComponentKey);
            // A key path that does not fit names no installed component.
            if (!JoinStrings(szLookup, sizeof szLookup, szProductKey, szComponentKey, NULL))
                continue;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, szLookup, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
                continue;
            RegCloseKey(hKey);

            InfGetComponentName(szName);
            InfGetComponentDescription(szDescription);
            InfSetComponentMark(INSTALLED_MARK);

            JoinStrings(szEntry, sizeof szEntry, szName, " - ", szDescription, NULL);
            SendDlgItemMessageA(hDlg, IDC_COMPONENT_LIST, LB_ADDSTRING, 0, (LPARAM)szEntry);
        }
    }
}

INT_PTR CALLBACK UninstallDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (uMsg) {
    case WM_INITDIALOG:
        ListInstalledComponents(hDlg);
        return TRUE;
    case WM_COMMAND:
        // The sender is the low word alone; its notification code does not matter.
        switch (LOWORD(wParam)) {
        case IDOK:
            RunUninstall(hDlg);
            break;
        case IDCANCEL:
            EndDialog(hDlg, 1);
            PostQuitMessage(0);
            break;
        }
        return TRUE;
    }
    return FALSE;
}
