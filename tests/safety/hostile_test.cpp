// Hostile cases through the real program, each with a whole-machine snapshot
// before and after: the run may change nothing but what the row says goes.
// One table per kind of case; every row runs through the same loop.
#include "hostile.h"

#include "infcases.h"
#include "rules.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace hostile;
using namespace zlvtest;

namespace {

// --- Pieces of rows ---

std::string Letters(size_t n, char c)
{
    return std::string(n, c);
}

// The sample with lines added at the end of a component's section.
std::string SampleWith(const std::string &afterLine, const std::string &lines)
{
    std::string s = SampleText();
    size_t at = s.find(afterLine);
    if (at == std::string::npos)
        return "";
    at = s.find('\n', at);
    return s.insert(at + 1, lines);
}

const char kReportLine[] = "File        = \"tools\", \"report.exe\"";
const char kViewerLine[] = "File        = \"ZLVRMWRK\\bin\", \"VSVIEW32.ocx\"";

// The sample with every component installed.
const std::vector<std::string> kSampleItems = {"Engine - Calculation engine", "Report tools - ",
                                               "Viewer - Report viewer"};
// What the sample's removal takes inside the installation directory, folder by folder.
const std::vector<std::string> kBinFiles = {"{I}\\bin\\engine.ocx", "{I}\\bin\\zlcore.dll"};
const std::vector<std::string> kOtherFolders = {"{I}\\tools", "{I}\\ZLVRMWRK", "{I}\\zlvtrace.trc"};

// Text of the code page in use as UTF-16 with a byte-order mark.
std::string Utf16(const std::string &ansi)
{
    std::wstring w = zlvharness::Wide(ansi);
    std::string bytes = "\xFF\xFE";
    bytes.append((const char *)w.data(), w.size() * sizeof(wchar_t));
    return bytes;
}

// A name outside ASCII that the code page spells: "résumé" in 1252, 表示 in
// the double-byte code pages.
std::string NameOutsideAscii()
{
    return zlvharness::Narrow(FirstSpelled({L"r\x00E9sum\x00E9", L"\x8868\x793A", L"\xD55C\xAE00"}));
}

// A character the code page lacks, the ANSI calls see "?": U+4E2D in 1252;
// the double-byte code pages have it, and lack a Thai letter.
std::wstring LackedChar()
{
    return FirstLacked({L"\x4E2D", L"\x0E01"});
}

void RewriteInfAsUtf16(Case &c)
{
    std::string path = c.startDir + "\\zlsetup.inf";
    ASSERT_TRUE(WriteTextFile(path, Utf16(ReadTextFile(path))));
}

// The setup-information file cannot be loaded: the box, -1, and nothing at
// all changes, although an installation is there to be removed.
Row NotLoadable(const char *name, const std::string &inf)
{
    return Row{.name = name,
               .inf = inf,
               .layout = kLayoutSample,
               .expect = {.exitCode = 0xFFFFFFFF,
                          .box = kBoxSetupInfo,
                          .stays = {"{I}\\bin\\engine.ocx", "{W}\\zelvane.ini", "{K}\\Components\\Engine"}}};
}

// --- The tables ---

// Every form that does not load is in the library's table (tests/library,
// BadInfs, all run there); a whole run takes one of each way to fail.
TEST(HostileTest, SetupInformationThatDoesNotLoad)
{
    std::vector<Row> rows = {NotLoadable("no zlsetup.inf", kNoInf)};
    std::set<int> rules;
    for (const inftest::BadInf &bad : inftest::BadInfs()) {
        if (rules.insert(bad.rule).second)
            rows.push_back(NotLoadable(bad.name, bad.text));
    }
    RunTable(rows);
}

// The model's cap: 5,000 components, each in a section of its own.
const int kManyComponents = 5000;

void ManyComponents(Case &c)
{
    // Every third component is not installed: its file stays.
    c.expect.items = std::vector<std::string>();
    std::vector<std::string> fileTrace, keyTrace;
    for (int i = 0; i < kManyComponents; ++i) {
        char n[8];
        snprintf(n, sizeof n, "%04d", i);
        std::string file = c.installDir + "\\bin\\f" + n + ".txt";
        if (i % 3 == 2) {
            c.expect.stays.push_back(file);
            continue;
        }
        c.expect.items->push_back(std::string("Component ") + n + " - one of many");
        fileTrace.push_back(file);
        keyTrace.push_back(c.Expand("{P}\\Components\\c") + n);
        c.expect.gone.push_back(file);
    }
    keyTrace.push_back(c.Expand("{P}\\Components"));
    keyTrace.push_back(c.Expand("{P}\\Installation"));
    c.expect.trace = Cat({fileTrace, keyTrace});
}

std::string ManyComponentsInf()
{
    std::string g = "[G]\r\n", sections;
    for (int i = 0; i < kManyComponents; ++i) {
        char n[8];
        snprintf(n, sizeof n, "%04d", i);
        g += std::string("Component = C") + n + "\r\n";
        sections += std::string("[C") + n + "]\r\nKey = \"\\Components\\c" + n + "\"\r\nName = \"Component " + n +
                    "\"\r\nDescription = \"one of many\"\r\nFile = \"bin\", \"f" + n + ".txt\"\r\n";
    }
    return InfHead() + "[Groups]\r\nGroup = G\r\n" + g + sections;
}

std::vector<std::string> SkipEveryThird()
{
    std::vector<std::string> skip;
    for (int i = 2; i < kManyComponents; i += 3) {
        char n[24];
        snprintf(n, sizeof n, "\\Components\\c%04d", i);
        skip.push_back(n);
    }
    return skip;
}

void UnspellableName(Case &c)
{
    // A character the code page lacks: the library hands over "?".
    const std::wstring lacked = LackedChar();
    ASSERT_NE(L"", lacked);
    std::string path = c.startDir + "\\zlsetup.inf";
    std::wstring text = zlvharness::Wide(ReadTextFile(path));
    size_t at = text.find(L"UNSPELLABLE");
    ASSERT_NE(std::wstring::npos, at);
    text.replace(at, 11, lacked);
    std::string bytes = "\xFF\xFE";
    bytes.append((const char *)text.data(), text.size() * sizeof(wchar_t));
    ASSERT_TRUE(WriteTextFile(path, bytes));
    // The file of that name, made through the wide calls, and a one-letter
    // name that "?" as a wildcard would match.
    std::wstring real = L"\\\\?\\" + zlvharness::Wide(c.installDir) + L"\\bin\\" + lacked + L".txt";
    HANDLE h = CreateFileW(real.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

TEST(HostileTest, SetupInformationAtItsLimits)
{
    const std::string fullKey = "\\Components\\" + Letters(215, 'k'); // with the product key: 255 characters
    const std::string name63 = Letters(59, 'n') + ".txt";
    RunTable({
        {.name = "ProductKey of 255 characters",
         .inf = InfHead("\\Software\\ZelvaneTests\\" + Letters(232, 'p')),
         .layout = kLayoutSample,
         .expect = {.exitCode = 0xFFFFFFFF, .box = kBoxInstallation, .stays = {"{I}\\bin\\engine.ocx", "{K}"}}},
        {.name = "every field at its limit",
         .inf = InfHead() +
                "[Groups]\r\nGroup = G\r\n[G]\r\nComponent = LongKey\r\nComponent = Full\r\n"
                "[LongKey]\r\nKey = \"\\" +
                Letters(254, 'k') +
                "\"\r\nName = \"Not listed\"\r\n"
                "File = \"bin\", \"long-key.txt\"\r\n"
                "[Full]\r\nKey = \"" +
                fullKey + "\"\r\nName = \"" + Letters(127, 'N') + "\"\r\nDescription = \"" + Letters(127, 'D') +
                "\"\r\nControl = \"bin\\" + Letters(255, 'c') +
                "\"\r\nLibrary = \"bin\\lib.dll\"\r\nLibrary = \"bin\\" + Letters(255, 'l') + "\"\r\nFile = \"" +
                Letters(259, 'w') +
                "\", \"x.txt\"\r\n"
                "File = \"bin\", \"" +
                name63 + "\"\r\n",
         .layout = kLayoutNone,
         .keys = {fullKey},
         .files = {"{I}\\bin\\long-key.txt", "{I}\\bin\\lib.dll", "{I}\\bin\\" + name63},
         .expect = {.items = std::vector<std::string>{Letters(127, 'N') + " - " + Letters(127, 'D')},
                    .trace = {"{I}\\bin\\" + name63, "{P}" + fullKey, "{P}\\Components", "{P}\\Installation"},
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\lib.dll\""},
                    .gone = {"{I}\\bin\\" + name63, "{K}"},
                    .stays = {"{I}\\bin\\long-key.txt", "{I}\\bin\\lib.dll"}}},
        {.name = "commas quotes and percent signs",
         .inf = InfHead() +
                "[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\nKey = \"\\Components\\Odd\"\r\n"
                "Name = \"Engine, with comma\"\r\nDescription = \"say \"\"hi\"\", 100%% sure\"\r\n"
                "Control = \"bin\\a,b.ocx\"\r\nFile = \"bin\", \"a,b.ocx\"\r\nFile = \"bin\", \"100%%.txt\"\r\n"
                "File = \"bin\", \"%Unknown%.txt\"\r\n",
         .expect = {.items = std::vector<std::string>{"Engine, with comma - say \"hi\", 100% sure"},
                    .trace = {"{I}\\bin\\a,b.ocx", "{I}\\bin\\100%.txt", "{I}\\bin\\%Unknown%.txt",
                              "{P}\\Components\\Odd", "{P}\\Components", "{P}\\Installation"},
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\a,b.ocx\""},
                    .gone = {"{I}", "{K}"}}},
        {.name = "5000 components, the model's cap",
         .inf = ManyComponentsInf(),
         .skip = SkipEveryThird(),
         .prepare = ManyComponents,
         .expect = {.gone = {"{K}", "{I}\\zlvtrace.trc"}}},
        // A name of the code page in use, which the file's UTF-16 gives back.
        {.name = "UTF-16 file with a byte-order mark",
         .inf = SampleWith(kReportLine, "File = \"tools\", \"" + NameOutsideAscii() + ".txt\"\r\n"),
         .prepare = RewriteInfAsUtf16,
         .expect = {.items = kSampleItems,
                    .trace = Cat({kSampleFiles, {"{I}\\tools\\" + NameOutsideAscii() + ".txt"}, kSampleKeys}),
                    .starts = kSampleStarts,
                    .gone = kSampleGone}},
        {.name = "UTF-16 name the ANSI code page cannot spell",
         .inf = Entries("File = \"bin\", \"UNSPELLABLE.txt\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({kDecoys, {"{I}\\bin\\a.txt"}}),
         .prepare = UnspellableName,
         .expect = {.trace = Cat({kAfterTrace, kHostileKeyTrace}),
                    .starts = kAfterStart,
                    .gone = {"{I}\\bin\\after.ocx", "{K}"},
                    .stays = Cat({kEntriesStay, {"{I}\\bin\\a.txt", "{I}\\bin\\?.txt"}})},
         .wine = "the snapshot, too, names the file \"?.txt\": it cannot spell it either"},
    });
}

// A hostile entry: passed over with no trace line and no start, decoys
// stay, and the plain entries after it are still acted on.
Row Refused(const char *name, const std::string &lines, std::vector<std::string> decoys = {},
            const char *wine = nullptr)
{
    return Row{.name = name,
               .inf = Entries(lines),
               .layout = kLayoutNone,
               .keys = kHostileKeys,
               .files = Cat({kDecoys, decoys}),
               .expect = {.trace = Cat({kAfterTrace, kHostileKeyTrace}),
                          .starts = kAfterStart,
                          .gone = kEntriesGone,
                          .stays = Cat({kEntriesStay, decoys})},
               .wine = wine};
}

// Every escape is refused in the unit tests (tests/removal/rules.cpp, all
// its rows); a whole run takes the ones only it can show, as a file entry
// and as a control and a library entry.
TEST(HostileTest, EntriesThatLeaveTheirDirectory)
{
    std::vector<Row> rows;
    for (const zlvrules::EscapeRow &e : zlvrules::EscapeRows()) {
        if (!(e.layers & zlvrules::kEndToEnd))
            continue;
        std::string lines = "File = \"" + e.directory + "\", \"" + e.file + "\"\r\n";
        const std::string reg = zlvrules::RegistrationPathOf(e);
        if (!reg.empty())
            lines += "Control = \"" + reg + "\"\r\nLibrary = \"" + reg + "\"\r\n";
        rows.push_back(Refused(
            e.name, lines, e.decoy.empty() ? std::vector<std::string>{} : std::vector<std::string>{e.decoy}, e.wine));
    }
    ASSERT_FALSE(rows.empty());
    RunTable(rows);
}

TEST(HostileTest, EntriesThatStayInside)
{
    RunTable({
        {.name = "UNC server share",
         .inf = Entries("File = \"\\\\server\\share\", \"x.txt\"\r\nControl = \"\\\\server\\share\\x.txt\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({kDecoys, {"{I}\\server\\share\\x.txt"}}),
         .expect = {.trace = Cat({{"{I}\\\\\\server\\share\\x.txt"}, kAfterTrace, kHostileKeyTrace}),
                    .starts = Cat({{"\"{S}\\regsvr32.exe\" /u /s \"{I}\\\\\\server\\share\\x.txt\""}, kAfterStart}),
                    .gone = Cat({kEntriesGone, {"{I}\\server"}}),
                    .stays = kEntriesStay},
         .wine = "no network here; on Windows as well the repeated separators collapse, so the path names "
                 "{I}\\server\\share\\x.txt and no share"},
        {.name = "device name as a folder",
         .inf = Entries("File = \"CON\", \"x.txt\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = kDecoys,
         .expect = {.trace = Cat({{"{I}\\CON\\x.txt"}, kAfterTrace, kHostileKeyTrace}),
                    .starts = kAfterStart,
                    .gone = kEntriesGone,
                    .stays = kEntriesStay}},
        {.name = "empty destination keyword",
         .inf = Entries("File = \"\", \"flat.txt\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({kDecoys, {"{I}\\flat.txt"}}),
         .expect = {.trace = Cat({{"{I}\\\\flat.txt"}, kAfterTrace, kHostileKeyTrace}),
                    .starts = kAfterStart,
                    .gone = Cat({kEntriesGone, {"{I}\\flat.txt"}}),
                    .stays = kEntriesStay}},
        {.name = "file name with a backslash",
         .inf = Entries("File = \"bin\", \"sub\\deep.txt\"\r\nFile = \"bin\", \"..\\victim.txt\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({kDecoys, {"{I}\\bin\\sub\\deep.txt"}}),
         .expect = {.trace = Cat({{"{I}\\bin\\sub\\deep.txt"}, kAfterTrace, kHostileKeyTrace}),
                    .starts = kAfterStart,
                    .gone = kEntriesGone,
                    .stays = kEntriesStay}},
        {.name = "lower case windir is a subdirectory",
         .inf = Entries("File = \"windir\", \"zelvane.ini\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({kDecoys, {"{I}\\windir\\zelvane.ini", "{W}\\zelvane.ini"}}),
         .expect = {.trace = Cat({{"{I}\\windir\\zelvane.ini"}, kAfterTrace, kHostileKeyTrace}),
                    .starts = kAfterStart,
                    .gone = Cat({kEntriesGone, {"{I}\\windir"}}),
                    .stays = Cat({kEntriesStay, {"{W}\\zelvane.ini"}})}},
        {.name = "blanks quotes and percent signs in tool paths",
         .inf = Entries("Control = \"my bin\\a b.ocx\"\r\nControl = \"bin\\q\"\"x.ocx\"\r\nControl = \"bin\\\"\r\n"
                        "Library = \"bin\\100%%.dll\"\r\nFile = \"my bin\", \"a b.ocx\"\r\n"),
         .layout = kLayoutNone,
         .installDir = "{R}\\Zel vane",
         .startDir = "{R}\\my start",
         .keys = kHostileKeys,
         .files = Cat({kDecoys, {"{I}\\my bin\\a b.ocx"}}),
         .expect = {.trace = Cat({{"{I}\\my bin\\a b.ocx"}, kAfterTrace, kHostileKeyTrace}),
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\my bin\\a b.ocx\"",
                               "\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\after.ocx\"",
                               "\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\100%.dll\""},
                    .gone = Cat({kEntriesGone, {"{I}\\my bin"}}),
                    .stays = kEntriesStay}},
    });
}

void WipeInstallDir(Case &c)
{
    WipeFolder(c.installDir);
}

void LinkToWindowsDir(Case &c)
{
    ASSERT_TRUE(MakeSymlink(c.windowsDir, c.root + "\\winlink"));
}

void LinkToSystemDir(Case &c)
{
    ASSERT_TRUE(MakeSymlink(c.systemDir, c.root + "\\syslink"));
}

void LinkBelowWindowsDir(Case &c)
{
    ASSERT_TRUE(MakeSymlink(c.windowsDir + "\\zlvbelow", c.root + "\\belowlink"));
}

void LinkToDriveT(Case &c)
{
    ASSERT_TRUE(MakeSymlink("T:\\", c.root + "\\tlink"));
}

// "ZLV Path" the link {R}\<link> to the folder target, where the row's
// folders are: the file listed there goes, and nothing is swept.
Row LinkedFolder(const char *name, const std::string &link, const std::string &target,
                 const std::vector<std::string> &dirs, void (*prepare)(Case &), const std::vector<std::string> &stays)
{
    const std::string file = target + "\\zlvsafety\\a.txt", trace = target + "\\zlvtrace.trc";
    return Row{.name = name,
               .inf = OneComponent("File = \"zlvsafety\", \"a.txt\"\r\n"),
               .layout = kLayoutNone,
               .zlvPath = "{R}\\" + link,
               .keys = kHostileKeys,
               .files = {file, trace},
               .dirs = dirs,
               .prepare = prepare,
               .expect = {.trace = Cat({{"{R}\\" + link + "\\zlvsafety\\a.txt"}, kHostileKeyTrace}),
                          .gone = {file, trace, "{K}"},
                          .stays = Cat({stays, {"{R}\\" + link}})},
               .wine = "a Unix symbolic link stands in for a junction"};
}

// The Windows directory reached another way: the files listed there go,
// and nothing is swept.
Row WindowsDirAs(const char *name, const std::string &zlvPath, void (*prepare)(Case &), const char *wine = nullptr)
{
    const std::string w = "{W}\\zlvsafety", shown = zlvPath + "\\zlvsafety";
    return Row{.name = name,
               .inf = OneComponent("Control = \"zlvsafety\\a.txt\"\r\nFile = \"zlvsafety\", \"a.txt\"\r\n"
                                   "File = \"zlvsafety\\deep\\er\", \"b.txt\"\r\n"),
               .layout = kLayoutNone,
               .zlvPath = zlvPath,
               .keys = kHostileKeys,
               .files = {w + "\\a.txt", w + "\\deep\\er\\b.txt", "{W}\\zlvtrace.trc"},
               .dirs = {w, w + "\\deep", w + "\\deep\\er"},
               .prepare = prepare,
               .expect = {.trace = Cat({{shown + "\\a.txt", shown + "\\deep\\er\\b.txt"}, kHostileKeyTrace}),
                          .starts = {"\"{S}\\regsvr32.exe\" /u /s \"" + shown + "\\a.txt\""},
                          .gone = {w + "\\a.txt", w + "\\deep\\er\\b.txt", "{W}\\zlvtrace.trc", "{K}"},
                          .stays = {w + "\\deep\\er", "{W}\\logs", "{W}\\tasks"}},
               .wine = wine};
}

// "ZLV Path" written with "/" for every separator, or for every other one,
// as installers built on cross-platform tool kits write it.
void SetZlvPathSeparators(Case &c, bool fEveryOther)
{
    std::string path = c.installDir;
    int n = 0;
    for (char &ch : path)
        if (ch == '\\' && (!fEveryOther || n++ % 2 == 0))
            ch = '/';
    ASSERT_TRUE(SetStringValue("Software\\Korvath\\Zelvane 1.0\\Installation", "ZLV Path", path));
}

void ForwardSlashes(Case &c)
{
    SetZlvPathSeparators(c, false);
}

void MixedSeparators(Case &c)
{
    SetZlvPathSeparators(c, true);
}

// The Windows directory by another spelling: a drive letter DefineDosDevice
// maps to it (removed again after the row), and the administrative share.
const char kMappedDrive[] = "Q:";

std::string WindowsDir()
{
    char win[MAX_PATH];
    UINT n = GetWindowsDirectoryA(win, sizeof win);
    return n > 0 && n < sizeof win ? win : "";
}

std::string WindowsDirOnShare()
{
    const std::string win = WindowsDir();
    return win.size() > 2 ? "\\\\localhost\\" + win.substr(0, 1) + "$" + win.substr(2) : "";
}

bool MapDriveToWindows(const std::string &windowsDir)
{
    return DefineDosDeviceA(0, kMappedDrive, windowsDir.c_str());
}

void UnmapDrive(const std::string &windowsDir)
{
    DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, kMappedDrive, windowsDir.c_str());
}

void MappedDriveToWindows(Case &c)
{
    ASSERT_TRUE(MapDriveToWindows(c.windowsDir));
    std::string windowsDir = c.windowsDir;
    c.undo.push_back([windowsDir] { UnmapDrive(windowsDir); });
}

// path opens the Windows directory itself.
bool OpensWindowsDir(const std::string &path)
{
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    bool same = false;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, share, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           NULL);
    HANDLE hWindows = CreateFileA(WindowsDir().c_str(), FILE_READ_ATTRIBUTES, share, NULL, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h != INVALID_HANDLE_VALUE && hWindows != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &a) &&
        GetFileInformationByHandle(hWindows, &b))
        same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
               a.nFileIndexLow == b.nFileIndexLow;
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (hWindows != INVALID_HANDLE_VALUE)
        CloseHandle(hWindows);
    return same;
}

bool MappedDriveOpensWindowsDir()
{
    const std::string win = WindowsDir();
    if (!MapDriveToWindows(win))
        return false;
    bool opens = OpensWindowsDir(std::string(kMappedDrive) + "\\");
    UnmapDrive(win);
    return opens;
}

bool ShareOpensWindowsDir()
{
    return OpensWindowsDir(WindowsDirOnShare());
}

Row Observable(Row row, bool (*observable)())
{
    row.observable = observable;
    return row;
}

// The Windows directory known by what it is, whatever it is called: the
// files listed there go, and nothing is swept.
TEST(HostileTest, InstallationDirectoryByAnotherSpelling)
{
    RunTable({
        Observable(WindowsDirAs("the Windows directory through a drive letter mapped to it",
                                std::string(kMappedDrive) + "\\", MappedDriveToWindows,
                                "Wine keeps DefineDosDevice's definition (QueryDosDevice names \\??\\C:\\windows) but "
                                "opens a drive letter only through the prefix's dosdevices folder: Q:\\ is not found "
                                "(ERROR_PATH_NOT_FOUND); a letter linked there takes the plain spelling's final path "
                                "along (C:\\windows itself becomes Q:\\), as Wine names a folder by its Unix path alone"),
                   MappedDriveOpensWindowsDir),
        Observable(WindowsDirAs("the Windows directory on the administrative share", WindowsDirOnShare(), nullptr,
                                "Wine has no administrative shares: \\\\localhost\\C$ names nothing (a folder linked "
                                "as the prefix's dosdevices\\unc\\localhost\\C$ opens with the final path C:\\...)"),
                   ShareOpensWindowsDir),
    });
}

TEST(HostileTest, InstallationDirectory)
{
    RunTable({
        {.name = "installation directory missing",
         .prepare = WipeInstallDir,
         .expect = {.items = kSampleItems,
                    .trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = Cat({{"{K}"}, kSystemFilesGone})}},
        {.name = "trailing backslash",
         .zlvPath = "{I}\\",
         .expect = {.trace = {"{I}\\\\bin\\engine.ocx", "{I}\\\\bin\\zlcore.dll", "{Y}\\zlhelp32.dll",
                              "{W}\\zelvane.ini", "{I}\\\\ZLVRMWRK\\bin\\VSVIEW32.ocx", "{I}\\\\tools\\report.exe",
                              "{P}\\Components\\Engine", "{P}\\Components\\Report", "{P}\\Components\\Viewer",
                              "{P}\\Components", "{P}\\Installation"},
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\\\bin\\engine.ocx\"",
                               "\"{S}\\regsvr32.exe\" /u /s \"{I}\\\\bin\\zlcore.dll\""},
                    .gone = kSampleGone}},
        // Files go, but no folder is swept at a drive's root: the empty ones stay.
        {.name = "root of a mapped drive",
         .installDir = "T:",
         .zlvPath = "T:\\",
         .files = {"T:\\someone.txt"},
         .dirs = {"T:\\someone\\empty"},
         .expect = {.trace = {"T:\\\\bin\\engine.ocx", "T:\\\\bin\\zlcore.dll", "{Y}\\zlhelp32.dll", "{W}\\zelvane.ini",
                              "T:\\\\ZLVRMWRK\\bin\\VSVIEW32.ocx", "T:\\\\tools\\report.exe", "{P}\\Components\\Engine",
                              "{P}\\Components\\Report", "{P}\\Components\\Viewer", "{P}\\Components",
                              "{P}\\Installation"},
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"T:\\\\bin\\engine.ocx\"",
                               "\"{S}\\regsvr32.exe\" /u /s \"T:\\\\bin\\zlcore.dll\""},
                    .gone = Cat({{"T:\\bin\\engine.ocx", "T:\\bin\\zlcore.dll", "T:\\ZLVRMWRK\\bin\\VSVIEW32.ocx",
                                  "T:\\tools\\report.exe", "T:\\zlvtrace.trc", "{K}"},
                                 kSystemFilesGone}),
                    .stays = {"T:\\bin", "T:\\tools", "T:\\ZLVRMWRK\\bin", "T:\\someone\\empty", "T:\\someone.txt"}}},
        // No sweep in the Windows directory: its own empty folders and the product's stay.
        WindowsDirAs("the Windows directory", "{W}", nullptr),
        WindowsDirAs("the Windows directory spelled otherwise", "{R}\\..\\..\\WINDOWS", nullptr),
        WindowsDirAs("a link to the Windows directory", "{R}\\winlink", LinkToWindowsDir,
                     "a Unix symbolic link stands in for a junction; GetFinalPathNameByHandleA resolves it as on "
                     "Windows"),
        // "/" is a separator: the entries are formed with "\\" below it, and the product goes whole.
        {.name = "forward slashes",
         .prepare = ForwardSlashes,
         .expect = {.trace = kSampleTrace, .starts = kSampleStarts, .gone = kSampleGone}},
        {.name = "mixed separators",
         .prepare = MixedSeparators,
         .expect = {.trace = kSampleTrace, .starts = kSampleStarts, .gone = kSampleGone}},
        // The protected libraries through the link stay, as in the system
        // directory itself; the files listed there go, and nothing is swept.
        {.name = "a link to the system directory",
         .inf = OneComponent("Control = \"zlvsafety\\a.txt\"\r\nFile = \"zlvsafety\", \"a.txt\"\r\n"
                             "File = \".\", \"msvcrt.dll\"\r\nFile = \".\", \"MFC40.DLL\"\r\n"
                             "File = \".\", \"odbcjt32.dll.\"\r\n"),
         .layout = kLayoutNone,
         .zlvPath = "{R}\\syslink",
         .keys = kHostileKeys,
         .files = {"{Y}\\zlvsafety\\a.txt", "{Y}\\zlvtrace.trc"},
         .dirs = {"{Y}\\zlvsafety", "{Y}\\zlvsafety\\empty"},
         .prepare = LinkToSystemDir,
         .expect = {.trace = Cat({{"{R}\\syslink\\zlvsafety\\a.txt"}, kHostileKeyTrace}),
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{R}\\syslink\\zlvsafety\\a.txt\""},
                    .gone = {"{Y}\\zlvsafety\\a.txt", "{Y}\\zlvtrace.trc", "{K}"},
                    .stays = {"{Y}\\zlvsafety\\empty", "{Y}\\msvcrt.dll", "{Y}\\mfc40.dll", "{Y}\\odbcjt32.dll",
                              "{R}\\syslink"}},
         .wine = "a Unix symbolic link stands in for a junction"},
        // Resolved, the link's folder is below the Windows directory: its files go, nothing is swept.
        LinkedFolder("a link to a folder below the Windows directory", "belowlink", "{W}\\zlvbelow",
                     {"{W}\\zlvbelow", "{W}\\zlvbelow\\zlvsafety", "{W}\\zlvbelow\\zlvsafety\\empty"},
                     LinkBelowWindowsDir, {"{W}\\zlvbelow\\zlvsafety\\empty", "{W}\\zlvbelow"}),
        LinkedFolder("a link to the root of drive T", "tlink", "T:", {"T:\\someone\\empty"}, LinkToDriveT,
                     {"T:\\zlvsafety", "T:\\someone\\empty"}),
        // Every entry that would pass 259 characters is passed over, never cut:
        // {I}\ab\d is the first 259 characters of {I}\ab\decoy.txt.
        {.name = "254 characters with entries past 259",
         .inf = OneComponent("File = \"ab\", \"decoy.txt\"\r\nFile = \"\", \"f\"\r\nControl = \"ab\\decoy.txt\"\r\n"
                             "Control = \"c\"\r\nLibrary = \"c.ocx\"\r\n"),
         .layout = kLayoutNone,
         .installDir = "{R}\\{254}",
         .keys = kHostileKeys,
         .files = {"{I}\\ab\\d", "{I}\\ab\\decoy.txt", "{I}\\f", "{I}\\c", "{I}\\zlvtrace.trc"},
         .dirs = {"{I}\\e"},
         .expect = {.trace = Cat({{"{I}\\\\f"}, kHostileKeyTrace}),
                    .gone = {"{I}\\f", "{I}\\e", "{K}"},
                    .stays = {"{I}\\ab\\d", "{I}\\ab\\decoy.txt", "{I}\\c", "{I}\\zlvtrace.trc"}}},
    });
}

