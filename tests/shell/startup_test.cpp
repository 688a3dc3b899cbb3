// Start-up: where the setup information is looked for, and the two fatal
// failures with their message boxes and exit code -1.
#include "run_fixture.h"

using namespace zlvtest;
using zlvharness::Outcome;

namespace {

// Exit code -1 as it reads in an unsigned DWORD, the type process exit codes come in.
const DWORD kFatal = 0xFFFFFFFF;

::testing::AssertionResult FatalBox(const Outcome &o, const char *text)
{
    // The checks run in order and the first that fails gives the message, so a missing box is
    // reported as such and not as a wrong caption. The exit code comes last: a wrong one is
    // reported only when the box itself was right.
    if (!o.box.seen)
        return ::testing::AssertionFailure() << "no message box";
    if (o.dialog.seen)
        return ::testing::AssertionFailure() << "the dialog was shown";
    // As the window holds them, in UTF-16: the same in every code page.
    if (o.box.captionW != L"ERROR" || o.box.textW != ProductTextW(text))
        return ::testing::AssertionFailure() << "box \"" << o.box.caption << "\": \"" << o.box.text << "\"";
    if (!o.box.ownedByMainWindow)
        return ::testing::AssertionFailure() << "box not owned by the main window";
    if (o.box.hasIcon)
        return ::testing::AssertionFailure() << "box has an icon";
    // Compares the whole list: a second button fails it as much as a button with another label.
    if (o.box.buttons != std::vector<std::string>{"OK"})
        return ::testing::AssertionFailure() << "box has " << o.box.buttons.size() << " buttons";
    if (o.exitCode != kFatal)
        return ::testing::AssertionFailure() << "exit code " << o.exitCode;
    return ::testing::AssertionSuccess();
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class StartupTest : public ProgramTest {};

TEST_F(StartupTest, SetupInformationThatCannotBeLoadedStopsWithTheBox)
{
    // The rows fail at successive depths: no file, a file with no content, sections without a
    // product key, and last a product key that is there but a group whose section is not.
    const struct {
        const char *name;
        const char *inf; // nullptr: no zlsetup.inf at all
    } cases[] = {
        {"no zlsetup.inf", nullptr},
        {"empty file", ""},
        {"no product key", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Groups]\r\n"},
        {"group naming a missing section",
         "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Setup]\r\nProductKey=\"\\Software\\Korvath\\Zelvane 1.0\"\r\n"
         "[Groups]\r\nGroup=Nowhere\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before wrote, or the nullptr case would find it. The result is not
        // checked, since there may be no file to delete.
        DeleteFileA((startDir + "\\zlsetup.inf").c_str());
        if (c.inf)
            WriteInf(c.inf);
        // The installation is good in each case, so that only the setup information can be the
        // cause of the box.
        Install(installDir, {"\\Components\\Engine"});
        // Cancel is what the harness would press if the dialog came up after all: a start wrongly
        // accepted then fails in FatalBox without uninstalling anything.
        Outcome o = Run(zlvharness::kPressCancel);
        EXPECT_TRUE(FatalBox(o, kBoxSetupInfo));
        EXPECT_TRUE(o.mainWindowSeen);
    }
}

TEST_F(StartupTest, InstallationThatCannotBeFoundStopsWithTheBox)
{
    // 251 characters, 254 with "C:\" before them. The case below adds "q" for 255, which with the
    // terminating zero needs 256 bytes, one more than the longest path accepted in
    // AcceptedInstallationPathsAreShownWhole.
    const std::string longest(254 - 3, 'p');
    struct Case {
        const char *name;
        // The two flags tell an absent key, an absent value and an empty value apart. The path is
        // written only when value is true, so the "" of the first two cases never reaches the
        // registry.
        bool installationKey;
        bool value;
        std::string path;
    };
    const Case cases[] = {
        {"no installation key", false, false, ""},
        {"no ZLV Path value", true, false, ""},
        {"255 characters do not fit", true, true, "C:\\" + longest + "q"},
        {"empty path", true, true, ""},
        {"relative path", true, true, "Zelvane"},
        {"drive-relative path", true, true, "C:Zelvane"},
        {"root-relative path", true, true, "\\Zelvane"},
        {"device namespace", true, true, "\\\\?\\C:\\Zelvane"},
        {"device path", true, true, "\\\\.\\C:\\Zelvane"},
        {"UNC without share", true, true, "\\\\server"},
        // "/" separates as "\\" does: these are the same forms with it.
        {"drive-relative path with forward slashes", true, true, "C:Zelvane/bin"},
        {"root-relative path with a forward slash", true, true, "/Zelvane"},
        {"device namespace with forward slashes", true, true, "//?/C:/Zelvane"},
        {"device path with forward slashes", true, true, "//./C:/Zelvane"},
        {"device path with mixed separators", true, true, "\\\\./C:\\Zelvane"},
        {"UNC without share, forward slashes", true, true, "//server/"},
    };
    // A good zlsetup.inf for all the cases: the start must get past it to fail on the
    // installation, with the other box text.
    WriteSampleInf();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The key and value of the case before must go, or "no ZLV Path value" and its like could
        // pass or fail on leftovers.
        DeleteKeyTree(kProductKey);
        // Made directly and not with Install, which would also write "ZLV Path". The component is
        // there in each case, so only the path or its key is at fault.
        ASSERT_TRUE(CreateKey(std::string(kProductKey) + "\\Components\\Engine"));
        if (c.installationKey) {
            ASSERT_TRUE(CreateKey(kInstallationKey));
        }
        if (c.value) {
            ASSERT_TRUE(SetStringValue(kInstallationKey, "ZLV Path", c.path));
        }
        EXPECT_TRUE(FatalBox(Run(zlvharness::kPressCancel), kBoxInstallation));
    }
}

TEST_F(StartupTest, UnterminatedPathFillingTheBufferIsRefused)
{
    WriteSampleInf();
    // 3 + 252 = 255 bytes, stored without a terminating zero because raw.size() does not count
    // one. The data alone is as long as the longest accepted path with its zero, which leaves no
    // byte to end the string.
    std::string raw = "C:\\" + std::string(255 - 3, 'r');
    ASSERT_TRUE(SetRawValue(kInstallationKey, "ZLV Path", REG_SZ, raw.data(), (DWORD)raw.size()));
    EXPECT_TRUE(FatalBox(Run(zlvharness::kPressCancel), kBoxInstallation));
}

// "ZLV Path" is a path only as a string: the bytes of another type are no
// text of the code page at all. REG_EXPAND_SZ is taken as it stands,
// unexpanded.
TEST_F(StartupTest, ZlvPathMustBeAString)
{
    const std::string path = installDir;
    // The zero is appended as a one-character string, because a "\0" literal would be taken as an
    // empty C string and add nothing.
    const std::string withZero = path + std::string(1, '\0');
    // The REG_BINARY and REG_NONE rows hold the same bytes as the accepted REG_SZ row, so the type
    // alone decides. The variable's row would become an absolute path if it were expanded; its
    // refusal shows that it is not.
    const struct {
        const char *name;
        DWORD type;
        std::string bytes;
        bool found;
    } cases[] = {
        {"REG_SZ", REG_SZ, withZero, true},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, withZero, true},
        {"REG_EXPAND_SZ with a variable, unexpanded: no absolute path", REG_EXPAND_SZ,
         "%SystemDrive%\\Zelvane" + std::string(1, '\0'), false},
        {"REG_BINARY holding the path and its zero", REG_BINARY, withZero, false},
        {"REG_MULTI_SZ holding the path", REG_MULTI_SZ, withZero + std::string(1, '\0'), false},
        {"REG_NONE holding the path", REG_NONE, withZero, false},
    };
    WriteSampleInf();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Writes a plain good path first; the next line then replaces it with the type and bytes
        // of the case.
        Install(installDir, {"\\Components\\Engine"});
        ASSERT_TRUE(SetRawValue(kInstallationKey, "ZLV Path", c.type, c.bytes.data(), (DWORD)c.bytes.size()));
        Outcome o = Run(zlvharness::kPressCancel);
        if (c.found) {
            ASSERT_TRUE(o.dialog.seen) << o.box.text;
            EXPECT_EQ(path, o.dialog.installDir);
            EXPECT_EQ(0u, o.exitCode);
        } else {
            EXPECT_TRUE(FatalBox(o, kBoxInstallation));
        }
    }
}

