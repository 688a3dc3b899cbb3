// The snapshot sees what it must: the registry's export agrees with a walk
// key by key, and changes anywhere (the Windows folders included, after
// their digests are kept) are named; the difference names every kind of fault.
#include "snapshot.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace zlvtest;
using zlvsnap::Snapshot;
using zlvsnap::UnexpectedChanges;

namespace {

// Relative to HKEY_LOCAL_MACHINE and 30 characters long. The export test hangs three names of 200
// characters below it to get its long path.
const char kKey[] = "Software\\ZelvaneTests\\Snapshot";

// With nothing in gone, every difference between the two snapshots comes back as a fault.
std::vector<std::string> Faults(const Snapshot &a, const Snapshot &b, const std::vector<std::string> &gone = {})
{
    return UnexpectedChanges(a, b, gone);
}

// Each test starts from an empty folder and a missing registry key. Traces of a run that broke off
// would otherwise change what the next one finds.
class SnapshotTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override
    {
        DeleteKeyTree(kKey);
        dir = MakeTestFolder("snapshot");
    }
    // Runs after a failed ASSERT too, so it cannot know how far the test got. Each step therefore
    // has to bear its target being gone already: WipeFolder returns at once then, and the result
    // of DeleteFileA is ignored.
    void TearDown() override
    {
        DeleteKeyTree(kKey);
        WipeFolder(dir);
        DeleteFileA("C:\\windows\\zlvsnapshot-probe.ini");
        WipeFolder("T:\\zlvsnapshot");
    }
};

TEST_F(SnapshotTest, RegistryExportAgreesWithAWalkKeyByKey)
{
    // Values of every kind, a name the ANSI code page cannot spell, a path past 511 characters.
    ASSERT_TRUE(SetStringValue(kKey, "", "default"));
    DWORD dw = 7;
    ASSERT_TRUE(SetRawValue(kKey, "Number", REG_DWORD, &dw, sizeof dw));
    // Five bytes: "a" and "b" with their zeros, then the zero that closes the list. The literal's
    // own sixth byte is left out.
    ASSERT_TRUE(SetRawValue(kKey, "List", REG_MULTI_SZ, "a\0b\0\0", 5));
    // Eight characters and the closing zero. The variable must be recorded as it is spelled, not
    // expanded.
    ASSERT_TRUE(SetRawValue(kKey, "Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9));
    // The registry does not check data against its type, so a REG_DWORD of three bytes is a legal
    // value that both readers must report alike.
    ASSERT_TRUE(SetRawValue(kKey, "Odd size", REG_DWORD, "abc", 3));
    ASSERT_TRUE(SetRawValue(kKey, "Empty", REG_BINARY, "", 0));
    std::string big(3000, '\x7f');
    ASSERT_TRUE(SetRawValue(kKey, "Quote \" and \\ [x]", REG_BINARY, big.data(), (DWORD)big.size()));
    HKEY h;
    // U+4E2D in 1252; the double-byte code pages have it, and lack a Thai letter.
    const std::wstring lacked = FirstLacked({L"\x4E2D", L"\x0E01"});
    // Without this check an empty result would create a key named just " [b]", and the lookup of
    // "? [b]" below would fail for the wrong reason.
    ASSERT_NE(L"", lacked);
    // The wide call is needed here: the ANSI one could not pass on a character that the code page
    // lacks.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\ZelvaneTests\\Snapshot\\" + lacked + L" [b]").c_str(), 0,
                              NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL));
    // The name holds an accented letter, a tab and a line feed. The data is three characters and a
    // closing zero at two bytes each, which makes the 8.
    RegSetValueExW(h, L"\x00e9\t\n", 0, REG_SZ, (const BYTE *)L"\x4E2D\"\\", 8);
    RegCloseKey(h);
    HKEY parent;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &parent));
    // Goes down one level at a time, each key created relative to its parent's handle, so no call
    // gets more than a 200-character name. The path ends at 30 + 3 * 201 = 633 characters. A
    // parent is closed once its child is open, and the last handle after the loop.
    for (int i = 0; i < 3; ++i) {
        HKEY child;
        std::string name(200, (char)('a' + i));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parent, name.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &child, NULL));
        RegCloseKey(parent);
        parent = child;
    }
    RegCloseKey(parent);

    Snapshot exported, walked;
    ASSERT_TRUE(zlvsnap::ExportRegistry(&exported));
    zlvsnap::WalkRegistry(&walked);
    // The walk stands as "before" and the export as "after": "went" names an entry that the export
    // lacks, "appeared" one that only the export has.
    std::vector<std::string> faults = Faults(walked, exported);
    EXPECT_TRUE(faults.empty()) << "export differs from a walk:\n" << zlvsnap::Report(faults);
    // Counted apart from UnexpectedChanges, so an entry that the comparison itself overlooks still
    // shows.
    EXPECT_EQ(walked.entries.size(), exported.entries.size());
    EXPECT_TRUE(exported.entries.count("HKLM\\Software\\ZelvaneTests\\Snapshot @ Quote \" and \\ [x]"));
    // The character outside the code page is recorded as "?", since entry names are ANSI text.
    EXPECT_TRUE(exported.entries.count("HKLM\\Software\\ZelvaneTests\\Snapshot\\? [b]"));
    // Two empty results would agree as well. The floor proves that a real registry was read.
    EXPECT_GT(exported.entries.size(), 1000u);
}

