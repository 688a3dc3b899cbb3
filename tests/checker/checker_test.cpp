// zlvcheck.exe: the reports on files that are not loadable, and a dry run
// that names exactly what OK then does, changing nothing itself.
#include "harness.h"
#include "infmodel.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace zlvtest;

namespace {

const char kProductKey[] = "Software\\Korvath\\Zelvane 1.0";

std::string Checker()
{
    return BinDir() + "\\zlvcheck.exe";
}

class CheckerTest : public ::testing::Test {
  protected:
    std::string root;
    zlvharness::Installation inst;
    void SetUp() override
    {
        DeleteKeyTree(kProductKey);
        root = MakeTestFolder("checker");
    }
    void TearDown() override
    {
        zlvharness::RemoveInstallation(inst);
        DeleteKeyTree(kProductKey);
        WipeFolder(root);
    }
};

TEST_F(CheckerTest, NotLoadableFilesNameTheRuleAndWhere)
{
    const char head[] = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";
    const struct {
        const char *name;
        std::string text;
        const char *says;
    } cases[] = {
        {"no product key", std::string(head) + "[Groups]\r\n", "not loadable: "},
        {"unknown key in a component",
         std::string(head) + "[Setup]\r\nProductKey=\"\\x\"\r\n[Groups]\r\nGroup=G\r\n[G]\r\nComponent=C\r\n"
                             "[C]\r\nName=n\r\nColour=red\r\n",
         "(Colour), in [C], line 2 of the section"},
        {"group naming a missing section",
         std::string(head) + "[Setup]\r\nProductKey=\"\\x\"\r\n[Groups]\r\nGroup=Nowhere\r\n", "Nowhere"},
        {"file entry with one field",
         std::string(head) + "[Setup]\r\nProductKey=\"\\x\"\r\n[Groups]\r\nGroup=G\r\n[G]\r\nComponent=C\r\n"
                             "[C]\r\nFile=\"bin\"\r\n",
         "in [C], line 1 of the section"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string inf = root + "\\bad.inf";
        ASSERT_TRUE(WriteTextFile(inf, c.text));
        RunResult r = RunProgram(Checker(), Quote(inf), root);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(1u, r.exitCode);
        EXPECT_NE(std::string::npos, r.out.find("not loadable")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.says)) << r.out;
    }
    RunResult missing = RunProgram(Checker(), Quote(root + "\\absent.inf"), root);
    EXPECT_EQ(1u, missing.exitCode);
    EXPECT_EQ(2u, RunProgram(Checker(), "", root).exitCode) << "no argument";
}

TEST_F(CheckerTest, DryRunNamesWhatOkDoesAndChangesNothing)
{
    ProtectedLibraries protectedLibraries;
    std::string start = root + "\\start", installDir = root + "\\Zelvane";
    ASSERT_TRUE(MakeDirs(start));
    // The sample plus entries the removal must pass over.
    std::string sample = ReadTextFile(BinDir() + "\\samples\\zlsetup.inf");
    size_t at = sample.find("[Tools.Report]");
    ASSERT_NE(std::string::npos, at);
    sample.insert(
        at, "[Tools.Odd]\r\nKey=\"\\Components\\Odd\"\r\nName=\"Odd\"\r\n"
            "Library=\"..\\outside.dll\"\r\nFile=\"..\", \"outside.txt\"\r\nFile=\"WINSYSDIR\", \"MSVCRT.DLL\"\r\n"
            "File=\"cfg\", \"odd.ini\"\r\n\r\n");
    at = sample.find("Component = Tools.Report");
    ASSERT_NE(std::string::npos, at);
    sample.insert(at, "Component = Tools.Odd\r\n");
    ASSERT_TRUE(WriteTextFile(start + "\\zlsetup.inf", sample));

    zlvharness::LayoutOptions opt;
    opt.installDir = installDir;
    opt.skipKeys = {"\\Components\\Report"};
    opt.filesOfSkipped = true;
    opt.traceFile = true;
    inst = zlvharness::LayOutInstallation(start + "\\zlsetup.inf", opt);
    ASSERT_TRUE(inst.ok) << inst.problem;
    // The layout put the decoy where "..", "outside.txt" leads.
    ASSERT_TRUE(PathExists(root + "\\outside.txt"));

    RunResult check = RunProgram(Checker(), Quote(start + "\\zlsetup.inf"), root);
    ASSERT_EQ(0u, check.exitCode) << check.out;
    const std::string &rep = check.out;
    EXPECT_NE(std::string::npos, rep.find("installation  " + installDir)) << rep;
    EXPECT_NE(std::string::npos, rep.find("not installed Report tools - ")) << rep;
    EXPECT_NE(std::string::npos, rep.find("pass over   ZLVRMWRK\\bin\\VSVIEW32.ocx  (excluded control)")) << rep;
    EXPECT_NE(std::string::npos, rep.find("pass over   ..\\outside.dll  (outside its directory)")) << rep;
    EXPECT_NE(std::string::npos, rep.find("pass over   .., outside.txt  (outside its directory)")) << rep;
    EXPECT_NE(std::string::npos, rep.find("pass over   WINSYSDIR, MSVCRT.DLL  (protected system library)")) << rep;
    EXPECT_NE(std::string::npos,
              rep.find("\"" + start + "\\regsvr32.exe\" /u /s \"" + installDir + "\\bin\\engine.ocx\""))
        << rep;

    // Nothing changed by the check.
    for (const std::string &f : inst.files)
        EXPECT_TRUE(PathExists(f)) << f;
    for (const std::string &k : inst.keys)
        EXPECT_TRUE(KeyExists(k)) << k;

    // The files of the installed components in walk order, formed here from
    // the folders themselves: the dry run names exactly these, and OK deletes
    // and traces them in that order.
    char win[MAX_PATH], sys[MAX_PATH];
    ASSERT_NE(0u, GetWindowsDirectoryA(win, sizeof win));
    ASSERT_NE(0u, GetSystemDirectoryA(sys, sizeof sys));
    const std::vector<std::string> want = {
        installDir + "\\bin\\engine.ocx",
        installDir + "\\bin\\zlcore.dll",
        std::string(sys) + "\\zlhelp32.dll",
        std::string(win) + "\\zelvane.ini",
        installDir + "\\ZLVRMWRK\\bin\\VSVIEW32.ocx",
        installDir + "\\cfg\\odd.ini",
    };
    EXPECT_EQ(want, CheckerDeletions(rep));
    zlvharness::Outcome o = zlvharness::RunUninstaller(BinDir() + "\\zlvuninst.exe", start, "", zlvharness::kPressOk);
    ASSERT_EQ(0u, o.exitCode);
    std::vector<std::string> traced;
    for (const std::string &l : TextLines(o.out))
        if (l.find(":\\") != std::string::npos)
            traced.push_back(l);
    EXPECT_EQ(want, traced);
    for (const std::string &f : want)
        EXPECT_FALSE(PathExists(f)) << f;
    EXPECT_TRUE(PathExists(root + "\\outside.txt"));
    std::string missing;
    EXPECT_TRUE(protectedLibraries.AllThere(&missing)) << "gone or changed: " << missing;
}

// --- The checker against the program, case by case ---

const char kBoxSetupInfo[] = "Internal Error please contact the support";

std::string Sample()
{
    return ReadTextFile(BinDir() + "\\samples\\zlsetup.inf");
}

// The sample with lines added after the line that holds after.
std::string SampleWith(const std::string &after, const std::string &lines)
{
    std::string s = Sample();
    size_t at = s.find('\n', s.find(after));
    return at == std::string::npos ? "" : s.insert(at + 1, lines);
}

std::string SampleKeyed(const std::string &productKey)
{
    std::string s = Sample();
    size_t at = s.find("\\Software\\%Maker%\\%Product%");
    return at == std::string::npos ? "" : s.replace(at, 27, productKey);
}

std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    return at == std::string::npos ? "" : text.replace(at, from.size(), to);
}

