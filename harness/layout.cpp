// LayOutInstallation: what an installation leaves, from a zlsetup.inf read
// through rdsetup.dll. Its walk of groups and components is the tests'
// oracle and is written apart from the program's on purpose: a fault of the
// program's walk, or of its list of protected libraries, must not lay out
// the installation it then removes.
#include "harness.h"

#include "setupinfo.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace zlvharness {

namespace {

bool CreateRegKey(const std::string &path)
{
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool IsProtected(const char *name)
{
    return !_stricmp(name, "odbcjt32.dll") || !_stricmp(name, "msvcrt.dll") || !_stricmp(name, "mfc40.dll");
}

} // namespace

Installation LayOutInstallation(const std::string &infPath, const LayoutOptions &options)
{
    Installation inst;
    inst.ok = false;
    if (InfOpen(infPath.c_str()) == INF_OPEN_FAILED) {
        inst.problem = "cannot load " + infPath;
        return inst;
    }
    char productKey[INF_CB_PRODUCT_KEY];
    InfGetProductKey(productKey);
    // As the program drops it: the first character, whole.
    inst.productKey = productKey[0] ? productKey + CharBytes(productKey, 0) : "";

    std::string installation = inst.productKey + "\\Installation";
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, installation.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) !=
        ERROR_SUCCESS) {
        inst.problem = "cannot create " + installation;
        return inst;
    }
    RegSetValueExA(h, "ZLV Path", 0, REG_SZ, (const BYTE *)options.installDir.c_str(),
                   (DWORD)options.installDir.size() + 1);
    RegCloseKey(h);
    inst.keys.push_back(inst.productKey);
    inst.keys.push_back(installation);

    char windowsDir[MAX_PATH], systemDir[MAX_PATH];
    GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
    GetSystemDirectoryA(systemDir, sizeof systemDir);

    // Sets beside the lists: a large installation must not cost its square.
    std::set<std::string> keysMade(inst.keys.begin(), inst.keys.end());
    std::set<std::string> filesMade;
    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent()) {
            char key[INF_CB_COMPONENT_KEY], name[INF_CB_NAME], desc[INF_CB_DESCRIPTION];
            InfGetComponentKey(key);
            InfGetComponentName(name);
            InfGetComponentDescription(desc);
            bool skipped = std::find(options.skipKeys.begin(), options.skipKeys.end(), key) != options.skipKeys.end();
            if (!skipped) {
                std::string k = inst.productKey + key;
                if (!CreateRegKey(k)) {
                    inst.problem = "cannot create key " + k;
                    return inst;
                }
                if (keysMade.insert(k).second)
                    inst.keys.push_back(k);
                inst.components.push_back(std::string(name) + " - " + desc);
            }
            std::string component = name;
            for (int library = 0; library < 2; ++library) {
                while (library ? InfNextLibrary() : InfNextControl()) {
                    char rel[INF_CB_CONTROL_PATH];
                    if (library)
                        InfGetLibraryPath(rel);
                    else
                        InfGetControlPath(rel);
                    RegistrationEntry r = {component, !skipped, library != 0, rel, options.installDir + "\\" + rel};
                    inst.registrations.push_back(r);
                }
            }
            if (skipped && !options.filesOfSkipped)
                continue;
            while (InfNextFile()) {
                char dir[INF_CB_FILE_DIR], file[INF_CB_FILE_NAME];
                InfGetFileDirectory(dir);
                InfGetFileName(file);
                FileEntry e = {component, !skipped, dir, file, "", false, false};
                bool system = false;
                if (!strcmp(dir, "WINDIR")) {
                    e.path = std::string(windowsDir) + "\\" + file;
                    system = true;
                } else if (!strcmp(dir, "WINSYSDIR")) {
                    e.path = std::string(systemDir) + "\\" + file;
                    e.protectedLibrary = IsProtected(file);
                    system = true;
                } else {
                    e.path = options.installDir + "\\" + dir + "\\" + file;
                }
                bool known = filesMade.count(e.path) != 0;
                if (!known && !e.protectedLibrary) {
                    if (GetFileAttributesA(e.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
                        if (!system) {
                            inst.problem = "already there: " + e.path;
                            return inst;
                        }
                        // never overwrite a file of the system
                    } else if (!WriteWholeFile(e.path, "Zelvane sample file " + std::string(file) + "\r\n", false)) {
                        inst.problem = "cannot create " + e.path;
                        return inst;
                    } else {
                        e.created = true;
                        inst.files.push_back(e.path);
                        filesMade.insert(e.path);
                    }
                }
                inst.fileEntries.push_back(e);
            }
        }
    }
    if (options.traceFile) {
        std::string trace = options.installDir + "\\zlvtrace.trc";
        if (!WriteWholeFile(trace, "trace\r\n", false)) {
            inst.problem = "cannot create " + trace;
            return inst;
        }
        inst.files.push_back(trace);
    }
    inst.ok = true;
    return inst;
}

