#include "snapshot.h"

#include "harness.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <vector>

namespace zlvsnap {

namespace {

// Wide calls throughout: a hostile case may leave paths longer than MAX_PATH
// or names the ANSI code page cannot spell, and the snapshot must still see
// them. Named without best fit: "Set\x016Bp" must not be named as its decoy
// "Setup". Names are cut only at whole characters (a double-byte character
// may end in the byte of a backslash).
using zlvharness::Narrow;

std::string Hex(unsigned long long v, int digits)
{
    char b[32];
    snprintf(b, sizeof b, "%0*llx", digits, v);
    return b;
}

struct Fnv {
    unsigned long long h = 1469598103934665603ULL;
    void Add(const void *p, size_t n)
    {
        const unsigned char *b = (const unsigned char *)p;
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    }
};

// Digests by full path, valid while size and both times are unchanged.
struct CachedDigest {
    unsigned long long size;
    FILETIME written;
    FILETIME created;
    std::string digest;
};
std::map<std::wstring, CachedDigest> g_digests;

bool SameTime(const FILETIME &a, const FILETIME &b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

std::string DigestFile(const std::wstring &longPath, const WIN32_FIND_DATAW &fd, unsigned long long size)
{
    auto it = g_digests.find(longPath);
    if (it != g_digests.end() && it->second.size == size && SameTime(it->second.written, fd.ftLastWriteTime) &&
        SameTime(it->second.created, fd.ftCreationTime))
        return it->second.digest;
    std::string digest;
    HANDLE h = CreateFileW(longPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        digest = "unreadable";
    } else {
        Fnv f;
        char buf[16384];
        DWORD got = 0;
        while (ReadFile(h, buf, sizeof buf, &got, NULL) && got)
            f.Add(buf, got);
        CloseHandle(h);
        digest = Hex(f.h, 16);
    }
    g_digests[longPath] = CachedDigest{size, fd.ftLastWriteTime, fd.ftCreationTime, digest};
    return digest;
}

// Under WOW64 the walk runs without file-system redirection and names the two
// system folders as a 32-bit program does: true path (lower case) -> name.
std::map<std::wstring, std::string> g_folderNames;
bool g_renaming = false;

// dir: "\\?\C:\..." without a trailing backslash; shown: the same without "\\?\".
void WalkFolder(const std::wstring &dir, const std::string &shown, Snapshot *s)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, NULL,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_NO_MORE_FILES)
            s->entries[shown + "\\*"] = "unlistable e=" + std::to_string(err);
        return;
    }
    std::vector<std::pair<std::wstring, std::string>> subdirs;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring full = dir + L"\\" + name;
        std::string entry = shown + "\\" + Narrow(name);
        std::string attrs = "a=0x" + Hex(fd.dwFileAttributes, 0);
        unsigned long long size = ((unsigned long long)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // Recorded, never followed: a link may lead anywhere, Z: included.
            s->entries[entry] = "link " + attrs;
        } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (g_renaming) {
                std::wstring l = full;
                for (wchar_t &ch : l)
                    ch = (wchar_t)towlower(ch);
                auto renamed = g_folderNames.find(l);
                if (renamed != g_folderNames.end())
                    entry = renamed->second;
            }
            s->entries[entry] = "dir " + attrs;
            subdirs.push_back(std::make_pair(full, entry));
        } else if (size <= kDigestLimit) {
            s->entries[entry] = "file " + attrs + " n=" + std::to_string(size) + " d=" + DigestFile(full, fd, size);
        } else {
            unsigned long long t =
                ((unsigned long long)fd.ftLastWriteTime.dwHighDateTime << 32) | fd.ftLastWriteTime.dwLowDateTime;
            s->entries[entry] = "file " + attrs + " n=" + std::to_string(size) + " t=" + Hex(t, 16);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    for (const auto &d : subdirs)
        WalkFolder(d.first, d.second, s);
}

using zlvharness::Wide;

std::string ValueText(DWORD type, const BYTE *data, size_t cb)
{
    Fnv f;
    f.Add(data, cb);
    return "value t=" + std::to_string(type) + " n=" + std::to_string(cb) + " d=" + Hex(f.h, 16);
}