std::string Repeated(const std::string &text, size_t n)
{
    std::string all;
    for (size_t i = 0; i < n; ++i)
        all += text;
    return all;
}

std::string Head(const std::string &productKey = "\\Software\\Korvath\\Zelvane 1.0")
{
    return "[Version]\r\nSignature = \"$Windows NT$\"\r\n[Setup]\r\nProductKey = \"" + productKey + "\"\r\n";
}

// The installation directory the rows lay out: the folder of its first file.
std::string DirOfInstall(const zlvharness::Installation &inst)
{
    for (const zlvharness::FileEntry &e : inst.fileEntries)
        if (e.directory == "bin" && !e.path.empty())
            return e.path.substr(0, e.path.size() - e.name.size() - e.directory.size() - 2);
    return "";
}

struct AgreeRow {
    const char *name;
    std::string inf;               // the start directory's zlsetup.inf; "" the sample
    DWORD exitCode;                // the checker's
    std::vector<std::string> says; // in the checker's report
    size_t startDirLength = 0;     // the start directory made this long; 0: {root}\start
    bool layOutInf = false;        // the installation laid out from inf itself, else from the sample
    void (*prepare)(const zlvharness::Installation &) = nullptr;
    // When given, the checker runs unelevated too and says these; its only
    // "cannot be deleted now" are among them.
    std::vector<std::string> unelevatedSays = {};
};

// The checker's own token's limited twin (TokenLinkedToken), as a primary
// token: under Wine every process is elevated, and its linked token is not.
// NULL, with the reason in *why, when there is none.
HANDLE UnelevatedToken(std::string *why)
{
    HANDLE self = NULL, primary = NULL;
    TOKEN_LINKED_TOKEN linked = {NULL};
    TOKEN_ELEVATION elevation = {0};
    DWORD cb;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &self) ||
        !GetTokenInformation(self, TokenLinkedToken, &linked, sizeof linked, &cb))
        *why = "no linked token, error " + std::to_string(GetLastError());
    else if (!DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, NULL, SecurityImpersonation, TokenPrimary,
                               &primary))
        *why = "the linked token cannot be made a primary one, error " + std::to_string(GetLastError());
    else if (!GetTokenInformation(primary, TokenElevation, &elevation, sizeof elevation, &cb) ||
             elevation.TokenIsElevated) {
        *why = "the linked token is elevated too";
        CloseHandle(primary);
        primary = NULL;
    }
    if (linked.LinkedToken)
        CloseHandle(linked.LinkedToken);
    if (self)
        CloseHandle(self);
    return primary;
}

size_t Occurrences(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const char kNotElevated[] = "not elevated: ";

// A trace line as the checker prints a path: its C0 controls and DEL by
// name, "<" as <U+003C> (the rows' paths hold no C1 controls nor marks).
std::string AsTheCheckerShows(const std::string &raw)
{
    static const char *const names[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    std::string out;
    for (char ch : raw) {
        unsigned char b = (unsigned char)ch;
        if (b < 0x20)
            out += std::string("<") + names[b] + ">";
        else if (b == 0x7F)
            out += "<DEL>";
        else if (ch == '<')
            out += "<U+003C>";
        else
            out += ch;
    }
    return out;
}

void DropZlvPath(const zlvharness::Installation &inst)
{
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, (inst.productKey + "\\Installation").c_str(), 0, KEY_ALL_ACCESS, &h));
    RegDeleteValueA(h, "ZLV Path");
    RegCloseKey(h);
}

void DropInstallationKey(const zlvharness::Installation &inst)
{
    DeleteKeyTree(inst.productKey + "\\Installation");
}

// The installation directory the layout wrote, replaced by path.
void SetZlvPath(const zlvharness::Installation &inst, const std::string &path)
{
    ASSERT_TRUE(SetStringValue(inst.productKey + "\\Installation", "ZLV Path", path));
}

// "ZLV Path" names the user's profile: a folder the system shares.
void InstallInProfile(const zlvharness::Installation &inst)
{
    char profile[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("USERPROFILE", profile, sizeof profile);
    ASSERT_TRUE(n > 0 && n < sizeof profile);
    SetZlvPath(inst, profile);
}

// "ZLV Path" names the system folder, or a drive's root: neither is swept
// nor removed. The sample's entries name no file there. C:\ holds the
// Windows folder, so the root is the test prefix's own drive T:.
void InstallInSystemFolder(const zlvharness::Installation &inst)
{
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, sizeof system);
    ASSERT_TRUE(n > 0 && n < sizeof system);
    SetZlvPath(inst, system);
}

void InstallInDriveRoot(const zlvharness::Installation &inst)
{
    SetZlvPath(inst, "T:\\");
}

// The file cfg\bin\x1B.dat, beside a listed cfg\bin<ESC>.dat.
void FileNamedAsAnEscape(const zlvharness::Installation &inst)
{
    ASSERT_TRUE(WriteTextFile(DirOfInstall(inst) + "\\cfg\\bin\\x1B.dat", "named as an escape"));
}

// The product key, or its Installation, a registry link to the same key of
// another product's tree, whose "ZLV Path" names the laid-out folder: read
// through the link, the installation would be found.
void LinkToOtherProduct(const zlvharness::Installation &inst, const std::string &key)
{
    const std::string other = "Software\\ZelvaneTests\\Checker\\Other";
    ASSERT_TRUE(SetStringValue(other + "\\Installation", "ZLV Path", DirOfInstall(inst)));
    ASSERT_TRUE(CreateKey(other + "\\Components\\Engine"));
    DeleteKeyTree(inst.productKey + key);
    ASSERT_TRUE(CreateRegistryLink(inst.productKey + key, other + key));
}

void ProductKeyLinked(const zlvharness::Installation &inst)
{
    LinkToOtherProduct(inst, "");
}