void RemoveInstallation(const Installation &inst)
{
    for (const std::string &f : inst.files) {
        SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(f.c_str());
    }
    if (!inst.productKey.empty())
        WipeKeyTree(inst.productKey);
}

typedef struct {
    USHORT Length, MaximumLength;
    PWSTR Buffer;
} CountedName;
typedef struct {
    ULONG Length;
    HANDLE RootDirectory;
    CountedName *ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor, SecurityQualityOfService;
} KeyAttributes;
typedef LONG(NTAPI *NtOpenKeyFn)(PHANDLE, ACCESS_MASK, KeyAttributes *);
typedef LONG(NTAPI *NtCreateKeyFn)(PHANDLE, ACCESS_MASK, KeyAttributes *, ULONG, CountedName *, ULONG, PULONG);
typedef LONG(NTAPI *NtEnumerateKeyFn)(HANDLE, ULONG, int, PVOID, ULONG, PULONG);
typedef LONG(NTAPI *NtDeleteKeyFn)(HANDLE);

static FARPROC Native(const char *name)
{
    return GetProcAddress(GetModuleHandleA("ntdll"), name);
}

LONG OpenCountedKey(HKEY parent, const std::wstring &name, bool create, HKEY *h)
{
    static NtOpenKeyFn ntOpenKey = (NtOpenKeyFn)(void *)Native("NtOpenKey");
    static NtCreateKeyFn ntCreateKey = (NtCreateKeyFn)(void *)Native("NtCreateKey");
    if (!ntOpenKey || !ntCreateKey || name.empty())
        return -1;
    CountedName n = {(USHORT)(name.size() * sizeof(wchar_t)), (USHORT)(name.size() * sizeof(wchar_t)),
                     (PWSTR)name.data()};
    const ULONG caseInsensitive = 0x40, openLink = 0x100;
    KeyAttributes a = {sizeof a, parent, &n, caseInsensitive | openLink, NULL, NULL};
    HANDLE out = NULL;
    LONG status = create ? ntCreateKey(&out, KEY_ALL_ACCESS, &a, 0, NULL, 0, NULL)
                         : ntOpenKey(&out, KEY_ALL_ACCESS | DELETE, &a);
    *h = (HKEY)out;
    return status;
}

std::vector<std::wstring> CountedSubkeyNames(HKEY h)
{
    static NtEnumerateKeyFn ntEnumerateKey = (NtEnumerateKeyFn)(void *)Native("NtEnumerateKey");
    std::vector<std::wstring> names;
    // KeyBasicInformation: a time, an index, the name's length in bytes, the name.
    ULONG buffer[(16 + 1024 * sizeof(wchar_t)) / sizeof(ULONG)];
    for (ULONG i = 0; ntEnumerateKey; ++i) {
        ULONG cb = 0;
        if (ntEnumerateKey(h, i, 0, buffer, sizeof buffer, &cb) != 0)
            break;
        names.push_back(std::wstring((const wchar_t *)&buffer[4], buffer[3] / sizeof(wchar_t)));
    }
    return names;
}

namespace {

bool IsRegistryLink(HKEY h)
{
    DWORD type = 0;
    return RegQueryValueExW(h, L"SymbolicLinkValue", NULL, &type, NULL, NULL) == ERROR_SUCCESS && type == REG_LINK;
}

// h's subkeys, then h itself, h opened as itself.
void DeleteOpenTree(HKEY h)
{
    static NtDeleteKeyFn ntDeleteKey = (NtDeleteKeyFn)(void *)Native("NtDeleteKey");
    if (!IsRegistryLink(h)) {
        for (const std::wstring &name : CountedSubkeyNames(h)) {
            HKEY child;
            if (OpenCountedKey(h, name, false, &child) == 0)
                DeleteOpenTree(child);
        }
    }
    if (ntDeleteKey)
        ntDeleteKey(h);
    RegCloseKey(h);
}

} // namespace

void WipeKeyTree(const std::string &path, HKEY root)
{
    // The tree's own key by its path, through the Win32 call, which takes
    // the root's predefined handle and the program's view.
    HKEY h;
    if (RegOpenKeyExA(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS | DELETE, &h) == ERROR_SUCCESS)
        DeleteOpenTree(h);
}

} // namespace zlvharness