// view: 0 for the process's own view, KEY_WOW64_64KEY for the 64-bit one.
// skip: a subtree (by path) left out.
void WalkKey(HKEY root, const std::wstring &path, const std::string &shown, Snapshot *s, REGSAM view = 0,
             const std::wstring &skip = L"")
{
    if (!skip.empty() && _wcsicmp(path.c_str(), skip.c_str()) == 0)
        return;
    HKEY h;
    // A link key is recorded as itself, not followed, as the export holds it.
    LONG rc = RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | view, &h);
    if (rc != ERROR_SUCCESS) {
        s->entries[shown] = "key unopenable e=" + std::to_string(rc);
        return;
    }
    s->entries[shown] = "key";
    DWORD nSubkeys = 0, maxSubkey = 0, nValues = 0, maxValueName = 0, maxData = 0;
    RegQueryInfoKeyW(h, NULL, NULL, NULL, &nSubkeys, &maxSubkey, NULL, &nValues, &maxValueName, &maxData, NULL, NULL);
    std::vector<wchar_t> name(maxValueName + 2);
    std::vector<BYTE> data(maxData + 2);
    for (DWORD i = 0;; ++i) {
        DWORD cchName = (DWORD)name.size(), cbData = (DWORD)data.size(), type = 0;
        rc = RegEnumValueW(h, i, name.data(), &cchName, NULL, &type, data.data(), &cbData);
        if (rc == ERROR_MORE_DATA) {
            // Grew since the query: measure again.
            name.resize(name.size() * 2 + 256);
            data.resize(data.size() * 2 + 4096);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            break;
        s->entries[shown + " @ " + Narrow(std::wstring(name.data(), cchName))] = ValueText(type, data.data(), cbData);
    }
    std::vector<std::wstring> subkeys;
    std::vector<wchar_t> sub(maxSubkey + 2 > 256 ? maxSubkey + 2 : 256);
    for (DWORD i = 0;; ++i) {
        DWORD cch = (DWORD)sub.size();
        rc = RegEnumKeyExW(h, i, sub.data(), &cch, NULL, NULL, NULL, NULL);
        if (rc == ERROR_MORE_DATA) {
            sub.resize(sub.size() * 2);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            break;
        subkeys.push_back(std::wstring(sub.data(), cch));
    }
    RegCloseKey(h);
    for (const std::wstring &k : subkeys) {
        // A path ends at a NUL: the name's first part would name another key,
        // or this one again, for ever. The export holds such keys whole.
        if (k.find(L'\0') != std::wstring::npos) {
            s->entries[shown + "\\" + Narrow(k)] = "key, its name holds a NUL: not walked";
            continue;
        }
        WalkKey(root, path + L"\\" + k, shown + "\\" + Narrow(k), s, view, skip);
    }
}

// --- The registry's own export (Wine's text form), read back in-process. ---

bool g_backupEnabled = false;

bool EnableBackupPrivilege()
{
    if (g_backupEnabled)
        return true;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES tp;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = LookupPrivilegeValueA(NULL, "SeBackupPrivilege", &tp.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &tp, 0, NULL, NULL) && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    g_backupEnabled = ok;
    return ok;
}

// Decodes the escapes the export writes (\\, \", \[, \], \xHHHH, \ooo, \n...)
// from p up to the closing quote or bracket `end`; p is left after it.
bool Unescape(const char *&p, char end, std::wstring *out)
{
    for (; *p && *p != end; ++p) {
        if (*p != '\\') {
            out->push_back((wchar_t)(unsigned char)*p);
            continue;
        }
        ++p;
        switch (*p) {
        case 'a':
            out->push_back(L'\a');
            break;
        case 'b':
            out->push_back(L'\b');
            break;
        case 't':
            out->push_back(L'\t');
            break;
        case 'n':
            out->push_back(L'\n');
            break;
        case 'v':
            out->push_back(L'\v');
            break;
        case 'f':
            out->push_back(L'\f');
            break;
        case 'r':
            out->push_back(L'\r');
            break;
        case 'e':
            out->push_back(L'\x1b');
            break;
        case 'x': {
            unsigned v = 0;
            int n = 0;
            while (n < 4 && isxdigit((unsigned char)p[1])) {
                char c = *++p;
                v = v * 16 + (unsigned)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                ++n;
            }
            out->push_back((wchar_t)v);
            break;
        }
        default:
            if (*p >= '0' && *p <= '7') {
                unsigned v = (unsigned)(*p - '0');
                for (int n = 1; n < 3 && p[1] >= '0' && p[1] <= '7'; ++n)
                    v = v * 8 + (unsigned)(*++p - '0');
                out->push_back((wchar_t)v);
            } else if (*p) {
                out->push_back((wchar_t)(unsigned char)*p);
            } else {
                return false;
            }
        }
    }
    if (*p != end)
        return false;
    ++p;
    return true;
}

bool HexBytes(const char *p, std::vector<BYTE> *out)
{
    while (*p) {
        if (*p == ',' || *p == ' ' || *p == '\\') {
            ++p;
            continue;
        }
        if (!isxdigit((unsigned char)p[0]) || !isxdigit((unsigned char)p[1]))
            return false;
        out->push_back((BYTE)strtoul(std::string(p, 2).c_str(), NULL, 16));
        p += 2;
    }
    return true;
}

// One "name"=data line (continuations joined) into type and bytes.
bool ParseValueData(const char *p, DWORD *type, std::vector<BYTE> *bytes)
{
    if (strncmp(p, "dword:", 6) == 0) {
        DWORD v = strtoul(p + 6, NULL, 16);
        *type = REG_DWORD;
        bytes->assign((BYTE *)&v, (BYTE *)&v + 4);
        return true;
    }
    if (strncmp(p, "hex:", 4) == 0) {
        *type = REG_BINARY;
        return HexBytes(p + 4, bytes);
    }
    if (strncmp(p, "hex(", 4) == 0) {
        char *close = NULL;
        *type = strtoul(p + 4, &close, 16);
        return close && close[0] == ')' && close[1] == ':' && HexBytes(close + 2, bytes);
    }
    *type = REG_SZ;
    if (strncmp(p, "str(", 4) == 0) {
        char *close = NULL;
        *type = strtoul(p + 4, &close, 16);
        if (!close || close[0] != ')' || close[1] != ':')
            return false;
        p = close + 2;
    }
    if (*p != '"')
        return false;
    ++p;
    std::wstring w;
    if (!Unescape(p, '"', &w))
        return false;
    w.push_back(L'\0');
    bytes->assign((const BYTE *)w.data(), (const BYTE *)(w.data() + w.size()));
    return true;
}

// Parses the text of a saved key into entries below shown. Keys that hold
// only subkeys are not written by the export: every key above one it names
// exists too.
bool ParseExport(const std::string &text, const std::string &shown, Snapshot *s)
{
    s->entries[shown] = "key";
    std::string key;
    size_t pos = 0;
    bool sawHeader = false;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A long hex value goes on over lines ending in a backslash.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos && pos < text.size()) {
            line.pop_back();
            eol = text.find('\n', pos);
            if (eol == std::string::npos)
                eol = text.size();
            std::string more = text.substr(pos, eol - pos);
            pos = eol + 1;
            size_t lead = more.find_first_not_of(' ');
            line += lead == std::string::npos ? "" : more.substr(lead);
        }
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.compare(0, 13, "WINE REGISTRY") == 0) {
            sawHeader = true;
            continue;
        }
        const char *p = line.c_str();
        if (*p == '[') {
            ++p;
            std::wstring path;
            if (!Unescape(p, ']', &path))
                return false;
            // "[]" is the saved key itself.
            key = shown;
            if (path.empty())
                continue;
            std::string built = shown;
            size_t start = 0;
            for (;;) {
                size_t cut = path.find(L'\\', start);
                built +=
                    "\\" + Narrow(path.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start));
                if (!s->entries.count(built))
                    s->entries[built] = "key";
                if (cut == std::wstring::npos)
                    break;
                start = cut + 1;
            }
            key = built;
            continue;
        }
        std::wstring name;
        if (*p == '@') {
            ++p;
        } else if (*p == '"') {
            ++p;
            if (!Unescape(p, '"', &name))
                return false;
        } else {
            return false;
        }
        if (*p != '=')
            return false;
        DWORD type = 0;
        std::vector<BYTE> bytes;
        if (!ParseValueData(p + 1, &type, &bytes))
            return false;
        s->entries[key + " @ " + Narrow(name)] = ValueText(type, bytes.data(), bytes.size());
    }
    return sawHeader;
}