void InstallationLinked(const zlvharness::Installation &inst)
{
    LinkToOtherProduct(inst, "\\Installation");
}

// Handles a row's prepare holds through both runs; closed after the row.
std::vector<HANDLE> g_held;

// The folder on the way to the viewer's file is a link to an outside copy.
void ViewerFolderALink(const zlvharness::Installation &inst)
{
    const std::string dir = DirOfInstall(inst);
    ASSERT_TRUE(WriteTextFile(dir + "\\..\\elsewhere\\bin\\VSVIEW32.ocx", "outside"));
    WipeFolder(dir + "\\ZLVRMWRK");
    ASSERT_TRUE(MakeSymlink(dir + "\\..\\elsewhere", dir + "\\ZLVRMWRK"));
}

// The engine's control held open without delete sharing, its library read-only.
void EngineFilesBusy(const zlvharness::Installation &inst)
{
    const std::string dir = DirOfInstall(inst);
    HANDLE h =
        CreateFileA((dir + "\\bin\\engine.ocx").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    g_held.push_back(h);
    ASSERT_TRUE(SetFileAttributesA((dir + "\\bin\\zlcore.dll").c_str(), FILE_ATTRIBUTE_READONLY));
}

// Runs the checker on the row's file, then the program in the same start
// directory, and holds that they agree: the checker's exit code 1 is the
// setup-information box, 3 the box its report names, 0 the dialog, and then
// OK deletes (and traces) exactly what the dry run named and starts the tool
// with exactly its command lines.
void RunAgreeRow(const std::string &root, zlvharness::Installation &inst, const AgreeRow &row)
{
    std::string start = root + "\\start";
    if (row.startDirLength)
        start = root + "\\" + std::string(row.startDirLength - root.size() - 1, 's');
    const std::string inf = start + "\\zlsetup.inf";
    ASSERT_TRUE(MakeDirs(start));
    ASSERT_TRUE(CopyFileA((BinDir() + "\\zlvsafety_tool.exe").c_str(), (start + "\\regsvr32.exe").c_str(), FALSE));
    zlvharness::LayoutOptions opt;
    opt.installDir = root + "\\Zelvane";
    opt.filesOfSkipped = true;
    opt.traceFile = true;
    std::string text = row.inf.empty() ? Sample() : row.inf;
    ASSERT_FALSE(text.empty());
    if (!row.layOutInf) {
        ASSERT_TRUE(WriteTextFile(root + "\\sample.inf", Sample()));
    }
    ASSERT_TRUE(WriteTextFile(inf, text));
    inst = zlvharness::LayOutInstallation(row.layOutInf ? inf : root + "\\sample.inf", opt);
    ASSERT_TRUE(inst.ok) << inst.problem;
    if (row.prepare)
        row.prepare(inst);

    RunResult check = RunProgram(Checker(), Quote(inf), root);
    ASSERT_TRUE(check.started);
    EXPECT_EQ(row.exitCode, check.exitCode) << check.out;
    for (const std::string &said : row.says)
        EXPECT_NE(std::string::npos, check.out.find(said)) << "not said: " << said << "\n" << check.out;
    for (char ch : check.out)
        ASSERT_TRUE((unsigned char)ch >= 0x20 || ch == '\r' || ch == '\n') << "a control character printed raw";
    EXPECT_EQ(std::string::npos, check.out.find("3758096")) << "an error in decimal";
    EXPECT_EQ(0u, Occurrences(check.out, kNotElevated)) << "elevated, the checker said it is not";

    // Unelevated it checks the same entries, says so once, and reports what
    // only elevation shows as not checked, never as a refusal.
    if (!row.unelevatedSays.empty()) {
        std::string why;
        HANDLE token = UnelevatedToken(&why);
        ASSERT_TRUE(token) << why;
        RunResult low = RunProgram(Checker(), Quote(inf), root, 60000, token);
        CloseHandle(token);
        ASSERT_TRUE(low.started);
        EXPECT_EQ(check.exitCode, low.exitCode) << low.out;
        EXPECT_EQ(1u, Occurrences(low.out, kNotElevated)) << low.out;
        for (const std::string &said : row.unelevatedSays)
            EXPECT_NE(std::string::npos, low.out.find(said)) << "not said unelevated: " << said << "\n" << low.out;
        for (const std::string &l : TextLines(low.out)) {
            if (l.find("cannot be deleted now") == std::string::npos)
                continue;
            bool expected = false;
            for (const std::string &said : row.unelevatedSays)
                expected = expected || l.find(said) != std::string::npos;
            EXPECT_TRUE(expected) << "refused unelevated: " << l;
        }
        EXPECT_EQ(CheckerDeletions(check.out), CheckerDeletions(low.out));
        EXPECT_EQ(CheckerReported(check.out, "  unregister  "), CheckerReported(low.out, "  unregister  "));
    }

    zlvharness::Outcome o = zlvharness::RunUninstaller(BinDir() + "\\zlvuninst.exe", start, "", zlvharness::kPressOk);
    ASSERT_TRUE(o.ended) << o.problem;
    std::vector<std::string> starts = TextLines(ReadTextFile(start + "\\regsvr32.log"));
    switch (check.exitCode) {
    case 0: {
        EXPECT_TRUE(o.dialog.seen) << "box: " << o.box.text;
        EXPECT_EQ(0u, o.exitCode);
        std::vector<std::string> traced;
        for (const std::string &l : TextLines(o.out))
            if (l.find(":\\") != std::string::npos)
                traced.push_back(AsTheCheckerShows(l));
        EXPECT_EQ(CheckerDeletions(check.out), traced);
        EXPECT_EQ(CheckerReported(check.out, "  unregister  "), starts);
        break;
    }
    case 1:
        EXPECT_EQ(kBoxSetupInfo, o.box.text);
        EXPECT_EQ(0xFFFFFFFFu, o.exitCode);
        EXPECT_TRUE(starts.empty());
        break;
    default:
        EXPECT_EQ(CheckerBox(check.out), o.box.text) << check.out;
        EXPECT_FALSE(CheckerBox(check.out).empty());
        EXPECT_EQ(0xFFFFFFFFu, o.exitCode);
        EXPECT_TRUE(starts.empty());
    }
    EXPECT_FALSE(check.exitCode != 0 && o.dialog.seen) << "the dialog showed where the checker said it would not";
}

class CheckerAgreesTest : public CheckerTest {
  protected:
    void RunRows(const std::vector<AgreeRow> &rows)
    {
        for (const AgreeRow &row : rows) {
            SCOPED_TRACE(row.name);
            RunAgreeRow(root, inst, row);
            for (HANDLE h : g_held)
                CloseHandle(h);
            g_held.clear();
            zlvharness::RemoveInstallation(inst);
            inst = zlvharness::Installation();
            DeleteKeyTree(kProductKey);
            DeleteKeyTree("Software\\ZelvaneTests\\Checker");
            WipeFolder(root);
            root = MakeTestFolder("checker");
        }
    }
};

TEST_F(CheckerAgreesTest, NotLoadableFilesExitWithOne)
{
    std::string cut = Repeated("%e%", 167) + "win.ini%e%.zelvane-backup";
    RunRows({
        {"a File value the parser cuts to win.ini",
         SampleWith("File        = \"bin\", \"zlcore.dll\"", "File = \"WINDIR\", \"" + cut + "\"\r\n") + "e = \"\"\r\n",
         1,
         {"not loadable: field the parser would cut (File), in [Core.Engine], line 32 of the file, field 2: 526 "
          "characters as written; SetupAPI's parser cuts a field at 511"}},
        {"a line of 4096 characters",
         SampleWith("File        = \"bin\", \"zlcore.dll\"",
                    "File = \"bin\", \"a.txt\" ;" + std::string(4072, 'c') + "\r\n"),
         1,
         {"not loadable: line the parser may cut, in [Core.Engine], line 32 of the file: 4096 characters as written"}},
        {"1000 groups of 1000 components",
         Head() + "[Groups]\r\n" + Repeated("Group = G\r\n", 1000) + "[G]\r\n" + Repeated("Component = C\r\n", 1000) +
             "[C]\r\nKey = \"\\Components\\Engine\"\r\n",
         1,
         {"not loadable: more components than the model holds, in [Groups]: 1000000, at most 5000"}},
        {"20001 string look-ups in 100 strings",
         Sample() + Repeated("s = x\r\n", 98) + "[Other]\r\n" + Repeated("a = %s%\r\n", 19999),
         1,
         {"not loadable: more string look-ups than allowed, in [Strings]: 2000100 (each %name% outside [Strings] "
          "times the lines of [Strings]), at most 2000000"}},
        {"no signature",
         "[Version]\r\nSignature = \"$Zelvane$\"\r\n" + Head().substr(Head().find("[Setup]")),
         1,
         {"not loadable: SetupAPI cannot open the file, error 0xE0000100 (ERROR_WRONG_INF_STYLE)"}},
        {"an unterminated section name",
         Head() + "[Groups\r\n",
         1,
         {"SetupAPI cannot open the file, line 5 of the file, error 0xE0000001 (ERROR_BAD_SECTION_NAME_LINE)"}},
    });
    RunResult missing = RunProgram(Checker(), Quote(root + "\\absent\\zlsetup.inf"), root);
    EXPECT_EQ(1u, missing.exitCode);
    EXPECT_NE(std::string::npos,
              missing.out.find("not loadable: file not found, error 0x00000003 (ERROR_PATH_NOT_FOUND)"))
        << missing.out;
}

TEST_F(CheckerAgreesTest, WhereTheProgramWouldStopExitsWithThree)
{
    const char *box = "Can\xB4t find installationinformation.";
    RunRows({
        {"a start directory of 244 characters",
         "",
         3,
         {"the start directory has 244 characters: with \\zlsetup.inf that is over 255", kBoxSetupInfo},
         244},
        {"no installation key",
         "",
         3,
         {"the installation is not found under HKEY_LOCAL_MACHINE\\Software\\Korvath\\Zelvane 1.0\\Installation: "
          "no installation key",
          box},
         0,
         false,
         DropInstallationKey},
        {"no \"ZLV Path\"", "", 3, {"Installation: no \"ZLV Path\" value"}, 0, false, DropZlvPath},
        {"the product key a registry link",
         "",
         3,
         {"Installation: the product key or its key Installation is a registry link", box},
         0,
         false,
         ProductKeyLinked},
        {"Installation a registry link",
         "",
         3,
         {"Installation: the product key or its key Installation is a registry link", box},
         0,
         false,
         InstallationLinked},
        {"another product's key while this product's tree exists",
         SampleKeyed("\\Software\\ZelvaneTests\\Checker"),
         3,
         {"warning: the product key names HKEY_LOCAL_MACHINE\\Software\\ZelvaneTests\\Checker, not the product's own",
          "the product key is another product's while this product's tree exists", box}},
    });
}

TEST_F(CheckerAgreesTest, WhereTheProgramRunsExitsWithZero)
{
    RunRows({
        {"the sample",
         "",
         0,
         {"3 of the components installed", "\\bin\\engine.ocx\r\n"},
         0,
         false,
         nullptr,
         {"3 of the components installed",
          "not elevated: the files are checked with an ordinary user's access; whether each can be deleted now needs "
          "elevation to check, and its line says so\r\n",
          "\\bin\\engine.ocx  (there; whether it can be deleted now needs elevation to check)\r\n",
          "\\zelvane.ini  (there; whether it can be deleted now needs elevation to check)\r\n"}},
        // The start directory fits, regsvr32.exe's path does not: the tool's path is too long, not the entry's.
        {"a start directory of 243 characters",
         "",
         0,
         {"pass over   bin\\engine.ocx  (the registration tool's path too long)"},
         243},
        {"the user's profile as the installation directory",
         "",
         0,
         {"pass over   the removal of empty subdirectories  (a folder the system shares)",
          "pass over   the removal of the installation directory  (a folder the system shares)"},
         0,
         false,
         InstallInProfile},
        {"the system folder as the installation directory",
         "",
         0,
         {"pass over   the removal of empty subdirectories  (Windows or system folder)",
          "pass over   the removal of the installation directory  (Windows or system folder)"},
         0,
         false,
         InstallInSystemFolder},
        {"a drive's root as the installation directory",
         "",
         0,
         {"pass over   the removal of empty subdirectories  (root of a volume)",
          "pass over   the removal of the installation directory  (root of a volume)"},
         0,
         false,
         InstallInDriveRoot},
        {"a start directory of 242 characters",
         "",
         0,
         {"pass over   bin\\engine.ocx  (too long: the command line, tool and file, over 255 characters)"},
         242},
        {"another tree while this product's is absent",
         SampleKeyed("\\Software\\ZelvaneTests\\Checker"),
         0,
         {"warning: the product key names HKEY_LOCAL_MACHINE\\Software\\ZelvaneTests\\Checker"},
         0,
         true},
        // ESC [8m hides what follows in a terminal, up to ESC [0m.
        {"control characters in values",
         Replaced(Replaced(Sample(), "\"Engine\"", "\"Engine\x1B[8m\""), "\"Report viewer\"",
                  "\"Report\x1B[0m\x07\r\x9B\""),
         0,
         {"name \"Engine<ESC>[8m\"", "description \"Report<ESC>[0m<BEL><CR>\x9B\"", "Engine<ESC>[8m - Calculation"},
         0,
         true},
        // No path holds "<": a name with ESC beside a file named as ESC's
        // former escape (bin\x1B.dat), and one named as its escape now.
        {"an escape beside a file named as its text",
         SampleWith("File        = \"bin\", \"zlcore.dll\"", "File = \"cfg\", \"bin\x1B.dat\"\r\n"
                                                             "File = \"cfg\\bin\", \"x1B.dat\"\r\n"
                                                             "File = \"cfg\", \"bin<ESC>.dat\"\r\n"),
         0,
         {"    file     cfg, bin<ESC>.dat\r\n    file     cfg\\bin, x1B.dat\r\n    file     cfg, "
          "bin<U+003C>ESC>.dat\r\n",
          "\\cfg\\bin<ESC>.dat  (not there)\r\n", "\\cfg\\bin\\x1B.dat\r\n",
          "\\cfg\\bin<U+003C>ESC>.dat  (not there)\r\n"},
         0,
         false,
         FileNamedAsAnEscape},
        {"directory ids and a locale string section",
         Replaced(Sample(), "\"Report tools\"", "\"Report %10%\"") + "[Strings.0409]\r\nProduct = \"Zelvane 1.0\"\r\n",
         0,
         {"warning: [Tools.Report] line 45 of the file, Name: %10% is a directory id that SetupAPI replaces",
          "warning: [Strings.0409]: Windows takes strings from a locale section"},
         0,
         true},
        {"5000 components of 10 entries, at the cap",
         Head() + "[Groups]\r\n" + Repeated("Group = G\r\n", 50) + "[G]\r\n" + Repeated("Component = C\r\n", 100) +
             "[C]\r\nKey = \"\\Components\\C\"\r\nName = \"Many\"\r\n" +
             "File = \"bin\", \"f0.txt\"\r\nFile = \"bin\", \"f1.txt\"\r\nFile = \"bin\", \"f2.txt\"\r\n"
             "File = \"bin\", \"f3.txt\"\r\nFile = \"bin\", \"f4.txt\"\r\nFile = \"bin\", \"f5.txt\"\r\n"
             "File = \"bin\", \"f6.txt\"\r\nFile = \"bin\", \"f7.txt\"\r\nFile = \"bin\", \"f8.txt\"\r\n"
             "File = \"bin\", \"f9.txt\"\r\n",
         0,
         {"5000 of the components installed"},
         0,
         true},
    });
}

// What the removal's opens and checks find on the disk, the dry run finds
// the same way: a link on the way, files that cannot be deleted now.
TEST_F(CheckerAgreesTest, TheDryRunOpensAndChecksAsTheRemovalDoes)
{
    RunRows({
        {"a link on the way to a listed file",
         "",
         0,
         {"pass over   ZLVRMWRK\\bin, VSVIEW32.ocx  (reparse point on the way)"},
         0,
         false,
         ViewerFolderALink,
         {"pass over   ZLVRMWRK\\bin, VSVIEW32.ocx  (reparse point on the way)"}},
        // Unelevated, the sharing of the file in use is not checked: only
        // the open for its deletion would meet it. Read-only shows either way.
        {"a file held open without delete sharing, a read-only one",
         "",
         0,
         {"bin\\engine.ocx  (cannot be deleted now: in use, read-only or refused, error 32)",
          "bin\\zlcore.dll  (cannot be deleted now: in use, read-only or refused, error 5)"},
         0,
         false,
         EngineFilesBusy,
         {"bin\\engine.ocx  (there; whether it can be deleted now needs elevation to check)",
          "bin\\zlcore.dll  (cannot be deleted now: in use, read-only or refused, error 5)"}},
    });
}

// The checker run on arg with dir as its current directory.
RunResult RunCheckerIn(const std::wstring &dir, const std::string &arg)
{
    WCHAR saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    EXPECT_TRUE(SetCurrentDirectoryW(dir.c_str()));
    RunResult check = RunProgram(Checker(), arg, "");
    SetCurrentDirectoryW(saved);
    return check;
}

// The sample grown to exactly a cap of the start-up, and one past it: the
// file at the cap loads and the program runs; one over, neither.
std::string SampleOfBytes(size_t bytes)
{
    std::string text = Sample() + "[Notes]\r\n";
    const std::string line = ";" + std::string(997, 'n') + "\r\n";
    while (text.size() + line.size() < bytes)
        text += line;
    return text + ";" + std::string(bytes - text.size() - 1, 'n');
}

// The sample and headers whose names, the sample's included, have chars characters.
std::string SampleOfHeaderChars(size_t chars)
{
    std::string text = Sample();
    size_t have = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text[at] == '[')
            have += text.find(']', at) - at - 1;
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    for (int i = 0; have + 250 <= chars; ++i, have += 250)
        text += "[" + std::string(245, 'h') + std::to_string(10000 + i) + "]\r\n";
    return have < chars ? text + "[" + std::string(chars - have, 'r') + "]\r\n" : text;
}