TEST_F(StartupTest, AcceptedInstallationPathsAreShownWhole)
{
    // The first path is 3 + 251 = 254 characters, the upper neighbour of the 255 refused above.
    // The others check that the dialog shows separators and a trailing backslash unchanged.
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"254 characters with the terminator filling 255 bytes", "C:\\" + std::string(254 - 3, 'w')},
        {"UNC path", "\\\\server\\share\\Zelvane"},
        {"trailing backslash", "C:\\Program Files\\Korvath\\Zelvane\\"},
        // Shown as stored, "/" and all.
        {"forward slashes", "C:/Program Files/Korvath/Zelvane"},
        {"mixed separators", "C:/Program Files\\Korvath/Zelvane"},
        {"UNC path with forward slashes", "//server/share/Zelvane"},
    };
    WriteSampleInf();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No component keys: the dialog must come up even with nothing installed. The paths are
        // not created either, so being accepted depends on their form and not on a folder being
        // there.
        Install(c.path, {});
        Outcome o = Run(zlvharness::kPressCancel);
        ASSERT_TRUE(o.dialog.seen);
        EXPECT_EQ(c.path, o.dialog.installDir);
        EXPECT_EQ(0u, o.exitCode);
    }
}

TEST_F(StartupTest, SetupInformationIsLookedForInTheCurrentDirectoryOnly)
{
    // A program folder with its own good zlsetup.inf, started from an empty folder.
    std::string prog = root + "\\prog";
    ASSERT_TRUE(MakeDirs(prog));
    ASSERT_TRUE(CopyFileA(Exe().c_str(), (prog + "\\zlvuninst.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((BinDir() + "\\rdsetup.dll").c_str(), (prog + "\\rdsetup.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((BinDir() + "\\samples\\zlsetup.inf").c_str(), (prog + "\\zlsetup.inf").c_str(), FALSE));
    Install(installDir, {"\\Components\\Engine"});
    // The only zlsetup.inf lies beside the program, while the current directory has none: finding
    // it by the program's own path would show the dialog instead of the box.
    Outcome o = zlvharness::RunUninstaller(prog + "\\zlvuninst.exe", startDir, "", zlvharness::kPressCancel);
    EXPECT_TRUE(FatalBox(o, kBoxSetupInfo));

    // The same program and registry again, with only the file in the start directory added, so
    // that file must be what turns the box into the dialog.
    WriteSampleInf();
    o = zlvharness::RunUninstaller(prog + "\\zlvuninst.exe", startDir, "", zlvharness::kPressCancel);
    ASSERT_TRUE(o.dialog.seen);
    EXPECT_EQ(std::vector<std::string>{"Engine - Calculation engine"}, o.dialog.items);
}

// The root is the one current directory that already ends in a backslash, so the file name is
// joined to it differently than to any other folder.
TEST_F(StartupTest, StartAtTheRootOfADrive)
{
    // T: is the prefix's spare drive, a folder of its own.
    WipeFolder("T:\\zlsetup.inf");
    ASSERT_TRUE(CopyFileA((BinDir() + "\\samples\\zlsetup.inf").c_str(), "T:\\zlsetup.inf", FALSE));
    Install(installDir, {"\\Components\\Report"});
    Outcome o = zlvharness::RunUninstaller(Exe(), "T:\\", "", zlvharness::kPressCancel);
    // Removed before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the file on the drive.
    WipeFolder("T:\\zlsetup.inf");
    ASSERT_TRUE(o.dialog.seen);
    EXPECT_EQ(std::vector<std::string>{"Report tools - "}, o.dialog.items);
    EXPECT_EQ(0u, o.exitCode);
}

TEST_F(StartupTest, StartDirectoryTooLongForTheSetupPathStopsWithTheBox)
{
    // 243 characters leave room for "\zlsetup.inf" in 256 bytes; 244 do not.
    std::string base = root + "\\";
    for (size_t want : {243u, 244u}) {
        SCOPED_TRACE(want);
        std::string dir = base;
        while (dir.size() < want) {
            size_t left = want - dir.size();
            // Folder names of 50 characters until 60 or fewer are left, which the last name takes
            // whole. With 61 left, 50 and a backslash leave 10, so the path never ends in a
            // separator and comes to exactly the wanted length.
            size_t part = left > 60 ? 50 : left;
            dir += std::string(part, 'd');
            if (dir.size() < want)
                dir += "\\";
        }
        ASSERT_EQ(want, dir.size());
        ASSERT_TRUE(MakeDirs(dir));
        // Even the longer path, 244 + 12 = 256 characters, is under the 260 of MAX_PATH, so the
        // file does exist there and the box comes from the program's own limit.
        ASSERT_TRUE(CopyFileA((BinDir() + "\\samples\\zlsetup.inf").c_str(), (dir + "\\zlsetup.inf").c_str(), FALSE));
        Install(installDir, {});
        Outcome o = zlvharness::RunUninstaller(Exe(), dir, "", zlvharness::kPressCancel);
        if (want == 243) {
            EXPECT_TRUE(o.dialog.seen);
            EXPECT_EQ(0u, o.exitCode);
        } else {
            EXPECT_TRUE(FatalBox(o, kBoxSetupInfo));
        }
    }
}

} // namespace
