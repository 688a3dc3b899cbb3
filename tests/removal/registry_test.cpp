// The registry tree removal on real keys below
// HKLM\Software\ZelvaneTests\Removal\Registry.
#include <gtest/gtest.h>

#include "harness.h"
#include "removal.h"
#include "removal_fixture.h"
#include "testlib.h"

#include <algorithm>
#include <vector>

using namespace zlvtest;

namespace {

const std::string kBase = "Software\\ZelvaneTests\\Removal\\Registry";

class RegistryTest : public KeyPerTest {
  protected:
    RegistryTest() : KeyPerTest(kBase) {}

    // Runs the removal and returns its result; the trace lines in *lines.
    int Delete(const std::string &parent, const std::string &name, std::vector<std::string> *lines)
    {
        StdoutCapture capture;
        int result = DeleteRegistryTree(parent.c_str(), name.c_str());
        EXPECT_TRUE(SplitLines(capture.Finish(), lines));
        return result;
    }
};

// The subkeys of path\names... in the registry's enumeration order. The
// names are opened one level at a time: Wine's RegOpenKeyExA takes paths of
// about 260 characters at most.
std::vector<std::string> EnumSubkeys(const std::string &path, const std::vector<std::string> &names = {})
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {"<cannot open " + path + ">"};
    for (const std::string &n : names) {
        HKEY child;
        LONG rc = RegOpenKeyExA(h, n.c_str(), 0, KEY_READ, &child);
        RegCloseKey(h);
        if (rc != ERROR_SUCCESS)
            return {"<cannot open " + n + ">"};
        h = child;
    }
    std::vector<std::string> found = SubkeyNames(h);
    RegCloseKey(h);
    return found;
}

// A chain of keys below path, created one level at a time, so no single call
// needs the whole path.
bool CreateChain(const std::string &path, const std::vector<std::string> &names)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
        return false;
    for (const std::string &n : names) {
        HKEY child;
        LONG rc = RegCreateKeyExA(h, n.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &child, NULL);
        RegCloseKey(h);
        if (rc != ERROR_SUCCESS)
            return false;
        h = child;
    }
    RegCloseKey(h);
    return true;
}

TEST_F(RegistryTest, KeyWithoutSubkeysGoesUntraced)
{
    ASSERT_TRUE(SetStringValue(top, "ZLV Path", "C:\\x"));
    ASSERT_TRUE(SetStringValue(top, "", "default"));
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(top, "", &lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(KeyExists(top));
    EXPECT_TRUE(KeyExists(kBase));
}

TEST_F(RegistryTest, ChainOfTwoInPostOrder)
{
    ASSERT_TRUE(CreateKey(top + "\\Child\\Grandchild"));
    ASSERT_TRUE(SetStringValue(top + "\\Child\\Grandchild", "v", "x"));
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(top, "", &lines));
    std::vector<std::string> want = {top + "\\Child\\Grandchild", top + "\\Child"};
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(KeyExists(top));
}

TEST_F(RegistryTest, SiblingsInEnumerationOrder)
{
    for (const char *k : {"b", "a\\x", "a\\y", "c", "B2"})
        ASSERT_TRUE(CreateKey(top + "\\" + k));
    std::vector<std::string> want;
    for (const std::string &child : EnumSubkeys(top)) {
        for (const std::string &grandchild : EnumSubkeys(top + "\\" + child))
            want.push_back(top + "\\" + child + "\\" + grandchild);
        want.push_back(top + "\\" + child);
    }
    ASSERT_EQ(6u, want.size());
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(top, "", &lines));
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(KeyExists(top));
}

// The key itself, a registry link as itself, is there.
bool LinkExists(const std::string &path)
{
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// A registry link is never followed: as the tree itself it is no tree of the
// product's, and neither it nor its target is touched; below the tree it is
// one of the tree's keys, opened as itself, and goes like any other, while
// the tree it points to stays whole.
TEST_F(RegistryTest, RegistryLinksAreNotFollowed)
{
    const std::string outside = top + "\\Outside";
    ASSERT_TRUE(SetStringValue(outside + "\\Data", "Owner", "someone else"));
    ASSERT_TRUE(CreateKey(top + "\\Tree\\a"));
    ASSERT_TRUE(CreateKey(top + "\\Tree\\z"));
    ASSERT_TRUE(CreateRegistryLink(top + "\\Tree\\link", outside));
    ASSERT_TRUE(CreateRegistryLink(top + "\\TopLink", outside));
    ASSERT_TRUE(KeyExists(top + "\\Tree\\link\\Data")) << "the link does not lead on";

    std::vector<std::string> lines;
    EXPECT_EQ(0, Delete(top + "\\TopLink", "", &lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(LinkExists(top + "\\TopLink"));
    EXPECT_TRUE(KeyExists(outside + "\\Data"));

    EXPECT_EQ(1, Delete(top + "\\Tree", "", &lines));
    std::vector<std::string> want = {top + "\\Tree\\a", top + "\\Tree\\link", top + "\\Tree\\z"};
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(LinkExists(top + "\\Tree"));
    EXPECT_EQ(std::vector<std::string>({"Data"}), EnumSubkeys(outside));
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (outside + "\\Data").c_str(), 0, KEY_READ, &h));
    char value[64] = "";
    DWORD cb = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "Owner", NULL, NULL, (BYTE *)value, &cb));
    RegCloseKey(h);
    EXPECT_STREQ("someone else", value);
}