// The sample's two look-ups (12 characters) and 19,998 more, in 100 strings:
// the look-up cap, and chars characters times the 100 lines.
std::string SampleOfLookupChars(size_t chars)
{
    size_t rest = chars - 12, each = 25;
    return Sample() + Repeated("s = x\r\n", 98) + "[Other]\r\n" +
           Repeated("a = %" + std::string(each, 's') + "%\r\n", 19997) + "a = %" +
           std::string(rest - 19997 * each, 's') + "%\r\n";
}

TEST_F(CheckerAgreesTest, AtEachCapOfTheStartUpAndOnePast)
{
    std::string groups = SampleWith("Group = Tools", Repeated("Group = Empty\r\n", 4998)) + "[Empty]\r\n";
    std::string headers = SampleOfHeaderChars(120000);
    size_t headerLine = std::count(headers.begin(), headers.end(), '\n') + 1;
    RunRows({
        {"a file of 2000000 bytes", SampleOfBytes(2000000), 0, {": loadable"}},
        {"a file of 2000001 bytes",
         SampleOfBytes(2000001),
         1,
         {"not loadable: file larger than the library reads: 2000001 bytes, at most 2000000 (4000000 in UTF-16)"}},
        {"5000 groups", groups, 0, {": loadable"}},
        {"5001 groups",
         Replaced(groups, "Group = Tools", "Group = Tools\r\nGroup = Empty"),
         1,
         {"not loadable: more groups than the model holds, in [Groups]: 5001, at most 5000"}},
        {"section names of 120000 characters", headers, 0, {": loadable"}},
        {"section names of 120001 characters",
         headers + "[x]\r\n",
         1,
         {"not loadable: more section-name characters than allowed, in [x], line " + std::to_string(headerLine) +
          " of the file: 120001 (the characters of the names in the section headers so far), at most 120000"}},
        {"look-up characters at the cap", SampleOfLookupChars(500000), 0, {": loadable"}},
        {"one look-up character over",
         SampleOfLookupChars(500001),
         1,
         {"not loadable: more look-up characters than allowed, in [Strings]: 50000100 (the characters of each "
          "%name% outside [Strings] times the lines of [Strings]), at most 50000000"}},
    });
}