// name is key itself, a value of it, or anything below it.
bool IsAtOrBelow(const std::string &name, const std::string &key)
{
    return _strnicmp(name.c_str(), key.c_str(), key.size()) == 0 &&
           (name.size() == key.size() || name[key.size()] == '\\' || name.compare(key.size(), 3, " @ ") == 0);
}

typedef LONG(NTAPI *NtSaveKeyFn)(HANDLE, HANDLE);

// The registry server writes the whole subtree in one call; reading it back
// costs a few milliseconds where walking it key by key costs seconds.
bool ExportKey(HKEY root, const wchar_t *path, const std::string &shown, Snapshot *s, REGSAM view = 0,
               const std::string &skip = "")
{
    static NtSaveKeyFn save = (NtSaveKeyFn)(void *)GetProcAddress(GetModuleHandleA("ntdll"), "NtSaveKey");
    if (!save || !EnableBackupPrivilege())
        return false;
    HKEY h;
    if (RegOpenKeyExW(root, path, 0, KEY_READ | view, &h) != ERROR_SUCCESS)
        return false;
    // A scratch file that goes with its handle, before the drives are walked.
    wchar_t dir[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    swprintf(file, MAX_PATH, L"%lszlvsnap-%lu.reg", dir, GetCurrentProcessId());
    HANDLE out = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (out == INVALID_HANDLE_VALUE) {
        RegCloseKey(h);
        return false;
    }
    LONG status = save(h, out);
    RegCloseKey(h);
    std::string text;
    if (status == 0) {
        DWORD size = GetFileSize(out, NULL);
        text.resize(size);
        DWORD got = 0;
        SetFilePointer(out, 0, NULL, FILE_BEGIN);
        if (size && (!ReadFile(out, &text[0], size, &got, NULL) || got != size))
            status = -1;
    }
    CloseHandle(out);
    if (status != 0)
        return false;
    Snapshot part;
    if (!ParseExport(text, shown, &part))
        return false;
    for (const auto &e : part.entries)
        if (skip.empty() || !IsAtOrBelow(e.first, skip))
            s->entries.insert(e);
    return true;
}

std::string Lower(const std::string &s)
{
    return zlvharness::LowerAscii(s);
}

// The name of the gone item that covers entry, or NULL: the entry itself, the
// key of a value, or any folder or key above it.
const std::string *CoveredBy(const std::string &entry, const std::set<std::string> &gone)
{
    std::string l = Lower(entry);
    auto hit = gone.find(l);
    if (hit != gone.end())
        return &*hit;
    size_t at = l.find(" @ ");
    bool registry = l.compare(0, 5, "hklm\\") == 0 || l.compare(0, 5, "hkcr\\") == 0 ||
                    l.compare(0, 7, "hklm64\\") == 0 || l.compare(0, 7, "hkcr64\\") == 0;
    if (registry && at != std::string::npos) {
        l.erase(at);
        hit = gone.find(l);
        if (hit != gone.end())
            return &*hit;
    }
    for (size_t cut = zlvharness::FindLastSeparator(l); cut != std::string::npos && cut > 0;
         cut = zlvharness::FindLastSeparator(l)) {
        l.erase(cut);
        hit = gone.find(l);
        if (hit != gone.end())
            return &*hit;
    }
    return NULL;
}

} // namespace

