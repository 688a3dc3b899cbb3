#include "testlib.h"

#include <tlhelp32.h>

#include "harness.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace zlvtest {

std::string BinDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, zlvharness::FindLastSeparator(s));
}

// Returns an empty string when there is no answer: outside Wine, for a path that does not fit the
// buffer, or when Wine cannot translate it. Callers must check, because the result goes into a
// command line.
std::string UnixPath(const std::string &winPath)
{
    typedef char *(CDECL * UnixName)(LPCWSTR);
    // Looked up once and kept. The function is an export of Wine's own kernel32, so on Windows
    // itself the pointer is null.
    static UnixName fn = (UnixName)(void *)GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name");
    if (!fn)
        return "";
    WCHAR wide[1024];
    if (!MultiByteToWideChar(CP_ACP, 0, winPath.c_str(), -1, wide, 1024))
        return "";
    char *unixName = fn(wide);
    if (!unixName)
        return "";
    std::string s = unixName;
    // Wine allocates the name on the process heap and leaves freeing it to the caller, hence the
    // copy first.
    HeapFree(GetProcessHeap(), 0, unixName);
    return s;
}

// Success means that done(arg) holds, not that the program ended well. With a timeout of 1000 ms
// the condition is tried about 50 times, and not a single sleep is spent if it holds at the start.
bool RunUnixUntil(const std::string &cmdline, bool (*done)(const std::string &), const std::string &arg,
                  DWORD timeoutMs)
{
    // Wide: the ANSI call would read the UTF-8 of a name outside ASCII in the code page.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, cmdline.c_str(), -1, NULL, 0);
    // The count includes the closing zero, so 0 can only mean an error, such as bytes that are not
    // valid UTF-8.
    if (n <= 0)
        return false;
    std::vector<WCHAR> cmd(n);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, cmdline.c_str(), -1, cmd.data(), n);
    zlvharness::ProcessStart start;
    start.wideCommandLine = cmd.data();
    zlvharness::Process p = zlvharness::StartProcess(start);
    if (!p.started)
        return false;
    // Wine runs a Unix program detached: its handle tells nothing of its end.
    for (DWORD waited = 0; waited < timeoutMs && !done(arg); waited += 20)
        Sleep(20);
    zlvharness::FinishProcess(p, 0);
    // Asked once more, so a result that came during the last sleep still counts.
    return done(arg);
}

static bool InTestArea(const std::string &p)
{
    const std::string profiles = ProfilesFolder() + "\\zlv";
    return (p.size() > 13 && _strnicmp(p.c_str(), "C:\\zlvtests\\", 12) == 0) ||
           (p.size() > 3 && _strnicmp(p.c_str(), "T:\\", 3) == 0) ||
           (profiles.size() > 4 && p.size() > profiles.size() &&
            _strnicmp(p.c_str(), profiles.c_str(), profiles.size()) == 0);
}

// Wine splits a Unix program's command line by the Windows rules.
static std::string ArgQuote(const std::string &s)
{
    return "\"" + s + "\"";
}