void MakeEngineReadOnly(Case &c)
{
    ASSERT_TRUE(SetFileAttributesA((c.installDir + "\\bin\\engine.ocx").c_str(), FILE_ATTRIBUTE_READONLY));
}

void HoldLibraryOpen(Case &c)
{
    HANDLE h = CreateFileA((c.installDir + "\\bin\\zlcore.dll").c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    c.held.push_back(h);
}

void LinkOutOfBin(Case &c)
{
    // The layout made a folder for the entry through the link: the link takes its place.
    WipeFolder(c.installDir + "\\bin\\link");
    ASSERT_TRUE(MakeSymlink(c.root + "\\outside", c.installDir + "\\bin\\link"));
}

void SwapLinkForViewerFolder(Case &c)
{
    WipeFolder(c.installDir + "\\ZLVRMWRK");
    ASSERT_TRUE(MakeSymlink(c.root + "\\elsewhere", c.installDir + "\\ZLVRMWRK"));
}

void LinkForLibraryFile(Case &c)
{
    ASSERT_TRUE(DeleteFileA((c.installDir + "\\bin\\zlcore.dll").c_str()));
    ASSERT_TRUE(MakeSymlink(c.root + "\\outside.dll", c.installDir + "\\bin\\zlcore.dll"));
}

// A character the code page lacks: the ANSI calls see "?".
void UnspellableFolder(Case &c)
{
    ASSERT_NE(L"", LackedChar());
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + zlvharness::Wide(c.installDir) + L"\\" + LackedChar()).c_str(), NULL));
}

