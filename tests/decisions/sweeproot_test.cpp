// Installation directories the sweep refuses, and with it the final removal:
// volume roots, the Windows folders and what holds them, folders the system
// and its users share, every profile and every known folder of any user.
#include <gtest/gtest.h>

#include "removal.h"
#include "testlib.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <thread>
#include <vector>

using namespace zlvtest;

namespace {

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH];
    if (SHGetFolderPathA(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
        return "";
    return path;
}

std::string Upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

// An installation directory and the verdict of the sweep on it.
struct RootCase {
    const char *name;
    std::string dir;
    PATH_VERDICT verdict;
};

void ExpectVerdicts(const std::vector<RootCase> &cases)
{
    for (const RootCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE("", c.dir);
        EXPECT_EQ(c.verdict, CheckSweepRoot(c.dir.c_str())) << c.dir;
    }
}

std::string Slashed(std::string s)
{
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string Parent(const std::string &path)
{
    return path.substr(0, path.find_last_of('\\'));
}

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
    ASSERT_NE("", profile);
    ASSERT_NE("", programFiles);
    ASSERT_TRUE(MakeSymlink(profile, root + "\\profilelink"));
    ASSERT_TRUE(MakeSymlink(win, root + "\\winlink"));
    ASSERT_TRUE(MakeSymlink("T:\\", root + "\\rootlink"));
    ASSERT_TRUE(MakeDirs(root + "\\inst"));
    char volume[MAX_PATH];
    ASSERT_TRUE(GetVolumePathNameA("Z:\\proc\\self", volume, sizeof volume));
    ASSERT_STRCASEEQ("Z:\\proc", std::string(volume).substr(0, 7).c_str()) << "no mount point at Z:\\proc";
    ExpectVerdicts({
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
        // Windows takes "/" for "\\".
        {"the Windows directory with forward slashes", "C:/windows/", PATH_SYSTEM_FOLDER},
        {"another drive's root with a forward slash", "T:/", PATH_VOLUME_ROOT},
        {"a folder of the tests with mixed separators", root + "/inst", PATH_OK},
    });
    WipeFolder(root);
}

const char kOtherSid[] = "S-1-5-21-0-0-0-9901";
const char kMovedSid[] = "S-1-5-21-0-0-0-9902";
const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The profile list's Default profile named by the test, as Windows names
// one; put back as it was (under Wine: none) by the destructor.
struct DefaultProfileNamed {
    HKEY key = NULL;
    std::vector<BYTE> before;
    DWORD type = REG_NONE;
    bool had = false;
    explicit DefaultProfileNamed(const std::string &path)
    {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY,
                          &key) != ERROR_SUCCESS) {
            key = NULL;
            return;
        }
        DWORD cb = 0;
        had = RegQueryValueExA(key, "Default", NULL, &type, NULL, &cb) == ERROR_SUCCESS;
        before.resize(cb);
        if (had)
            RegQueryValueExA(key, "Default", NULL, &type, before.data(), &cb);
        RegSetValueExA(key, "Default", 0, REG_EXPAND_SZ, (const BYTE *)path.c_str(), (DWORD)path.size() + 1);
    }
    ~DefaultProfileNamed()
    {
        if (!key)
            return;
        if (had)
            RegSetValueExA(key, "Default", 0, type, before.data(), (DWORD)before.size());
        else
            RegDeleteValueA(key, "Default");
        RegCloseKey(key);
    }
};

