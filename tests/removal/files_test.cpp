// The component file removal through the real rdsetup.dll: what each file
// entry of a marked component deletes, in the installation directory, the
// Windows and the system directory, and what it must leave.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "testlib.h"

#include <string.h>

using namespace zlvtest;

namespace {

std::string WindowsDir()
{
    char buf[MAX_PATH];
    return std::string(buf, GetWindowsDirectoryA(buf, sizeof buf));
}

std::string SystemDir()
{
    char buf[MAX_PATH];
    return std::string(buf, GetSystemDirectoryA(buf, sizeof buf));
}

// The protected libraries of the system directory, whatever happens: real
// ones are copied aside and put back if they go, missing ones get a decoy
// that is removed afterwards.
class ProtectedLibraries {
public:
    explicit ProtectedLibraries(const std::string &backupDir) : backup_(backupDir)
    {
        MakeDirs(backup_);
        for (const char *name : {"msvcrt.dll", "odbcjt32.dll", "mfc40.dll"}) {
            std::string path = SystemDir() + "\\" + name;
            bool real = PathExists(path);
            if (real)
                EXPECT_TRUE(CopyFileA(path.c_str(), (backup_ + "\\" + name).c_str(), FALSE)) << path;
            else
                EXPECT_TRUE(WriteTextFile(path, "decoy")) << path;
            entries_.push_back({path, name, real});
        }
    }
    ~ProtectedLibraries()
    {
        for (const Entry &e : entries_) {
            if (!e.real) {
                DeleteFileA(e.path.c_str());
            } else if (!PathExists(e.path)) {
                CopyFileA((backup_ + "\\" + e.name).c_str(), e.path.c_str(), FALSE);
                ADD_FAILURE() << e.path << " was deleted (put back)";
            }
        }
    }
    bool AllThere() const
    {
        for (const Entry &e : entries_) {
            if (!PathExists(e.path))
                return false;
        }
        return true;
    }

private:
    struct Entry {
        std::string path, name;
        bool real;
    };
    std::string backup_;
    std::vector<Entry> entries_;
};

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
    std::vector<std::string> Run(const std::string &installDir)
    {
        StdoutCapture capture;
        DeleteComponentFiles(installDir.c_str());
        std::vector<std::string> lines;
        EXPECT_TRUE(SplitLines(capture.Finish(), &lines));
        return lines;
    }
};

TEST_F(FilesTest, DestinationTable)
{
    const std::string win = WindowsDir(), sys = SystemDir();
    const std::string sysSub = sys.substr(win.size() + 1); // "system32"
    const std::string u = "zlvrm-" + name;
    ProtectedLibraries libs(root + "\\backup");

    const std::string winFile = Outside(win, u + ".ini");
    const std::string sysFile = Outside(sys, u + ".dll");
    const std::string winDecoy = Outside(win, u + "-lower.ini");
    const std::string sysDecoy = Outside(sys, u + "-lower.dll");
    ASSERT_FALSE(PathExists(win + "\\msvcrt.dll")) << "the prefix has a msvcrt.dll in its Windows folder";
    const std::string winMsvcrt = Outside(win, "msvcrt.dll");
    for (const char *f : {"\\bin\\a.ocx", "\\bin\\msvcrt.dll", "\\windir\\" , "\\WinSysDir\\", "\\twice.dat",
                          "\\unmarked\\u.dat", "\\other\\m.dat"}) {
        std::string p = inst + f;
        if (p.back() == '\\')
            p += std::string(f) == "\\windir\\" ? u + "-lower.ini" : u + "-lower.dll";
        ASSERT_TRUE(WriteTextFile(p, "x")) << p;
    }
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));

    const InfGroups groups = {
        {{99,
          {},
          {},
          {{"WINDIR", u + ".ini"},
           {"WINSYSDIR", u + ".dll"},
           {"bin", "a.ocx"},
           {"windir", u + "-lower.ini"},
           {"WinSysDir", u + "-lower.dll"},
           {"WINSYSDIR", "msvcrt.dll"},
           {"WINSYSDIR", "MSVCRT.DLL"},
           {"WINSYSDIR", "msvcrt.dll."},
           {"WINSYSDIR", "msvcrt.dll "},
           {"WINSYSDIR", "msvcrt.dll\\."},
           {"WINSYSDIR", "Odbcjt32.dll"},
           {"WINSYSDIR", "mfc40.DLL"},
           {"WINDIR", sysSub + "\\msvcrt.dll"},
           {"WINDIR", sysSub + "\\msvcrt.dll\\."},
           {"WINDIR", "msvcrt.dll"},
           {"bin", "msvcrt.dll"},
           {"gone", "already.dat"},
           {".", "twice.dat"}}},
         {0, {}, {}, {{"unmarked", "u.dat"}, {"WINSYSDIR", u + ".dll"}}}},
        {{98, {}, {}, {{"other", "m.dat"}}}, {99, {}, {}, {{".", "twice.dat"}}}},
    };
    ASSERT_TRUE(LoadSetupInfo(setup, groups));

    std::vector<std::string> lines = Run(inst);
    const std::vector<std::string> want = {
        winFile,
        sysFile,
        inst + "\\bin\\a.ocx",
        inst + "\\windir\\" + u + "-lower.ini",
        inst + "\\WinSysDir\\" + u + "-lower.dll",
        winMsvcrt,
        inst + "\\bin\\msvcrt.dll",
        inst + "\\gone\\already.dat",
        inst + "\\.\\twice.dat",
        inst + "\\.\\twice.dat",
    };
    EXPECT_EQ(want, lines);
    for (const std::string &p : want)
        EXPECT_FALSE(PathExists(p)) << p;
    // Keywords in other letter case name subdirectories, not these.
    EXPECT_TRUE(PathExists(winDecoy));
    EXPECT_TRUE(PathExists(sysDecoy));
    EXPECT_TRUE(libs.AllThere());
    EXPECT_TRUE(PathExists(inst + "\\unmarked\\u.dat"));
    EXPECT_TRUE(PathExists(inst + "\\other\\m.dat"));
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));
    EXPECT_EQ((std::vector<int>{99, 0, 98, 99}), ReadMarks());
}

