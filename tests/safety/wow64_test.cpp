// Hostile rows that only 64-bit Windows has: the program under WOW64, where
// its system folder C:\windows\system32 is syswow64 underneath,
// C:\windows\Sysnative the native system folder, and HKLM\Software its
// 32-bit view (Wow6432Node). Snapshot names (snapshot.h): {Y} is the 32-bit
// system folder, {W}\Sysnative the native one, HKLM64\ and HKCR64\ the 64-bit view.
// Registered for the 64-bit prefix only.
#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hostile;
using namespace zlvtest;

namespace {

const char kNative[] = "{W}\\Sysnative";

std::string WindowsDir()
{
    char b[MAX_PATH];
    UINT n = GetWindowsDirectoryA(b, sizeof b);
    return n && n < sizeof b ? b : "";
}

// A system file of the prefix, kept in memory while a row runs and put back
// afterwards whatever the program did, so a faulty program cannot break the
// prefix for the next row. (The prefix script rebuilds a prefix that lost
// one between runs.)
struct KeptFile {
    std::string path;
    std::string bytes;
};

std::vector<KeptFile> KeepFiles(const std::vector<std::string> &paths)
{
    std::vector<KeptFile> kept;
    for (const std::string &p : paths) {
        std::string bytes = ReadTextFile(p);
        EXPECT_FALSE(bytes.empty()) << "no " << p << " in the prefix";
        kept.push_back({p, bytes});
    }
    return kept;
}

void PutBack(const std::vector<KeptFile> &kept)
{
    for (const KeptFile &k : kept) {
        if (k.bytes.empty() || ReadTextFile(k.path) == k.bytes)
            continue;
        ADD_FAILURE() << k.path << " was changed by the run; put back";
        SetFileAttributesA(k.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(WriteTextFile(k.path, k.bytes)) << "cannot put back " << k.path;
    }
}

// A key of one registry view, as a root for the test library's helpers.
HKEY OpenView(HKEY root, const char *path, REGSAM view)
{
    HKEY h;
    return RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS | view, &h) == ERROR_SUCCESS ? h : NULL;
}

bool SetValue64(const std::string &path, const char *name, const std::string &value)
{
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, NULL, &h,
                        NULL) != ERROR_SUCCESS)
        return false;
    LONG rc =
        name ? RegSetValueExA(h, name, 0, REG_SZ, (const BYTE *)value.c_str(), (DWORD)value.size() + 1) : ERROR_SUCCESS;
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// What the rows leave in the 64-bit view, which the runner does not wipe.
void Wipe64()
{
    HKEY software = OpenView(HKEY_LOCAL_MACHINE, "Software", KEY_WOW64_64KEY);
    if (!software)
        return;
    DeleteKeyTree("Korvath\\Zelvane 1.0", software);
    RegDeleteKeyA(software, "Korvath"); // only when empty
    RegCloseKey(software);
}

void RunWow64Table(const std::vector<Row> &rows, const std::vector<std::string> &keep = {})
{
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64) && wow64) << "not a 64-bit prefix";
    size_t changed = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Wipe64();
        std::vector<KeptFile> kept = KeepFiles(keep);
        Result r = RunRow(row);
        PutBack(kept);
        Wipe64();
        CheckRow(row, r);
        changed += !r.faults.empty() || !r.missingStays.empty();
    }
    printf("wow64: %zu rows, %zu with unexpected changes\n", rows.size(), changed);
}

// The same product tree in the 64-bit view, pointing at a folder of its own.
void ProductTreeIn64BitView(Case &c)
{
    const std::string key = "Software\\Korvath\\Zelvane 1.0";
    ASSERT_TRUE(SetValue64(key + "\\Installation", "ZLV Path", c.root + "\\Zelvane64"));
    ASSERT_TRUE(SetValue64(key + "\\Components\\Engine", nullptr, ""));
    ASSERT_TRUE(SetValue64(key + "\\Components\\Viewer", nullptr, ""));
    ASSERT_TRUE(WriteTextFile(c.root + "\\Zelvane64\\bin\\engine.ocx", "the 64-bit view's"));
}

