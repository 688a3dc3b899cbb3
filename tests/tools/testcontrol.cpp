// A self-registering control for the registration tests. Its key is
// HKEY_CLASSES_ROOT\CLSID\ZelvaneTest.<its own file name>, so one binary
// copied under several names registers several keys. Unregistering waits a
// second first, as a slow control would, so a caller that does not wait for
// the registration tool finds the key still there.
#include <windows.h>

#include <stdio.h>
#include <string.h>

static HMODULE s_hModule;

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        s_hModule = hInstance;
    return TRUE;
}

// Wide, so a file name whose last byte in the code page is 0x5C (a
// double-byte character) is not cut at it.
static bool FormKey(WCHAR *pszKey, size_t cchKey)
{
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(s_hModule, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    const WCHAR *name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    int len = _snwprintf(pszKey, cchKey, L"CLSID\\ZelvaneTest.%ls", name);
    return len > 0 && (size_t)len < cchKey;
}

extern "C" HRESULT WINAPI DllRegisterServer(void)
{
    WCHAR key[MAX_PATH + 32];
    HKEY h;
    if (!FormKey(key, sizeof key / sizeof key[0]) ||
        RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) != ERROR_SUCCESS)
        return E_FAIL;
    RegCloseKey(h);
    return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer(void)
{
    WCHAR key[MAX_PATH + 32];
    if (!FormKey(key, sizeof key / sizeof key[0]))
        return E_FAIL;
    Sleep(1000);
    return RegDeleteKeyW(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