// Volatile keys live in memory only and are not in the export: those under
// the exported trees are walked key by key. The snapshot's own test proves
// against a full walk that no other one exists.
const wchar_t *const kVolatileTrees[] = {
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
};

bool IsWow64()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The 64-bit view holds the 32-bit one again below Wow6432Node: left out there.
const char kSkip64[] = "HKLM64\\Software\\Wow6432Node";

bool ExportRegistry(Snapshot *s)
{
    if (!ExportKey(HKEY_LOCAL_MACHINE, L"Software", "HKLM\\Software", s) ||
        !ExportKey(HKEY_CLASSES_ROOT, L"CLSID", "HKCR\\CLSID", s))
        return false;
    bool wow64 = IsWow64();
    if (wow64 && (!ExportKey(HKEY_LOCAL_MACHINE, L"Software", "HKLM64\\Software", s, KEY_WOW64_64KEY, kSkip64) ||
                  !ExportKey(HKEY_CLASSES_ROOT, L"CLSID", "HKCR64\\CLSID", s, KEY_WOW64_64KEY)))
        return false;
    for (int pass = 0; pass < (wow64 ? 2 : 1); ++pass) {
        REGSAM view = pass ? KEY_WOW64_64KEY : 0;
        for (const wchar_t *tree : kVolatileTrees) {
            HKEY h;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, tree, REG_OPTION_OPEN_LINK, KEY_READ | view, &h) != ERROR_SUCCESS)
                continue;
            RegCloseKey(h);
            WalkKey(HKEY_LOCAL_MACHINE, tree, (pass ? "HKLM64\\" : "HKLM\\") + Narrow(tree), s, view);
        }
    }
    return true;
}