static bool Gone(const std::string &p)
{
    return GetFileAttributesA(p.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Returns void because ASSERT_FALSE leaves the function with a plain return. A path that is
// refused or cannot be wiped becomes a failure of the running test, and a missing one is no error.
void WipeFolder(const std::string &winPath)
{
    if (!InTestArea(winPath)) {
        ADD_FAILURE() << "refusing to wipe " << winPath;
        return;
    }
    if (Gone(winPath))
        return;
    // Through Unix rm: Wine cannot remove a symbolic link, and rm never follows one.
    std::string unixPath = UnixPath(winPath);
    // An empty translation must stop here, before it gets into the command line of rm.
    ASSERT_FALSE(unixPath.empty()) << winPath;
    EXPECT_TRUE(RunUnixUntil("/bin/rm -rf " + ArgQuote(unixPath), Gone, winPath)) << "could not wipe " << winPath;
}

std::string MakeTestFolder(const std::string &name)
{
    std::string path = "C:\\zlvtests\\" + name;
    WipeFolder(path);
    MakeDirs(path);
    return path;
}

static bool Appeared(const std::string &p)
{
    return !Gone(p);
}

bool MakeSymlink(const std::string &targetWinPath, const std::string &linkWinPath)
{
    std::string target = UnixPath(targetWinPath);
    // Only the link's folder is translated, since the link does not exist yet. Its own name is put
    // on by hand.
    size_t cut = zlvharness::FindLastSeparator(linkWinPath);
    std::string linkDir = UnixPath(linkWinPath.substr(0, cut));
    if (target.empty() || linkDir.empty())
        return false;
    // The link's own name, from the code page to UTF-8 as Unix names are.
    std::wstring name = zlvharness::Wide(linkWinPath.substr(cut + 1));
    int n = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, NULL, 0, NULL, NULL);
    // The length includes the closing zero: 1 is an empty name, as after a trailing backslash, and
    // 0 a failed conversion.
    if (n <= 1)
        return false;
    // The string has room for n - 1 bytes, and the zero written by the next call falls on the
    // string's own terminator.
    std::string utf8(n - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, &utf8[0], n, NULL, NULL);
    std::string link = linkDir + "/" + utf8;
    return RunUnixUntil("/bin/ln -s " + ArgQuote(target) + " " + ArgQuote(link), Appeared, linkWinPath);
}

bool PathExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string &path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    // The first test is needed: INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would
    // otherwise pass for a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirs(const std::string &path)
{
    return zlvharness::MakeFolders(path);
}

bool WriteTextFile(const std::string &path, const std::string &text)
{
    return zlvharness::WriteWholeFile(path, text, true);
}

std::string ReadTextFile(const std::string &path)
{
    return zlvharness::ReadWholeFile(path);
}

bool KeyExists(const std::string &path, HKEY root)
{
    HKEY h;
    // A key that exists but may not be read counts as missing.
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool CreateKeyW(const std::wstring &path, HKEY root)
{
    // One level at a time below its parent: a whole path of more than about
    // 260 characters is refused, a name the code page lacks is kept.
    HKEY h = root;
    bool ok = true;
    // For "A\B" this creates A below the root, then B below A, and closes A once B is open. Levels
    // that exist are just opened.
    for (size_t start = 0; ok && start <= path.size();) {
        size_t cut = path.find(L'\\', start);
        std::wstring part = path.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start);
        HKEY next;
        ok = RegCreateKeyExW(h, part.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &next, NULL) == ERROR_SUCCESS;
        // The root belongs to the caller and is never closed here.
        if (h != root)
            RegCloseKey(h);
        // After a failure h falls back to root, so the handle just closed is not closed again
        // after the loop.
        h = ok ? next : root;
        if (cut == std::wstring::npos)
            break;
        start = cut + 1;
    }
    if (h != root)
        RegCloseKey(h);
    return ok;
}

bool CreateKey(const std::string &path, HKEY root)
{
    return CreateKeyW(zlvharness::Wide(path), root);
}

// Creates the key where it is missing and stores type and size as given, without checking that
// they fit together. Tests use this to make malformed values.
bool SetRawValue(const std::string &path, const std::string &name, DWORD type, const void *data, DWORD size, HKEY root)
{
    HKEY h;
    if (RegCreateKeyExA(root, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(h, name.c_str(), 0, type, (const BYTE *)data, size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

bool SetStringValue(const std::string &path, const std::string &name, const std::string &value, HKEY root)
{
    // The added 1 stores the closing zero with the string, as REG_SZ data should have it.
    return SetRawValue(path, name, REG_SZ, value.c_str(), (DWORD)value.size() + 1, root);
}

static const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::string ProfilesFolder()
{
    char raw[MAX_PATH] = "", path[MAX_PATH];
    DWORD cb = sizeof raw - 1, type = REG_NONE;
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &h) != ERROR_SUCCESS)
        return "";
    LONG rc = RegQueryValueExA(h, "ProfilesDirectory", NULL, &type, (BYTE *)raw, &cb);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return "";
    raw[cb] = '\0';
    DWORD n = ExpandEnvironmentStringsA(raw, path, sizeof path);
    return n > 0 && n <= sizeof path ? std::string(path) : "";
}

std::string KnownFolder(const GUID &id)
{
    WCHAR *wide = NULL;
    std::string path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, NULL, &wide)))
        path = zlvharness::Narrow(wide);
    CoTaskMemFree(wide);
    return path;
}

