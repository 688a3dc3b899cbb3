// Installation directories the sweep refuses, and with it the final removal:
// volume roots, the Windows folders and what holds them, and folders the
// system and its users share.
#include <gtest/gtest.h>

#include "removal.h"
#include "testlib.h"

#include <shlobj.h>

#include <string>

using namespace zlvtest;

namespace {

// CSIDL_FLAG_DONT_VERIFY returns the path even if the folder does not exist. A result other than
// S_OK gives an empty string.
std::string ShellFolder(int csidl)
{
    char path[MAX_PATH];
    if (SHGetFolderPathA(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
        return "";
    return path;
}

// Changes ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string Upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

std::string Parent(const std::string &path)
{
    return path.substr(0, path.find_last_of('\\'));
}

// Checks only the verdict of CheckSweepRoot and sweeps nothing, which is why real system folders
// can stand in the table.
TEST(SweepRootTest, OnlyFoldersOfTheProductsOwnAreSwept)
{
    const std::string root = MakeTestFolder("sharedfolders");
    const std::string profile = ShellFolder(CSIDL_PROFILE);
    const std::string programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
    char winBuf[MAX_PATH], sysBuf[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(winBuf, sizeof winBuf);
    GetSystemDirectoryA(sysBuf, sizeof sysBuf);
    GetTempPathA(sizeof temp, temp);
    const std::string win = winBuf, sys = sysBuf;
    // Further rows are built from these two paths. An empty profile would turn "a product's folder
    // in the profile" into \Zelvane, a different case altogether.
    ASSERT_NE("", profile);
    ASSERT_NE("", programFiles);
    ASSERT_TRUE(MakeSymlink(profile, root + "\\profilelink"));
    ASSERT_TRUE(MakeSymlink(win, root + "\\winlink"));
    ASSERT_TRUE(MakeSymlink("T:\\", root + "\\rootlink"));
    ASSERT_TRUE(MakeDirs(root + "\\inst"));
    char volume[MAX_PATH];
    // Confirms that the machine has the mount point which the row for a mounted folder relies on.
    // The first seven characters are Z:\proc, so a trailing separator in the answer does not
    // matter.
    ASSERT_TRUE(GetVolumePathNameA("Z:\\proc\\self", volume, sizeof volume));
    ASSERT_STRCASEEQ("Z:\\proc", std::string(volume).substr(0, 7).c_str()) << "no mount point at Z:\\proc";
    const struct {
        const char *name;
        std::string dir;
        PATH_VERDICT verdict;
    } cases[] = {
        {"an installation directory", root + "\\inst", PATH_OK},
        {"one that does not exist", root + "\\missing", PATH_OK},
        {"the root of the drive holding the Windows directory", "C:\\", PATH_SYSTEM_FOLDER},
        {"another drive's root", "T:\\", PATH_VOLUME_ROOT},
        {"another drive's root without its separator", "T:\\.", PATH_VOLUME_ROOT},
        {"a folder beside the Windows directory", "C:\\windows2", PATH_OK},
        {"a climb to that root", root + "\\..\\..", PATH_SYSTEM_FOLDER},
        {"a share's root", "\\\\server\\share", PATH_VOLUME_ROOT},
        {"a share's root with a separator", "\\\\server\\share\\", PATH_VOLUME_ROOT},
        {"a folder on a share", "\\\\server\\share\\dir", PATH_OK},
        {"the Windows directory", win, PATH_SYSTEM_FOLDER},
        {"the Windows directory in upper case", "C:\\WINDOWS\\", PATH_SYSTEM_FOLDER},
        {"the system directory", sys, PATH_SYSTEM_FOLDER},
        {"a climb to the Windows directory", root + "\\..\\..\\windows", PATH_SYSTEM_FOLDER},
        {"a link to the Windows directory", root + "\\winlink", PATH_SYSTEM_FOLDER},
        {"a link to a drive's root", root + "\\rootlink", PATH_VOLUME_ROOT},
        // Wine shows each Unix mount point as a volume's root of its own: a
        // mounted folder, as NTFS has them.
        {"a mounted folder", "Z:\\proc", PATH_VOLUME_ROOT},
        {"the user's profile", profile, PATH_SHARED_FOLDER},
        {"the profile in upper case with a separator", Upper(profile) + "\\", PATH_SHARED_FOLDER},
        {"a link to the profile", root + "\\profilelink", PATH_SHARED_FOLDER},
        {"the folder of all profiles", Parent(profile), PATH_SHARED_FOLDER},
        {"the desktop", ShellFolder(CSIDL_DESKTOPDIRECTORY), PATH_SHARED_FOLDER},
        {"the start menu's startup folder", ShellFolder(CSIDL_STARTUP), PATH_SHARED_FOLDER},
        {"roaming application data", ShellFolder(CSIDL_APPDATA), PATH_SHARED_FOLDER},
        {"local application data", ShellFolder(CSIDL_LOCAL_APPDATA), PATH_SHARED_FOLDER},
        {"all users' start menu", ShellFolder(CSIDL_COMMON_STARTMENU), PATH_SHARED_FOLDER},
        {"all users' documents", ShellFolder(CSIDL_COMMON_DOCUMENTS), PATH_SHARED_FOLDER},
        {"ProgramData", ShellFolder(CSIDL_COMMON_APPDATA), PATH_SHARED_FOLDER},
        {"Program Files", programFiles, PATH_SHARED_FOLDER},
        {"common files", ShellFolder(CSIDL_PROGRAM_FILES_COMMON), PATH_SHARED_FOLDER},
        {"the temporary folder", temp, PATH_SHARED_FOLDER},
        {"a folder below the Windows directory", win + "\\system32\\spool", PATH_SHARED_FOLDER},
        {"a missing folder below the Windows directory", win + "\\zlv-missing", PATH_SHARED_FOLDER},
        // The product's own folders below the shared ones are swept as always.
        {"a product's folder in Program Files", programFiles + "\\Korvath\\Zelvane", PATH_OK},
        {"a product's folder in the profile", profile + "\\Zelvane", PATH_OK},
        {"a folder of the tests", root + "\\inst", PATH_OK},
        {"a folder whose name begins like the profile's", profile + "2", PATH_OK},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row, and the
    // trace adds the row's name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.verdict, CheckSweepRoot(c.dir.c_str())) << c.dir;
    }
    // The folder holds links to the profile, the Windows directory and T:\, so WipeFolder must
    // remove the links themselves and never follow them.
    WipeFolder(root);
}

} // namespace