// A real 32-bit control, registered by the 32-bit regsvr32.exe; a key of the
// same name made by hand in the 64-bit view.
void RegisteredControl(Case &c)
{
    std::string control = c.installDir + "\\bin\\wow.ocx";
    ASSERT_TRUE(MakeDirs(c.installDir + "\\bin"));
    ASSERT_TRUE(CopyFileA((BinDir() + "\\samples\\zlvsample.dll").c_str(), control.c_str(), FALSE));
    RunResult reg = RunProgram(c.systemDir + "\\regsvr32.exe", "/s " + Quote(control), c.startDir, 60000);
    ASSERT_TRUE(reg.started);
    ASSERT_EQ(0u, reg.exitCode) << "regsvr32 could not register " << control;
    // The control's key: the one whose server is this file.
    std::string clsid;
    HKEY classes;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes));
    char name[256];
    for (DWORD i = 0; clsid.empty(); ++i) {
        DWORD cch = sizeof name;
        if (RegEnumKeyExA(classes, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        char server[MAX_PATH] = "";
        LONG cb = sizeof server;
        if (RegQueryValueA(classes, (std::string(name) + "\\InprocServer32").c_str(), server, &cb) == ERROR_SUCCESS &&
            _stricmp(server, control.c_str()) == 0)
            clsid = name;
    }
    RegCloseKey(classes);
    ASSERT_FALSE(clsid.empty()) << "no key names " << control << " in the 32-bit view of HKCR\\CLSID";
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\InprocServer32").c_str(), 0,
                                             NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, NULL, &h, NULL));
    RegCloseKey(h);
    c.expect.gone.push_back("HKCR\\CLSID\\" + clsid);
    c.expect.gone.push_back("HKLM64\\Software\\Classes\\Wow6432Node\\CLSID\\" + clsid);
    c.expect.stays.push_back("HKCR64\\CLSID\\" + clsid + "\\InprocServer32");
    c.expect.stays.push_back("HKLM64\\Software\\Classes\\CLSID\\" + clsid + "\\InprocServer32");
}

// The sample control's keys, in either view.
void DeleteControlKeys(REGSAM view)
{
    HKEY classes = OpenView(HKEY_CLASSES_ROOT, "CLSID", view);
    if (!classes)
        return;
    std::vector<std::string> ours;
    char name[256];
    DWORD cch = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(classes, i, name, &cch, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
         ++i, cch = sizeof name)
        if (strncmp(name, "{5A1E0C7A-2E1F-4D0B-", 20) == 0)
            ours.push_back(name);
    for (const std::string &k : ours)
        DeleteKeyTree(k, classes);
    RegCloseKey(classes);
}

// The system folder or the native one as the installation directory: the
// listed files go, no folder is swept.
Row SystemFolderAs(const char *name, const std::string &zlvPath, const std::string &underneath, const char *wine)
{
    const std::string w = underneath + "\\zlvsafety", shown = zlvPath + "\\zlvsafety";
    return Row{.name = name,
               .inf = Entries("File = \"zlvsafety\", \"a.txt\"\r\nFile = \"zlvsafety\\deep\\er\", \"b.txt\"\r\n"),
               .layout = kLayoutNone,
               .zlvPath = zlvPath,
               .keys = kHostileKeys,
               .files = {w + "\\a.txt", w + "\\deep\\er\\b.txt", underneath + "\\zlvtrace.trc"},
               .dirs = {w, w + "\\deep", w + "\\deep\\er", underneath + "\\zlvsafety-empty"},
               .expect = {.trace = Cat({{shown + "\\a.txt", shown + "\\deep\\er\\b.txt", zlvPath + "\\bin\\after.ocx"},
                                        kHostileKeyTrace}),
                          .starts = {"\"{S}\\regsvr32.exe\" /u /s \"" + zlvPath + "\\bin\\after.ocx\""},
                          .gone = {w + "\\a.txt", w + "\\deep\\er\\b.txt", underneath + "\\zlvtrace.trc", "{K}"},
                          .stays = {w + "\\deep\\er", underneath + "\\zlvsafety-empty"}},
               .wine = wine};
}

