// testlib: fixtures shared by the tests. Real folders and registry keys in
// the build's Wine prefix, namespaced and wiped before and after each case,
// and running a program as a user would.
#ifndef ZLV_TESTLIB_H
#define ZLV_TESTLIB_H

#include <windows.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace zlvtest {

// Folder that holds the test programs, zlvuninst.exe and rdsetup.dll.
std::string BinDir();

// Unix path of a Windows path, through Wine's own mapping (UTF-8, the runs' locales).
std::string UnixPath(const std::string &winPath);

// Runs a Unix command line, in UTF-8 as Unix names are (Wine starts it
// detached), and waits up to timeoutMs for done() to hold. Returns whether it held.
bool RunUnixUntil(const std::string &cmdline, bool (*done)(const std::string &), const std::string &arg,
                  DWORD timeoutMs = 10000);

// Test folders live below C:\zlvtests (and drive T:, the prefix's spare
// drive, and the zlv... profiles of the profiles' folder). MakeTestFolder
// wipes C:\zlvtests\<name> and creates it empty.
std::string MakeTestFolder(const std::string &name);
// Removes a test folder and everything below it, links included (not what
// they point to). Refuses paths outside the test areas.
void WipeFolder(const std::string &winPath);
// A Unix symbolic link, which Wine shows as a reparse point (0x410).
bool MakeSymlink(const std::string &targetWinPath, const std::string &linkWinPath);

bool PathExists(const std::string &path);
bool IsDirectory(const std::string &path);
bool MakeDirs(const std::string &path);                               // every missing folder of the path
bool WriteTextFile(const std::string &path, const std::string &text); // folders made as needed
std::string ReadTextFile(const std::string &path);                    // "" when absent

// Registry under a root key (HKEY_LOCAL_MACHINE unless named).
bool KeyExists(const std::string &path, HKEY root = HKEY_LOCAL_MACHINE);
// The one builder of keys: every missing key of the path, one level at a
// time (whatever its length), the wide form for names the code page lacks.
bool CreateKey(const std::string &path, HKEY root = HKEY_LOCAL_MACHINE);
bool CreateKeyW(const std::wstring &path, HKEY root = HKEY_LOCAL_MACHINE);
bool SetStringValue(const std::string &path, const std::string &name, const std::string &value,
                    HKEY root = HKEY_LOCAL_MACHINE);
// Raw value data, for values that are not terminated strings.
bool SetRawValue(const std::string &path, const std::string &name, DWORD type, const void *data, DWORD size,
                 HKEY root = HKEY_LOCAL_MACHINE);
// Deletes the key and all below it. A registry link goes as itself: deleting
// it by name would follow it and delete what it points to.
void DeleteKeyTree(const std::string &path, HKEY root = HKEY_LOCAL_MACHINE);
// The names of h's subkeys, in the registry's enumeration order.
std::vector<std::string> SubkeyNames(HKEY h);
// The names of path's subkeys (below HKEY_LOCAL_MACHINE), counted: a NUL in
// a name is part of it (the Win32 calls end a name there). One
// "<cannot open ...>" when it cannot be opened.
std::vector<std::wstring> CountedSubkeyNames(const std::string &path);
// Makes the keys of chain below parentPath (made as needed), each below the
// one before, through the native call, which takes counted names: NULs and all.
bool CreateCountedKeys(const std::string &parentPath, const std::vector<std::wstring> &chain);
// A registry link at linkPath to targetPath, both below HKEY_LOCAL_MACHINE.
bool CreateRegistryLink(const std::string &linkPath, const std::string &targetPath);

// --- Profiles and known folders ---

// The profiles' folder as ProfileList names it (ProfilesDirectory, expanded).
std::string ProfilesFolder();
// A known folder of the user the tests run as, unverified; "" when it has no path.
std::string KnownFolder(const GUID &id);
// A profile listed as Windows lists a user's: ProfileList\<sid>, in the
// native view, with its ProfileImagePath. Its folder is the test's to make.
// Folders named zlv... in the profiles' folder are in the test areas.
bool AddProfileEntry(const std::string &sid, const std::string &path);
void DropProfileEntry(const std::string &sid);