// Every rule of the library's as the checker reports it to a user, each on a
// file (or path) that breaks it and no other: the whole line after the path.
TEST_F(CheckerTest, EachRuleIsReportedInItsOwnWords)
{
    const std::string groups = Head() + "[Groups]\r\n",
                      component = groups + "Group = G\r\n[G]\r\nComponent = C\r\n[C]\r\n";
    std::string sections = component + "Name = x\r\n";
    for (int i = 1; i <= 5996; ++i)
        sections += "[S" + std::to_string(i) + "]\r\n";
    std::string many = component + Repeated("File = b, f\r\n", 50001);
    std::string headers = SampleOfHeaderChars(120000);
    size_t headerLine = std::count(headers.begin(), headers.end(), '\n') + 1;
    // The argument's first 259 characters name a loadable file: only the
    // whole argument may be looked at.
    std::string decoy = root + "\\" + std::string(258 - root.size(), 'd');
    ASSERT_TRUE(WriteTextFile(decoy, Sample()));
    const struct {
        InfLoadRule rule;
        std::string text; // the file's; "" none
        std::string says;
        std::string path = ""; // the argument when not root\zlsetup.inf
    } rows[] = {
        {INF_RULE_BAD_PATH, "",
         "not loadable: path has no usable full form, error 0x000000CE (ERROR_FILENAME_EXCED_RANGE)",
         decoy + std::string(50, 'x')},
        {INF_RULE_FILE_MISSING, "", "not loadable: file not found, error 0x00000002 (ERROR_FILE_NOT_FOUND)",
         root + "\\absent.inf"},
        {INF_RULE_OPEN_FAILED, "[Version]\r\nSignature = \"$Zelvane$\"\r\n[Setup]\r\nProductKey = \\S\r\n",
         "not loadable: SetupAPI cannot open the file, error 0xE0000100 (ERROR_WRONG_INF_STYLE)"},
        {INF_RULE_NO_PRODUCT_KEY, "[Version]\r\nSignature = \"$Windows NT$\"\r\n[Groups]\r\n",
         "not loadable: no ProductKey in [Setup] (ProductKey), in [Setup]"},
        {INF_RULE_NO_KEY, component + "Name = x\r\n\"bin\", \"a.dll\"\r\n",
         "not loadable: line without a key, in [C], line 2 of the section"},
        {INF_RULE_UNKNOWN_KEY, component + "Name = n\r\nColour = red\r\n",
         "not loadable: unknown key (Colour), in [C], line 2 of the section"},
        {INF_RULE_FIELD_COUNT, component + "File = \"bin\"\r\n",
         "not loadable: wrong number of fields (File), in [C], line 1 of the section"},
        {INF_RULE_DUPLICATE_KEY, component + "Name = A\r\nNAME = B\r\n",
         "not loadable: key given more than once (NAME), in [C], line 2 of the section"},
        {INF_RULE_MISSING_SECTION, groups + "Group = Nowhere\r\n",
         "not loadable: names a section that does not exist (Nowhere), in [Groups], line 1 of the section"},
        {INF_RULE_TOO_LONG, component + "Name = " + std::string(128, 'n') + "\r\n",
         "not loadable: value longer than its limit (Name), in [C], line 1 of the section, field 1"},
        // A file of Linux's sysfs states 4096 bytes and holds fewer. (A
        // volume, \\.\C:, is a device path, which the checker refuses.)
        {INF_RULE_READ_FAILED, "", "not loadable: the file cannot be read, error 0x00000026 (ERROR_HANDLE_EOF)",
         "Z:\\sys\\kernel\\uevent_seqnum"},
        {INF_RULE_FIELD_CUT,
         component + "File = \"WINDIR\", \"" + Repeated("%e%", 167) +
             "win.ini%e%.zelvane-backup\"\r\n[Strings]\r\ne = \"\"\r\n",
         "not loadable: field the parser would cut (File), in [C], line 10 of the file, field 2: 526 characters as "
         "written; SetupAPI's parser cuts a field at 511"},
        {INF_RULE_FIELD_CUT, component + std::string(511, 'k') + " = x\r\n",
         "not loadable: field the parser would cut, in [C], line 10 of the file, the key: 511 characters as written; "
         "SetupAPI's parser cuts a field at 511"},
        {INF_RULE_LINE_CUT, component + "Name = x ;" + std::string(4086, 'c') + "\r\n",
         "not loadable: line the parser may cut, in [C], line 10 of the file: 4097 characters as written; a parser "
         "may cut a line at 4096"},
        {INF_RULE_TOO_MANY_COMPONENTS,
         groups + "Group = G\r\n[G]\r\n" + Repeated("Component = C\r\n", 5001) + "[C]\r\n",
         "not loadable: more components than the model holds, in [Groups]: 5001, at most 5000"},
        {INF_RULE_TOO_MANY_ENTRIES, many,
         "not loadable: more entries than the model holds, in [Groups]: 50001, at most 50000"},
        {INF_RULE_TOO_MANY_SECTIONS, sections,
         "not loadable: more sections than the library reads, in [S5996], line 6006 of the file: 6001, at most 6000"},
        {INF_RULE_TOO_MANY_LOOKUPS,
         Sample() + Repeated("s = x\r\n", 98) + "[Other]\r\n" + Repeated("a = %s%\r\n", 19999),
         "not loadable: more string look-ups than allowed, in [Strings]: 2000100 (each %name% outside [Strings] "
         "times the lines of [Strings]), at most 2000000"},
        {INF_RULE_FILE_TOO_LARGE, SampleOfBytes(2000001),
         "not loadable: file larger than the library reads: 2000001 bytes, at most 2000000 (4000000 in UTF-16)"},
        {INF_RULE_TOO_MANY_GROUPS, groups + Repeated("Group = E\r\n", 5001) + "[E]\r\n",
         "not loadable: more groups than the model holds, in [Groups]: 5001, at most 5000"},
        {INF_RULE_TOO_MANY_SECTION_CHARS, headers + "[x]\r\n",
         "not loadable: more section-name characters than allowed, in [x], line " + std::to_string(headerLine) +
             " of the file: 120001 (the characters of the names in the section headers so far), at most 120000"},
        {INF_RULE_TOO_MANY_LOOKUP_CHARS, SampleOfLookupChars(500001),
         "not loadable: more look-up characters than allowed, in [Strings]: 50000100 (the characters of each "
         "%name% outside [Strings] times the lines of [Strings]), at most 50000000"},
    };
    // Rules no file can break under Wine, and why.
    const struct {
        InfLoadRule rule;
        const char *why;
    } unseen[] = {
        {INF_RULE_UNREADABLE, "SetupAPI hands out every value whose length it gave"},
        {INF_RULE_NO_MEMORY, "the caps keep every file within memory"},
        {INF_RULE_MISREAD, "SetupAPI reads every line as the library does (the fuzz run holds that)"},
    };
    for (int rule = INF_RULE_NONE + 1; rule < INF_RULE_COUNT; ++rule) {
        size_t n = 0;
        for (const auto &row : rows)
            n += row.rule == rule;
        for (const auto &u : unseen)
            n += u.rule == rule;
        EXPECT_NE(0u, n) << "rule " << rule << " has no row";
    }
    for (const auto &row : rows) {
        SCOPED_TRACE(row.says);
        std::string path = row.path.empty() ? root + "\\zlsetup.inf" : row.path;
        if (!row.text.empty()) {
            ASSERT_TRUE(WriteTextFile(path, row.text));
        }
        RunResult r = RunProgram(Checker(), Quote(path), root);
        EXPECT_EQ(1u, r.exitCode);
        std::vector<std::string> lines = TextLines(r.out);
        ASSERT_EQ(1u, lines.size()) << r.out;
        size_t at = lines[0].find(": not loadable: ");
        ASSERT_NE(std::string::npos, at) << r.out;
        EXPECT_EQ(row.says, lines[0].substr(at + 2));
        if (!row.text.empty())
            DeleteFileA(path.c_str());
    }
}

