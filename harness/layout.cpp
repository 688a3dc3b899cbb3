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
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, inst.productKey.c_str());
    if (!inst.productKey.empty())
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, inst.productKey.c_str());
}

} // namespace zlvharness