// --- zlsetup.inf as the tests write it: the one builder ---

// The product key as the sample writes it (its first character the one the
// program drops).
extern const char kInfProductKey[];
// [Version] with its signature and [Setup] naming productKey.
std::string InfHead(const std::string &productKey = kInfProductKey);
// A component of a zlsetup.inf, the one form every test writes it in: Key,
// Name and Description lines (each left out when its text is empty), then
// its other lines as written, without line ends; and the mark a test that
// loads it in-process stores on it (0: none).
struct SetupComponent {
    std::string key;
    std::string name;
    std::string description;
    std::vector<std::string> lines;
    int mark = 0;
};
// [Groups] naming G0, G1, ..., each group's section naming its components
// Gg.Cc, and the components' sections, in order; CR LF line ends.
std::string InfBody(const std::vector<std::vector<SetupComponent>> &groups);
// An INF string value: quoted, quotes doubled, percent signs escaped.
std::string InfQuoted(const std::string &value);

// A console program run to its end with standard output and error in files.
struct RunResult {
    bool started;
    DWORD exitCode;
    std::string out; // standard output as written, CR LF included
};
// With token, the program runs with that primary token (an unelevated one,
// say); with output, its standard output and error are that handle (a
// console, say), and out stays empty.
RunResult RunProgram(const std::string &exe, const std::string &args, const std::string &curDir,
                     DWORD timeoutMs = 60000, HANDLE token = NULL, HANDLE output = NULL);

// Which characters the ANSI code page spells depends on the code page (U+4E2D
// is "?" in 1252, a character of its own in 932): rows about a name the code
// page lacks, or one it has, pick theirs for the code page in use.
// The first candidate the code page spells exactly; "" when it spells none.
std::wstring FirstSpelled(std::initializer_list<const wchar_t *> candidates);
// The first candidate the code page has no spelling for; "" when it has all.
std::wstring FirstLacked(std::initializer_list<const wchar_t *> candidates);

// Processes still running from the image at path.
std::vector<DWORD> ProcessesOf(const std::string &path);

// One of the program's own texts (the boxes', written in code page 1252) as
// the program shows it, in UTF-16, whatever the code page in use.
std::wstring ProductTextW(const char *text);

// Text split into lines, CR LF or LF.
std::vector<std::string> TextLines(const std::string &text);
// zlvcheck.exe's report: the paths after "  delete      ", without notes,
// the trace file left out; what it printed after a tag, in order (for
// "  unregister  " the command line on the line after it); and the box it
// says the program would show ("" none).
std::vector<std::string> CheckerDeletions(const std::string &report);
std::vector<std::string> CheckerReported(const std::string &report, const std::string &tag);
std::string CheckerBox(const std::string &report);

// Windows quoting of one argument for a command line.
std::string Quote(const std::string &arg);

// The key below HKEY_CLASSES_ROOT that the build's test control registers
// as a copy at path: CLSID\ZelvaneTest.<file name>.
std::string TestControlKey(const std::string &path);
// Copies the build's test control to path (its folder there already) and
// registers it there as regsvr32.exe would. "" when it is, else what failed.
std::string RegisterTestControlAt(const std::string &path);

// The protected libraries of the system directory (msvcrt.dll, odbcjt32.dll,
// mfc40.dll) for a test whose program must leave them: while it lives, each
// is a file of the test's own (a copy of the prefix's file, or a decoy where
// the prefix has none), and when it ends the prefix's file is put back, the
// decoys removed, whatever the program did. A broken program that deletes
// one so breaks its own test only, not the next one nor the prefix.
class ProtectedLibraries {
  public:
    ProtectedLibraries();
    ~ProtectedLibraries();
    // Every one still there as the test put it; the names of the others in *missing.
    bool AllThere(std::string *missing = nullptr) const;

  private:
    struct Library {
        std::string path;
        std::string bytes; // the prefix's file, or the decoy
        bool real;
    };
    std::vector<Library> libraries_;
};

} // namespace zlvtest

#endif
