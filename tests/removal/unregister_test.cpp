// The control unregistration through the real rdsetup.dll, with a stand-in
// registration tool that logs each command line, and once with Wine's own
// regsvr32.exe and a control that removes its registration slowly.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "setupinfo.h"
#include "shell.h"
#include "testlib.h"

#include <stdio.h>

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
        ASSERT_TRUE(CopyFileA((BinDir() + "\\fakeregsvr32\\regsvr32.exe").c_str(), (dir + "\\regsvr32.exe").c_str(),
                              FALSE));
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
};

// Per marked component its controls, then its libraries, in the library's
// order; each start finished before the stage returns.
TEST_F(UnregisterTest, MarkedComponentsInOrder)
{
    PlaceFakeTool(start);
    const InfGroups groups = {
        {{99,
          {"bin\\a.ocx", "ZLVRMWRK\\bin\\VSVIEW32.ocx", "zlvrmwrk\\bin\\vsview32.ocx", "\\ZLVRMWRK\\bin\\VSVIEW32.ocx"},
          {"lib\\one.dll", "ZLVRMWRK\\bin\\VSVIEW32.ocx"},
          {{"bin", "a.ocx"}}},
         {0, {"unmarked.ocx"}, {"unmarked.dll"}, {}},
         {98, {"other.ocx"}, {"other.dll"}, {}}},
        {{99, {}, {}, {}}, {99, {"g1\\c.ocx"}, {"g1\\c.dll"}, {}}},
    };
    ASSERT_TRUE(LoadSetupInfo(setup(), groups));

    UnregisterComponentControls();
    const std::vector<std::string> want = {
        Command(start, inst + "\\bin\\a.ocx"),
        Command(start, inst + "\\zlvrmwrk\\bin\\vsview32.ocx"),
        Command(start, inst + "\\\\ZLVRMWRK\\bin\\VSVIEW32.ocx"),
        Command(start, inst + "\\lib\\one.dll"),
        Command(start, inst + "\\ZLVRMWRK\\bin\\VSVIEW32.ocx"),
        Command(start, inst + "\\g1\\c.ocx"),
        Command(start, inst + "\\g1\\c.dll"),
    };
    EXPECT_EQ(want, Logged(start));
    EXPECT_EQ((std::vector<int>{99, 0, 98, 99, 99}), ReadMarks());
    EXPECT_EQ((DWORD)sizeof(STARTUPINFOA), g_StartupInfo.cb);
    EXPECT_EQ(SW_SHOWDEFAULT, g_StartupInfo.wShowWindow);
    EXPECT_EQ(0u, g_StartupInfo.dwFlags);
}

// Entries that climb out of the installation directory, or whose path or
// command line does not fit, start no tool; the walk goes on.
TEST_F(UnregisterTest, EntriesPassedOver)
{
    PlaceFakeTool(start);
    ASSERT_TRUE(MakeDirs(root + "\\outside"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\linked"));
    const std::string tool = start + "\\regsvr32.exe";
    // Full path of 259 characters: it fits, the command line does not.
    const std::string fitsPathOnly(CB_FILE_PATH - 1 - inst.size() - 1, 'p');
    // The longest full path whose command line still fits.
    const std::string fitsBoth(CB_COMMAND_LINE - 1 - (tool.size() + 2) - 7 - 2 - inst.size() - 1, 'q');
    const InfGroups groups = {{{99,
                                {"..\\outside\\x.ocx", "bin\\..\\..\\x.ocx", "...\\x.ocx", "C:\\windows\\x.ocx",
                                 "bin\\x.ocx:stream", "linked\\x.ocx", "bin\\a\"b.ocx", "bin\\",
                                 std::string(CB_FILE_PATH - inst.size() - 1, 'x'), fitsPathOnly, fitsBoth},
                                {"..\\x.dll", "linked\\x.dll", "lib\\ok.dll"},
                                {}}}};
    ASSERT_TRUE(LoadSetupInfo(setup(), groups));

    UnregisterComponentControls();
    EXPECT_EQ(std::vector<std::string>({Command(start, inst + "\\" + fitsBoth), Command(start, inst + "\\lib\\ok.dll")}),
              Logged(start));
}

// Without a tool in the start directory every start fails unnoticed and the
// walk still runs to its end. No other regsvr32.exe is searched for: not the
// one in the current directory, not the system's.
TEST_F(UnregisterTest, NoToolInTheStartDirectory)
{
    const std::string elsewhere = root + "\\current";
    ASSERT_TRUE(MakeDirs(elsewhere));
    PlaceFakeTool(elsewhere);
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
    ASSERT_TRUE(LoadSetupInfo(setup(), {{{99, {"bin\\a.ocx"}, {"bin\\b.dll"}, {}}}, {{99, {"c.ocx"}, {}, {}}}}));

    UnregisterComponentControls();
    SetCurrentDirectoryA(before);
    EXPECT_FALSE(PathExists(elsewhere + "\\regsvr32.log"));
    EXPECT_EQ(0, InfNextGroup()) << "the walk stopped before the last group";
}

// A drive's root as start directory: two separators in a row, used as they stand.
TEST_F(UnregisterTest, StartDirectoryAtADrivesRoot)
{
    WipeFolder("T:\\regsvr32.exe");
    WipeFolder("T:\\regsvr32.log");
    WipeFolder("T:\\regsvr32.seen");
    PlaceFakeTool("T:");
    SetDirectories("T:\\", inst);
    ASSERT_TRUE(LoadSetupInfo(setup(), {{{99, {"bin\\a.ocx"}, {}, {}}}}));

    UnregisterComponentControls();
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
    const std::string control = BinDir() + "\\testcontrol\\testcontrol.dll";
    const struct {
        std::string relative;
        std::string key;
        bool stays;
    } files[] = {
        {"bin\\alpha " + name + ".ocx", "CLSID\\ZelvaneTest.alpha " + name + ".ocx", false},
        {"ZLVRMWRK\\bin\\VSVIEW32.ocx", "CLSID\\ZelvaneTest.VSVIEW32.ocx", true},
        {"lib\\beta " + name + ".dll", "CLSID\\ZelvaneTest.beta " + name + ".dll", false},
    };
    for (const auto &f : files) {
        DeleteKeyTree(f.key, HKEY_CLASSES_ROOT);
        std::string path = inst + "\\" + f.relative;
        ASSERT_TRUE(MakeDirs(path.substr(0, path.find_last_of('\\'))));
        ASSERT_TRUE(CopyFileA(control.c_str(), path.c_str(), FALSE)) << path;
        HMODULE h = LoadLibraryA(path.c_str());
        ASSERT_TRUE(h != NULL) << path;
        typedef HRESULT(WINAPI * Register)(void);
        Register reg = (Register)(void *)GetProcAddress(h, "DllRegisterServer");
        ASSERT_TRUE(reg != NULL);
        EXPECT_EQ(S_OK, reg());
        FreeLibrary(h);
        ASSERT_TRUE(KeyExists(f.key, HKEY_CLASSES_ROOT)) << f.key;
    }
    ASSERT_TRUE(LoadSetupInfo(setup(), {{{99, {files[0].relative, files[1].relative}, {files[2].relative}, {}}}}));

    UnregisterComponentControls();
    for (const auto &f : files) {
        SCOPED_TRACE(f.relative);
        EXPECT_EQ(f.stays, KeyExists(f.key, HKEY_CLASSES_ROOT));
        DeleteKeyTree(f.key, HKEY_CLASSES_ROOT);
    }
}

} // namespace
