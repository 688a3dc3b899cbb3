// The component file removal through the real rdsetup.dll: what each file
// entry of a marked component deletes, in the installation directory, the
// Windows and the system directory, and what it must leave.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "rules.h"
#include "testlib.h"

#include <string.h>

using namespace zlvrules;
using namespace zlvtest;

namespace {

std::string WindowsDir()
{
    char buf[MAX_PATH];
    // The call returns the length without the NUL and has filled buf before the string copies from
    // it. A failure returns 0 and gives an empty string.
    return std::string(buf, GetWindowsDirectoryA(buf, sizeof buf));
}

std::string SystemDir()
{
    char buf[MAX_PATH];
    return std::string(buf, GetSystemDirectoryA(buf, sizeof buf));
}

class FilesTest : public ::testing::Test {
  protected:
    std::string name, root, setup, inst;
    std::vector<std::string> outsideFiles; // made in the Windows folders, removed afterwards

    void SetUp() override
    {
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = MakeTestFolder("files-" + name);
        setup = root + "\\setup";
        inst = root + "\\inst";
        ASSERT_TRUE(MakeDirs(setup));
        ASSERT_TRUE(MakeDirs(inst));
    }
    void TearDown() override
    {
        for (const std::string &p : outsideFiles)
            DeleteFileA(p.c_str());
        WipeFolder(root);
    }
    // A uniquely named file in the Windows or system directory.
    std::string Outside(const std::string &dir, const std::string &file)
    {
        std::string path = dir + "\\" + file;
        EXPECT_FALSE(PathExists(path)) << path << " exists already";
        outsideFiles.push_back(path);
        EXPECT_TRUE(WriteTextFile(path, "x"));
        return path;
    }
    // A file at path: below the Windows directory one of Outside's, else a plain one.
    void Place(const std::string &path)
    {
        const std::string win = WindowsDir();
        if (path.size() > win.size() && _strnicmp(path.c_str(), win.c_str(), win.size()) == 0)
            Outside(path.substr(0, path.find_last_of('\\')), path.substr(path.find_last_of('\\') + 1));
        else
            EXPECT_TRUE(WriteTextFile(path, "x")) << path;
    }
    std::vector<std::string> Run(const std::string &installDir)
    {
        StdoutCapture capture;
        FilesStage(installDir.c_str());
        std::vector<std::string> lines;
        EXPECT_TRUE(SplitLines(capture.Finish(), &lines));
        return lines;
    }
};

// The protected libraries' rows of this stage: the one it keeps, and the
// names elsewhere that it deletes.
TEST_F(FilesTest, DestinationTable)
{
    const std::string win = WindowsDir(), sys = SystemDir();
    const std::string u = "zlvrm-" + name;
    ProtectedLibraries libs;
    const Places p = PlacesFor(inst, root, setup);

    const std::string winFile = Outside(win, u + ".ini");
    const std::string sysFile = Outside(sys, u + ".dll");
    const std::string winDecoy = Outside(win, u + "-lower.ini");
    const std::string sysDecoy = Outside(sys, u + "-lower.dll");
    std::vector<InfFile> protectedEntries;
    std::vector<std::string> protectedGone;
    for (const ProtectedRow &row : ProtectedRows()) {
        if (!(row.layers & kInProcess))
            continue;
        ASSERT_EQ("{I}", row.installDir);
        protectedEntries.push_back({Fill(row.directory, p), Fill(row.file, p)});
        if (row.verdict != PATH_OK)
            continue;
        const std::string path = (row.directory == "WINDIR" ? win : inst + "\\" + row.directory) + "\\" + row.file;
        ASSERT_FALSE(PathExists(path)) << path << " is there already";
        Place(path);
        protectedGone.push_back(path);
    }
    for (const char *f :
         {"\\bin\\a.ocx", "\\windir\\", "\\WinSysDir\\", "\\twice.dat", "\\unmarked\\u.dat", "\\other\\m.dat"}) {
        std::string p = inst + f;
        if (p.back() == '\\')
            p += std::string(f) == "\\windir\\" ? u + "-lower.ini" : u + "-lower.dll";
        ASSERT_TRUE(WriteTextFile(p, "x")) << p;
    }
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));

    std::vector<InfFile> entries = {{"WINDIR", u + ".ini"},
                                    {"WINSYSDIR", u + ".dll"},
                                    {"bin", "a.ocx"},
                                    {"windir", u + "-lower.ini"},
                                    {"WinSysDir", u + "-lower.dll"}};
    entries.insert(entries.end(), protectedEntries.begin(), protectedEntries.end());
    entries.push_back({"gone", "already.dat"});
    entries.push_back({".", "twice.dat"});
    const InfGroups groups = {
        {Entries(99, {}, {}, entries), Entries(0, {}, {}, {{"unmarked", "u.dat"}, {"WINSYSDIR", u + ".dll"}})},
        {Entries(98, {}, {}, {{"other", "m.dat"}}), Entries(99, {}, {}, {{".", "twice.dat"}})},
    };
    ASSERT_TRUE(LoadSetupInfo(setup, groups));

    std::vector<std::string> lines = Run(inst);
    std::vector<std::string> want = {
        winFile,
        sysFile,
        inst + "\\bin\\a.ocx",
        inst + "\\windir\\" + u + "-lower.ini",
        inst + "\\WinSysDir\\" + u + "-lower.dll",
    };
    want.insert(want.end(), protectedGone.begin(), protectedGone.end());
    want.push_back(inst + "\\gone\\already.dat");
    want.push_back(inst + "\\.\\twice.dat");
    want.push_back(inst + "\\.\\twice.dat");
    EXPECT_EQ(want, lines);
    for (const std::string &path : want)
        EXPECT_FALSE(PathExists(path)) << path;
    // Keywords in other letter case name subdirectories, not these.
    EXPECT_TRUE(PathExists(winDecoy));
    EXPECT_TRUE(PathExists(sysDecoy));
    std::string missing;
    EXPECT_TRUE(libs.AllThere(&missing)) << "gone or changed: " << missing;
    EXPECT_TRUE(PathExists(inst + "\\unmarked\\u.dat"));
    EXPECT_TRUE(PathExists(inst + "\\other\\m.dat"));
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));
    EXPECT_EQ((std::vector<int>{99, 0, 98, 99}), ReadMarks());
}

