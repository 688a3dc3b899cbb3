// The subdirectory removal on real folders below C:\zlvtests.
#include <gtest/gtest.h>

#include "removal.h"
#include "testlib.h"

#include <string.h>

#include <vector>

using namespace zlvtest;

namespace {

std::string CurrentDir()
{
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return std::string(buf, n < sizeof buf ? n : 0);
}

class SubdirsTest : public ::testing::Test {
  protected:
    std::string root;
    std::string before;
    void SetUp() override
    {
        root =
            MakeTestFolder(std::string("subdirs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        before = CurrentDir();
    }
    void TearDown() override
    {
        SetCurrentDirectoryA(before.c_str());
        WipeFolder(root);
    }
    void Sweep(const std::string &path)
    {
        RemoveSubdirectories(path.c_str(), "*.*");
        EXPECT_EQ(before, CurrentDir()) << "current directory not restored";
    }
};

TEST_F(SubdirsTest, FilesOnlyTouchNothing)
{
    ASSERT_TRUE(WriteTextFile(root + "\\inst\\a.dll", "a"));
    ASSERT_TRUE(WriteTextFile(root + "\\inst\\b.txt", "b"));
    Sweep(root + "\\inst");
    EXPECT_EQ("a", ReadTextFile(root + "\\inst\\a.dll"));
    EXPECT_EQ("b", ReadTextFile(root + "\\inst\\b.txt"));
}

TEST_F(SubdirsTest, EmptyTreesGoDeepestFirst)
{
    const std::string inst = root + "\\inst";
    for (const char *d : {"\\a\\b\\c\\d", "\\a\\e", "\\f", "\\g\\h"})
        ASSERT_TRUE(MakeDirs(inst + d));
    ASSERT_TRUE(WriteTextFile(inst + "\\keep.txt", "k"));
    Sweep(inst);
    for (const char *d : {"\\a", "\\f", "\\g"})
        EXPECT_FALSE(PathExists(inst + d)) << d;
    EXPECT_TRUE(IsDirectory(inst));
    EXPECT_TRUE(PathExists(inst + "\\keep.txt"));
}

TEST_F(SubdirsTest, FileThreeLevelsDownKeepsItsChain)
{
    const std::string inst = root + "\\inst";
    ASSERT_TRUE(WriteTextFile(inst + "\\x\\y\\z\\file.dat", "f"));
    for (const char *d : {"\\x\\w", "\\x\\y\\v", "\\q", "\\x\\y\\z\\u"})
        ASSERT_TRUE(MakeDirs(inst + d));
    Sweep(inst);
    EXPECT_TRUE(PathExists(inst + "\\x\\y\\z\\file.dat"));
    for (const char *d : {"\\x\\w", "\\x\\y\\v", "\\q", "\\x\\y\\z\\u"})
        EXPECT_FALSE(PathExists(inst + d)) << d;
}

TEST_F(SubdirsTest, HiddenAndSystemFoldersGoToo)
{
    const std::string inst = root + "\\inst";
    ASSERT_TRUE(MakeDirs(inst + "\\hidden\\inner"));
    ASSERT_TRUE(MakeDirs(inst + "\\system"));
    SetFileAttributesA((inst + "\\hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((inst + "\\hidden\\inner").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((inst + "\\system").c_str(), FILE_ATTRIBUTE_SYSTEM);
    Sweep(inst);
    EXPECT_FALSE(PathExists(inst + "\\hidden"));
    EXPECT_FALSE(PathExists(inst + "\\system"));
}

TEST_F(SubdirsTest, MissingPathDoesNothing)
{
    ASSERT_TRUE(MakeDirs(root + "\\empty"));
    Sweep(root + "\\missing");
    Sweep("missing-relative");
    EXPECT_TRUE(IsDirectory(root + "\\empty"));
}

// "." and ".." are never entered: from a folder whose own subfolders are
// empty, neither call removes anything around it.
TEST_F(SubdirsTest, DotAndDotDotDoNothing)
{
    ASSERT_TRUE(MakeDirs(root + "\\here\\emptychild"));
    ASSERT_TRUE(MakeDirs(root + "\\emptysibling"));
    ASSERT_TRUE(SetCurrentDirectoryA((root + "\\here").c_str()));
    before = CurrentDir();
    Sweep(".");
    Sweep("..");
    EXPECT_TRUE(IsDirectory(root + "\\here\\emptychild"));
    EXPECT_TRUE(IsDirectory(root + "\\emptysibling"));
}

TEST_F(SubdirsTest, RelativePathFromTheCurrentDirectory)
{
    ASSERT_TRUE(MakeDirs(root + "\\inst\\empty"));
    ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
    before = CurrentDir();
    Sweep("inst");
    EXPECT_FALSE(PathExists(root + "\\inst\\empty"));
    EXPECT_TRUE(IsDirectory(root + "\\inst"));
}

// A link found by the walk is neither entered nor removed: the empty
// folders it leads to lie outside.
TEST_F(SubdirsTest, DirectoryLinkIsNotFollowed)
{
    const std::string inst = root + "\\inst";
    ASSERT_TRUE(MakeDirs(root + "\\outside\\empty1"));
    ASSERT_TRUE(MakeDirs(root + "\\outside\\empty2\\deeper"));
    ASSERT_TRUE(MakeDirs(inst + "\\sub"));
    ASSERT_TRUE(MakeDirs(inst + "\\emptyreal"));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\sub\\link"));
    ASSERT_EQ((DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              GetFileAttributesA((inst + "\\sub\\link").c_str()));
    Sweep(inst);
    EXPECT_TRUE(IsDirectory(root + "\\outside\\empty1"));
    EXPECT_TRUE(IsDirectory(root + "\\outside\\empty2\\deeper"));
    EXPECT_TRUE(PathExists(inst + "\\sub\\link"));
    EXPECT_FALSE(PathExists(inst + "\\emptyreal"));
}

// Below a folder whose full path no longer fits the buffers nothing is
// walked or removed, and every level still changes back.
TEST_F(SubdirsTest, FoldersDeeperThanTheBuffers)
{
    const std::string inst = root + "\\inst";
    const std::string a = inst + "\\" + std::string(250 - inst.size() - 1, 'a'); // 250 characters
    ASSERT_TRUE(MakeDirs(a));
    ASSERT_TRUE(MakeDirs(inst + "\\emptyshort"));
    std::wstring deep = L"\\\\?\\" + std::wstring(a.begin(), a.end()) + L"\\bbbbbbbbbb";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW((deep + L"\\empty").c_str(), NULL));
    Sweep(inst);
    // INVALID_FILE_ATTRIBUTES has every bit set: a folder that is gone must not read as one.
    const DWORD attr = GetFileAttributesW((deep + L"\\empty").c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attr) << "the folder past the buffers was removed";
    EXPECT_TRUE(attr & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(PathExists(inst + "\\emptyshort"));
}

// The buffers at their limits: a folder of 255 characters is walked and its
// empty child of 259 removed; one of 256 no longer fits the 256 bytes of the
// walk and is left as it is.
TEST_F(SubdirsTest, FoldersAtTheBuffersLimits)
{
    const std::string inst = root + "\\inst";
    const std::string fits = inst + "\\" + std::string(255 - inst.size() - 1, 'f');
    const std::string over = inst + "\\" + std::string(256 - inst.size() - 1, 'o');
    ASSERT_EQ(255u, fits.size());
    ASSERT_EQ(256u, over.size());
    for (const std::string &d : {fits, over})
        ASSERT_TRUE(WriteTextFile(d + "\\k", "k")) << d;
    ASSERT_TRUE(MakeDirs(fits + "\\eee")); // 259 characters
    ASSERT_TRUE(MakeDirs(over + "\\e"));   // 258 characters
    Sweep(inst);
    EXPECT_FALSE(PathExists(fits + "\\eee")) << "the child of 259 characters of a walked folder stayed";
    EXPECT_TRUE(IsDirectory(over + "\\e")) << "a folder of 256 characters was walked";
    EXPECT_TRUE(PathExists(fits + "\\k"));
    EXPECT_TRUE(PathExists(over + "\\k"));
}

// A name of dots and blanks alone is "." or ".." to Windows, which strips
// trailing dots and blanks; Wine keeps such a name as it stands. Either way
// the walk neither enters nor removes the folder.
TEST_F(SubdirsTest, FoldersNamedWithDotsAndBlanksAloneStay)
{
    const std::string inst = root + "\\inst";
    ASSERT_TRUE(MakeDirs(inst + "\\plain\\empty"));
    const std::wstring wideInst = L"\\\\?\\" + std::wstring(inst.begin(), inst.end());
    const std::vector<std::wstring> names = {L"...", L". .", L".. "};
    for (const std::wstring &n : names) {
        ASSERT_TRUE(CreateDirectoryW((wideInst + L"\\" + n).c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW((wideInst + L"\\" + n + L"\\empty").c_str(), NULL));
    }
    Sweep(inst);
    for (const std::wstring &n : names) {
        SCOPED_TRACE(std::string(n.begin(), n.end()));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((wideInst + L"\\" + n + L"\\empty").c_str()));
    }
    EXPECT_FALSE(PathExists(inst + "\\plain"));
}

// Of what a listing finds only plain folders are entered and removed: a
// file, a link to an empty folder (Wine would remove the folder it leads
// to), "." and ".." never.
TEST_F(SubdirsTest, OnlyFoldersOfTheirOwnAreOfferedForRemoval)
{
    const std::string inst = root + "\\inst";
    ASSERT_TRUE(MakeDirs(inst + "\\emptychild"));
    ASSERT_TRUE(WriteTextFile(inst + "\\afile", "f"));
    ASSERT_TRUE(MakeDirs(root + "\\outsideempty"));
    ASSERT_TRUE(MakeSymlink(root + "\\outsideempty", inst + "\\linktoempty"));
    ASSERT_TRUE(MakeDirs(root + "\\emptysibling"));
    Sweep(inst);
    EXPECT_FALSE(PathExists(inst + "\\emptychild"));
    EXPECT_EQ("f", ReadTextFile(inst + "\\afile"));
    EXPECT_TRUE(IsDirectory(root + "\\outsideempty")) << "the folder a link leads to was removed";
    EXPECT_TRUE(PathExists(inst + "\\linktoempty"));
    EXPECT_TRUE(IsDirectory(root + "\\emptysibling")) << "\"..\" was removed";
    EXPECT_TRUE(IsDirectory(inst));
}

// The sweep lists a folder, then opens each child it found below the
// folder's handle: a child swapped for a link in between (renamed away, a
// link to an outside folder of empty folders in its place) is neither
// entered nor removed, and Wine's removal of a link's empty target cannot
// happen.
TEST_F(SubdirsTest, AFolderListedThenSwappedForALinkIsNotFollowed)
{
    const std::string inst = root + "\\inst";
    ASSERT_TRUE(MakeDirs(inst + "\\sub\\empty"));
    ASSERT_TRUE(MakeDirs(inst + "\\emptylink"));
    ASSERT_TRUE(MakeDirs(root + "\\outside\\empty1"));
    ASSERT_TRUE(MakeDirs(root + "\\outsideempty"));
    HANDLE h = CreateFileA(inst.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // The file ids a listing gives: each folder's own.
    auto listedId = [](const std::string &path) {
        BY_HANDLE_FILE_INFORMATION info = {};
        HANDLE f = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        EXPECT_NE(INVALID_HANDLE_VALUE, f) << path;
        EXPECT_TRUE(GetFileInformationByHandle(f, &info)) << path;
        CloseHandle(f);
        return (LONGLONG)(((ULONGLONG)info.nFileIndexHigh << 32) | info.nFileIndexLow);
    };
    const LONGLONG subId = listedId(inst + "\\sub"), emptyId = listedId(inst + "\\emptylink");
    // Found by the listing as a plain folder; then swapped.
    ASSERT_TRUE(MoveFileA((inst + "\\sub").c_str(), (inst + "\\sub.away").c_str()));
    ASSERT_TRUE(MakeSymlink(root + "\\outside", inst + "\\sub"));
    RemoveChildDirectory(h, L"sub", 3, subId, inst.size() + 4);
    EXPECT_TRUE(IsDirectory(root + "\\outside\\empty1")) << "the sweep entered the link";
    EXPECT_TRUE(PathExists(inst + "\\sub"));
    // An empty folder swapped for a link to an empty folder: not removed,
    // which under Wine would take the folder it leads to.
    ASSERT_TRUE(RemoveDirectoryA((inst + "\\emptylink").c_str()));
    ASSERT_TRUE(MakeSymlink(root + "\\outsideempty", inst + "\\emptylink"));
    RemoveChildDirectory(h, L"emptylink", 9, emptyId, inst.size() + 10);
    EXPECT_TRUE(IsDirectory(root + "\\outsideempty")) << "the folder a link leads to was removed";
    // The folder the listing found, where it is, goes.
    ASSERT_TRUE(MakeDirs(inst + "\\plain"));
    RemoveChildDirectory(h, L"plain", 5, listedId(inst + "\\plain"), inst.size() + 6);
    EXPECT_FALSE(PathExists(inst + "\\plain")) << "the listed folder itself was not removed";
    CloseHandle(h);
}

} // namespace