void WalkRegistry(Snapshot *s)
{
    WalkKey(HKEY_LOCAL_MACHINE, L"Software", "HKLM\\Software", s);
    WalkKey(HKEY_CLASSES_ROOT, L"CLSID", "HKCR\\CLSID", s);
    if (IsWow64()) {
        WalkKey(HKEY_LOCAL_MACHINE, L"Software", "HKLM64\\Software", s, KEY_WOW64_64KEY, L"Software\\Wow6432Node");
        WalkKey(HKEY_CLASSES_ROOT, L"CLSID", "HKCR64\\CLSID", s, KEY_WOW64_64KEY);
    }
}

void WalkDrives(Snapshot *s)
{
    // Under WOW64 both system folders are walked as they are on disk, and
    // named as a 32-bit program names them: syswow64 as the system folder,
    // the native one as Sysnative.
    PVOID redirection = NULL;
    bool unredirected = IsWow64() && Wow64DisableWow64FsRedirection(&redirection);
    if (unredirected && g_folderNames.empty()) {
        wchar_t windows[MAX_PATH], wow64[MAX_PATH];
        UINT nw = GetWindowsDirectoryW(windows, MAX_PATH);
        UINT n64 = GetSystemWow64DirectoryW(wow64, MAX_PATH);
        if (nw && nw < MAX_PATH && n64 && n64 < MAX_PATH) {
            std::wstring native = L"\\\\?\\" + std::wstring(windows) + L"\\system32";
            std::wstring wow = L"\\\\?\\" + std::wstring(wow64);
            for (std::wstring *p : {&native, &wow})
                for (wchar_t &ch : *p)
                    ch = (wchar_t)towlower(ch);
            g_folderNames[native] = Narrow(windows) + "\\Sysnative";
            g_folderNames[wow] = Narrow(windows) + "\\system32";
            // WOW64 leaves these of the native folder where they are: a
            // 32-bit program's system32\spool is the native spool. (Windows
            // exempts DriverStore too; Wine does not.) Their namesakes in
            // syswow64, if any, keep syswow64's name.
            for (const char *exempt : {"catroot", "catroot2", "drivers\\etc", "logfiles", "spool"}) {
                std::wstring x = Wide(exempt);
                g_folderNames[native + L"\\" + x] = Narrow(windows) + "\\system32\\" + exempt;
                g_folderNames[wow + L"\\" + x] = Narrow(windows) + "\\syswow64\\" + exempt;
            }
        }
    }
    g_renaming = unredirected && !g_folderNames.empty();
    for (const char *drive : {"C:", "T:"})
        WalkFolder(L"\\\\?\\" + Wide(drive), drive, s);
    g_renaming = false;
    if (unredirected)
        Wow64RevertWow64FsRedirection(redirection);
}

Snapshot TakeSnapshot()
{
    Snapshot s;
    // The registry first: its export's scratch file is gone before the drives are read.
    Snapshot reg;
    if (!ExportRegistry(&reg)) {
        reg.entries.clear();
        WalkRegistry(&reg);
    }
    s.entries.swap(reg.entries);
    WalkDrives(&s);
    return s;
}

std::vector<std::string> UnexpectedChanges(const Snapshot &before, const Snapshot &after,
                                           const std::vector<std::string> &gone)
{
    std::set<std::string> goneSet;
    for (const std::string &g : gone) {
        std::string l = zlvharness::TrimSeparators(Lower(g));
        goneSet.insert(l);
    }
    std::vector<std::string> faults;
    std::set<std::string> used;
    for (const auto &b : before.entries) {
        const std::string *cover = CoveredBy(b.first, goneSet);
        if (cover)
            used.insert(*cover);
        auto a = after.entries.find(b.first);
        if (a == after.entries.end()) {
            if (!cover)
                faults.push_back("went:     " + b.first);
        } else if (cover) {
            faults.push_back("stayed:   " + b.first);
        } else if (a->second != b.second) {
            faults.push_back("changed:  " + b.first + " (" + b.second + " -> " + a->second + ")");
        }
    }
    for (const auto &a : after.entries)
        if (!before.entries.count(a.first))
            faults.push_back("appeared: " + a.first);
    for (const std::string &g : gone) {
        std::string l = zlvharness::TrimSeparators(Lower(g));
        if (!used.count(l))
            faults.push_back("absent:   " + g);
    }
    return faults;
}

std::string Report(const std::vector<std::string> &faults)
{
    std::string r;
    size_t shown = 0;
    for (const std::string &f : faults) {
        if (++shown > 60) {
            r += "... and " + std::to_string(faults.size() - 60) + " more\n";
            break;
        }
        r += f + "\n";
    }
    return r;
}

} // namespace zlvsnap
