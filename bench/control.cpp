// A tiny self-registering control for the benchmark. Every copy registers a
// class of its own, named after its file name, so each unregistration has
// exactly one key to remove.
#include <windows.h>

#include <cstdio>
#include <cstring>

static HMODULE g_hModule;

// FNV-1a of the lower-case file name; bench.py computes the same for the MSI.
static unsigned long long HashName(const char *name)
{
    unsigned long long h = 1469598103934665603ULL;
    for (const char *p = name; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c - 'A' + 'a');
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h & 0xFFFFFFFFFFFFULL;
}

// "CLSID\{5A4C5642-0000-4000-8000-xxxxxxxxxxxx}" for this copy; false if the
// module's path does not fit.
static bool ClassKey(char *key, size_t cb, char *modulePath, DWORD cbPath)
{
    DWORD n = GetModuleFileNameA(g_hModule, modulePath, cbPath);
    if (n == 0 || n >= cbPath)
        return false;
    const char *name = modulePath;
    for (const char *p = modulePath; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    int w = snprintf(key, cb, "CLSID\\{5A4C5642-0000-4000-8000-%012llX}", HashName(name));
    return w > 0 && (size_t)w < cb;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInst, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_hModule = hInst;
    return TRUE;
}

extern "C" HRESULT __stdcall DllRegisterServer(void)
{
    char key[128], path[MAX_PATH], server[160];
    if (!ClassKey(key, sizeof key, path, sizeof path))
        return E_FAIL;
    snprintf(server, sizeof server, "%s\\InprocServer32", key);
    HKEY h;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, server, 0, NULL, 0, KEY_SET_VALUE, NULL, &h, NULL) != ERROR_SUCCESS)
        return E_FAIL;
    LONG r = RegSetValueExA(h, NULL, 0, REG_SZ, (const BYTE *)path, (DWORD)strlen(path) + 1);
    if (r == ERROR_SUCCESS)
        r = RegSetValueExA(h, "ThreadingModel", 0, REG_SZ, (const BYTE *)"Apartment", 10);
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" HRESULT __stdcall DllUnregisterServer(void)
{
    char key[128], path[MAX_PATH], server[160];
    if (!ClassKey(key, sizeof key, path, sizeof path))
        return E_FAIL;
    snprintf(server, sizeof server, "%s\\InprocServer32", key);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, server);
    return RegDeleteKeyA(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
