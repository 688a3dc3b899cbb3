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

// For failure messages: the name with "?" where the code page lacks a character.
std::string Narrow(const std::wstring &name)
{
    char sz[1024];
    return SpellAnsi(name.c_str(), sz, sizeof sz) ? sz : "(too long)";
}

// "\\?\" keeps a name as written: trailing dots and blanks included.
std::wstring Long(const std::wstring &path)
{
    return L"\\\\?\\" + path;
}

bool MakeDirW(const std::wstring &path)
{
    return zlvharness::MakeFoldersW(path);
}

bool ExistsW(const std::wstring &path)
{
    return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(NamesTest, PlainFolderNames)
{
    const struct {
        const wchar_t *name;
        bool plain;
    } cases[] = {
        {L"bin", true},          {L"a b", true},          {L".hidden", true}, {L"x..y", true}, {L"t.", true},
        {L"\xFF0E\xFF0E", true}, {L"\x8868\x793A", true}, {L"", false},       {L".", false},   {L"..", false},
        {L"...", false},         {L". .", false},         {L" ", false},      {L".. ", false}, {L"a\\b", false},
        {L"a/b", false},         {L"C:", false},          {L"a?b", false},    {L"a*", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.plain, IsPlainFolderName(c.name) != FALSE) << "[" << Narrow(c.name) << "]";
}

TEST(NamesTest, WildcardsNameNoFile)
{
    EXPECT_TRUE(HoldsWildcard(L"bin\\?.txt"));
    EXPECT_TRUE(HoldsWildcard(L"*"));
    EXPECT_FALSE(HoldsWildcard(L"bin\\a.txt"));
    EXPECT_FALSE(HoldsWildcard(L""));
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
// Opened by its exact name below its parent's handle, each is the product's
// own folder and goes like any other.
TEST_F(WalkNamesTest, NamesSpelledAsSeparatorsOrDotsGoAsThemselves)
{
    const struct {
        const char *name;
        const wchar_t *folder; // made inside inst\<case>
    } cases[] = {
        {"full-width reverse solidus", L"..\xFF3C..\xFF3C"
                                       L"decoy"},
        {"full-width solidus", L"..\xFF0F..\xFF0F"
                               L"decoy"},
        {"division slash", L"..\x2215..\x2215"
                           L"decoy"},
        {"full-width full stops", L"\xFF0E\xFF0E"},
        {"full-width colon", L"C\xFF1A"},
        {"a letter spelled as another", L"decoy\x0101"},
    };
    ASSERT_TRUE(MakeDirs(root + "\\decoy\\empty"));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::wstring parent = Wide(inst) + L"\\case" + std::to_wstring(i);
        ASSERT_TRUE(MakeDirW(parent));
        ASSERT_TRUE(MakeDirW(parent + L"\\" + cases[i].folder)) << cases[i].name;
        ASSERT_TRUE(MakeDirW(parent + L"\\" + cases[i].folder + L"\\inner")) << cases[i].name;
    }
    ASSERT_TRUE(MakeDirs(inst + "\\plain\\empty"));

    RemoveSubdirectories(inst.c_str(), "*.*");

    EXPECT_TRUE(IsDirectory(root + "\\decoy\\empty")) << "the walk left the installation directory";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].name);
        std::wstring parent = Wide(inst) + L"\\case" + std::to_wstring(i);
        EXPECT_FALSE(ExistsW(parent)) << "the product's folder stayed";
    }
    EXPECT_FALSE(PathExists(inst + "\\plain")) << "a plain empty tree stays";
    EXPECT_TRUE(IsDirectory(inst));
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_STREQ(before, now);
}

// Windows' own calls strip a trailing dot: by its name "t." enters "t",
// here a link out of the installation directory. Opened by its exact name
// below the folder's handle, "t." is itself and goes; the link is never
// entered.
TEST_F(WalkNamesTest, NameThatWouldEnterAnotherFolderIsOpenedAsItself)
{
    ASSERT_TRUE(MakeDirs(root + "\\outside\\empty"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\t"));
    ASSERT_TRUE(MakeDirW(Wide(inst) + L"\\t."));

    RemoveSubdirectories(inst.c_str(), "*.*");

    EXPECT_TRUE(IsDirectory(root + "\\outside\\empty")) << "the walk followed the link through \"t.\"";
    EXPECT_FALSE(ExistsW(Wide(inst) + L"\\t.")) << "the product's own empty folder stayed";
    EXPECT_TRUE(PathExists(inst + "\\t"));
}

const std::string kRegBase = "Software\\ZelvaneTests\\Removal\\Names";

class RegistryNamesTest : public KeyPerTest {
  protected:
    RegistryNamesTest() : KeyPerTest(kRegBase) {}
};

bool MakeKeyW(const std::string &parent, const std::wstring &name)
{
    return CreateKeyW(zlvharness::Wide(parent) + L"\\" + name);
}

// "Zelv\x0101ne" reads as "Zelvane", a sibling of its own, to the ANSI
// calls: deleted by that spelling, the sibling would go in its place. Opened
// by its exact name below its parent's handle, each key is the product's
// own and goes; its trace line spells what the code page lacks as "?".
TEST_F(RegistryNamesTest, SubkeysTheCodePageCannotSpellGoTracedWithQuestionMarks)
{
    const std::string tree = top + "\\Tree";
    ASSERT_TRUE(CreateKey(tree + "\\Zelvane\\Inner"));
    ASSERT_TRUE(MakeKeyW(tree, L"Zelv\x0101ne"));
    ASSERT_TRUE(MakeKeyW(tree, L"a\xFF3C"
                               L"b"));
    ASSERT_TRUE(CreateKey(tree + "\\z"));

    StdoutCapture capture;
    int result = DeleteRegistryTree((top + "\\").c_str(), "Tree");
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(capture.Finish(), &lines));

    EXPECT_EQ(1, result);
    // Enumerated by name without letter case: "a\xFF3Cb", "z", "Zelvane", "Zelv\x0101ne".
    const std::vector<std::string> expected = {tree + "\\a?b", tree + "\\z", tree + "\\Zelvane\\Inner",
                                               tree + "\\Zelvane", tree + "\\Zelv?ne"};
    EXPECT_EQ(expected, lines);
    EXPECT_FALSE(KeyExists(tree));
    EXPECT_TRUE(KeyExists(top)) << "the parent went with the tree";
}

} // namespace