TEST_F(FilesTest, InstallationDirectoryEndingInSeparator)
{
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "x"));
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(LoadSetupInfo(setup, {{{99, {}, {}, {{"bin", "a.ocx"}}}}}));
    EXPECT_EQ(std::vector<std::string>({inst + "\\\\bin\\a.ocx"}), Run(inst + "\\"));
    EXPECT_FALSE(PathExists(inst + "\\bin\\a.ocx"));
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));
}

TEST_F(FilesTest, NoMarkedComponentOnlyTheTraceFileGoes)
{
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "x"));
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(LoadSetupInfo(setup, {{{0, {}, {}, {{"bin", "a.ocx"}}}, {98, {}, {}, {{"bin", "a.ocx"}}}}}));
    EXPECT_TRUE(Run(inst).empty());
    EXPECT_TRUE(PathExists(inst + "\\bin\\a.ocx"));
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));

    SCOPED_TRACE("an empty setup information");
    ASSERT_TRUE(WriteTextFile(inst + "\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(LoadSetupInfo(setup, {}));
    EXPECT_TRUE(Run(inst).empty());
    EXPECT_FALSE(PathExists(inst + "\\zlvtrace.trc"));
}

// Entries that climb out of their directory are passed over untraced; the
// decoy at the place each would reach stays, and the walk goes on.
TEST_F(FilesTest, EscapesLeaveTheirDecoys)
{
    const std::string win = WindowsDir(), sys = SystemDir();
    const std::string u = "zlvrm-" + name;
    const std::string rootDecoy = Outside("C:", u + ".txt");  // C:\ reached from the Windows directory
    const std::string winDecoy = Outside(win, u + ".txt");    // reached from the system directory
    ASSERT_TRUE(WriteTextFile(root + "\\decoy.txt", "d"));      // reached from the installation directory
    ASSERT_TRUE(WriteTextFile(root + "\\outside\\victim.dll", "v"));
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "a"));
    ASSERT_TRUE(WriteTextFile(inst + "\\last.dat", "l"));
    ASSERT_TRUE(MakeDirs(inst + "\\sub"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\linked"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\sub\\linked2"));

    const InfGroups groups = {{{99,
                                {},
                                {},
                                {{"..", "decoy.txt"},
                                 {"bin", "..\\..\\decoy.txt"},
                                 {"bin\\..\\..", "decoy.txt"},
                                 {"...", "decoy.txt"},
                                 {".. ", "decoy.txt"},
                                 {"bin/../..", "decoy.txt"},
                                 {"WINDIR", "..\\" + u + ".txt"},
                                 {"WINSYSDIR", "..\\" + u + ".txt"},
                                 {"WINSYSDIR", "...\\" + u + ".txt"},
                                 {root, "decoy.txt"},
                                 {"bin", "a.ocx:stream"},
                                 {"bin", "a.ocx::$DATA"},
                                 {"bin", "CON"},
                                 {"linked", "victim.dll"},
                                 {"sub\\linked2", "victim.dll"},
                                 {".", "last.dat"}}}}};
    ASSERT_TRUE(LoadSetupInfo(setup, groups));

    EXPECT_EQ(std::vector<std::string>({inst + "\\.\\last.dat"}), Run(inst));
    EXPECT_FALSE(PathExists(inst + "\\last.dat"));
    EXPECT_TRUE(PathExists(rootDecoy));
    EXPECT_TRUE(PathExists(winDecoy));
    EXPECT_TRUE(PathExists(root + "\\decoy.txt"));
    EXPECT_TRUE(PathExists(root + "\\outside\\victim.dll"));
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
    ASSERT_TRUE(LoadSetupInfo(setup, {{{99, {}, {}, {{keyword, "abcdefgh"}, {keyword, "abcd"}, {keyword, "ab"}}}}}));
    EXPECT_EQ(std::vector<std::string>({inst + "\\" + keyword + "\\ab"}), Run(inst));
    EXPECT_TRUE(PathExists(cut));
    EXPECT_FALSE(PathExists(inst + "\\" + keyword + "\\ab"));
}

} // namespace
