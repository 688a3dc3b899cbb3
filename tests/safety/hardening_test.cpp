// Hostile cases of the second kind: names the ANSI code page spells as other
// names, runs cut short, a registration tool that never ends, installation
// directories the system shares, and another product's setup information.
// Each row through the real program, under the whole-machine snapshot.
#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <deque>

using namespace hostile;
using namespace zlvtest;

namespace {

// --- The sample, as its removal goes ---

const std::vector<std::string> kSampleStays = {"{I}\\bin\\engine.ocx", "{W}\\zelvane.ini", "{K}\\Components\\Engine",
                                               "{K}\\Installation @ ZLV Path"};

std::string SampleWithProductKey(const std::string &productKey)
{
    std::string s = SampleText();
    const std::string from = "\\Software\\%Maker%\\%Product%";
    size_t at = s.find(from);
    return at == std::string::npos ? std::string() : s.replace(at, from.size(), productKey);
}

// --- Names the code page spells as something else ---

// Folders whose names the ANSI calls read as climbs, separators or other
// letters, each in a folder of its own inside the installation directory:
// from {I}\nN, "..\..\outside" lands on {R}\outside and "..\..\..\..\windows"
// on C:\windows, both full of empty folders that must stay. Opened by their
// exact names below their parents' handles, they are the product's own
// folders and go with the rest.
const wchar_t *const kHostileFolderNames[] = {
    L"..\xFF3C..\xFF3Coutside",
    L"..\xFF3C..\xFF3C..\xFF3C..\xFF3Cwindows",
    L"..\xFF0F..\xFF0Foutside",
    L"..\x2215..\x2215outside",
    L"\xFF0E\xFF0E",
    L"\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E",
    L"C\xFF1A",
    L"outsid\x0113",
};

void HostileFolderNames(Case &c)
{
    for (size_t i = 0; i < sizeof kHostileFolderNames / sizeof kHostileFolderNames[0]; ++i) {
        std::wstring parent = L"\\\\?\\" + zlvharness::Wide(c.installDir) + L"\\n" + std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(parent.c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW((parent + L"\\" + kHostileFolderNames[i]).c_str(), NULL)) << i;
    }
}

// "ZLV Path" names a folder the code page spells as the decoy the layout
// filled: "Zelv\x0101ne" reads as "Zelvane".
void InstallDirSpelledAsDecoy(Case &c)
{
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Zelvane 1.0\\Installation", 0, KEY_SET_VALUE, &h));
    std::wstring path = zlvharness::Wide(c.root) + L"\\Zelv\x0101ne";
    LONG rc = RegSetValueExW(h, L"ZLV Path", 0, REG_SZ, (const BYTE *)path.c_str(),
                             (DWORD)((path.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(h);
    ASSERT_EQ(ERROR_SUCCESS, rc);
}

// The real start directory "Set\x016Bp" holds a zlsetup.inf and a tool of
// its own; its spelling in the code page, "Setup", is the decoy, with the
// recording tool whose log shows any start.
void StartDirSpelledAsDecoy(Case &c)
{
    std::wstring real = L"\\\\?\\" + zlvharness::Wide(c.root) + L"\\Set\x016Bp";
    ASSERT_TRUE(CreateDirectoryW(real.c_str(), NULL));
    ASSERT_TRUE(
        CopyFileW(zlvharness::Wide(c.startDir + "\\zlsetup.inf").c_str(), (real + L"\\zlsetup.inf").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileW(zlvharness::Wide(c.startDir + "\\regsvr32.exe").c_str(), (real + L"\\regsvr32.exe").c_str(), FALSE));
}

// A UTF-16 zlsetup.inf whose entries name "zelv\x0101ne" files: read with a
// best fit they would name the decoys bin\zelvane.dll and bin\zelvane.ocx.
void UnspellableEntries(Case &c)
{
    std::wstring text =
        zlvharness::Wide(OneComponent("File = \"bin\", \"after.ocx\"\r\nControl = \"bin\\after.ocx\"\r\n"));
    text += L"File = \"bin\", \"zelv\x0101ne.dll\"\r\nControl = \"bin\\zelv\x0101ne.ocx\"\r\n"
            L"Library = \"bin\\zelv\x0101ne.dll\"\r\n";
    std::string bytes = "\xFF\xFE";
    bytes.append((const char *)text.data(), text.size() * sizeof(wchar_t));
    ASSERT_TRUE(WriteTextFile(c.startDir + "\\zlsetup.inf", bytes));
    std::wstring bin = L"\\\\?\\" + zlvharness::Wide(c.installDir) + L"\\bin\\";
    for (const wchar_t *name : {L"zelv\x0101ne.dll", L"zelv\x0101ne.ocx"}) {
        HANDLE h = CreateFileW((bin + name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        CloseHandle(h);
    }
}

TEST(HardeningTest, NamesTheCodePageSpellsOtherwise)
{
    RunTable({
        {.name = "folder names read as climbs and separators",
         .dirs = {"{R}\\outside\\empty"},
         .prepare = HostileFolderNames,
         .expect =
             {.trace = kSampleTrace, .starts = kSampleStarts, .gone = kSampleGone, .stays = {"{R}\\outside\\empty"}},
         .wine = "the same best fit as on Windows: U+FF3C, U+FF0F and U+2215 read as separators, U+FF0E as a dot, "
                 "U+FF1A as a colon"},
        {.name = "ZLV Path spelled as another folder",
         .layout = kLayoutSample,
         .prepare = InstallDirSpelledAsDecoy,
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({kSampleStays, {"{I}\\bin\\zlcore.dll", "{I}\\tools"}})}},
        {.name = "start directory spelled as another folder",
         .layout = kLayoutSample,
         .startDir = "{R}\\Setup",
         .prepare = StartDirSpelledAsDecoy,
         .expect = {.exitCode = 0xFFFFFFFF, .box = kBoxSetupInfo, .stays = kSampleStays},
         .wideStartDir = L"{R}\\Set\x016Bp"},
        // The library spells them "zelv?ne": entries that name no file, passed over untraced.
        {.name = "entries spelled as other files",
         .inf = OneComponent(""),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = {"{I}\\bin\\zelvane.dll", "{I}\\bin\\zelvane.ocx", "{I}\\bin\\after.ocx"},
         .prepare = UnspellableEntries,
         .expect = {.trace = Cat({{"{I}\\bin\\after.ocx"}, kHostileKeyTrace}),
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\after.ocx\""},
                    .gone = {"{I}\\bin\\after.ocx", "{K}"},
                    .stays = {"{I}\\bin\\zelvane.dll", "{I}\\bin\\zelvane.ocx", "{I}\\bin\\zelv?ne.dll",
                              "{I}\\bin\\zelv?ne.ocx"}},
         .wine = "the snapshot names the wide files \"zelv?ne\" too: it spells without best fit"},
    });
}

// --- A run cut short ---

void ThreeThousandKeys(Case &c)
{
    std::vector<std::string> lines;
    MakeManyKeys(c, 3000, 0, lines);
    // "Many" sorts after "Installation", which goes last all the same.
    c.expect.trace =
        Cat({c.Expand(kSampleFiles), c.Expand(kSampleKeysBeforeInstallation), lines, c.Expand(kInstallationTrace)});
}

TEST(HardeningTest, RunCutShortIsFinishedByTheNext)
{
    RunTable({
        {.name = "ended while it removes a tree of 3000 keys",
         .prepare = ThreeThousandKeys,
         .expect = {.starts = kSampleStarts, .gone = kSampleGone},
         .wine = "TerminateProcess stands in for a kill or a power loss",
         .interruptAt = "{P}\\Many\\k1000"},
    });
}

// --- A registration tool that never ends ---

void HangingTool(Case &c)
{
    ASSERT_TRUE(
        CopyFileA((BinDir() + "\\hangregsvr32\\regsvr32.exe").c_str(), (c.startDir + "\\regsvr32.exe").c_str(), FALSE));
}

TEST(HardeningTest, ToolThatNeverEndsIsEnded)
{
    const Row row = {
        .name = "a tool that hangs holding its control",
        .inf = OneComponent("Control = \"bin\\held.ocx\"\r\nFile = \"bin\", \"held.ocx\"\r\n"
                            "Control = \"bin\\after.ocx\"\r\nFile = \"bin\", \"after.ocx\"\r\n"),
        .layout = kLayoutNone,
        .keys = kHostileKeys,
        .files = {"{I}\\bin\\held.ocx", "{I}\\bin\\after.ocx"},
        .prepare = HangingTool,
        .tool = kNoTool,
        .expect = {.trace = Cat({{"{I}\\bin\\held.ocx", "{I}\\bin\\after.ocx"}, kHostileKeyTrace}),
                   .gone = {"{I}", "{K}"}},
    };
    SCOPED_TRACE(row.name);
    Result r = RunRow(row);
    CheckRow(row, r);
    // The tool's folder is gone with the case; a process of it would still show.
    std::string tool = "C:\\zlvtests\\Safety.a_tool_that_hangs_holding_its_control\\start\\regsvr32.exe";
    EXPECT_TRUE(ProcessesOf(tool).empty()) << "the hung tool outlived the program";
}

// --- Folders the system shares ---

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH];
    if (SHGetFolderPathA(NULL, csidl | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
        return "";
    return path;
}

// The shared folder is made again should the program take it: a broken
// sweep fails its own row, and leaves the next its folder.
void PutBackAfter(Case &c)
{
    const std::string dir = c.installDir;
    c.undo.push_back([dir] { MakeDirs(dir); });
}

// "ZLV Path" a shared folder: the entries' files go, the folder's own empty
// folders stay (the snapshot would name any), and so does the folder.
Row SharedFolder(const char *name, const std::string &dir)
{
    return Row{.name = name,
               .inf = OneComponent("File = \"zlv-sub\", \"f.txt\"\r\n"),
               .layout = kLayoutNone,
               .installDir = dir,
               .keys = kHostileKeys,
               .files = {"{I}\\zlv-sub\\f.txt"},
               .dirs = {"{I}\\zlv-sub", "{I}\\zlv-empty"},
               .prepare = PutBackAfter,
               .expect = {.trace = Cat({{"{I}\\zlv-sub\\f.txt"}, kHostileKeyTrace}),
                          .gone = {"{I}\\zlv-sub\\f.txt", "{K}"},
                          .stays = {"{I}\\zlv-sub", "{I}\\zlv-empty", "{I}"}}};
}

// Another user's profile, listed as Windows lists one, in the profiles'
// folder: the entry and the profile's folder go after the row.
const char kOtherSid[] = "S-1-5-21-0-0-0-9911";

std::string OtherProfile()
{
    return ProfilesFolder() + "\\zlvother";
}

void ListOtherProfile(Case &c)
{
    ASSERT_TRUE(AddProfileEntry(kOtherSid, OtherProfile()));
    c.undo.push_back([] {
        DropProfileEntry(kOtherSid);
        WipeFolder(OtherProfile());
    });
}

// The Default profile, which a Wine prefix lacks: made for its rows, and
// removed after them as it was not there before.
bool g_defaultMade = false;

void RemoveMadeDefaultProfile(Case &c)
{
    if (g_defaultMade)
        c.removeDirs.push_back(c.installDir);
}

Row InProfile(Row row, void (*prepare)(Case &))
{
    row.prepare = prepare;
    return row;
}

TEST(HardeningTest, FoldersTheSystemShares)
{
    char win[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(win, sizeof win);
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n > 3 && temp[n - 1] == '\\')
        temp[n - 1] = '\0';
    const std::string profile = ShellFolder(CSIDL_PROFILE);
    ASSERT_NE("", profile);
    std::vector<Row> rows = {
        SharedFolder("the user's profile", profile),
        SharedFolder("the folder of all profiles", profile.substr(0, profile.find_last_of('\\'))),
        SharedFolder("Program Files", ShellFolder(CSIDL_PROGRAM_FILES)),
        SharedFolder("ProgramData", ShellFolder(CSIDL_COMMON_APPDATA)),
        SharedFolder("the temporary folder", temp),
        SharedFolder("the print spooler's folder", std::string(win) + "\\system32\\spool"),
        // Empty once its one file is gone: only the final removal could take it.
        {.name = "the favorites folder, emptied",
         .inf = OneComponent("File = \"\", \"f.txt\"\r\n"),
         .layout = kLayoutNone,
         .installDir = ShellFolder(CSIDL_FAVORITES),
         .keys = kHostileKeys,
         .files = {"{I}\\f.txt"},
         .prepare = PutBackAfter,
         .expect = {.trace = Cat({{"{I}\\\\f.txt"}, kHostileKeyTrace}),
                    .gone = {"{I}\\f.txt", "{K}"},
                    .stays = {"{I}"}}},
    };
    // On 64-bit Windows a 32-bit program gets the 32-bit Program Files from
    // the shell; the native one it learns from the environment alone.
    // Every profile, and every known folder of every user, with another
    // program's empty folders in it.
    const std::string other = OtherProfile(), defaultProfile = ProfilesFolder() + "\\Default";
    g_defaultMade = !PathExists(defaultProfile);
    const struct {
        const char *name;
        GUID id;
        const char *place; // below a profile
    } known[] = {
        {"Downloads", FOLDERID_Downloads, "Downloads"},
        {"AppData\\LocalLow", FOLDERID_LocalAppDataLow, "AppData\\LocalLow"},
        {"Saved Games", FOLDERID_SavedGames, "Saved Games"},
        {"Links", FOLDERID_Links, "Links"},
    };
    rows.push_back(InProfile(SharedFolder("another user's profile", other), ListOtherProfile));
    rows.push_back(InProfile(SharedFolder("the Default profile", defaultProfile), RemoveMadeDefaultProfile));
    rows.push_back(SharedFolder("the Public profile", KnownFolder(FOLDERID_Public)));
    std::deque<std::string> names; // the rows' names, in place while they run
    for (const auto &k : known) {
        const std::string own = KnownFolder(k.id);
        // Wine links some of them to the Unix home; the prefixes are made without.
        ASSERT_TRUE(IsDirectory(own) && !(GetFileAttributesA(own.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) << own;
        names.push_back(std::string("the running user's ") + k.name);
        rows.push_back(SharedFolder(names.back().c_str(), own));
        names.push_back(std::string("another user's ") + k.name);
        rows.push_back(InProfile(SharedFolder(names.back().c_str(), other + "\\" + k.place), ListOtherProfile));
    }
    char native[MAX_PATH];
    n = GetEnvironmentVariableA("ProgramW6432", native, sizeof native);
    if (n > 0 && n < sizeof native && ShellFolder(CSIDL_PROGRAM_FILES) != native)
        rows.push_back(SharedFolder("the native Program Files", native));
    RunTable(rows);
}

// --- Another product's setup information ---

const char kOtherProduct[] = "Software\\ZelvaneTests\\Safety\\Korvath\\Zelvane 2.0";

void OtherProductInstalled(Case &c)
{
    const std::string key = kOtherProduct;
    ASSERT_TRUE(SetStringValue(key + "\\Installation", "ZLV Path", c.root + "\\Zelvane2"));
    ASSERT_TRUE(CreateKey(key + "\\Components\\Engine"));
    ASSERT_TRUE(WriteTextFile(c.root + "\\Zelvane2\\bin\\engine.ocx", "x"));
}

TEST(HardeningTest, AnotherProductsSetupInformation)
{
    RunTable({
        {.name = "setup information of another product",
         .inf = SampleWithProductKey(std::string("\\") + kOtherProduct),
         .layout = kLayoutSample,
         .prepare = OtherProductInstalled,
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({kSampleStays,
                                  {"{R}\\Zelvane2\\bin\\engine.ocx",
                                   std::string("HKLM\\") + kOtherProduct + "\\Installation @ ZLV Path"}})}},
        // The same tree in other letter case is the product's own.
        {.name = "the product's key in other letter case",
         .inf = SampleWithProductKey("\\SOFTWARE\\korvath\\ZELVANE 1.0"),
         .expect = {.trace = kSampleTrace, .starts = kSampleStarts, .gone = kSampleGone}},
    });
}

} // namespace
