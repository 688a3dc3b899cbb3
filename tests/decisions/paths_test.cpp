// The checks every stage makes before it traces or acts: the containment of
// a path below its base, the protected and excluded names, the quoted
// command line and the directories the subdirectory removal refuses.
#include <gtest/gtest.h>

#include "removal.h"
#include "rules.h"
#include "testlib.h"

#include <string.h>

using namespace zlvrules;
using namespace zlvtest;

namespace {

std::string WindowsDir()
{
    char buf[MAX_PATH];
    UINT n = GetWindowsDirectoryA(buf, sizeof buf);
    return std::string(buf, n);
}

std::string SystemDir()
{
    char buf[MAX_PATH];
    UINT n = GetSystemDirectoryA(buf, sizeof buf);
    return std::string(buf, n);
}

// Pre-filled with a marker so a write past the buffer shows.
struct Guarded {
    char bytes[CB_FILE_PATH + 16];
    Guarded() { memset(bytes, 0xbd, sizeof bytes); }
    bool Intact(size_t cb) const
    {
        for (size_t i = cb; i < sizeof bytes; ++i) {
            if ((unsigned char)bytes[i] != 0xbd)
                return false;
        }
        return true;
    }
};

TEST(PathsTest, ContainmentBelowTheBase)
{
    std::string root = MakeTestFolder("paths-below");
    std::string base = root + "\\inst";
    ASSERT_TRUE(MakeDirs(base + "\\sub"));
    ASSERT_TRUE(MakeDirs(root + "\\outside\\deeper"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", base + "\\link"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", base + "\\sub\\link2"));

    const struct {
        const char *name;
        std::string path;
        PATH_VERDICT verdict;
    } cases[] = {
        {"a file directly below", base + "\\a.dll", PATH_OK},
        {"nested, folders missing", base + "\\nothere\\deeper\\a.dll", PATH_OK},
        {"a \".\" component", base + "\\.\\sub\\a.dll", PATH_OK},
        {"doubled separator", base + "\\\\sub\\a.dll", PATH_OK},
        {"trailing dot, dropped by the platform", base + "\\a.dll.", PATH_OK},
        // What climbs out or names no file: EscapeRows, below.
        {"the base itself", base, PATH_OUTSIDE},
        {"the base with a separator", base + "\\", PATH_OUTSIDE},
        {"a sibling sharing the base's prefix", base + "2\\a.dll", PATH_OUTSIDE},
        {"a link on the way", base + "\\link\\a.dll", PATH_LINK},
        {"a link deeper on the way", base + "\\sub\\link2\\deeper\\a.dll", PATH_LINK},
        {"a link as the last component", base + "\\link", PATH_OK},
        {"canonical form too long", base + "\\" + std::string(300, 'x'), PATH_TOO_LONG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.verdict, CheckPathBelow(base.c_str(), c.path.c_str())) << c.path;
    }

    SCOPED_TRACE("a base that ends in a separator");
    EXPECT_EQ(PATH_OK, CheckPathBelow((base + "\\").c_str(), (base + "\\\\a.dll").c_str()));
    EXPECT_EQ(PATH_OUTSIDE, CheckPathBelow((base + "\\").c_str(), (base + "\\\\..\\a.dll").c_str()));
    SCOPED_TRACE("a drive's root as the base");
    EXPECT_EQ(PATH_OK, CheckPathBelow("T:\\", "T:\\\\dir\\a.dll"));
    WipeFolder(root);
}

// The path an entry is acted on at, formed here on its own: the keyword's
// folder or the installation directory, a backslash, the rest.
std::string FormedPath(const Places &p, const std::string &directory, const std::string &file)
{
    if (directory == "WINDIR")
        return p.windowsDir + "\\" + file;
    if (directory == "WINSYSDIR")
        return p.systemDir + "\\" + file;
    return p.installDir + "\\" + directory + "\\" + file;
}

// Every escape, as a file entry and as a control and library entry.
TEST(PathsTest, EscapesAreRefusedInEveryKindOfEntry)
{
    const std::string root = MakeTestFolder("paths-escapes");
    const Places p = PlacesFor(root + "\\Zelvane", root, root + "\\start");
    ASSERT_TRUE(MakeDirs(p.installDir + "\\sub"));
    for (const EscapeRow &row : EscapeRows()) {
        SCOPED_TRACE(row.name);
        const std::string directory = Fill(row.directory, p), file = Fill(row.file, p);
        Guarded out;
        EXPECT_EQ(row.verdict, FormFileDestination(p.installDir.c_str(), directory.c_str(), file.c_str(), out.bytes));
        EXPECT_EQ(FormedPath(p, directory, file), std::string(out.bytes));
        EXPECT_TRUE(out.Intact(CB_FILE_PATH));
        const std::string reg = Fill(RegistrationPathOf(row), p);
        for (BOOL control : {TRUE, FALSE}) {
            if (reg.empty())
                break;
            SCOPED_TRACE(control ? "as a control" : "as a library");
            Guarded regOut;
            EXPECT_EQ(row.verdict, FormRegistrationPath(p.installDir.c_str(), reg.c_str(), control, regOut.bytes));
            EXPECT_EQ(p.installDir + "\\" + reg, std::string(regOut.bytes));
        }
    }
    WipeFolder(root);
}

// A path whose full form cannot be worked out is never acted on. Relative
// below a current directory of 250 characters, the full form passes
// MAX_PATH: Wine's GetFullPathNameA fails on it, the wide call (which the
// checks use) gives the size it needs, as Windows does, and so
// PATH_TOO_LONG. Blanks alone have no full form on either.
TEST(PathsTest, NoFullFormNoAction)
{
    const std::string root = MakeTestFolder("paths-nofullform");
    const std::string deep = root + "\\" + std::string(250 - root.size() - 1, 'd');
    ASSERT_TRUE(MakeDirs(deep));
    char saved[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryA(sizeof saved, saved));
    ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA("inst\\zelvane.dll", sizeof full, full, NULL);
    const PATH_VERDICT below = CheckPathBelow("inst", "inst\\zelvane.dll");
    const PATH_VERDICT sweep = CheckSweepRoot("inst\\sub\\deeper");
    const PATH_VERDICT blanks = CheckSweepRoot("   ");
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(0u, n) << "the fixture has a full form after all";
    EXPECT_EQ(PATH_TOO_LONG, below);
    EXPECT_EQ(PATH_OUTSIDE, sweep);
    EXPECT_EQ(PATH_OUTSIDE, blanks);
    WipeFolder(root);
}

// The name check on its own, and the file removal's verdict by every route
// to the system directory: by keyword, by the Windows directory, and by an
// installation directory that is the system directory or a link to it.
TEST(PathsTest, ProtectedLibrariesInEverySpellingAndByEveryRoute)
{
    const std::string root = MakeTestFolder("paths-protected");
    const Places p = PlacesFor(root + "\\Zelvane", root, root + "\\start");
    ASSERT_TRUE(MakeSymlink(p.systemDir, p.systemLink));
    for (const ProtectedRow &row : ProtectedRows()) {
        const std::string directory = Fill(row.directory, p), file = Fill(row.file, p);
        const std::string installDir = Fill(row.installDir, p);
        SCOPED_TRACE(row.installDir + " " + directory + ", \"" + file + "\"");
        EXPECT_EQ(row.protectedName, IsProtectedLibrary(file.c_str()) != FALSE);
        Guarded out;
        EXPECT_EQ(row.verdict, FormFileDestination(installDir.c_str(), directory.c_str(), file.c_str(), out.bytes));
        // A protected name under WINSYSDIR is refused before any path is formed.
        Places formed = p;
        formed.installDir = installDir;
        EXPECT_EQ(directory == "WINSYSDIR" && row.protectedName ? "" : FormedPath(formed, directory, file),
                  std::string(out.bytes));
        EXPECT_TRUE(out.Intact(CB_FILE_PATH));
    }
    WipeFolder(root);
}

TEST(PathsTest, ExcludedControlByExactComparison)
{
    const std::string inst = "C:\\zlvtests\\paths-excluded";
    for (const ExcludedRow &row : ExcludedRows()) {
        SCOPED_TRACE("\"" + row.control + "\"");
        EXPECT_EQ(row.excluded, IsExcludedControl(row.control.c_str()) != FALSE);
        Guarded control, library;
        EXPECT_EQ(row.excluded ? PATH_EXCLUDED : row.verdict,
                  FormRegistrationPath(inst.c_str(), row.control.c_str(), TRUE, control.bytes));
        EXPECT_EQ(row.excluded ? "" : inst + "\\" + row.control, std::string(control.bytes));
        // Library entries have no exclusion.
        EXPECT_EQ(row.verdict, FormRegistrationPath(inst.c_str(), row.control.c_str(), FALSE, library.bytes));
        EXPECT_EQ(inst + "\\" + row.control, std::string(library.bytes));
    }
}

TEST(PathsTest, RegistrationPaths)
{
    const std::string inst = "C:\\zlvtests\\paths-reg";
    const struct {
        const char *name;
        std::string installDir;
        std::string entry;
        BOOL control;
        PATH_VERDICT verdict;
        std::string path;
    } cases[] = {
        // The excluded control: ExcludedRows; what climbs out: EscapeRows.
        {"a control", inst, "bin\\x.ocx", TRUE, PATH_OK, inst + "\\bin\\x.ocx"},
        {"an installation directory ending in a separator", inst + "\\", "bin\\x.ocx", TRUE, PATH_OK,
         inst + "\\\\bin\\x.ocx"},
        {"exactly fills the buffer", inst, std::string(CB_FILE_PATH - 2 - inst.size(), 'y'), TRUE, PATH_OK,
         inst + "\\" + std::string(CB_FILE_PATH - 2 - inst.size(), 'y')},
        {"one more does not fit", inst, std::string(CB_FILE_PATH - 1 - inst.size(), 'y'), TRUE, PATH_TOO_LONG, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Guarded out;
        EXPECT_EQ(c.verdict, FormRegistrationPath(c.installDir.c_str(), c.entry.c_str(), c.control, out.bytes));
        EXPECT_EQ(c.path, std::string(out.bytes));
        EXPECT_TRUE(out.Intact(CB_FILE_PATH));
    }
}

TEST(PathsTest, UnregisterCommandLineQuotesBothPaths)
{
    const std::string longStart = "C:\\" + std::string(CB_TOOL_PATH - 1 - 3 - 13, 's'); // tool path of 255
    const std::string tool = "C:\\s\\regsvr32.exe";
    const size_t fullFits = CB_COMMAND_LINE - 1 - (tool.size() + 2) - 7 - 2;
    const struct {
        const char *name;
        std::string startDir;
        std::string fullPath;
        PATH_VERDICT verdict;
        std::string toolPath;
        std::string commandLine;
    } cases[] = {
        {"the example", "A:\\SETUP", "C:\\APPS\\PRODUCT\\SUB\\BIN\\X.OCX", PATH_OK, "A:\\SETUP\\regsvr32.exe",
         "\"A:\\SETUP\\regsvr32.exe\" /u /s \"C:\\APPS\\PRODUCT\\SUB\\BIN\\X.OCX\""},
        {"blanks in both paths", "C:\\My Setup", "C:\\Program Files\\Zelvane\\a b.ocx", PATH_OK,
         "C:\\My Setup\\regsvr32.exe", "\"C:\\My Setup\\regsvr32.exe\" /u /s \"C:\\Program Files\\Zelvane\\a b.ocx\""},
        {"a drive's root as start directory", "T:\\", "C:\\I\\x.ocx", PATH_OK, "T:\\\\regsvr32.exe",
         "\"T:\\\\regsvr32.exe\" /u /s \"C:\\I\\x.ocx\""},
        {"a quote in the file's path", "C:\\s", "C:\\I\\a\" /i \"b.ocx", PATH_BREAKS_QUOTING, tool, ""},
        {"a quote in the start directory", "C:\\s\"x", "C:\\I\\x.ocx", PATH_BREAKS_QUOTING, "C:\\s\"x\\regsvr32.exe",
         ""},
        {"a path ending in a separator would escape the closing quote", "C:\\s", "C:\\I\\sub\\", PATH_BREAKS_QUOTING,
         tool, ""},
        {"tool path fills its buffer, then the command line does not fit", longStart, "C:\\x", PATH_TOO_LONG,
         longStart + "\\regsvr32.exe", ""},
        {"tool path does not fit", longStart + "s", "C:\\x", PATH_TOOL_PATH_TOO_LONG, "", ""},
        {"command line exactly fills its buffer", "C:\\s", "C:\\" + std::string(fullFits - 3, 'f'), PATH_OK, tool,
         "\"" + tool + "\" /u /s \"C:\\" + std::string(fullFits - 3, 'f') + "\""},
        {"command line does not fit", "C:\\s", "C:\\" + std::string(fullFits - 2, 'f'), PATH_TOO_LONG, tool, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Guarded toolPath, commandLine;
        EXPECT_EQ(c.verdict, FormUnregisterCommand(c.startDir.c_str(), c.fullPath.c_str(), UNREGISTER_OPTIONS,
                                                   toolPath.bytes, commandLine.bytes));
        EXPECT_EQ(c.toolPath, std::string(toolPath.bytes));
        EXPECT_EQ(c.commandLine, std::string(commandLine.bytes));
        EXPECT_TRUE(toolPath.Intact(CB_TOOL_PATH));
        EXPECT_TRUE(commandLine.Intact(CB_COMMAND_LINE));
    }
}

TEST(PathsTest, FileDestinations)
{
    const std::string inst = MakeTestFolder("paths-dest");
    const std::string win = WindowsDir(), sys = SystemDir();
    const struct {
        const char *name;
        std::string installDir;
        std::string directory;
        std::string file;
        PATH_VERDICT verdict;
        std::string path;
    } cases[] = {
        {"WINDIR", inst, "WINDIR", "a.ini", PATH_OK, win + "\\a.ini"},
        {"WINSYSDIR", inst, "WINSYSDIR", "a.dll", PATH_OK, sys + "\\a.dll"},
        {"a subdirectory", inst, "bin", "a.ocx", PATH_OK, inst + "\\bin\\a.ocx"},
        {"a nested subdirectory", inst, "ZLVRMWRK\\bin", "VSVIEW32.ocx", PATH_OK,
         inst + "\\ZLVRMWRK\\bin\\VSVIEW32.ocx"},
        {"windir in lower case is a subdirectory", inst, "windir", "a.ini", PATH_OK, inst + "\\windir\\a.ini"},
        {"WinSysDir is a subdirectory", inst, "WinSysDir", "a.dll", PATH_OK, inst + "\\WinSysDir\\a.dll"},
        {"WINDIR with a blank is a subdirectory", inst, "WINDIR ", "a.ini", PATH_OK, inst + "\\WINDIR \\a.ini"},
        {"a separator ending the installation directory", inst + "\\", "bin", "a.ocx", PATH_OK,
         inst + "\\\\bin\\a.ocx"},
        // Protected libraries: ProtectedRows; what climbs out: EscapeRows.
        {"path does not fit", inst, std::string(CB_FILE_PATH - inst.size() - 4, 'k'), "ab", PATH_TOO_LONG, ""},
        {"path exactly fits", inst, std::string(CB_FILE_PATH - inst.size() - 5, 'k'), "ab", PATH_OK,
         inst + "\\" + std::string(CB_FILE_PATH - inst.size() - 5, 'k') + "\\ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Guarded out;
        EXPECT_EQ(c.verdict, FormFileDestination(c.installDir.c_str(), c.directory.c_str(), c.file.c_str(), out.bytes));
        EXPECT_EQ(c.path, std::string(out.bytes));
        EXPECT_TRUE(out.Intact(CB_FILE_PATH));
    }
    WipeFolder(inst);
}

// Within a run each folder on the way is opened and checked once and its
// handle serves the later entries of that folder; a folder that is not among
// them still is checked, whatever its name has in common. Another base has
// checks of its own. Every entry names a real file, acted on as the removal
// acts: the files of the plain folders go, those behind a link stay.
TEST(PathsTest, FoldersCheckedOnceServeOnlyTheirOwnEntries)
{
    const std::string root = MakeTestFolder("paths-remembered");
    const std::string base = root + "\\inst", outside = root + "\\outside";
    ASSERT_TRUE(MakeDirs(base + "\\bin\\sub"));
    for (const char *f : {"\\bin\\sub\\a.dll", "\\bin\\d.dll"})
        ASSERT_TRUE(WriteTextFile(base + f, "the product's"));
    for (const char *f : {"\\b.dll", "\\c.dll", "\\f.dll", "\\bin\\e.dll"})
        ASSERT_TRUE(WriteTextFile(outside + f, "outside"));
    ASSERT_TRUE(MakeSymlink(outside, base + "\\bin\\link"));
    ASSERT_TRUE(MakeSymlink(outside, base + "\\binx"));
    ASSERT_TRUE(MakeSymlink(outside, root + "\\inst2"));
    const struct {
        const char *name;
        std::string base, directory, file;
        PATH_VERDICT verdict;
        std::string real; // the file the entry reaches
        bool goes;
    } entries[] = {
        {"a file two folders down", base, "bin\\sub", "a.dll", PATH_OK, base + "\\bin\\sub\\a.dll", true},
        {"a link beside the folder found plain", base, "bin\\link", "b.dll", PATH_LINK, outside + "\\b.dll", false},
        {"a link whose name begins like it", base, "binx", "c.dll", PATH_LINK, outside + "\\c.dll", false},
        {"the plain folder again", base, "bin", "d.dll", PATH_OK, base + "\\bin\\d.dll", true},
        // A base may be reached through a link: below it, the folder it leads to.
        {"another base whose name begins like the first", root + "\\inst2", "bin", "e.dll", PATH_OK,
         outside + "\\bin\\e.dll", true},
        {"the first base once more, through its link", base, "bin\\link", "f.dll", PATH_LINK, outside + "\\f.dll",
         false},
    };
    PATH_CHECKS checks, other;
    BeginPathChecks(&checks, base.c_str(), CHECK_FOR_REMOVAL);
    BeginPathChecks(&other, (root + "\\inst2").c_str(), CHECK_FOR_REMOVAL);
    for (const auto &e : entries) {
        SCOPED_TRACE(e.name);
        ENTRY_TARGET target;
        PATH_VERDICT verdict = CheckFileEntry(e.base == base ? &checks : &other, e.directory.c_str(), e.file.c_str(),
                                              CHECK_FOR_REMOVAL, &target);
        EXPECT_EQ(e.verdict, verdict);
        EXPECT_EQ(e.base + "\\" + e.directory + "\\" + e.file, std::string(target.szPath));
        if (verdict == PATH_OK) {
            EXPECT_TRUE(MarkTargetForDeletion(&target));
        }
        CloseTarget(&target);
        EXPECT_EQ(!e.goes, PathExists(e.real)) << e.real;
    }
    EndPathChecks(&checks);
    EndPathChecks(&other);
    WipeFolder(root);
}

// A folder checked once and then swapped for a link (renamed away, a link to
// an outside folder in its place) is the folder it was: the entries after
// it never reach the outside folder, nor delete a file there.
TEST(PathsTest, AFolderSwappedForALinkAfterItsCheckIsNotFollowed)
{
    const std::string root = MakeTestFolder("paths-swapped");
    const std::string base = root + "\\inst";
    ASSERT_TRUE(WriteTextFile(base + "\\bin\\first.dll", "1"));
    ASSERT_TRUE(WriteTextFile(base + "\\bin\\second.dll", "2"));
    ASSERT_TRUE(WriteTextFile(root + "\\outside\\second.dll", "outside"));
    PATH_CHECKS checks;
    ENTRY_TARGET target;
    BeginPathChecks(&checks, base.c_str(), CHECK_FOR_REMOVAL);
    ASSERT_EQ(PATH_OK, CheckFileEntry(&checks, "bin", "first.dll", CHECK_FOR_REMOVAL, &target));
    // As the removal acts: marked through the checked handle, gone when it closes.
    ASSERT_TRUE(MarkTargetForDeletion(&target));
    CloseTarget(&target);
    EXPECT_FALSE(PathExists(base + "\\bin\\first.dll"));
    ASSERT_TRUE(MoveFileA((base + "\\bin").c_str(), (base + "\\bin.away").c_str()));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", base + "\\bin"));
    // Windows deletes the checked folder's own file through its handle;
    // Wine names the file by its folder's old path when it deletes it, sees
    // that another file is there now, and deletes neither.
    if (CheckFileEntry(&checks, "bin", "second.dll", CHECK_FOR_REMOVAL, &target) == PATH_OK)
        MarkTargetForDeletion(&target);
    CloseTarget(&target);
    EndPathChecks(&checks);
    EXPECT_EQ("outside", ReadTextFile(root + "\\outside\\second.dll")) << "a file outside was deleted";
    // Checks begun anew take the link itself.
    BeginPathChecks(&checks, base.c_str(), CHECK_FOR_REMOVAL);
    EXPECT_EQ(PATH_LINK, CheckFileEntry(&checks, "bin", "second.dll", CHECK_FOR_REMOVAL, &target));
    CloseTarget(&target);
    EndPathChecks(&checks);
    EXPECT_EQ("outside", ReadTextFile(root + "\\outside\\second.dll"));
    WipeFolder(root);
}

// A dry run's opens by its rights: with the removal's (elevated), a file
// opens as for its deletion, and one in use without delete sharing refuses
// it; without them (an ordinary user's), only its attributes are read, and
// what only the deletion's open would show is OPEN_UNCHECKED, never a
// refusal. A read-only file refuses its deletion either way. Nothing changes.
TEST(PathsTest, ADryRunOpensAsFarAsItsRightsReach)
{
    const std::string root = MakeTestFolder("paths-dry");
    const std::string base = root + "\\inst";
    for (const char *name : {"plain.dll", "readonly.dll", "inuse.dll", "locked.dll"})
        ASSERT_TRUE(WriteTextFile(base + "\\bin\\" + name, name));
    ASSERT_TRUE(WriteTextFile(base + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(SetFileAttributesA((base + "\\bin\\readonly.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE inUse = CreateFileA((base + "\\bin\\inuse.dll").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
    HANDLE locked = CreateFileA((base + "\\bin\\locked.dll").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, inUse);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    const struct Answer {
        OPEN_RESULT open;
        DWORD error;
    } checked = {OPENED, ERROR_SUCCESS}, unchecked = {OPEN_UNCHECKED, ERROR_SUCCESS},
      readOnly = {OPEN_REFUSED, ERROR_ACCESS_DENIED}, sharing = {OPEN_REFUSED, ERROR_SHARING_VIOLATION},
      absent = {OPEN_ABSENT, ERROR_FILE_NOT_FOUND};
    const struct {
        const char *file; // in bin; NULL the trace file
        Answer elevated, unelevated;
    } rows[] = {
        {"plain.dll", checked, unchecked},  {"readonly.dll", readOnly, readOnly}, {"inuse.dll", sharing, unchecked},
        {"locked.dll", sharing, unchecked}, {"absent.dll", absent, absent},       {NULL, checked, unchecked},
    };
    for (const auto &row : rows) {
        for (CHECK_MODE mode : {CHECK_DRY_ELEVATED, CHECK_DRY_UNELEVATED}) {
            SCOPED_TRACE(std::string(row.file ? row.file : "the trace file") +
                         (mode == CHECK_DRY_ELEVATED ? ", elevated" : ", unelevated"));
            const Answer &want = mode == CHECK_DRY_ELEVATED ? row.elevated : row.unelevated;
            PATH_CHECKS checks;
            ENTRY_TARGET target;
            BeginPathChecks(&checks, base.c_str(), mode);
            PATH_VERDICT verdict = row.file ? CheckFileEntry(&checks, "bin", row.file, mode, &target)
                                            : CheckTraceFile(&checks, mode, &target);
            EXPECT_EQ(PATH_OK, verdict);
            EXPECT_EQ(want.open, target.open);
            EXPECT_EQ(want.error, target.dwError);
            EXPECT_EQ(want.open == OPENED, target.hObject != NULL);
            CloseTarget(&target);
            EndPathChecks(&checks);
        }
    }
    CloseHandle(inUse);
    CloseHandle(locked);
    for (const char *name : {"plain.dll", "readonly.dll", "inuse.dll", "locked.dll"})
        EXPECT_TRUE(PathExists(base + "\\bin\\" + name)) << name;
    EXPECT_TRUE(PathExists(base + "\\zlvtrace.trc"));
    SetFileAttributesA((base + "\\bin\\readonly.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    WipeFolder(root);
}

} // namespace
