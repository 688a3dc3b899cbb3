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

static bool FormKey(char *pszKey, size_t cbKey)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(s_hModule, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return false;
    const char *name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    int len = snprintf(pszKey, cbKey, "CLSID\\ZelvaneTest.%s", name);
    return len > 0 && (size_t)len < cbKey;
}

extern "C" HRESULT WINAPI DllRegisterServer(void)
{
    char key[MAX_PATH + 32];
    HKEY h;
    if (!FormKey(key, sizeof key) ||
        RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) != ERROR_SUCCESS)
        return E_FAIL;
    RegCloseKey(h);
    return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer(void)
{
    char key[MAX_PATH + 32];
    if (!FormKey(key, sizeof key))
        return E_FAIL;
    Sleep(1000);
    return RegDeleteKeyA(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