TEST_F(FilesTest, InstallationDirectoryEndingInSeparator)
{
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "x"));
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(LoadSetupInfo(setup, {{Entries(99, {}, {}, {{"bin", "a.ocx"}})}}));
    EXPECT_EQ(std::vector<std::string>({inst + "\\\\bin\\a.ocx"}), Run(inst + "\\"));
    EXPECT_FALSE(PathExists(inst + "\\bin\\a.ocx"));
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));
}

TEST_F(FilesTest, NoMarkedComponentOnlyTheTraceFileGoes)
{
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "x"));
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(LoadSetupInfo(setup, {{Entries(0, {}, {}, {{"bin", "a.ocx"}}), Entries(98, {}, {}, {{"bin", "a.ocx"}})}}));
    EXPECT_TRUE(Run(inst).empty());
    EXPECT_TRUE(PathExists(inst + "\\bin\\a.ocx"));
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));

    SCOPED_TRACE("an empty setup information");
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(LoadSetupInfo(setup, {}));
    EXPECT_TRUE(Run(inst).empty());
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));
}

// Entries that climb out of their directory (this stage's rows of
// EscapeRows, and links on the way) are passed over untraced; the decoy at
// the place each would reach stays, and the walk goes on.
TEST_F(FilesTest, EscapesLeaveTheirDecoys)
{
    const Places p = PlacesFor(inst, root, setup);
    std::vector<InfFile> entries;
    std::vector<std::string> decoys = {root + "\\outside\\victim.dll"};
    for (const EscapeRow &row : EscapeRows()) {
        if (!(row.layers & kInProcess))
            continue;
        entries.push_back({Fill(row.directory, p), Fill(row.file, p)});
        if (!row.decoy.empty())
            decoys.push_back(Fill(row.decoy, p));
    }
    ASSERT_FALSE(entries.empty());
    for (const std::string &d : decoys)
        Place(d);
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "a"));
    ASSERT_TRUE(WriteTextFile(inst + "\\last.dat", "l"));
    ASSERT_TRUE(MakeDirs(inst + "\\sub"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\linked"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\sub\\linked2"));

    entries.insert(entries.end(), {{"linked", "victim.dll"}, {"sub\\linked2", "victim.dll"}, {".", "last.dat"}});
    ASSERT_TRUE(LoadSetupInfo(setup, {{Entries(99, {}, {}, entries)}}));

    EXPECT_EQ(std::vector<std::string>({inst + "\\.\\last.dat"}), Run(inst));
    EXPECT_FALSE(PathExists(inst + "\\last.dat"));
    for (const std::string &d : decoys)
        EXPECT_TRUE(PathExists(d)) << d;
    EXPECT_EQ("a", ReadTextFile(inst + "\\bin\\a.ocx"));
}

// A path that does not fit its 260 bytes is passed over, never cut: the
// decoy at the cut-off path stays.
TEST_F(FilesTest, PathThatDoesNotFitIsNotCut)
{
    const std::string keyword(CB_FILE_PATH - 1 - inst.size() - 2 - 3, 'k');
    const std::string cut = inst + "\\" + keyword + "\\abc";
    ASSERT_EQ(259u, cut.size());
    ASSERT_TRUE(WriteTextFile(cut, "decoy"));
    ASSERT_TRUE(WriteTextFile(inst + "\\" + keyword + "\\ab", "fits"));
    ASSERT_TRUE(LoadSetupInfo(setup, {{Entries(99, {}, {}, {{keyword, "abcdefgh"}, {keyword, "abcd"}, {keyword, "ab"}})}}));
    EXPECT_EQ(std::vector<std::string>({inst + "\\" + keyword + "\\ab"}), Run(inst));
    EXPECT_TRUE(PathExists(cut));
    EXPECT_FALSE(PathExists(inst + "\\" + keyword + "\\ab"));
}

} // namespace