// The tests below rest on this: if two snapshots in a row differed by themselves, no fault could
// be laid to the program under test. The second one also runs on the digests kept from the first.
TEST_F(SnapshotTest, AQuietMachineGivesEqualSnapshots)
{
    Snapshot a = zlvsnap::TakeSnapshot();
    Snapshot b = zlvsnap::TakeSnapshot();
    std::vector<std::string> faults = Faults(a, b);
    EXPECT_TRUE(faults.empty()) << zlvsnap::Report(faults);
    // Both drives and both trees are there.
    EXPECT_TRUE(a.entries.count("C:\\windows\\system32"));
    EXPECT_TRUE(a.entries.count("C:\\zlvtests\\snapshot"));
    EXPECT_TRUE(a.entries.count("HKLM\\Software\\Microsoft"));
    EXPECT_TRUE(a.entries.count("HKCR\\CLSID"));
}

// Each step is compared with the snapshot just before it, so exactly one fault is due each time.
// The first snapshot fills the store of digests, and the later ones must still notice a file that
// is new, rewritten, hidden or deleted.
TEST_F(SnapshotTest, ChangesInTheWindowsFolderAreSeenOnceItsDigestsAreKept)
{
    const std::string probe = "C:\\windows\\zlvsnapshot-probe.ini";
    Snapshot pristine = zlvsnap::TakeSnapshot();
    ASSERT_TRUE(WriteTextFile(probe, "[a]\r\nb=1\r\n"));
    Snapshot created = zlvsnap::TakeSnapshot();
    EXPECT_EQ(std::vector<std::string>{"appeared: " + probe}, Faults(pristine, created));

    // Same size, other bytes.
    Sleep(20);
    // The text is 10 bytes both times, so only the file's times can tell that the kept digest is
    // out of date. The pause before it makes sure that they move on.
    ASSERT_TRUE(WriteTextFile(probe, "[a]\r\nb=2\r\n"));
    Snapshot rewritten = zlvsnap::TakeSnapshot();
    std::vector<std::string> faults = Faults(created, rewritten);
    ASSERT_EQ(1u, faults.size()) << zlvsnap::Report(faults);
    // Only the start of the line is compared, up to the digest, whose value the test does not
    // predict. 0x20 is the archive attribute.
    EXPECT_EQ(0u, faults[0].find("changed:  " + probe + " (file a=0x20 n=10 d="));

    ASSERT_TRUE(SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Snapshot hidden = zlvsnap::TakeSnapshot();
    faults = Faults(rewritten, hidden);
    ASSERT_EQ(1u, faults.size()) << zlvsnap::Report(faults);
    // Wine keeps FILE_ATTRIBUTE_ARCHIVE beside the hidden bit.
    EXPECT_NE(std::string::npos, faults[0].find("-> file a=0x22 ")) << faults[0];

    ASSERT_TRUE(SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileA(probe.c_str()));
    Snapshot deleted = zlvsnap::TakeSnapshot();
    EXPECT_EQ(std::vector<std::string>{"went:     " + probe}, Faults(hidden, deleted));
    // Creating and deleting a file touches the folder around it. Nothing that stays altered by
    // this, such as the folder's write time, may be part of an entry.
    EXPECT_TRUE(Faults(pristine, deleted).empty());

    // A pristine folder of the system going is seen too.
    const std::string fonts = "C:\\windows\\Fonts";
    ASSERT_TRUE(IsDirectory(fonts));
    Snapshot withFonts = zlvsnap::TakeSnapshot();
    Snapshot withoutFonts = withFonts;
    // The real folder is left alone and only its entry is taken out of a copy. The entries below
    // it stay in both snapshots, so one fault is expected and not one for each font.
    withoutFonts.entries.erase(fonts);
    EXPECT_EQ(std::vector<std::string>{"went:     " + fonts}, Faults(withFonts, withoutFonts));
}

TEST_F(SnapshotTest, DriveTLinksAndLongPathsAreSeen)
{
    ASSERT_TRUE(WriteTextFile("T:\\zlvsnapshot\\target\\inside.txt", "behind a link"));
    // The link lies on C: and leads to a folder on T:. Following it would list inside.txt a second
    // time under the link's name.
    ASSERT_TRUE(MakeSymlink("T:\\zlvsnapshot\\target", dir + "\\link"));
    std::wstring longDir =
        L"\\\\?\\C:\\zlvtests\\snapshot\\" + std::wstring(200, L'd') + L"\\" + std::wstring(100, L'e');
    ASSERT_TRUE(CreateDirectoryW(longDir.substr(0, longDir.find_last_of(L'\\')).c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW(longDir.c_str(), NULL));

    Snapshot s = zlvsnap::TakeSnapshot();
    EXPECT_TRUE(s.entries.count("T:\\zlvsnapshot\\target\\inside.txt"));
    // Must be an ASSERT: the operator[] in the next check would insert an empty entry if the link
    // were missing.
    ASSERT_TRUE(s.entries.count(dir + "\\link"));
    // The reparse point attribute is 0x400, and a link to a folder may add 0x10 for a directory,
    // so only the leading digit is fixed.
    EXPECT_EQ(0u, s.entries[dir + "\\link"].find("link a=0x4"));
    // Recorded, not followed.
    EXPECT_FALSE(s.entries.count(dir + "\\link\\inside.txt"));
    std::string longName = dir + "\\" + std::string(200, 'd') + "\\" + std::string(100, 'e');
    EXPECT_TRUE(s.entries.count(longName));
    EXPECT_FALSE(s.entries.count("Z:\\"));
    // A list of what is allowed, not of what is forbidden: any name outside the two drives and the
    // four registry roots fails, whatever drive it comes from.
    for (const auto &e : s.entries)
        ASSERT_TRUE(e.first.compare(0, 3, "C:\\") == 0 || e.first.compare(0, 3, "T:\\") == 0 ||
                    e.first.compare(0, 5, "HKLM\\") == 0 || e.first.compare(0, 5, "HKCR\\") == 0 ||
                    e.first.compare(0, 7, "HKLM64\\") == 0 || e.first.compare(0, 7, "HKCR64\\") == 0)
            << e.first;
}

// Only in a 64-bit prefix, where this test runs under WOW64 as the program does.
class SnapshotWow64Test : public SnapshotTest {
  protected:
    const std::string probe32 = "C:\\windows\\system32\\zlvsnapshot-probe.ini";
    // Sysnative is a name that WOW64 offers to 32-bit processes only. It exists in no folder on
    // disk.
    const std::string probe64 = "C:\\windows\\Sysnative\\zlvsnapshot-probe.ini";
    // Not redirected: the native spool folder, under the name a 32-bit program gives it.
    const std::string probeSpool = "C:\\windows\\system32\\spool\\zlvsnapshot-probe.ini";
    void SetUp() override
    {
        SnapshotTest::SetUp();
        Wipe();
    }
    void TearDown() override
    {
        Wipe();
        SnapshotTest::TearDown();
    }
    // Runs before and after each test, and ignores errors because most of these are usually not
    // there.
    void Wipe()
    {
        DeleteFileA(probe32.c_str());
        DeleteFileA(probe64.c_str());
        DeleteFileA(probeSpool.c_str());
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests\\Snapshot32", KEY_WOW64_32KEY, 0);
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests\\Snapshot64", KEY_WOW64_64KEY, 0);
        // After Snapshot64, because RegDeleteKeyExA refuses a key that still has subkeys.
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests", KEY_WOW64_64KEY, 0);
        RegDeleteKeyExA(HKEY_CLASSES_ROOT, "CLSID\\ZelvaneTests.Snapshot", KEY_WOW64_64KEY, 0);
        RegDeleteKeyExA(HKEY_CLASSES_ROOT, "CLSID\\ZelvaneTests.Snapshot", KEY_WOW64_32KEY, 0);
    }
};

// A view of 0 means the process's own, here the 32-bit one. Missing levels are created on the way,
// and a key that already exists counts as success.
bool MakeKeyIn(HKEY root, const char *path, REGSAM view)
{
    HKEY h;
    if (RegCreateKeyExA(root, path, 0, NULL, 0, KEY_ALL_ACCESS | view, NULL, &h, NULL) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

TEST_F(SnapshotWow64Test, BothSystemFoldersAndBothRegistryViewsAreSeen)
{
    BOOL wow64 = FALSE;
    // In a 32-bit prefix this fails rather than skips, so the test has to be left out of such a
    // run.
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64) && wow64) << "not a 64-bit prefix";
    // Made before the first snapshot so that the 32-bit parent does not count as new. The 64-bit
    // view gets no such parent, which is why HKLM64\Software\ZelvaneTests is among the expected
    // entries.
    ASSERT_TRUE(MakeKeyIn(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests", 0));
    Snapshot a = zlvsnap::TakeSnapshot();
    // Two different msvcrt.dll: the 32-bit one where this process loads it from, the native one beside.
    ASSERT_TRUE(a.entries.count("C:\\windows\\system32\\msvcrt.dll"));
    ASSERT_TRUE(a.entries.count("C:\\windows\\Sysnative\\msvcrt.dll"));
    // Different records show that two files were read, not one file under two names.
    EXPECT_NE(a.entries["C:\\windows\\system32\\msvcrt.dll"], a.entries["C:\\windows\\Sysnative\\msvcrt.dll"]);
    EXPECT_TRUE(a.entries.count("HKLM64\\Software\\Microsoft"));
    EXPECT_TRUE(a.entries.count("HKCR64\\CLSID"));
    // Each thing once: no second name for the 32-bit system folder or the 32-bit view.
    for (const auto &e : a.entries) {
        // 19 is the length of the folder's name, so this refuses the folder and everything below
        // it, in any letter case.
        ASSERT_NE(0, _strnicmp(e.first.c_str(), "C:\\windows\\syswow64", 19)) << e.first;
        ASSERT_NE(0, _strnicmp(e.first.c_str(), "HKLM64\\Software\\Wow6432Node", 29)) << e.first;
    }
    EXPECT_FALSE(a.entries.count("C:\\windows\\Sysnative\\spool"));
    EXPECT_TRUE(a.entries.count("C:\\windows\\system32\\spool"));
    EXPECT_TRUE(a.entries.count("C:\\windows\\system32\\drivers\\etc"));

    ASSERT_TRUE(WriteTextFile(probe32, "[32]\r\n"));
    ASSERT_TRUE(WriteTextFile(probe64, "[64]\r\n"));
    ASSERT_TRUE(WriteTextFile(probeSpool, "[spool]\r\n"));
    ASSERT_TRUE(MakeKeyIn(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests\\Snapshot32", 0));
    ASSERT_TRUE(MakeKeyIn(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests\\Snapshot64", KEY_WOW64_64KEY));
    ASSERT_TRUE(MakeKeyIn(HKEY_CLASSES_ROOT, "CLSID\\ZelvaneTests.Snapshot", 0));
    ASSERT_TRUE(MakeKeyIn(HKEY_CLASSES_ROOT, "CLSID\\ZelvaneTests.Snapshot", KEY_WOW64_64KEY));
    // The expected lines follow the byte order of the map: "Sysnative" comes before "system32"
    // because capitals sort first, and "HKCR64" before "HKCR\" because "6" sorts before the
    // backslash.
    Snapshot b = zlvsnap::TakeSnapshot();
    // HKCR's classes live below HKLM\Software\Classes, where each view shows them again.
    EXPECT_EQ((std::vector<std::string>{
                  "appeared: C:\\windows\\Sysnative\\zlvsnapshot-probe.ini",
                  "appeared: C:\\windows\\system32\\spool\\zlvsnapshot-probe.ini",
                  "appeared: C:\\windows\\system32\\zlvsnapshot-probe.ini",
                  "appeared: HKCR64\\CLSID\\ZelvaneTests.Snapshot", "appeared: HKCR\\CLSID\\ZelvaneTests.Snapshot",
                  "appeared: HKLM64\\Software\\Classes\\CLSID\\ZelvaneTests.Snapshot",
                  "appeared: HKLM64\\Software\\Classes\\Wow6432Node\\CLSID\\ZelvaneTests.Snapshot",
                  "appeared: HKLM64\\Software\\ZelvaneTests", "appeared: HKLM64\\Software\\ZelvaneTests\\Snapshot64",
                  "appeared: HKLM\\Software\\ZelvaneTests\\Snapshot32"}),
              Faults(a, b));

    // And each goes from where it is.
    ASSERT_TRUE(DeleteFileA(probe64.c_str()));
    // Only the subkey goes. Its parent stays, so the key accounts for a single line below.
    ASSERT_EQ(ERROR_SUCCESS,
              RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests\\Snapshot64", KEY_WOW64_64KEY, 0));
    Snapshot c = zlvsnap::TakeSnapshot();
    EXPECT_EQ((std::vector<std::string>{"went:     C:\\windows\\Sysnative\\zlvsnapshot-probe.ini",
                                        "went:     HKLM64\\Software\\ZelvaneTests\\Snapshot64"}),
              Faults(b, c));
}

// Works on snapshots written by hand and never looks at the machine, so each kind of fault can be
// set up exactly.
TEST(SnapshotDifference, NamesEveryKindOfFault)
{
    Snapshot before, after;
    before.entries = {{"C:\\a", "dir a=0x10"},
                      {"C:\\a\\b.txt", "file a=0x20 n=1 d=1"},
                      {"C:\\a\\c", "dir a=0x10"},
                      {"C:\\keep.txt", "file a=0x20 n=1 d=1"},
                      {"C:\\edit.txt", "file a=0x20 n=1 d=1"},
                      {"C:\\stays", "dir a=0x10"},
                      {"HKLM\\Software\\P", "key"},
                      {"HKLM\\Software\\P @ v", "value t=1 n=2 d=0"},
                      {"HKLM\\Software\\P\\Q", "key"},
                      {"HKLM\\Software\\Other", "key"}};
    after.entries = {{"C:\\keep.txt", "file a=0x20 n=1 d=1"},
                     {"C:\\edit.txt", "file a=0x20 n=1 d=2"},
                     {"C:\\stays", "dir a=0x10"},
                     {"C:\\new", "dir a=0x10"}};
    // Letter case and a trailing backslash do not matter in what is expected to go.
    std::vector<std::string> faults =
        UnexpectedChanges(before, after, {"c:\\A\\", "HKLM\\software\\p", "C:\\stays", "C:\\never"});
    // Faults about entries of the first snapshot come first, in name order, then what appeared,
    // then what was absent. C:\a with its two children and P with its value and subkey went as
    // expected and give no line.
    EXPECT_EQ((std::vector<std::string>{"changed:  C:\\edit.txt (file a=0x20 n=1 d=1 -> file a=0x20 n=1 d=2)",
                                        "stayed:   C:\\stays", "went:     HKLM\\Software\\Other", "appeared: C:\\new",
                                        "absent:   C:\\never"}),
              faults);
    // A value goes with its key; a sibling whose name begins alike is not below it.
    before.entries = {{"HKLM\\Software\\P", "key"}, {"HKLM\\Software\\P @ v", "value"}, {"HKLM\\Software\\PX", "key"}};
    after.entries = {};
    // Comparing only the beginnings of names would let PX pass as part of P. What lies below P
    // goes on with a backslash or with " @ ".
    EXPECT_EQ(std::vector<std::string>{"went:     HKLM\\Software\\PX"},
              UnexpectedChanges(before, after, {"HKLM\\Software\\P"}));
    EXPECT_TRUE(UnexpectedChanges(before, before, {}).empty());
}

} // namespace
