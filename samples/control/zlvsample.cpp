// A sample self-registering control for trial installations: registering it
// creates HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32 naming the file, and
// unregistering removes that key again. The id comes from the file's own
// name, so one binary copied under several names is several controls.
#include <windows.h>
#include <olectl.h>

#include <stdio.h>

static HMODULE g_hModule;

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved)
{
    (void)lpReserved;
    if (dwReason == DLL_PROCESS_ATTACH)
        g_hModule = hInstance;
    return TRUE;
}

// The CLSID key of this copy: a fixed prefix and a hash of the file name.
static BOOL ClsidKey(char *pszKey, size_t cbKey, char *pszPath, size_t cbPath)
{
    DWORD cch = GetModuleFileNameA(g_hModule, pszPath, (DWORD)cbPath);
    if (cch == 0 || cch >= cbPath)
        return FALSE;
    const char *name = pszPath;
    for (const char *p = pszPath; *p; ++p)
        if (*p == '\\')
            name = p + 1;
    unsigned long long hash = 1469598103934665603ULL;
    for (const char *p = name; *p; ++p) {
        char c = *p >= 'A' && *p <= 'Z' ? (char)(*p - 'A' + 'a') : *p;
        hash = (hash ^ (unsigned char)c) * 1099511628211ULL;
    }
    int n = snprintf(pszKey, cbKey, "CLSID\\{5A1E0C7A-2E1F-4D0B-%04X-%012llX}", (unsigned)(hash >> 48),
                     hash & 0xFFFFFFFFFFFFULL);
    return n > 0 && (size_t)n < cbKey;
}

extern "C" HRESULT WINAPI DllRegisterServer(void)
{
    char key[128], path[MAX_PATH], sub[160];
    if (!ClsidKey(key, sizeof key, path, sizeof path))
        return E_UNEXPECTED;
    snprintf(sub, sizeof sub, "%s\\InprocServer32", key);
    HKEY h;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, sub, 0, NULL, 0, KEY_SET_VALUE, NULL, &h, NULL) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LONG rc = RegSetValueExA(h, NULL, 0, REG_SZ, (const BYTE *)path, (DWORD)strlen(path) + 1);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT WINAPI DllUnregisterServer(void)
{
    char key[128], path[MAX_PATH], sub[160];
    if (!ClsidKey(key, sizeof key, path, sizeof path))
        return E_UNEXPECTED;
    snprintf(sub, sizeof sub, "%s\\InprocServer32", key);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, sub);
    return RegDeleteKeyA(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}