// A loadable file is printed as the library holds it, every list in its
// order; one not named zlsetup.inf is checked with a warning.
TEST_F(CheckerTest, PrintsTheModelAsTheLibraryHoldsIt)
{
    std::string inf = root + "\\sample.inf";
    ASSERT_TRUE(WriteTextFile(inf, Sample()));
    RunResult r = RunProgram(Checker(), Quote(inf), root);
    const std::vector<std::string> want = {
        inf + ": loadable",
        "product key  \\Software\\Korvath\\Zelvane 1.0",
        "group [Core]",
        "  component [Core.Engine]  key \"\\Components\\Engine\"  name \"Engine\"  description \"Calculation engine\"",
        "    control  bin\\engine.ocx",
        "    library  bin\\zlcore.dll",
        "    file     bin, engine.ocx",
        "    file     bin, zlcore.dll",
        "    file     WINSYSDIR, zlhelp32.dll",
        "    file     WINDIR, zelvane.ini",
        "    file     WINSYSDIR, msvcrt.dll",
        "  component [Core.Viewer]  key \"\\Components\\Viewer\"  name \"Viewer\"  description \"Report viewer\"",
        "    control  ZLVRMWRK\\bin\\VSVIEW32.ocx",
        "    file     ZLVRMWRK\\bin, VSVIEW32.ocx",
        "group [Tools]",
        "  component [Tools.Report]  key \"\\Components\\Report\"  name \"Report tools\"  description \"\"",
        "    file     tools, report.exe",
        "warning: the uninstaller reads zlsetup.inf in its start directory; this file is named sample.inf",
    };
    std::vector<std::string> got = TextLines(r.out);
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(want, got) << r.out;
}