// A name is counted: a NUL inside it or at its start is part of it. Each such
// key is opened by its whole name, walked and deleted, and its trace line
// spells the NUL as "?"; "a", the first part of "a<NUL>b", is a key of its
// own, and "<NUL>lead" and "<NUL>" do not name the tree itself again.
TEST_F(RegistryTest, NamesWithANulAreWhole)
{
    using namespace std::string_literals;
    const std::string tree = top + "\\Tree";
    ASSERT_TRUE(CreateCountedKeys(tree, {L"a\0b"s, L"Deep"s}));
    ASSERT_TRUE(CreateCountedKeys(tree, {L"\0lead"s, L"x"s}));
    ASSERT_TRUE(CreateCountedKeys(tree, {L"\0"s}));
    ASSERT_TRUE(SetStringValue(tree + "\\a", "Owner", "a key of its own"));
    // The trace, deepest first, in the registry's order.
    std::vector<std::string> want;
    for (const std::wstring &name : CountedSubkeyNames(tree)) {
        std::wstring shown = name;
        std::replace(shown.begin(), shown.end(), L'\0', L'?');
        const std::string path = tree + "\\" + zlvharness::Narrow(shown);
        if (name == L"a\0b"s)
            want.push_back(path + "\\Deep");
        else if (name == L"\0lead"s)
            want.push_back(path + "\\x");
        want.push_back(path);
    }
    ASSERT_EQ(6u, want.size()) << "the keys made";
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(tree, "", &lines));
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(KeyExists(tree));
}

TEST_F(RegistryTest, NamedKeyBelowItsParent)
{
    ASSERT_TRUE(CreateKey(top + "\\Gone\\Sub"));
    ASSERT_TRUE(CreateKey(top + "\\Stays"));
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(top + "\\", "Gone", &lines));
    std::vector<std::string> want = {top + "\\Gone\\Sub"};
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(KeyExists(top + "\\Gone"));
    EXPECT_TRUE(KeyExists(top + "\\Stays"));
}

TEST_F(RegistryTest, ParentPathEndingInSeparator)
{
    ASSERT_TRUE(CreateKey(top + "\\One\\Two"));
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(top + "\\", "", &lines));
    std::vector<std::string> want = {top + "\\One\\Two", top + "\\One"};
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(KeyExists(top));
}

TEST_F(RegistryTest, AbsentTreeWritesAndDeletesNothing)
{
    ASSERT_TRUE(CreateKey(top + "\\Sibling"));
    std::vector<std::string> lines;
    EXPECT_EQ(0, Delete(top + "\\Absent", "", &lines));
    EXPECT_EQ(0, Delete(top + "\\", "Absent", &lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(KeyExists(top + "\\Sibling"));
}

// Key paths hold 511 characters. A child whose path does not fit is stepped
// over untraced, and stays with every key above it; its siblings still go.
// The parent's own path is kept under 260 characters, the most Wine's
// RegOpenKeyExA takes.
TEST_F(RegistryTest, KeyPathsThatDoNotFit)
{
    const std::string parent(258 - top.size() - 1, 'p'); // "top\ppp" of 258
    const std::string fits(511 - 258 - 1, 'f');          // a child's path of exactly 511
    const std::string tooLong(512 - 258 - 1, 'L');       // one of 512
    ASSERT_TRUE(CreateChain(top, {parent, fits}));
    ASSERT_TRUE(CreateChain(top, {parent, tooLong}));
    ASSERT_TRUE(CreateKey(top + "\\zsibling"));
    const std::string parentPath = top + "\\" + parent;
    ASSERT_EQ(258u, parentPath.size());

    std::vector<std::string> want;
    for (const std::string &child : EnumSubkeys(top)) {
        if (child == parent) {
            for (const std::string &grandchild : EnumSubkeys(parentPath)) {
                if (grandchild == fits)
                    want.push_back(parentPath + "\\" + fits);
            }
        }
        want.push_back(top + "\\" + child);
    }
    std::vector<std::string> lines;
    EXPECT_EQ(0, Delete(top, "", &lines));
    EXPECT_EQ(want, lines);
    // The child of 511 characters goes (keys are opened relative to their
    // parent); the one that does not fit stays, and so do the keys above it.
    EXPECT_EQ(std::vector<std::string>({tooLong}), EnumSubkeys(parentPath));
    EXPECT_EQ(std::vector<std::string>({parent}), EnumSubkeys(top));
}

// The key path itself does not fit: nothing below it is touched.
TEST_F(RegistryTest, TopKeyPathThatDoesNotFit)
{
    const std::string parent(259 - top.size() - 2, 'p'); // "top\ppp\" of 259
    const std::string key(512 - 259, 'k');
    ASSERT_TRUE(CreateChain(top, {parent, key, "c"}));
    const std::string parentPath = top + "\\" + parent + "\\";
    ASSERT_EQ(259u, parentPath.size());
    std::vector<std::string> lines;
    EXPECT_EQ(0, Delete(parentPath, key, &lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(std::vector<std::string>({key}), EnumSubkeys(top, {parent}));
    EXPECT_EQ(std::vector<std::string>({"c"}), EnumSubkeys(top, {parent, key}));
}

} // namespace
