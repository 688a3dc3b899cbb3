// The control unregistration through the real rdsetup.dll, with a stand-in
// registration tool that logs each command line, and once with Wine's own
// regsvr32.exe and a control that removes its registration slowly.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "rules.h"
#include "setupinfo.h"
#include "removal.h"
#include "testlib.h"

#include <stdio.h>

using namespace zlvrules;
using namespace zlvtest;

namespace {

class UnregisterTest : public ::testing::Test {
  protected:
    std::string name, root, start, inst;

    void SetUp() override
    {
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = MakeTestFolder("unreg-" + name);
        // Blanks in both directories: unquoted, they would split the paths.
        start = root + "\\setup dir";
        inst = root + "\\Program Files\\Zelvane";
        ASSERT_TRUE(MakeDirs(start));
        ASSERT_TRUE(MakeDirs(inst));
        ASSERT_TRUE(MakeDirs(setup()));
        SetDirectories(start, inst);
    }
    void TearDown() override { WipeFolder(root); }

    static void SetDirectories(const std::string &startDir, const std::string &installDir)
    {
        ASSERT_TRUE(JoinStrings(g_szStartDir, sizeof g_szStartDir, startDir.c_str(), NULL));
        ASSERT_TRUE(JoinStrings(g_szInstallDir, sizeof g_szInstallDir, installDir.c_str(), NULL));
    }
    static void PlaceFakeTool(const std::string &dir)
    {
        ASSERT_TRUE(
            CopyFileA((BinDir() + "\\fakeregsvr32\\regsvr32.exe").c_str(), (dir + "\\regsvr32.exe").c_str(), FALSE));
    }
    // The command lines the stand-in received, in order.
    static std::vector<std::string> Logged(const std::string &dir, const char *file = "regsvr32.log")
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(SplitLines(ReadTextFile(dir + "\\" + file), &lines));
        return lines;
    }
    std::string setup() const { return root + "\\inf"; }
    std::string Command(const std::string &toolDir, const std::string &fullPath) const
    {
        return "\"" + toolDir + "\\regsvr32.exe\" /u /s \"" + fullPath + "\"";
    }
    // The test control copied to inst\relative and registered: its key is
    // HKCR\CLSID\ZelvaneTest.<file name>, gone once it is unregistered.
    std::string RegisterTestControl(const std::string &relative)
    {
        const std::string path = inst + "\\" + relative;
        const std::string key = TestControlKey(path);
        DeleteKeyTree(key, HKEY_CLASSES_ROOT);
        EXPECT_TRUE(MakeDirs(path.substr(0, path.find_last_of('\\'))));
        EXPECT_EQ("", RegisterTestControlAt(path));
        EXPECT_TRUE(KeyExists(key, HKEY_CLASSES_ROOT)) << key;
        return key;
    }
};

// Per marked component its controls, then its libraries, in the library's
// order; each start finished before the stage returns. This stage's rows of
// ExcludedRows as controls: the excluded one passed over, and as a library
// acted on.
TEST_F(UnregisterTest, MarkedComponentsInOrder)
{
    PlaceFakeTool(start);
    std::vector<std::string> controls = {"bin\\a.ocx"}, libraries = {"lib\\one.dll"};
    std::vector<std::string> controlStarts = {Command(start, inst + "\\bin\\a.ocx")};
    std::vector<std::string> libraryStarts = {Command(start, inst + "\\lib\\one.dll")};
    for (const ExcludedRow &row : ExcludedRows()) {
        if (!(row.layers & kInProcess))
            continue;
        ASSERT_EQ(PATH_OK, row.verdict);
        controls.push_back(row.control);
        if (!row.excluded) {
            controlStarts.push_back(Command(start, inst + "\\" + row.control));
        } else {
            libraries.push_back(row.control);
            libraryStarts.push_back(Command(start, inst + "\\" + row.control));
        }
    }
    const InfGroups groups = {
        {Entries(99, controls, libraries, {{"bin", "a.ocx"}}),
         Entries(0, {"unmarked.ocx"}, {"unmarked.dll"}, {}),
         Entries(98, {"other.ocx"}, {"other.dll"}, {})},
        {Entries(99, {}, {}, {}), Entries(99, {"g1\\c.ocx"}, {"g1\\c.dll"}, {})},
    };
    ASSERT_TRUE(LoadSetupInfo(setup(), groups));

    UnregisterStage(g_szInstallDir);
    std::vector<std::string> want = controlStarts;
    want.insert(want.end(), libraryStarts.begin(), libraryStarts.end());
    want.push_back(Command(start, inst + "\\g1\\c.ocx"));
    want.push_back(Command(start, inst + "\\g1\\c.dll"));
    EXPECT_EQ(want, Logged(start));
    EXPECT_EQ((std::vector<int>{99, 0, 98, 99, 99}), ReadMarks());
    EXPECT_EQ((DWORD)sizeof(STARTUPINFOA), g_StartupInfo.cb);
    EXPECT_EQ(SW_SHOWDEFAULT, g_StartupInfo.wShowWindow);
    EXPECT_EQ(0u, g_StartupInfo.dwFlags);
}