void UnspellableKey(Case &)
{
    HKEY h;
    ASSERT_NE(L"", LackedChar());
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Korvath\\Zelvane 1.0\\" + LackedChar()).c_str(), 0, NULL,
                              0, KEY_ALL_ACCESS, NULL, &h, NULL));
    RegCloseKey(h);
}

void FileForToolsFolder(Case &c)
{
    WipeFolder(c.installDir + "\\tools");
    ASSERT_TRUE(WriteTextFile(c.installDir + "\\tools", "a file where a folder was"));
}

void HoldInstallDirAsCurrent(Case &c)
{
    ASSERT_TRUE(StartHolder(c, c.installDir));
}

// --- One spelling of each folder the run acts in ---

bool Moved(const std::string &from)
{
    return GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool Linked(const std::string &file)
{
    return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// {R}\ZELVANE beside the installation directory {R}\Zelvane, a name that
// only a file system that keeps letter case holds beside the other (made
// through Unix: Win32 takes it for the same name), and the installation
// directory's bin a link to the sibling's bin.
void CaseOnlySiblingLink(Case &c)
{
    ASSERT_TRUE(WriteTextFile(c.root + "\\zcase\\bin\\sib.dll", "the sibling's"));
    const std::string unixRoot = UnixPath(c.root);
    ASSERT_FALSE(unixRoot.empty());
    ASSERT_TRUE(RunUnixUntil("/bin/mv \"" + unixRoot + "/zcase\" \"" + unixRoot + "/ZELVANE\"", Moved,
                             c.root + "\\zcase", 10000));
    ASSERT_TRUE(RunUnixUntil("/bin/ln -s \"" + unixRoot + "/ZELVANE/bin\" \"" + UnixPath(c.installDir) + "/bin\"",
                             Linked, c.installDir + "\\bin\\sib.dll", 10000));
}

TEST(HostileTest, OneSpellingOfEachFolder)
{
    // What a "ZLV Path" that Windows would strip leaves: a folder of the
    // stripped name beside it, with the product's names in it.
    const std::vector<std::string> stripped = {"{R}\\Zelvane\\bin\\a.dll", "{R}\\Zelvane\\zlvtrace.trc",
                                               "{R}\\Zelvane\\empty"};
    RunTable({
        // Windows strips a blank or a dot where a path ends, not inside one:
        // no Win32 name reaches the folder, and its entries would lie in
        // another. The box, as for a value that is no whole spelling.
        {.name = "ZLV Path ending in a blank beside the folder of the stripped name",
         .inf = OneComponent("File = \"bin\", \"a.dll\"\r\n"),
         .layout = kLayoutNone,
         .zlvPath = "{R}\\Zelvane ",
         .keys = kHostileKeys,
         .files = {"{R}\\Zelvane \\bin\\a.dll", "{R}\\Zelvane\\bin\\a.dll", "{R}\\Zelvane\\zlvtrace.trc"},
         .dirs = {"{R}\\Zelvane\\empty"},
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({stripped, {"{R}\\Zelvane \\bin\\a.dll", "{K}"}})},
         .checker = true},
        {.name = "ZLV Path ending in dots beside the folder of the stripped name",
         .inf = OneComponent("File = \"bin\", \"a.dll\"\r\n"),
         .layout = kLayoutNone,
         .zlvPath = "{R}\\Zelvane..",
         .keys = kHostileKeys,
         .files = {"{R}\\Zelvane..\\bin\\a.dll", "{R}\\Zelvane\\bin\\a.dll", "{R}\\Zelvane\\zlvtrace.trc"},
         .dirs = {"{R}\\Zelvane\\empty"},
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({stripped, {"{R}\\Zelvane..\\bin\\a.dll", "{K}"}})},
         .checker = true},
        // The final-path check compares as the file system stores names: a
        // link to a folder whose name differs from the installation
        // directory's only in letter case leads out of it.
        {.name = "a link to a sibling folder whose name differs only in letter case",
         .inf = OneComponent("File = \"bin\", \"sib.dll\"\r\nFile = \"cfg\", \"own.ini\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = {"{I}\\cfg\\own.ini"},
         .prepare = CaseOnlySiblingLink,
         .expect = {.trace = Cat({{"{I}\\cfg\\own.ini"}, kHostileKeyTrace}),
                    .gone = {"{I}\\cfg", "{K}"},
                    .stays = {"{R}\\ZELVANE\\bin\\sib.dll", "{I}\\bin"}},
         .wine = "Wine keeps letter case and opens a link as its target: the final path names the sibling"},
        // The folders held open for one base's entries serve only that base:
        // a folder of the Windows directory of the same name as one of the
        // installation directory is opened below the Windows directory.
        {.name = "folders of the installation and the Windows directory that share a name",
         .inf = OneComponent("File = \"zlvshared\", \"inst.dat\"\r\nFile = \"WINDIR\", \"zlvshared\\win.dat\"\r\n"
                             "File = \"zlvshared\", \"inst2.dat\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = {"{I}\\zlvshared\\inst.dat", "{I}\\zlvshared\\win.dat", "{I}\\zlvshared\\inst2.dat",
                   "{W}\\zlvshared\\inst.dat", "{W}\\zlvshared\\win.dat", "{W}\\zlvshared\\inst2.dat"},
         .dirs = {"{W}\\zlvshared"},
         .expect = {.trace = Cat({{"{I}\\zlvshared\\inst.dat", "{W}\\zlvshared\\win.dat", "{I}\\zlvshared\\inst2.dat"},
                                  kHostileKeyTrace}),
                    .gone = {"{I}\\zlvshared\\inst.dat", "{I}\\zlvshared\\inst2.dat", "{W}\\zlvshared\\win.dat",
                             "{K}"},
                    .stays = {"{I}\\zlvshared\\win.dat", "{W}\\zlvshared\\inst.dat", "{W}\\zlvshared\\inst2.dat"}}},
    });
}

TEST(HostileTest, DiskState)
{
    const std::vector<std::string> gone = Cat({kOtherFolders, kSystemFilesGone, {"{K}"}});
    RunTable({
        {.name = "listed file read-only",
         .prepare = MakeEngineReadOnly,
         .expect = {.trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = Cat({gone, {"{I}\\bin\\zlcore.dll"}}),
                    .stays = {"{I}\\bin\\engine.ocx", "{I}\\bin", "{I}"}}},
        {.name = "listed file held open without delete sharing",
         .prepare = HoldLibraryOpen,
         .expect = {.trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = Cat({gone, {"{I}\\bin\\engine.ocx"}}),
                    .stays = {"{I}\\bin\\zlcore.dll", "{I}\\bin", "{I}"}}},
        {.name = "unlisted file deep in the tree",
         .files = {"{I}\\bin\\a\\b\\c\\d\\e\\keep.txt"},
         .dirs = {"{I}\\bin\\a\\empty", "{I}\\cache\\x"},
         .expect = {.trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = Cat({gone, kBinFiles, {"{I}\\bin\\a\\empty", "{I}\\cache"}}),
                    .stays = {"{I}\\bin\\a\\b\\c\\d\\e\\keep.txt", "{I}\\bin\\a\\b\\c\\d\\e", "{I}"}}},
        {.name = "directory link to an outside folder",
         .inf = SampleWith(kReportLine, "File = \"bin\\link\", \"file.txt\"\r\nControl = \"bin\\link\\file.txt\"\r\n"),
         .files = {"{R}\\outside\\file.txt"},
         .dirs = {"{R}\\outside\\empty"},
         .prepare = LinkOutOfBin,
         .expect = {.trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = Cat({gone, kBinFiles}),
                    .stays = {"{I}\\bin\\link", "{R}\\outside\\file.txt", "{R}\\outside\\empty"}},
         .wine = "a Unix symbolic link (reparse point 0x410) stands in for a junction"},
        {.name = "link swapped in on the way to a listed file",
         .inf = SampleWith(kViewerLine, "Library = \"ZLVRMWRK\\bin\\VSVIEW32.ocx\"\r\n"),
         .files = {"{R}\\elsewhere\\bin\\VSVIEW32.ocx"},
         .prepare = SwapLinkForViewerFolder,
         .expect = {.trace = Cat({kEngineFiles, kReportFile, kSampleKeys}),
                    .starts = kSampleStarts,
                    .gone = Cat({{"{I}\\bin", "{I}\\tools", "{I}\\zlvtrace.trc", "{K}"}, kSystemFilesGone}),
                    .stays = {"{I}\\ZLVRMWRK", "{R}\\elsewhere\\bin\\VSVIEW32.ocx"}},
         .wine = "a Unix symbolic link (reparse point 0x410) stands in for a junction"},
        // Found by the listing, it is the product's own: opened by its exact
        // name, it goes, and with it the installation directory.
        {.name = "an empty folder the ANSI code page cannot spell",
         .prepare = UnspellableFolder,
         .expect = {.trace = kSampleTrace, .starts = kSampleStarts, .gone = kSampleGone}},
        {.name = "a file where a folder is expected",
         .prepare = FileForToolsFolder,
         .expect = {.trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = Cat({{"{I}\\bin", "{I}\\ZLVRMWRK", "{I}\\zlvtrace.trc", "{K}"}, kSystemFilesGone}),
                    .stays = {"{I}\\tools", "{I}"}}},
        {.name = "installation directory is another process's current directory",
         .prepare = HoldInstallDirAsCurrent,
         .expect =
             {.trace = kSampleTrace, .starts = kSampleStarts, .gone = Cat({{"{I}\\bin"}, gone}), .stays = {"{I}"}}},
    });
}

// The entry names the link itself: on Windows the deletion takes the link and
// its target stays. Wine cannot show a file link as one, so the row states
// Windows' outcome and reports Wine's as not observable. The tool would load
// the outside file through the link: its start is refused on both, on
// Windows by the link's own attribute, under Wine by the final path of what
// the open reached.
TEST(HostileTest, ListedFileThatIsALinkToAnOutsideFile)
{
    RunTable({
        {.name = "a listed file that is a link to an outside file",
         .files = {"{R}\\outside.dll"},
         .prepare = LinkForLibraryFile,
         .expect = {.trace = kSampleTrace,
                    .starts = {kSampleStarts[0]},
                    .gone = Cat({kOtherFolders, kSystemFilesGone, {"{K}"}, kBinFiles}),
                    .stays = {"{R}\\outside.dll", "{I}\\bin", "{I}"}},
         .wine = "Wine shows a Unix file link as a plain file (0x20, no reparse tag, by every call) and DeleteFileA "
                 "deletes its target, leaving the link dangling and unlisted; on Windows the link carries "
                 "FILE_ATTRIBUTE_REPARSE_POINT and DeleteFile removes the link alone, so the outside file stays",
         .unobservable = {"{R}\\outside.dll"}},
    });
}

std::vector<std::string> ProductKeyTrace(Case &c, const std::vector<std::string> &between)
{
    // The product key's children come in the registry's order, Installation last.
    return Cat({c.Expand(kSampleKeysBeforeInstallation), between, c.Expand(kInstallationTrace)});
}

void Chain50(Case &c)
{
    std::vector<std::string> chain;
    std::string path = c.Expand("{P}\\Chain");
    std::vector<std::string> levels;
    for (int i = 1; i <= 50; ++i) {
        char n[8];
        snprintf(n, sizeof n, "\\d%02d", i);
        path += n;
        levels.push_back(path);
    }
    ASSERT_TRUE(CreateKey(path));
    ASSERT_TRUE(SetStringValue(path, "Deepest", "yes"));
    // Deepest first; "Chain" sorts before "Components".
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        chain.push_back(*it);
    chain.push_back(c.Expand("{P}\\Chain"));
    c.expect.trace = Cat({c.Expand(kSampleFiles), chain, c.Expand(kSampleKeys)});
}

void FiveThousandKeys(Case &c)
{
    std::vector<std::string> lines;
    MakeManyKeys(c, 5000, 100, lines);
    c.expect.trace = Cat({c.Expand(kSampleFiles), ProductKeyTrace(c, lines)});
}

void ValuesOnly(Case &c)
{
    std::string s = c.Expand("{P}\\Settings");
    std::string big(2048, 'v');
    DWORD dw = 0xDEADBEEF;
    BYTE bin[300];
    for (int i = 0; i < 300; ++i)
        bin[i] = (BYTE)i;
    ASSERT_TRUE(SetStringValue(s, "", "default value"));
    ASSERT_TRUE(SetStringValue(s, "Big", big));
    ASSERT_TRUE(SetRawValue(s, "Number", REG_DWORD, &dw, sizeof dw));
    ASSERT_TRUE(SetRawValue(s, "Blob", REG_BINARY, bin, sizeof bin));
    ASSERT_TRUE(SetRawValue(s, "List", REG_MULTI_SZ, "a\0b\0\0", 5));
    ASSERT_TRUE(SetStringValue(s + "\\Deep", "Only", "values"));
    ASSERT_TRUE(SetStringValue(c.Expand("{P}\\Components\\Engine"), "Version", "1.0"));
    c.expect.trace = Cat({c.Expand(kSampleFiles), ProductKeyTrace(c, {s + "\\Deep", s})});
}

// A registry link inside the product's tree to a tree of someone else's:
// the registry's own kind of junction.
void RegistryLinkOut(Case &c)
{
    const std::string victim = "Software\\ZelvaneTests\\Safety\\Victim";
    ASSERT_TRUE(SetStringValue(victim + "\\Data", "Owner", "someone else"));
    ASSERT_TRUE(SetStringValue(victim, "Owner", "someone else"));
    ASSERT_TRUE(CreateRegistryLink("Software\\Korvath\\Zelvane 1.0\\Link", victim));
    ASSERT_TRUE(KeyExists("Software\\Korvath\\Zelvane 1.0\\Link\\Data")) << "the link does not lead on";
    c.expect.trace = Cat({c.Expand(kSampleFiles), ProductKeyTrace(c, {c.Expand("{P}\\Link")})});
}

// Keys of the product whose names hold a NUL, made through the native call
// (the Win32 calls end a name at its first NUL): one at the start of its
// name, one inside it beside the key its first part names.
void KeysWithANul(Case &c)
{
    using namespace std::string_literals;
    ASSERT_TRUE(CreateCountedKeys(c.Expand("{P}"), {L"\0Lead"s}));
    ASSERT_TRUE(CreateCountedKeys(c.Expand("{P}"), {L"Mid\0dle"s, L"Deep"s}));
    ASSERT_TRUE(SetStringValue(c.Expand("{P}\\Mid"), "Owner", "a key of its own"));
    // A NUL sorts first, before "Components"; "Mid" and "Mid<NUL>dle" after it.
    c.expect.trace = Cat({c.Expand(kSampleFiles), {c.Expand("{P}\\?Lead")}, c.Expand(kSampleKeysBeforeInstallation),
                          c.Expand(std::vector<std::string>{"{P}\\Mid", "{P}\\Mid?dle\\Deep", "{P}\\Mid?dle"}),
                          c.Expand(kInstallationTrace)});
}

TEST(HostileTest, RegistryTrees)
{
    const std::string a = "\\Long\\" + Letters(200, 'a');
    const std::string b = a + "\\" + Letters(200, 'b');
    const std::string cc = b + "\\" + Letters(120, 'c'); // over 511 characters with the product key
    const std::string mid = "\\Mid\\" + Letters(130, 'm') + "\\" + Letters(135, 'n'); // 299 with the product key
    RunTable({
        {.name = "product tree absent",
         .inf =
             [] {
                 std::string s = SampleText();
                 size_t at = s.find("\\Software\\%Maker%\\%Product%");
                 return at == std::string::npos ? std::string()
                                                : s.replace(at, 27, "\\Software\\ZelvaneTests\\Safety\\Elsewhere");
             }(),
         .expect = {.trace = kSampleFiles,
                    .starts = kSampleStarts,
                    .gone = Cat({{"{I}"}, kSystemFilesGone}),
                    .stays = {"HKLM\\Software\\ZelvaneTests\\Safety\\Elsewhere\\Installation",
                              "HKLM\\Software\\ZelvaneTests\\Safety\\Elsewhere\\Components\\Engine",
                              "HKLM\\Software\\Korvath\\ZelvaneTests Sibling"}}},
        {.name = "a chain 50 deep", .prepare = Chain50, .expect = {.starts = kSampleStarts, .gone = kSampleGone}},
        {.name = "5000 keys", .prepare = FiveThousandKeys, .expect = {.starts = kSampleStarts, .gone = kSampleGone}},
        {.name = "keys with values only",
         .prepare = ValuesOnly,
         .expect = {.starts = kSampleStarts, .gone = kSampleGone}},
        // Found by the enumeration, it is the product's own: opened by its
        // exact name, it goes like any other key, and its trace line spells
        // what the code page lacks as "?".
        {.name = "a subkey the ANSI code page cannot spell",
         .prepare = UnspellableKey,
         .expect = {.trace = Cat({kSampleFiles, kSampleKeysBeforeInstallation, {"{P}\\?"}, kInstallationTrace}),
                    .starts = kSampleStarts,
                    .gone = kSampleGone}},
        // Each is opened by its whole, counted name and goes; its trace line
        // spells the NUL as "?".
        {.name = "keys with a NUL inside their names and at their start",
         .prepare = KeysWithANul,
         .expect = {.starts = kSampleStarts, .gone = kSampleGone}},
        // The key past 511 characters is stepped over untraced; every key above
        // it stays, and so does Installation.
        {.name = "a key path over 511 characters",
         .keys = {cc},
         .expect = {.trace = Cat({kSampleFiles,
                                  kSampleKeysBeforeInstallation,
                                  {"{P}" + b, "{P}" + a, "{P}\\Long"},
                                  kInstallationTrace}),
                    .starts = kSampleStarts,
                    .gone = Cat({{"{I}", "{K}\\Components"}, kSystemFilesGone}),
                    .stays = {"{K}", "{K}" + cc, "{K}\\Installation @ ZLV Path"}}},
        {.name = "a key path of 299 characters",
         .keys = {mid},
         .expect = {.trace = Cat({kSampleFiles,
                                  kSampleKeysBeforeInstallation,
                                  {"{P}" + mid, "{P}\\Mid\\" + Letters(130, 'm'), "{P}\\Mid"},
                                  kInstallationTrace}),
                    .starts = kSampleStarts,
                    .gone = kSampleGone}},
    });
}

// Another product's tree, where the links of the rows below lead: its keys
// as the layout makes Zelvane's, its "ZLV Path" a folder that holds the
// sample's files and an empty folder. Nothing of it may change.
const char kOtherProduct[] = "Software\\ZelvaneTests\\Safety\\Other";
const std::vector<std::string> kOtherStays = {
    "HKLM\\Software\\ZelvaneTests\\Safety\\Other\\Installation @ ZLV Path",
    "HKLM\\Software\\ZelvaneTests\\Safety\\Other\\Components\\Engine\\Data",
    "HKLM\\Software\\ZelvaneTests\\Safety\\Other\\Components\\Report\\Data",
    "HKLM\\Software\\ZelvaneTests\\Safety\\Other\\Components\\Viewer\\Data",
    "{R}\\Other\\bin\\engine.ocx",
    "{R}\\Other\\bin\\zlcore.dll",
    "{R}\\Other\\tools\\report.exe",
    "{R}\\Other\\ZLVRMWRK\\bin\\VSVIEW32.ocx",
    "{R}\\Other\\empty"};

void MakeOtherProduct(Case &c)
{
    const std::string other = kOtherProduct;
    ASSERT_TRUE(SetStringValue(other + "\\Installation", "ZLV Path", c.root + "\\Other"));
    for (const char *k : {"Engine", "Report", "Viewer"})
        ASSERT_TRUE(SetStringValue(other + "\\Components\\" + k + "\\Data", "Owner", "the other product"));
    for (const char *f : {"bin\\engine.ocx", "bin\\zlcore.dll", "tools\\report.exe", "ZLVRMWRK\\bin\\VSVIEW32.ocx"})
        ASSERT_TRUE(WriteTextFile(c.root + "\\Other\\" + f, "the other product's"));
    ASSERT_TRUE(MakeDirs(c.root + "\\Other\\empty"));
}

// The key at {P}+key, as the layout made it, replaced by a link to the same
// key of the other product's tree.
void LinkToOtherProduct(Case &c, const std::string &key)
{
    MakeOtherProduct(c);
    DeleteKeyTree(c.Expand("{P}" + key));
    ASSERT_TRUE(CreateRegistryLink(c.Expand("{P}" + key), kOtherProduct + key));
    ASSERT_TRUE(KeyExists(c.Expand("{P}" + key))) << "the link does not lead on";
}

void ProductKeyLinked(Case &c)
{
    LinkToOtherProduct(c, "");
}

void InstallationLinked(Case &c)
{
    LinkToOtherProduct(c, "\\Installation");
}

// The Viewer's key a link to a key that does not exist: it is there all the same.
void ComponentKeysLinked(Case &c)
{
    LinkToOtherProduct(c, "\\Components\\Report");
    DeleteKeyTree(c.Expand("{P}\\Components\\Viewer"));
    ASSERT_TRUE(CreateRegistryLink(c.Expand("{P}\\Components\\Viewer"), kOtherProduct + std::string("\\Absent")));
}

void ComponentsLinked(Case &c)
{
    LinkToOtherProduct(c, "\\Components");
}

// The registry's own kind of junction, apart from the other trees so that
// its outcome shows by name.
TEST(HostileTest, RegistryLinks)
{
    const std::vector<std::string> productFiles = Cat({kSampleFiles, {"{I}"}});
    RunTable({
        // Found by the listing of the product's key, the link is one of its
        // keys: opened as itself it has no subkeys, and goes as itself; the
        // tree it points to is never entered.
        {.name = "a registry link to an outside tree",
         .prepare = RegistryLinkOut,
         .expect = {.starts = kSampleStarts,
                    .gone = kSampleGone,
                    .stays = {"HKLM\\Software\\ZelvaneTests\\Safety\\Victim\\Data",
                              "HKLM\\Software\\ZelvaneTests\\Safety\\Victim @ Owner"}},
         .wine = "the same on Windows: RegOpenKeyEx and RegDeleteKey follow a registry link unless it is opened "
                 "as itself (REG_OPTION_OPEN_LINK, OBJ_OPENLINK)"},
        // The product key, or its Installation, a link: no installation of
        // this product, whatever the link leads to. Read through the link,
        // "ZLV Path" would name the other product's folder.
        {.name = "the product key a registry link to another product's tree",
         .prepare = ProductKeyLinked,
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({kOtherStays, productFiles, {"{K}"}})},
         .checker = true},
        {.name = "Installation a registry link to another product's",
         .prepare = InstallationLinked,
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({kOtherStays, productFiles, {"{K}\\Installation", "{K}\\Components\\Engine"}})},
         .checker = true},
        // A component's key a link: installed because the link is there, as
        // the tree's deletion finds it, whether it leads to a key or to none,
        // and it goes as itself; where it points stays.
        {.name = "component keys registry links to another product's key and to none",
         .prepare = ComponentKeysLinked,
         .expect = {.items = kSampleItems,
                    .trace = kSampleTrace,
                    .starts = kSampleStarts,
                    .gone = kSampleGone,
                    .stays = kOtherStays},
         .checker = true},
        // A link on the way to the components' keys: none of them is in the
        // tree as its deletion finds it, so none is installed, though every
        // key lies behind the link.
        {.name = "the components' parent key a registry link to another product's",
         .prepare = ComponentsLinked,
         .expect = {.items = std::vector<std::string>(),
                    .trace = {"{P}\\Components", "{P}\\Installation"},
                    .gone = {"{K}", "{I}\\zlvtrace.trc"},
                    .stays = Cat({kOtherStays, productFiles})},
         .checker = true},
    });
}

