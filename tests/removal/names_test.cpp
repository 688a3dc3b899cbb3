// Names found on disk and in the registry that the ANSI calls would spell
// as other names: the walk and the registry removal use them only exactly.
#include <gtest/gtest.h>

#include "harness.h"
#include "removal.h"
#include "removal_fixture.h"
#include "testlib.h"

#include <string>
#include <vector>

using namespace zlvtest;

namespace {

using zlvharness::Wide;

// "\\?\" keeps a name as written: trailing dots and blanks included.
std::wstring Long(const std::wstring &path)
{
    return L"\\\\?\\" + path;
}

bool MakeDirW(const std::wstring &path)
{
    return CreateDirectoryW(Long(path).c_str(), NULL) != 0;
}

bool ExistsW(const std::wstring &path)
{
    return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(NamesTest, PlainFolderNames)
{
    const struct {
        const char *name;
        bool plain;
    } cases[] = {
        {"bin", true},     {"a b", true},    {".hidden", true}, {"x..y", true},  {"t.", true},
        {"", false},       {".", false},     {"..", false},     {"...", false},  {". .", false},
        {" ", false},      {".. ", false},   {"a\\b", false},   {"a/b", false},  {"C:", false},
        {"a?b", false},    {"a*", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.plain, IsPlainFolderName(c.name) != FALSE) << "[" << c.name << "]";
}

TEST(NamesTest, WildcardsNameNoFile)
{
    EXPECT_TRUE(HoldsWildcard("bin\\?.txt"));
    EXPECT_TRUE(HoldsWildcard("*"));
    EXPECT_FALSE(HoldsWildcard("bin\\a.txt"));
    EXPECT_FALSE(HoldsWildcard(""));
}

class WalkNamesTest : public ::testing::Test {
protected:
    std::string root, inst;
    char before[MAX_PATH];
    void SetUp() override
    {
        root = MakeTestFolder(std::string("names-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        inst = root + "\\inst";
        ASSERT_TRUE(MakeDirs(inst));
        GetCurrentDirectoryA(sizeof before, before);
    }
    void TearDown() override
    {
        SetCurrentDirectoryA(before);
        WipeFolder(root);
    }
};

// Each hostile name, read by the ANSI calls, would lead the walk out of the
// installation directory; an empty decoy folder waits where it would land.
TEST_F(WalkNamesTest, NamesSpelledAsSeparatorsOrDotsAreNeitherEnteredNorRemoved)
{
    const struct {
        const char *name;
        const wchar_t *folder; // made inside inst\<case>
    } cases[] = {
        {"full-width reverse solidus", L"..\xFF3C..\xFF3C" L"decoy"},
        {"full-width solidus", L"..\xFF0F..\xFF0F" L"decoy"},
        {"division slash", L"..\x2215..\x2215" L"decoy"},
        {"full-width full stops", L"\xFF0E\xFF0E"},
        {"full-width colon", L"C\xFF1A"},
        {"a letter spelled as another", L"decoy\x0101"},
    };
    ASSERT_TRUE(MakeDirs(root + "\\decoy\\empty"));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::wstring parent = Wide(inst) + L"\\case" + std::to_wstring(i);
        ASSERT_TRUE(MakeDirW(parent));
        ASSERT_TRUE(MakeDirW(parent + L"\\" + cases[i].folder)) << cases[i].name;
    }
    ASSERT_TRUE(MakeDirs(inst + "\\plain\\empty"));

    RemoveSubdirectories(inst.c_str(), "*.*");

    EXPECT_TRUE(IsDirectory(root + "\\decoy\\empty")) << "the walk left the installation directory";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].name);
        std::wstring parent = Wide(inst) + L"\\case" + std::to_wstring(i);
        EXPECT_TRUE(ExistsW(parent + L"\\" + cases[i].folder)) << "removed";
        EXPECT_TRUE(ExistsW(parent)) << "its parent went, though it holds a folder";
    }
    EXPECT_FALSE(PathExists(inst + "\\plain")) << "a plain empty tree stays";
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_STREQ(before, now);
}

// Windows strips a trailing dot: "t." enters "t", here a link out of the
// installation directory, which the walk itself never enters.
TEST_F(WalkNamesTest, NameThatEntersAnotherFolderIsPassedOver)
{
    ASSERT_TRUE(MakeDirs(root + "\\outside\\empty"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\t"));
    ASSERT_TRUE(MakeDirW(Wide(inst) + L"\\t."));

    RemoveSubdirectories(inst.c_str(), "*.*");

    EXPECT_TRUE(IsDirectory(root + "\\outside\\empty")) << "the walk followed the link through \"t.\"";
    EXPECT_TRUE(ExistsW(Wide(inst) + L"\\t."));
}

const std::string kRegBase = "Software\\ZelvaneTests\\Removal\\Names";

class RegistryNamesTest : public KeyPerTest {
protected:
    RegistryNamesTest() : KeyPerTest(kRegBase) {}
};

bool MakeKeyW(const std::string &parent, const std::wstring &name)
{
    HKEY hParent, hKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_ALL_ACCESS, &hParent) != ERROR_SUCCESS)
        return false;
    LONG rc = RegCreateKeyExW(hParent, name.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL);
    RegCloseKey(hParent);
    if (rc != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

bool KeyExistsW(const std::string &parent, const std::wstring &name)
{
    HKEY hParent, hKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_READ, &hParent) != ERROR_SUCCESS)
        return false;
    LONG rc = RegOpenKeyExW(hParent, name.c_str(), 0, KEY_READ, &hKey);
    RegCloseKey(hParent);
    if (rc == ERROR_SUCCESS)
        RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

// "Zelv\x0101ne" reads as "Zelvane", a sibling of its own: deleting by that
// spelling would take the sibling in its place and trace a key twice.
TEST_F(RegistryNamesTest, SubkeySpelledAsAnotherIsSteppedOverUntraced)
{
    const std::string tree = top + "\\Tree";
    ASSERT_TRUE(CreateKey(tree + "\\Zelvane\\Inner"));
    ASSERT_TRUE(MakeKeyW(tree, L"Zelv\x0101ne"));
    ASSERT_TRUE(MakeKeyW(tree, L"a\xFF3C" L"b"));
    ASSERT_TRUE(CreateKey(tree + "\\z"));

    StdoutCapture capture;
    int result = DeleteRegistryTree((top + "\\").c_str(), "Tree");
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(capture.Finish(), &lines));

    EXPECT_EQ(0, result) << "the tree still holds the two keys";
    // Enumerated by name without letter case: "a\xFF3Cb", "z", "Zelvane", "Zelv\x0101ne".
    const std::vector<std::string> expected = {tree + "\\z", tree + "\\Zelvane\\Inner", tree + "\\Zelvane"};
    EXPECT_EQ(expected, lines);
    EXPECT_TRUE(KeyExistsW(tree, L"Zelv\x0101ne"));
    EXPECT_TRUE(KeyExistsW(tree, L"a\xFF3C" L"b"));
    EXPECT_FALSE(KeyExists(tree + "\\Zelvane"));
    EXPECT_FALSE(KeyExists(tree + "\\z"));
}

} // namespace