// Entries that climb out of the installation directory (this stage's rows of
// EscapeRows, and links on the way), or whose path or command line does not
// fit, start no tool; the walk goes on.
TEST_F(UnregisterTest, EntriesPassedOver)
{
    PlaceFakeTool(start);
    const Places p = PlacesFor(inst, root + "\\Program Files", start);
    std::vector<std::string> escapes;
    for (const EscapeRow &row : EscapeRows()) {
        if ((row.layers & kInProcess) && !RegistrationPathOf(row).empty())
            escapes.push_back(Fill(RegistrationPathOf(row), p));
    }
    ASSERT_FALSE(escapes.empty());
    ASSERT_TRUE(MakeDirs(root + "\\outside"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\linked"));
    const std::string tool = start + "\\regsvr32.exe";
    // Full path of 259 characters: it fits, the command line does not.
    const std::string fitsPathOnly(CB_FILE_PATH - 1 - inst.size() - 1, 'p');
    // The longest full path whose command line still fits.
    const std::string fitsBoth(CB_COMMAND_LINE - 1 - (tool.size() + 2) - 7 - 2 - inst.size() - 1, 'q');
    std::vector<std::string> controls = escapes, libraries = escapes;
    for (const std::string &c : {std::string("linked\\x.ocx"), std::string("bin\\a\"b.ocx"), std::string("bin\\"),
                                 std::string(CB_FILE_PATH - inst.size() - 1, 'x'), fitsPathOnly, fitsBoth})
        controls.push_back(c);
    libraries.push_back("linked\\x.dll");
    libraries.push_back("lib\\ok.dll");
    const InfGroups groups = {{Entries(99, controls, libraries, {})}};
    ASSERT_TRUE(LoadSetupInfo(setup(), groups));

    UnregisterStage(g_szInstallDir);
    EXPECT_EQ(
        std::vector<std::string>({Command(start, inst + "\\" + fitsBoth), Command(start, inst + "\\lib\\ok.dll")}),
        Logged(start));
}

// Without a tool in the start directory every start fails unnoticed and the
// walk still runs to its end. No other regsvr32.exe is searched for: not the
// stand-in in the current directory, which would log its start, nor the
// system's, which would unregister a real control and so delete its key.
TEST_F(UnregisterTest, NoToolInTheStartDirectory)
{
    const std::string elsewhere = root + "\\current";
    ASSERT_TRUE(MakeDirs(elsewhere));
    PlaceFakeTool(elsewhere);
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, sizeof sys);
    ASSERT_TRUE(PathExists(std::string(sys) + "\\regsvr32.exe")) << "the system has no regsvr32.exe to fall back on";
    const std::string key = RegisterTestControl("bin\\registered " + name + ".ocx");
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
    ASSERT_TRUE(LoadSetupInfo(setup(), {{Entries(99, {"bin\\registered " + name + ".ocx", "bin\\a.ocx"}, {"bin\\b.dll"}, {})},
                                        {Entries(99, {"c.ocx"}, {}, {})}}));

    UnregisterStage(g_szInstallDir);
    SetCurrentDirectoryA(before);
    EXPECT_FALSE(PathExists(elsewhere + "\\regsvr32.log"));
    EXPECT_TRUE(KeyExists(key, HKEY_CLASSES_ROOT)) << "a regsvr32.exe other than the start directory's ran";
    EXPECT_EQ(0, InfNextGroup()) << "the walk stopped before the last group";
    DeleteKeyTree(key, HKEY_CLASSES_ROOT);
}

// A drive's root as start directory: two separators in a row, used as they stand.
TEST_F(UnregisterTest, StartDirectoryAtADrivesRoot)
{
    WipeFolder("T:\\regsvr32.exe");
    WipeFolder("T:\\regsvr32.log");
    WipeFolder("T:\\regsvr32.seen");
    PlaceFakeTool("T:");
    SetDirectories("T:\\", inst);
    ASSERT_TRUE(LoadSetupInfo(setup(), {{Entries(99, {"bin\\a.ocx"}, {}, {})}}));

    UnregisterStage(g_szInstallDir);
    EXPECT_EQ(std::vector<std::string>({"\"T:\\\\regsvr32.exe\" /u /s \"" + inst + "\\bin\\a.ocx\""}), Logged("T:"));
    for (const char *f : {"T:\\regsvr32.exe", "T:\\regsvr32.log", "T:\\regsvr32.seen"})
        WipeFolder(f);
}

// Wine's own regsvr32.exe in the start directory, and one test control
// copied under three names. Each unregistration takes a second; every key
// is gone when the stage returns, but the excluded control's stays.
TEST_F(UnregisterTest, RealRegistrationTool)
{
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, sizeof sys);
    ASSERT_TRUE(CopyFileA((std::string(sys) + "\\regsvr32.exe").c_str(), (start + "\\regsvr32.exe").c_str(), FALSE));
    const struct {
        std::string relative;
        std::string key;
        bool stays;
    } files[] = {
        {"bin\\alpha " + name + ".ocx", "CLSID\\ZelvaneTest.alpha " + name + ".ocx", false},
        {"ZLVRMWRK\\bin\\VSVIEW32.ocx", "CLSID\\ZelvaneTest.VSVIEW32.ocx", true},
        {"lib\\beta " + name + ".dll", "CLSID\\ZelvaneTest.beta " + name + ".dll", false},
    };
    for (const auto &f : files)
        ASSERT_EQ(f.key, RegisterTestControl(f.relative));
    ASSERT_TRUE(LoadSetupInfo(setup(), {{Entries(99, {files[0].relative, files[1].relative}, {files[2].relative}, {})}}));

    UnregisterStage(g_szInstallDir);
    for (const auto &f : files) {
        SCOPED_TRACE(f.relative);
        EXPECT_EQ(f.stays, KeyExists(f.key, HKEY_CLASSES_ROOT));
        DeleteKeyTree(f.key, HKEY_CLASSES_ROOT);
    }
}

} // namespace