bool AddProfileEntry(const std::string &sid, const std::string &path)
{
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str(), 0, NULL, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, NULL, &h, NULL) != ERROR_SUCCESS)
        return false;
    bool set = RegSetValueExA(h, "ProfileImagePath", 0, REG_EXPAND_SZ, (const BYTE *)path.c_str(),
                              (DWORD)path.size() + 1) == ERROR_SUCCESS;
    RegCloseKey(h);
    return set;
}

void DropProfileEntry(const std::string &sid)
{
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str(), KEY_WOW64_64KEY, 0);
}

std::vector<std::string> SubkeyNames(HKEY h)
{
    std::vector<std::string> names;
    // A registry key name has at most 255 characters, which leaves one for the zero.
    char name[256];
    for (DWORD i = 0;; ++i) {
        // Set again in each round, because the call overwrites it with the length of the name
        // found.
        DWORD cch = sizeof name;
        if (RegEnumKeyExA(h, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

std::vector<std::wstring> CountedSubkeyNames(const std::string &path)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {L"<cannot open " + zlvharness::Wide(path) + L">"};
    std::vector<std::wstring> names = zlvharness::CountedSubkeyNames(h);
    RegCloseKey(h);
    return names;
}

bool CreateCountedKeys(const std::string &parentPath, const std::vector<std::wstring> &chain)
{
    HKEY h;
    if (!CreateKey(parentPath) ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, parentPath.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
        return false;
    for (const std::wstring &name : chain) {
        HKEY child;
        bool made = zlvharness::OpenCountedKey(h, name, true, &child) == 0;
        RegCloseKey(h);
        if (!made)
            return false;
        h = child;
    }
    RegCloseKey(h);
    return true;
}

void DeleteKeyTree(const std::string &path, HKEY root)
{
    zlvharness::WipeKeyTree(path, root);
}

bool CreateRegistryLink(const std::string &linkPath, const std::string &targetPath)
{
    std::wstring target = L"\\Registry\\Machine\\";
    // The target is a path of the registry itself: under WOW64 this
    // process's HKLM\Software is Software\Wow6432Node there.
    BOOL wow64 = FALSE;
    std::string path = targetPath;
    // 9 is the length of "Software\". On WOW64 "Software\X" becomes
    // "\Registry\Machine\Software\Wow6432Node\X", while a target outside Software stays as given.
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && _strnicmp(path.c_str(), "Software\\", 9) == 0)
        path.insert(9, "Wow6432Node\\");
    target += zlvharness::Wide(path);
    std::wstring link = zlvharness::Wide(linkPath);
    HKEY h;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, link.c_str(), 0, NULL, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, NULL, &h,
                        NULL) != ERROR_SUCCESS)
        return false;
    // The target without a terminating zero, as the registry expects it.
    LONG rc = RegSetValueExW(h, L"SymbolicLinkValue", 0, REG_LINK, (const BYTE *)target.c_str(),
                             (DWORD)(target.size() * sizeof(wchar_t)));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

std::vector<std::string> TextLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        // getline takes off only the line feed. "a\r\n\r\nb" gives "a", an empty line and "b", and
        // a line break at the very end adds no further line.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> CheckerDeletions(const std::string &report)
{
    std::vector<std::string> out;
    for (const std::string &l : TextLines(report)) {
        const std::string tag = "  delete      ";
        if (l.compare(0, tag.size(), tag) != 0 || l.find("(the trace file") != std::string::npos)
            continue;
        std::string p = l.substr(tag.size());
        // A remark may follow the path after two spaces: "  delete      C:\a.txt  (note)" yields
        // "C:\a.txt". Paths in the tests must therefore not contain two spaces before a
        // parenthesis.
        size_t note = p.find("  (");
        out.push_back(note == std::string::npos ? p : p.substr(0, note));
    }
    return out;
}

std::vector<std::string> CheckerReported(const std::string &report, const std::string &tag)
{
    std::vector<std::string> lines = TextLines(report), out;
    // What is reported stands on the line after the tag, indented. A tag on the last line has
    // nothing after it and is passed over.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, tag.size(), tag) == 0 && i + 1 < lines.size())
            out.push_back(lines[i + 1].substr(lines[i + 1].find_first_not_of(' ')));
    return out;
}

std::string CheckerBox(const std::string &report)
{
    size_t at = report.find("it shows \"");
    if (at == std::string::npos)
        return "";
    // Steps over the 10 characters of the opening phrase, its quote included. If the closing
    // phrase is missing, the rest of the report is returned.
    at += 10;
    return report.substr(at, report.find("\" and exits", at) - at);
}

static bool IsSpelled(const wchar_t *text)
{
    BOOL usedDefault = FALSE;
    char bytes[64];
    // Without WC_NO_BEST_FIT_CHARS a similar-looking letter could stand in for a missing one, and
    // the text would wrongly count as spelled. Text that does not fit the 64 bytes gives 0 and
    // counts as not spelled.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, bytes, sizeof bytes, NULL, &usedDefault);
    return n > 0 && !usedDefault;
}

std::wstring FirstSpelled(std::initializer_list<const wchar_t *> candidates)
{
    for (const wchar_t *c : candidates)
        if (IsSpelled(c))
            return c;
    return L"";
}

// Code pages differ in what they lack, hence several candidates. An empty result means that the
// code page has them all, and the caller must check for it.
std::wstring FirstLacked(std::initializer_list<const wchar_t *> candidates)
{
    for (const wchar_t *c : candidates)
        if (!IsSpelled(c))
            return c;
    return L"";
}

std::vector<DWORD> ProcessesOf(const std::string &path)
{
    std::vector<DWORD> found;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 pe;
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pe.th32ProcessID);
        if (!h)
            continue;
        char image[MAX_PATH];
        DWORD cch = sizeof image;
        if (QueryFullProcessImageNameA(h, 0, image, &cch) && _stricmp(image, path.c_str()) == 0)
            found.push_back(pe.th32ProcessID);
        CloseHandle(h);
    }
    CloseHandle(snap);
    return found;
}