// The profiles of other users and the known folders of every user, at their
// places in each profile: none is swept, nor a folder that holds one; the
// product's own folders in a profile are. The profiles are made for the
// test: another user's in the profiles' folder, listed; one the list names
// elsewhere (as a moved profile is); a Default profile in the profiles'
// folder that the list does not name (as under Wine) and one it names
// elsewhere; a folder in the profiles' folder no entry names.
TEST(SweepRootTest, NoProfileNorKnownFolderOfAnyUserIsSwept)
{
    const std::string root = MakeTestFolder("sweepprofiles");
    const std::string profiles = ProfilesFolder();
    ASSERT_NE("", profiles);
    const std::string other = profiles + "\\zlvother", stray = profiles + "\\zlvstray";
    const std::string moved = root + "\\profiles\\moved", namedDefault = root + "\\profiles\\Default";
    const std::string defaultProfile = profiles + "\\Default";
    // Made here only where the prefix has none, and removed again.
    std::vector<std::string> made;
    if (!PathExists(defaultProfile))
        made = {defaultProfile, defaultProfile + "\\Downloads", defaultProfile + "\\Zelvane"};
    for (const std::string &d : made)
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), NULL)) << d;
    for (const std::string &d : {other + "\\Downloads", other + "\\AppData\\LocalLow", other + "\\Saved Games",
                                 other + "\\Links", other + "\\Zelvane", stray + "\\Downloads", moved + "\\Saved Games",
                                 namedDefault, root + "\\inst"})
        ASSERT_TRUE(MakeDirs(d)) << d;
    ASSERT_TRUE(AddProfileEntry(kOtherSid, other));
    ASSERT_TRUE(AddProfileEntry(kMovedSid, moved));
    {
        DefaultProfileNamed named(namedDefault);
        const std::string downloads = KnownFolder(FOLDERID_Downloads), savedGames = KnownFolder(FOLDERID_SavedGames);
        const std::string localLow = KnownFolder(FOLDERID_LocalAppDataLow), links = KnownFolder(FOLDERID_Links);
        const std::string own = KnownFolder(FOLDERID_Profile);
        for (const std::string &f : {downloads, savedGames, localLow, links})
            ASSERT_TRUE(IsDirectory(f)) << f << ": the running user's known folder is no folder";
        ExpectVerdicts({
            {"the running user's Downloads", downloads, PATH_KNOWN_FOLDER},
            {"the running user's Saved Games", savedGames, PATH_KNOWN_FOLDER},
            {"the running user's AppData\\LocalLow", localLow, PATH_KNOWN_FOLDER},
            {"the running user's Links", links, PATH_KNOWN_FOLDER},
            {"the running user's Links in upper case with a separator", Upper(links) + "\\", PATH_KNOWN_FOLDER},
            {"the running user's searches", KnownFolder(FOLDERID_SavedSearches), PATH_KNOWN_FOLDER},
            {"the running user's contacts", KnownFolder(FOLDERID_Contacts), PATH_KNOWN_FOLDER},
            {"a product's folder in the running user's Downloads", downloads + "\\Zelvane", PATH_OK},
            {"another user's profile", other, PATH_PROFILE},
            {"another user's profile in upper case", Upper(other), PATH_PROFILE},
            {"another user's Downloads", other + "\\Downloads", PATH_KNOWN_FOLDER},
            {"another user's AppData\\LocalLow", other + "\\AppData\\LocalLow", PATH_KNOWN_FOLDER},
            {"another user's Saved Games", other + "\\Saved Games", PATH_KNOWN_FOLDER},
            {"another user's Links", other + "\\Links", PATH_KNOWN_FOLDER},
            {"another user's AppData, which holds LocalLow", other + "\\AppData", PATH_KNOWN_FOLDER},
            {"another user's Desktop, not made", other + "\\Desktop", PATH_KNOWN_FOLDER},
            {"a product's folder in another user's profile", other + "\\Zelvane", PATH_OK},
            {"a profile the list names elsewhere", moved, PATH_PROFILE},
            {"the folder that holds it", root + "\\profiles", PATH_PROFILE},
            {"its Saved Games", moved + "\\Saved Games", PATH_KNOWN_FOLDER},
            {"the Default profile the list does not name", defaultProfile, PATH_PROFILE},
            {"its Downloads", defaultProfile + "\\Downloads", PATH_KNOWN_FOLDER},
            {"the Default profile the list names elsewhere", namedDefault, PATH_PROFILE},
            {"a folder in the profiles' folder no entry names", stray, PATH_PROFILE},
            {"its Downloads", stray + "\\Downloads", PATH_KNOWN_FOLDER},
            // Public holds the shell's shared documents: refused as before.
            {"the Public profile", KnownFolder(FOLDERID_Public), PATH_SHARED_FOLDER},
            {"the Public downloads", KnownFolder(FOLDERID_PublicDownloads), PATH_KNOWN_FOLDER},
            {"the running user's profile", own, PATH_SHARED_FOLDER},
            {"the running user's Downloads with forward slashes", Slashed(downloads), PATH_KNOWN_FOLDER},
            {"another user's profile with forward slashes", Slashed(other), PATH_PROFILE},
            {"a folder of the tests beside the moved profiles", root + "\\inst", PATH_OK},
        });
    }
    DropProfileEntry(kOtherSid);
    DropProfileEntry(kMovedSid);
    WipeFolder(other);
    WipeFolder(stray);
    for (auto d = made.rbegin(); d != made.rend(); ++d)
        RemoveDirectoryA(d->c_str());
    WipeFolder(root);
}

// The known folders are read through COM, on whichever thread decides (the
// removal may run on one of its own): a thread without COM is left without
// it, one with COM of either kind keeps it as it was.
TEST(SweepRootTest, TheCheckLeavesTheThreadsComAsItFoundIt)
{
    const std::string downloads = KnownFolder(FOLDERID_Downloads);
    const struct {
        const char *name;
        DWORD coinit; // the thread's own CoInitializeEx before the check; ~0u none
    } cases[] = {
        {"a thread without COM", ~0u},
        {"a thread in the multithreaded apartment", COINIT_MULTITHREADED},
        {"a thread in a single-threaded apartment", COINIT_APARTMENTTHREADED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PATH_VERDICT verdict = PATH_OK;
        HRESULT before = S_OK, after = S_OK;
        std::thread worker([&] {
            if (c.coinit != ~0u)
                before = CoInitializeEx(NULL, c.coinit);
            verdict = CheckSweepRoot(downloads.c_str());
            // S_OK: the thread had no COM left; S_FALSE: its own is still there.
            after = CoInitializeEx(NULL, c.coinit == ~0u ? (DWORD)COINIT_MULTITHREADED : c.coinit);
            if (SUCCEEDED(after))
                CoUninitialize();
            if (c.coinit != ~0u && SUCCEEDED(before))
                CoUninitialize();
        });
        worker.join();
        EXPECT_EQ(PATH_KNOWN_FOLDER, verdict);
        EXPECT_EQ(S_OK, before);
        EXPECT_EQ(c.coinit == ~0u ? S_OK : S_FALSE, after);
    }
}

} // namespace