// A call without exactly one argument: the usage on standard error, status 2.
TEST_F(CheckerTest, AWrongCallGetsTheUsageAndStatusTwo)
{
    std::string inf = root + "\\zlsetup.inf";
    ASSERT_TRUE(WriteTextFile(inf, Sample()));
    char cmd[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryA(cmd, sizeof cmd));
    const std::string usage =
        "usage: zlvcheck PATH-TO-zlsetup.inf\r\n"
        "exit status:\r\n"
        "  0  loadable, and the uninstaller would run in the file's folder: the dry run shows "
        "what OK does\r\n"
        "  1  not loadable: the uninstaller would stop with \"Internal Error please contact the "
        "support\"\r\n"
        "  2  usage\r\n"
        "  3  loadable, but the uninstaller would stop before its dialog: the reason is printed\r\n";
    for (const std::string &args : {std::string(), Quote(inf) + " " + Quote(inf)}) {
        SCOPED_TRACE(args);
        // Through cmd, which sends standard error where standard output goes.
        RunResult r =
            RunProgram(std::string(cmd) + "\\cmd.exe", "/c \"" + Quote(Checker()) + " " + args + " 2>&1\"", root);
        EXPECT_EQ(2u, r.exitCode);
        EXPECT_EQ(usage, r.out);
    }
}

// DEL and the bytes of the code page that stand for C1 controls (in code
// page 1252 0x81, 0x8D, 0x8F, 0x90 and 0x9D; the other bytes of 0x80 to 0x9F
// are printable, the euro sign among them) are written as <DEL> and
// <U+0081>, every printable byte as it is.
TEST_F(CheckerTest, DelAndTheCodePagesControlsAreEscapedItsPrintableBytesNot)
{
    std::string bytes = "\x7F", shown = "<DEL>", controls;
    for (int b = 0x80; b <= 0x9F; ++b) {
        char ch = (char)b;
        WCHAR w = 0;
        ASSERT_EQ(1, MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &ch, 1, &w, 1)) << std::hex << b;
        bytes += ch;
        if (w >= 0x7F && w <= 0x9F) {
            char esc[16];
            snprintf(esc, sizeof esc, "<U+%04X>", (unsigned)w);
            shown += esc;
            controls += std::string(controls.empty() ? "" : " ") + esc;
        } else {
            shown += ch;
        }
    }
    SCOPED_TRACE("the code page's controls: " + controls);
    ASSERT_FALSE(controls.empty()) << "code page " << GetACP() << " has no byte for a C1 control";
    std::string inf = root + "\\zlsetup.inf";
    ASSERT_TRUE(WriteTextFile(inf, Head() + "[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\nName = \"a" +
                                       bytes + "z\"\r\nDescription = \"" + bytes + "\"\r\n"));
    RunResult r = RunProgram(Checker(), Quote(inf), root);
    EXPECT_NE(std::string::npos, r.out.find("name \"a" + shown + "z\"  description \"" + shown + "\"")) << r.out;
}

// A start directory the code page spells as another folder: the program
// stops at once (its own rows show that); the checker says so.
TEST_F(CheckerTest, StartDirectoryTheCodePageCannotSpell)
{
    std::wstring dir = L"C:\\zlvtests\\checker\\Setu\x0101p";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), NULL));
    ASSERT_TRUE(zlvharness::WriteWholeFileW(dir + L"\\zlsetup.inf", Sample(), true));
    // Handed on as the current directory: an ANSI command line cannot spell it.
    RunResult check = RunCheckerIn(dir, "zlsetup.inf");
    EXPECT_EQ(3u, check.exitCode) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("the start directory holds a character the code page cannot spell "
                                                "exactly; it shows \"Internal Error please contact the support\""))
        << check.out;
    EXPECT_NE(std::string::npos, check.out.find("Setu?p")) << check.out;
}