std::wstring ProductTextW(const char *text)
{
    WCHAR w[512];
    int n = MultiByteToWideChar(1252, 0, text, -1, w, 512);
    return n > 0 ? std::wstring(w) : std::wstring();
}

std::string Quote(const std::string &arg)
{
    return "\"" + arg + "\"";
}

std::string TestControlKey(const std::string &path)
{
    return "CLSID\\ZelvaneTest." + path.substr(zlvharness::FindLastSeparator(path) + 1);
}

// Returns an empty string on success and otherwise what went wrong. An existing file at the path
// is overwritten.
std::string RegisterTestControlAt(const std::string &path)
{
    if (!CopyFileA((BinDir() + "\\testcontrol\\testcontrol.dll").c_str(), path.c_str(), FALSE))
        return "cannot copy the test control to " + path;
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h)
        return "cannot load " + path;
    typedef HRESULT(WINAPI * Register)(void);
    Register reg = (Register)(void *)GetProcAddress(h, "DllRegisterServer");
    // A DLL without the entry point counts as a failed registration.
    HRESULT hr = reg ? reg() : E_FAIL;
    FreeLibrary(h);
    return hr == S_OK ? "" : "cannot register " + path;
}

// Replaced by a rename over it, so the name is never missing for a process
// that starts meanwhile (Wine renames over a loaded DLL as Unix does).
static bool PutInPlace(const std::string &path, const std::string &bytes)
{
    const std::string temp = path + ".zlvtest";
    // The copy lies in the same folder, so the rename stays on one drive. If writing it fails, the
    // file in place is not touched.
    return WriteTextFile(temp, bytes) && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

ProtectedLibraries::ProtectedLibraries()
{
    char sys[MAX_PATH];
    // For a buffer that is too small the call returns the size it needs, hence the upper bound as
    // well.
    UINT n = GetSystemDirectoryA(sys, sizeof sys);
    EXPECT_TRUE(n > 0 && n < sizeof sys) << "no system directory";
    for (const char *name : {"msvcrt.dll", "odbcjt32.dll", "mfc40.dll"}) {
        Library lib = {std::string(sys, n) + "\\" + name, "", PathExists(std::string(sys, n) + "\\" + name)};
        // Keeps the whole library in memory for the destructor and AllThere. Where none exists, a
        // small text file takes its place, so the tests have something to protect in every prefix.
        lib.bytes = lib.real ? ReadTextFile(lib.path) : std::string("decoy of the tests: ") + name;
        EXPECT_TRUE(!lib.real || !lib.bytes.empty()) << "cannot read " << lib.path;
        EXPECT_TRUE(PutInPlace(lib.path, lib.bytes)) << "cannot put a copy in place of " << lib.path;
        libraries_.push_back(lib);
    }
}

ProtectedLibraries::~ProtectedLibraries()
{
    for (const Library &lib : libraries_) {
        if (!lib.real)
            DeleteFileA(lib.path.c_str());
        else if (!lib.bytes.empty() && !PutInPlace(lib.path, lib.bytes))
            ADD_FAILURE() << "could not put back " << lib.path;
    }
}

bool ProtectedLibraries::AllThere(std::string *missing) const
{
    std::string gone;
    for (const Library &lib : libraries_) {
        // Compares content, so a library that was overwritten is listed like one that was deleted.
        if (ReadTextFile(lib.path) != lib.bytes)
            gone += (gone.empty() ? "" : ", ") + lib.path;
    }
    if (missing)
        *missing = gone;
    return gone.empty();
}

RunResult RunProgram(const std::string &exe, const std::string &args, const std::string &curDir, DWORD timeoutMs,
                     HANDLE token, HANDLE output)
{
    RunResult r = {false, 0, ""};
    char outName[MAX_PATH] = "";
    char tempDir[MAX_PATH];

    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE out = output;
    if (!output) {
        GetTempPathA(sizeof tempDir, tempDir);
        GetTempFileNameA(tempDir, "zlv", 0, outName);
        out = CreateFileA(outName, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
    }
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, NULL);
    zlvharness::ProcessStart start;
    start.exe = exe;
    start.args = args;
    start.currentDir = curDir;
    start.stdHandles = true;
    start.stdInput = nul;
    start.stdOutput = out;
    start.stdError = output ? output : nul;
    start.token = token;
    zlvharness::Process p = zlvharness::StartProcess(start);
    if (!output)
        CloseHandle(out);
    CloseHandle(nul);
    r.started = p.started;
    if (r.started && !zlvharness::FinishProcess(p, timeoutMs, &r.exitCode))
        ADD_FAILURE() << exe << " did not end within " << timeoutMs << " ms";
    if (!output) {
        r.out = ReadTextFile(outName);
        DeleteFileA(outName);
    }
    return r;
}

const char kInfProductKey[] = "\\Software\\Korvath\\Zelvane 1.0";

std::string InfHead(const std::string &productKey)
{
    return "[Version]\r\nSignature = \"$Windows NT$\"\r\n\r\n[Setup]\r\nProductKey = \"" + productKey + "\"\r\n\r\n";
}

std::string InfBody(const std::vector<std::vector<SetupComponent>> &groups)
{
    std::string list = "[Groups]\r\n", sections;
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string group = "G" + std::to_string(g);
        list += "Group = " + group + "\r\n";
        sections += "\r\n[" + group + "]\r\n";
        for (size_t c = 0; c < groups[g].size(); ++c)
            sections += "Component = " + group + ".C" + std::to_string(c) + "\r\n";
        for (size_t c = 0; c < groups[g].size(); ++c) {
            const SetupComponent &comp = groups[g][c];
            sections += "\r\n[" + group + ".C" + std::to_string(c) + "]\r\n";
            if (!comp.key.empty())
                sections += "Key = \"" + comp.key + "\"\r\n";
            if (!comp.name.empty())
                sections += "Name = \"" + comp.name + "\"\r\n";
            if (!comp.description.empty())
                sections += "Description = \"" + comp.description + "\"\r\n";
            for (const std::string &l : comp.lines)
                sections += l + "\r\n";
        }
    }
    return list + sections;
}

// Quotes and percent signs are doubled, as both have a meaning in an INF file: 5% "x" becomes "5%%
// ""x""".
std::string InfQuoted(const std::string &value)
{
    std::string v = "\"";
    for (char c : value) {
        if (c == '"')
            v += "\"\"";
        else if (c == '%')
            v += "%%";
        else
            v += c;
    }
    return v + "\"";
}

} // namespace zlvtest
