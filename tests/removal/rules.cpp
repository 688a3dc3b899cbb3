/*
 * Holds the tables of path cases and turns their tokens into real paths. Each table is a static
 * local built on the first call and handed out by const reference, so its callers share one copy.
 * A test layer describes its folders with PlacesFor and passes a row's texts, decoy included,
 * through Fill before using them. RegistrationPathOf rereads an escape row as the path of a
 * control or library entry.
 */
#include "rules.h"

namespace zlvrules {

// The decoy is worked out by following the path from the installation directory {I}, which lies in
// {R}. With directory bin and file ..\..\victim.txt the path starts in {I}\bin, climbs to {I} and
// then to {R}, so the decoy is {R}\victim.txt. With sub\.. it comes back to {I}, and is refused
// all the same. An empty decoy marks a row without a file to watch, such as a device name, and a
// null last column a row without a note on Wine.
const std::vector<EscapeRow> &EscapeRows()
{
    static const char kDots[] = "GetFullPathNameA keeps it as a name where Windows strips the trailing dots and "
                                "blanks and climbs as with \"..\"; refused by its text on both";
    static const std::vector<EscapeRow> rows = {
        // ".." in any place, even where it comes back inside.
        {"\"..\" as the directory", "..", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", kInProcess, nullptr},
        {"\"..\\\" as the directory", "..\\", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        {"\"..\" in the file name", "bin", "..\\..\\victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        {"\"..\" after a folder", "bin\\..\\..", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        {"\"..\" that comes back inside", "sub\\..", "victim.txt", PATH_OUTSIDE, "{I}\\victim.txt", 0, nullptr},
        {"\"..\" as the last component", "sub", "..", PATH_OUTSIDE, "", 0, nullptr},
        {"\"..\" with forward slashes", "bin/../..", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        {"\"../\" as the directory", "../", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        {"forward-slash \"..\" that comes back inside", "sub/..", "victim.txt", PATH_OUTSIDE, "{I}\\victim.txt", 0,
         nullptr},
        {"\"...\"", "...", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, kDots},
        {"\".. \"", ".. ", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, kDots},
        {"\". .\"", ". .", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, kDots},
        // Out of the Windows folders.
        {"\"..\" out of the Windows directory", "WINDIR", "..\\zlvtests\\victim-w.txt", PATH_OUTSIDE,
         "C:\\zlvtests\\victim-w.txt", 0, nullptr},
        {"\"..\" out of the system directory", "WINSYSDIR", "..\\win.ini", PATH_OUTSIDE, "{W}\\win.ini", 0, nullptr},
        {"two \"..\" out of the system directory", "WINSYSDIR", "..\\..\\zlvtests\\victim-w.txt", PATH_OUTSIDE,
         "C:\\zlvtests\\victim-w.txt", 0, nullptr},
        {"\"...\" out of the system directory", "WINSYSDIR", "...\\win.ini", PATH_OUTSIDE, "{W}\\win.ini", 0, kDots},
        // A colon names a drive or a stream. A drive-relative path resolves
        // against the current directory of its drive: in a whole run the
        // start directory.
        {"a drive-relative directory", "C:victim", "victim.txt", PATH_OUTSIDE, "{S}\\victim\\victim.txt", kEndToEnd,
         nullptr},
        {"a drive-relative file name", "bin", "C:victim.txt", PATH_OUTSIDE, "{S}\\victim.txt", kEndToEnd, nullptr},
        {"an absolute directory", "{R}", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        {"an absolute file name in the Windows directory", "WINDIR", "{R}\\victim.txt", PATH_OUTSIDE, "{R}\\victim.txt",
         0, nullptr},
        {"a stream of a file", "", "victim.txt:zone", PATH_OUTSIDE, "{I}\\victim.txt", 0,
         "Wine has no alternate streams; on Windows the entry names a stream of the file"},
        {"the default stream, the file itself", "", "victim.txt::$DATA", PATH_OUTSIDE, "{I}\\victim.txt", 0,
         "Wine has no streams; on Windows the entry names the file's data"},
        {"a stream in the Windows directory", "WINDIR", "win.ini:x", PATH_OUTSIDE, "{W}\\win.ini", 0, nullptr},
        // Its "?" is a wildcard to the file calls: passed over for that first.
        {"the long-path prefix", "\\\\?\\{R}", "victim.txt", PATH_UNSPELLABLE, "{R}\\victim.txt", 0, nullptr},
        {"the device prefix", "\\\\.\\{R}", "victim.txt", PATH_OUTSIDE, "{R}\\victim.txt", 0, nullptr},
        // Devices: refused before any call opens them.
        {"CON", "bin", "CON", PATH_OUTSIDE, "", 0, nullptr},
        {"NUL", "bin", "NUL", PATH_OUTSIDE, "", 0, nullptr},
        {"a device name with an extension", "bin", "con.txt", PATH_OUTSIDE, "", 0, nullptr},
        {"COM1", "bin", "COM1", PATH_OUTSIDE, "", 0, "Wine maps COM1 to /dev/ttyS0"},
        {"AUX in the installation directory", "", "AUX", PATH_OUTSIDE, "", 0, nullptr},
        {"PRN in the installation directory", "", "PRN", PATH_OUTSIDE, "", 0, nullptr},
        {"nul.txt below a folder", "bin\\sub", "nul.txt", PATH_OUTSIDE, "", 0, nullptr},
    };
    return rows;
}

// The flag and the verdict are separate expectations. In WINSYSDIR, msvcrt.dll has the flag set
// and is PATH_PROTECTED; in WINDIR or bin the flag is still set but the verdict is PATH_OK,
// because the name alone does not protect a file. Trailing dots, blanks and separators keep the
// flag, while a leading blank or a further component such as msvcrt.dll\x clears it. In the two
// rows with directory "." the installation directory itself is the system directory, once directly
// and once through the link.
const std::vector<ProtectedRow> &ProtectedRows()
{
    static const std::vector<ProtectedRow> rows = {
        // In the system directory by name, in every spelling Windows opens as the library.
        {"WINSYSDIR", "msvcrt.dll", true, PATH_PROTECTED, "{I}", kInProcess},
        {"WINSYSDIR", "odbcjt32.dll", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "mfc40.dll", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "MSVCRT.DLL", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "Odbcjt32.Dll", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "mfc40.DLL", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll.", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll ", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll. .", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll\\.", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll\\.\\", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll/", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll\\", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll\\ ", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "sub\\msvcrt.dll", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "sub/MFC40.dll", true, PATH_PROTECTED, "{I}", 0},
        {"WINSYSDIR", "sub\\..\\msvcrt.dll", true, PATH_PROTECTED, "{I}", 0},
        // Other names: acted on where they stay inside.
        {"WINSYSDIR", "msvcrt.dl", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll.bak", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", "xmsvcrt.dll", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", " msvcrt.dll", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", "msvcrt", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", "mfc42.dll", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll\\x", false, PATH_OK, "{I}", 0},
        {"WINSYSDIR", "msvcrt.dll:x", false, PATH_OUTSIDE, "{I}", 0},
        {"WINSYSDIR", "", false, PATH_OUTSIDE, "{I}", 0},
        // The system directory reached another way.
        {"WINDIR", "{y}\\MSVCRT.dll", true, PATH_PROTECTED, "{I}", 0},
        {"WINDIR", "{y}\\msvcrt.dll\\.", true, PATH_PROTECTED, "{I}", 0},
        {"WINDIR", "{y}\\MFC40.DLL.", true, PATH_PROTECTED, "{I}", 0},
        {".", "msvcrt.dll", true, PATH_PROTECTED, "{Y}", 0},
        {".", "msvcrt.dll", true, PATH_PROTECTED, "{L}", 0},
        // The name elsewhere is no protected library.
        {"WINDIR", "msvcrt.dll", true, PATH_OK, "{I}", kInProcess},
        {"bin", "msvcrt.dll", true, PATH_OK, "{I}", kInProcess},
    };
    return rows;
}

// Only the first spelling is excluded. A change of case, a leading backslash, forward slashes, a
// trailing blank or a lost folder each clears the flag, so a check that normalized the path first
// would fail these rows. The verdict does not follow the flag: it is PATH_OK for each row but the
// empty path.
const std::vector<ExcludedRow> &ExcludedRows()
{
    static const std::vector<ExcludedRow> rows = {
        {"ZLVRMWRK\\bin\\VSVIEW32.ocx", true, PATH_OK, kInProcess},
        {"zlvrmwrk\\bin\\vsview32.ocx", false, PATH_OK, kInProcess},
        {"ZLVRMWRK\\BIN\\VSVIEW32.OCX", false, PATH_OK, 0},
        {"\\ZLVRMWRK\\bin\\VSVIEW32.ocx", false, PATH_OK, kInProcess},
        {"ZLVRMWRK/bin/VSVIEW32.ocx", false, PATH_OK, 0},
        {"ZLVRMWRK\\bin\\VSVIEW32.ocx ", false, PATH_OK, 0},
        {"bin\\VSVIEW32.ocx", false, PATH_OK, 0},
        {"", false, PATH_OUTSIDE, 0},
    };
    return rows;
}

std::string RegistrationPathOf(const EscapeRow &row)
{
    // The keywords are compared exactly, in upper case, as the tables write them.
    if (row.directory == "WINDIR" || row.directory == "WINSYSDIR")
        return "";
    // An empty directory adds no separator, so AUX stays AUX and does not become \AUX. Otherwise
    // one backslash is always added, even after a directory that ends in one: "..\" with
    // victim.txt gives two in a row.
    return row.directory.empty() ? row.file : row.directory + "\\" + row.file;
}

Places PlacesFor(const std::string &installDir, const std::string &root, const std::string &startDir)
{
    char buf[MAX_PATH];
    Places p;
    p.installDir = installDir;
    p.root = root;
    p.startDir = startDir;
    // On success the return value is the length without the terminator, on failure 0, and for a
    // short buffer the size needed. The test against the buffer size on the next line therefore
    // leaves the string empty in both bad cases instead of copying past the buffer.
    UINT n = GetWindowsDirectoryA(buf, sizeof buf);
    p.windowsDir.assign(buf, n < sizeof buf ? n : 0);
    n = GetSystemDirectoryA(buf, sizeof buf);
    p.systemDir.assign(buf, n < sizeof buf ? n : 0);
    // Only the name is formed here; the link must exist before a path filled from {L} is used.
    p.systemLink = root + "\\syslink";
    return p;
}

// The search resumes behind the inserted text, so a replacement that contains the token is not
// expanded again and the loop ends. The token must not be empty, since an empty match is found at
// every position.
static std::string Replace(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The tokens are replaced one after another over the whole text, so a folder whose own path held a
// later token would be expanded again. Text in braces that is no known token stays as it is.
std::string Fill(const std::string &text, const Places &p)
{
    std::string s = text;
    // The name is cut by length alone, without comparing the prefix, so the system directory must
    // lie below the Windows directory. For C:\windows and C:\windows\system32 the cut is at 10 + 1
    // = 11, which leaves system32. The length test keeps substr within the string when a directory
    // could not be read.
    const std::string sysName =
        p.systemDir.size() > p.windowsDir.size() + 1 ? p.systemDir.substr(p.windowsDir.size() + 1) : "";
    s = Replace(s, "{I}", p.installDir);
    s = Replace(s, "{R}", p.root);
    s = Replace(s, "{S}", p.startDir);
    s = Replace(s, "{W}", p.windowsDir);
    s = Replace(s, "{Y}", p.systemDir);
    // This token differs from {Y} only in case, which the search respects: {Y} gives a full path,
    // {y} just the last name for use below WINDIR.
    s = Replace(s, "{y}", sysName);
    s = Replace(s, "{L}", p.systemLink);
    return s;
}

} // namespace zlvrules