// A name that a linguistic comparison takes for zlsetup.inf (it ignores the
// soft hyphen) is another file to the file system: the program would read
// the real zlsetup.inf, so the checker says this one is not it.
TEST_F(CheckerTest, AFileNamedAlmostLikeZlsetupInfIsNamedAsOther)
{
    ASSERT_TRUE(zlvharness::WriteWholeFileW(zlvharness::Wide(root) + L"\\zl\x00ADsetup.inf", Sample(), true));
    RunResult check = RunCheckerIn(zlvharness::Wide(root), zlvharness::Narrow(L"zl\x00ADsetup.inf"));
    EXPECT_NE(std::string::npos, check.out.find("warning: the uninstaller reads zlsetup.inf in its start directory; "
                                                "this file is named"))
        << check.out;
}

// A path spelled with \\?\ or \\.\ (either separator), or one whose full
// form is (a device name), is refused before anything is loaded: no start
// directory or command line of the program is ever spelled so. The same file
// by its drive's path is checked.
TEST_F(CheckerTest, DevicePathsAreRefused)
{
    const std::string inf = root + "\\zlsetup.inf", rest = inf.substr(3);
    ASSERT_TRUE(WriteTextFile(inf, Sample()));
    const std::string says = ": not checked: a device path (\\\\?\\ or \\\\.\\), in which the uninstaller never "
                             "starts; give the file's path on its drive or share (C:\\... or \\\\server\\share\\...)";
    const struct {
        const char *name;
        std::string arg, shown;
    } rows[] = {
        {"\\\\?\\", "\\\\?\\" + inf, "\\\\?\\" + inf},
        {"//?/ with forward slashes", "//?/C:/" + Replaced(rest, "\\", "/"), ""},
        {"\\\\.\\", "\\\\.\\" + inf, "\\\\.\\" + inf},
        {"\\\\?\\UNC\\", "\\\\?\\UNC\\localhost\\C$\\" + rest, "\\\\?\\UNC\\localhost\\C$\\" + rest},
        {"a volume", "\\\\.\\C:", "\\\\.\\C:"},
        {"a device name", root + "\\nul.inf", "\\\\.\\nul"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        RunResult r = RunProgram(Checker(), Quote(row.arg), root);
        EXPECT_EQ(1u, r.exitCode) << r.out;
        std::vector<std::string> lines = TextLines(r.out);
        ASSERT_EQ(1u, lines.size()) << r.out;
        size_t at = lines[0].find(": not checked: ");
        ASSERT_NE(std::string::npos, at) << r.out;
        EXPECT_EQ(says, lines[0].substr(at));
        if (!row.shown.empty()) {
            EXPECT_EQ(row.shown, lines[0].substr(0, at));
        }
    }
    RunResult plain = RunProgram(Checker(), Quote(inf), root);
    EXPECT_EQ(3u, plain.exitCode) << plain.out;
    EXPECT_NE(std::string::npos, plain.out.find(inf + ": loadable")) << plain.out;
}

// The screen of a console the test allocates, as characters, row after row.
std::wstring ConsoleText(HANDLE out)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        return L"";
    std::wstring text;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        std::wstring row(info.dwSize.X, L' ');
        DWORD n = 0;
        COORD at = {0, y};
        ReadConsoleOutputCharacterW(out, &row[0], (DWORD)row.size(), at, &n);
        text += row.substr(0, n);
    }
    return text;
}

// On a console the report is written in UTF-16, so a name outside ASCII
// reads as it is, whatever the console's code page; to a file, as the ANSI
// code page's bytes.
TEST_F(CheckerTest, OnAConsoleNamesReadAsTheyAre)
{
    const std::wstring name = FirstSpelled({L"Caf\x00E9 \x20AC \x00B4", L"\x8868\x793A", L"\x0430\x0431"});
    if (name.empty())
        GTEST_SKIP() << "code page " << GetACP() << " spells none of the names";
    const std::string ansi = zlvharness::Narrow(name);
    ASSERT_TRUE(
        WriteTextFile(root + "\\zlsetup.inf", Head("\\Software\\ZelvaneTests\\Checker") +
                                                  "[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\nName = \"" +
                                                  ansi + "\"\r\n"));
    const std::string line = "  component [C]  key \"\"  name \"" + ansi + "\"  description \"\"";

    RunResult file = RunProgram(Checker(), Quote(root + "\\zlsetup.inf"), root);
    EXPECT_NE(std::string::npos, file.out.find(line + "\r\n")) << "to a file, the ANSI bytes\n" << file.out;

    // A console of the test's own, its screen read back after the run; the
    // test's own standard handles stay where ctest reads them.
    HANDLE saved[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    UINT outputCodePage = GetConsoleOutputCP();
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, NULL);
    COORD size = {200, 100};
    SetConsoleScreenBufferSize(console, size);
    RunResult onConsole = RunProgram(Checker(), Quote(root + "\\zlsetup.inf"), root, 60000, NULL, console);
    std::wstring screen = ConsoleText(console);
    CloseHandle(console);
    FreeConsole();
    SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    SetStdHandle(STD_ERROR_HANDLE, saved[2]);

    ASSERT_TRUE(onConsole.started);
    EXPECT_EQ(3u, onConsole.exitCode);
    if (outputCodePage == GetACP())
        GTEST_SKIP() << "the console's code page is the ANSI one (" << outputCodePage << "): bytes would read alike";
    EXPECT_NE(std::wstring::npos, screen.find(zlvharness::Wide(line)))
        << "on the console (code page " << outputCodePage << "): " << zlvharness::Narrow(screen);
}

// The sweep refused by the rules on profiles and known folders: the checker
// names the rule, and the program refuses the sweep as its dry run says.
const char kCheckerSid[] = "S-1-5-21-0-0-0-9921";
// FOLDERID_Downloads.
const GUID kDownloads = {0x374de290, 0x123f, 0x4565, {0x91, 0x64, 0x39, 0xc4, 0x92, 0x5e, 0x46, 0x7b}};
std::string g_zlvPath;

void SetRowZlvPath(const zlvharness::Installation &inst)
{
    SetZlvPath(inst, g_zlvPath);
}

TEST_F(CheckerAgreesTest, TheRuleThatRefusesTheSweepIsNamed)
{
    const std::string other = ProfilesFolder() + "\\zlvchecker";
    ASSERT_TRUE(MakeDirs(other + "\\Saved Games"));
    ASSERT_TRUE(AddProfileEntry(kCheckerSid, other));
    const struct {
        const char *name;
        std::string dir;
        std::string rule;
    } cases[] = {
        {"another user's profile", other, "a user's profile"},
        {"the running user's Downloads", KnownFolder(kDownloads), "a known folder"},
        {"another user's Saved Games", other + "\\Saved Games", "a known folder"},
    };
    for (const auto &c : cases) {
        g_zlvPath = c.dir;
        RunRows({{c.name,
                  "",
                  0,
                  {"pass over   the removal of empty subdirectories  (" + c.rule + ")",
                   "pass over   the removal of the installation directory  (" + c.rule + ")"},
                  0,
                  false,
                  SetRowZlvPath}});
    }
    DropProfileEntry(kCheckerSid);
    WipeFolder(other);
}

} // namespace