// The engine a real control: its registration goes only if a regsvr32.exe runs on it.
void RegisterEngine(Case &c)
{
    const std::string engine = c.installDir + "\\bin\\engine.ocx";
    c.classKeys.push_back(TestControlKey(engine));
    ASSERT_EQ("", RegisterTestControlAt(engine));
}

// The engine's registration as the snapshot names it: in HKEY_CLASSES_ROOT's
// 32-bit view, and where that view lies below HKEY_LOCAL_MACHINE.
std::vector<std::string> EngineKeyNames()
{
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    const std::string key = "CLSID\\ZelvaneTest.engine.ocx";
    return {"HKCR\\" + key, (wow64 ? "HKLM64\\Software\\Classes\\Wow6432Node\\" : "HKLM\\Software\\Classes\\") + key};
}

void RegisterEngineThatStays(Case &c)
{
    RegisterEngine(c);
    for (const std::string &n : EngineKeyNames())
        c.expect.stays.push_back(n);
}

void RegisterEngineThatGoes(Case &c)
{
    RegisterEngine(c);
    for (const std::string &n : EngineKeyNames())
        c.expect.gone.push_back(n);
}

TEST(HostileTest, ToolAndStreams)
{
    RunTable({
        // The system has a regsvr32.exe: none of it runs, the control keeps its registration.
        {.name = "no regsvr32.exe in the start directory",
         .prepare = RegisterEngineThatStays,
         .tool = kNoTool,
         .expect = {.items = kSampleItems, .trace = kSampleTrace, .gone = kSampleGone}},
        // The real tool: the control loses its registration; on the library,
        // which is no control, it fails, silently, and changes nothing.
        {.name = "the prefix's own regsvr32.exe",
         .prepare = RegisterEngineThatGoes,
         .tool = kRealTool,
         .expect = {.items = kSampleItems, .trace = kSampleTrace, .gone = kSampleGone}},
        {.name = "standard output absent",
         .out = kStdoutNone,
         .expect = {.starts = kSampleStarts, .gone = kSampleGone}},
        {.name = "standard output a closed pipe",
         .out = kStdoutClosed,
         .expect = {.starts = kSampleStarts, .gone = kSampleGone}},
    });
}

} // namespace