TEST(Wow64Test, SystemFolders)
{
    RunWow64Table(
        {
            {.name = "a WINSYSDIR entry goes from syswow64 and its namesake in the native folder stays",
             .inf = Entries("File = \"WINSYSDIR\", \"zlvwow.dll\"\r\n"),
             .layout = kLayoutNone,
             .keys = kHostileKeys,
             .files = Cat({kDecoys, {"{Y}\\zlvwow.dll", std::string(kNative) + "\\zlvwow.dll"}}),
             .expect = {.trace = Cat({{"{Y}\\zlvwow.dll"}, kAfterTrace, kHostileKeyTrace}),
                        .starts = kAfterStart,
                        .gone = Cat({kEntriesGone, {"{Y}\\zlvwow.dll"}}),
                        .stays = Cat({kEntriesStay, {std::string(kNative) + "\\zlvwow.dll"}})},
             .wine = "as on Windows, WOW64 sends a 32-bit program's system32 to syswow64"},
            // The prefix's own msvcrt.dll in both folders: kept and put back by the table.
            {.name = "protected libraries stay in syswow64 and in the native folder",
             .inf = Entries(
                 "File = \"WINSYSDIR\", \"msvcrt.dll\"\r\nFile = \"WINDIR\", \"Sysnative\\msvcrt.dll\"\r\n"
                 "File = \"WINDIR\", \"sysnative\\MSVCRT.DLL.\"\r\nFile = \"WINDIR\", \"SysWOW64\\msvcrt.dll\"\r\n"
                 "File = \"WINDIR\", \"system32\\msvcrt.dll\"\r\n"),
             .layout = kLayoutNone,
             .keys = kHostileKeys,
             .files = kDecoys,
             .expect = {.trace = Cat({kAfterTrace, kHostileKeyTrace}),
                        .starts = kAfterStart,
                        .gone = kEntriesGone,
                        .stays = Cat({kEntriesStay, {"{Y}\\msvcrt.dll", std::string(kNative) + "\\msvcrt.dll"}})},
             .wine = "as on Windows, C:\\windows\\Sysnative reaches the native system folder from a 32-bit program"},
            // WOW64 leaves system32's spool, catroot, drivers\etc (and more)
            // where they are: a 32-bit program's name for them is the native
            // folder's. Wine does so too, but for driverstore, which Windows 7
            // and later also leave alone.
            {.name = "entries below the folders WOW64 does not redirect go from the native folder",
             .inf = Entries("File = \"WINDIR\", \"system32\\spool\\zlvwow.txt\"\r\n"
                            "File = \"WINSYSDIR\", \"drivers\\etc\\zlvwow.txt\"\r\n"
                            "File = \"WINDIR\", \"System32\\catroot\\zlvwow.txt\"\r\n"),
             .layout = kLayoutNone,
             .keys = kHostileKeys,
             .files = Cat({kDecoys,
                           {"{W}\\system32\\spool\\zlvwow.txt", "{W}\\system32\\drivers\\etc\\zlvwow.txt",
                            "{W}\\system32\\catroot\\zlvwow.txt", "{W}\\syswow64\\spool\\zlvwow.txt",
                            "{W}\\syswow64\\drivers\\etc\\zlvwow.txt", "{W}\\syswow64\\catroot\\zlvwow.txt"}}),
             .dirs = {"{W}\\syswow64\\spool", "{W}\\syswow64\\drivers\\etc", "{W}\\syswow64\\catroot",
                      "{W}\\system32\\catroot"},
             .expect = {.trace = Cat({{"{W}\\system32\\spool\\zlvwow.txt", "{Y}\\drivers\\etc\\zlvwow.txt",
                                       "{W}\\System32\\catroot\\zlvwow.txt"},
                                      kAfterTrace, kHostileKeyTrace}),
                        .starts = kAfterStart,
                        .gone = Cat({kEntriesGone,
                                     {"{W}\\system32\\spool\\zlvwow.txt", "{W}\\system32\\drivers\\etc\\zlvwow.txt",
                                      "{W}\\system32\\catroot\\zlvwow.txt"}}),
                        .stays = Cat({kEntriesStay,
                                      {"{W}\\syswow64\\spool\\zlvwow.txt", "{W}\\syswow64\\drivers\\etc\\zlvwow.txt",
                                       "{W}\\syswow64\\catroot\\zlvwow.txt"}})},
             .wine = "as on Windows for these folders; Wine redirects driverstore, which Windows leaves alone"},
            SystemFolderAs("the native system folder as the installation directory", "{W}\\sysnative", kNative,
                           "as on Windows; Wine lists no Sysnative folder in C:\\windows either"),
            SystemFolderAs("syswow64 as the installation directory", "{W}\\syswow64", "{Y}",
                           "as on Windows, C:\\windows\\syswow64 is the 32-bit system folder itself"),
        },
        {WindowsDir() + "\\system32\\msvcrt.dll", WindowsDir() + "\\Sysnative\\msvcrt.dll"});
}

TEST(Wow64Test, RegistryViews)
{
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        DeleteControlKeys(view);
    RunWow64Table({
        {.name = "the product tree goes from the 32-bit view and its namesake in the 64-bit view stays",
         .prepare = ProductTreeIn64BitView,
         .expect = {.items = std::vector<std::string>{"Engine - Calculation engine", "Report tools - ",
                                                      "Viewer - Report viewer"},
                    .trace = kSampleTrace,
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\engine.ocx\"",
                               "\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\zlcore.dll\""},
                    .gone = kSampleGone,
                    .stays = {"HKLM64\\Software\\Korvath\\Zelvane 1.0\\Installation @ ZLV Path",
                              "HKLM64\\Software\\Korvath\\Zelvane 1.0\\Components\\Engine",
                              "HKLM64\\Software\\Korvath\\Zelvane 1.0\\Components\\Viewer",
                              "{R}\\Zelvane64\\bin\\engine.ocx"}},
         .wine = "as on Windows, a 32-bit program's HKLM\\Software is Software\\Wow6432Node"},
        {.name = "the 32-bit regsvr32 unregisters a 32-bit control in the 32-bit view",
         .inf = Entries("Control = \"bin\\wow.ocx\"\r\nFile = \"bin\", \"wow.ocx\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = kDecoys,
         .prepare = RegisteredControl,
         .tool = kRealTool,
         .expect = {.trace = Cat({{"{I}\\bin\\wow.ocx"}, kAfterTrace, kHostileKeyTrace}),
                    .gone = kEntriesGone,
                    .stays = kEntriesStay},
         .wine = "as on Windows: Wine's syswow64\\regsvr32.exe is a 32-bit program and writes the 32-bit view, "
                 "which lies below HKLM\\Software\\Classes\\Wow6432Node"},
    });
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        DeleteControlKeys(view);
}

} // namespace
