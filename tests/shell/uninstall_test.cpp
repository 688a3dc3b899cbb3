// OK through the real program: what goes, what stays, and the trace, on the
// sample installation and its variants.
#include "run_fixture.h"
#include "snapshot.h"

#include <commctrl.h>
#include <cstdio>

using namespace zlvtest;
using zlvharness::Installation;
using zlvharness::LayoutOptions;
using zlvharness::Outcome;

namespace {

const char kMakerKey[] = "Software\\Korvath";
const char kSiblingKey[] = "Software\\Korvath\\ZelvaneTests Sibling";

std::string WindowsDir()
{
    char b[MAX_PATH];
    GetWindowsDirectoryA(b, sizeof b);
    return b;
}

std::string SystemDir()
{
    char b[MAX_PATH];
    GetSystemDirectoryA(b, sizeof b);
    return b;
}

class UninstallTest : public ProgramTest {
  protected:
    Installation inst;
    zlvsnap::Snapshot before;

    void SetUp() override
    {
        ProgramTest::SetUp();
        DeleteKeyTree(kSiblingKey);
        ASSERT_TRUE(CreateKey(kSiblingKey));
        WriteSampleInf();
    }
    void TearDown() override
    {
        zlvharness::RemoveInstallation(inst);
        DeleteKeyTree(kSiblingKey);
        ProgramTest::TearDown();
    }
    void LayOut(const std::vector<std::string> &skipKeys)
    {
        LayoutOptions opt;
        opt.installDir = installDir;
        opt.skipKeys = skipKeys;
        opt.filesOfSkipped = true;
        opt.traceFile = true;
        inst = zlvharness::LayOutInstallation(startDir + "\\zlsetup.inf", opt);
        ASSERT_TRUE(inst.ok) << inst.problem;
    }
    // OK with the whole machine recorded first.
    Outcome RunOk(zlvharness::Action action = zlvharness::kPressOk)
    {
        before = zlvsnap::TakeSnapshot();
        return Run(action);
    }
    // The machine afterwards is the one before minus exactly these (each with
    // everything below it): paths relative to the installation directory,
    // the system files of the engine and the product's registry tree.
    void ExpectOnlyRemoved(const std::vector<std::string> &inInstallDir)
    {
        std::vector<std::string> gone = {SystemDir() + "\\zlhelp32.dll", WindowsDir() + "\\zelvane.ini",
                                         std::string("HKLM\\") + kProductKey};
        for (const std::string &rel : inInstallDir)
            gone.push_back(installDir + rel);
        std::vector<std::string> faults = zlvsnap::UnexpectedChanges(before, zlvsnap::TakeSnapshot(), gone);
        EXPECT_TRUE(faults.empty()) << "unexpected changes:\n" << zlvsnap::Report(faults);
    }
    std::string EngineTrace() const
    {
        return Lines({installDir + "\\bin\\engine.ocx", installDir + "\\bin\\zlcore.dll",
                      SystemDir() + "\\zlhelp32.dll", WindowsDir() + "\\zelvane.ini"});
    }
    std::string RegistryTrace() const
    {
        std::string p = std::string(kProductKey) + "\\";
        return Lines({p + "Components\\Engine", p + "Components\\Report", p + "Components", p + "Installation"});
    }
};

TEST_F(UninstallTest, SampleInstallationGoesWithTheExactTrace)
{
    // The viewer is not installed: its file and folders stay, and so does the installation directory.
    LayOut({"\\Components\\Viewer"});
    ASSERT_TRUE(WriteTextFile(root + "\\outside.txt", "not the product's"));
    Outcome o = RunOk();

    ASSERT_TRUE(o.dialog.seen);
    EXPECT_EQ((std::vector<std::string>{"Engine - Calculation engine", "Report tools - "}), o.dialog.items);
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(0u, o.exitCode);
    EXPECT_EQ(EngineTrace() + Lines({installDir + "\\tools\\report.exe"}) + RegistryTrace(), o.out);

    for (const char *gone :
         {"\\bin\\engine.ocx", "\\bin\\zlcore.dll", "\\tools\\report.exe", "\\zlvtrace.trc", "\\bin", "\\tools"})
        EXPECT_FALSE(PathExists(installDir + gone)) << gone;
    EXPECT_FALSE(PathExists(SystemDir() + "\\zlhelp32.dll"));
    EXPECT_FALSE(PathExists(WindowsDir() + "\\zelvane.ini"));
    EXPECT_TRUE(PathExists(installDir + "\\ZLVRMWRK\\bin\\VSVIEW32.ocx"));
    EXPECT_TRUE(PathExists(root + "\\outside.txt"));
    EXPECT_FALSE(KeyExists(kProductKey));
    EXPECT_TRUE(KeyExists(kMakerKey));
    EXPECT_TRUE(KeyExists(kSiblingKey));
    ExpectOnlyRemoved({"\\bin", "\\tools", "\\zlvtrace.trc"});
}

TEST_F(UninstallTest, EverythingInstalledLeavesNoInstallationDirectory)
{
    LayOut({});
    Outcome o = RunOk();
    EXPECT_EQ(0u, o.exitCode);
    std::string viewer = installDir + "\\ZLVRMWRK\\bin\\VSVIEW32.ocx";
    std::string p = std::string(kProductKey) + "\\";
    EXPECT_EQ(EngineTrace() + Lines({viewer, installDir + "\\tools\\report.exe"}) +
                  Lines({p + "Components\\Engine", p + "Components\\Report", p + "Components\\Viewer", p + "Components",
                         p + "Installation"}),
              o.out);
    EXPECT_FALSE(PathExists(installDir));
    EXPECT_TRUE(PathExists(root));
    EXPECT_FALSE(KeyExists(kProductKey));
    EXPECT_TRUE(KeyExists(kSiblingKey));
    ExpectOnlyRemoved({""});
}

TEST_F(UninstallTest, EnterOnTheListActsAsOk)
{
    LayOut({});
    Outcome o = RunOk(zlvharness::kEnterOnList);
    EXPECT_EQ(0u, o.exitCode);
    EXPECT_FALSE(PathExists(installDir));
    EXPECT_FALSE(KeyExists(kProductKey));
    ExpectOnlyRemoved({""});
}

TEST_F(UninstallTest, VariantsOfWhatIsLeftOnDisk)
{
    struct Case {
        const char *name;
        void (*prepare)(const std::string &installDir);
        std::vector<std::string> stays; // relative to the installation directory
        std::vector<std::string> gone;
        std::vector<std::string> removed; // all that goes there, for the snapshot check
    };
    const Case cases[] = {
        {"an unlisted file keeps its folder chain",
         [](const std::string &d) { ASSERT_TRUE(WriteTextFile(d + "\\bin\\keep\\notes.txt", "mine")); },
         {"\\bin\\keep\\notes.txt", "\\bin\\keep", "\\bin", ""},
         {"\\bin\\engine.ocx", "\\tools"},
         {"\\bin\\engine.ocx", "\\bin\\zlcore.dll", "\\tools", "\\ZLVRMWRK", "\\zlvtrace.trc"}},
        {"empty folders of nobody's go too",
         [](const std::string &d) { ASSERT_TRUE(MakeDirs(d + "\\cache\\a\\b")); },
         {},
         {"\\cache", ""},
         {""}},
        {"installation directory already gone", [](const std::string &d) { WipeFolder(d); }, {}, {""}, {}},
        {"a listed file already gone",
         [](const std::string &d) { ASSERT_TRUE(DeleteFileA((d + "\\bin\\zlcore.dll").c_str())); },
         {},
         {""},
         {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zlvharness::RemoveInstallation(inst);
        WipeFolder(installDir);
        LayOut({});
        c.prepare(installDir);
        Outcome o = RunOk();
        EXPECT_EQ(0u, o.exitCode);
        // Every listed file is traced whether or not it was there.
        EXPECT_EQ(0u, o.out.find(EngineTrace()));
        EXPECT_FALSE(KeyExists(kProductKey));
        for (const std::string &s : c.stays)
            EXPECT_TRUE(PathExists(installDir + s)) << s;
        for (const std::string &g : c.gone)
            EXPECT_FALSE(PathExists(installDir + g)) << g;
        ExpectOnlyRemoved(c.removed);
    }
}

// What a user sees of a removal from outside, every half second until it ends.
struct Watch {
    int probes = 0;
    int answered = 0;
    bool barSeen = false;
    std::vector<DWORD_PTR> positions;
    std::string stage;
};

void WatchRemoval(HWND dialog, HANDLE process, void *pv)
{
    Watch *w = (Watch *)pv;
    for (int i = 0; WaitForSingleObject(process, 500) == WAIT_TIMEOUT; ++i) {
        DWORD_PTR result = 0;
        // A window that answers nothing for a second would be marked hung.
        BOOL answered = SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        // Closed at the removal's end: nothing is left to probe.
        if (!answered && !IsWindow(dialog))
            break;
        ++w->probes;
        w->answered += answered ? 1 : 0;
        HWND bar = FindWindowExA(dialog, NULL, "msctls_progress32", NULL);
        if (bar && SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 1000, &result)) {
            w->barSeen = true;
            w->positions.push_back(result);
        }
        WCHAR text[128] = L"";
        HWND stage = GetDlgItem(dialog, 1003);
        if (stage && SendMessageTimeoutW(stage, WM_GETTEXT, 128, (LPARAM)text, SMTO_NORMAL, 1000, &result))
            w->stage = text[0] ? "shown" : "";
        if (i == 1) {
            // A second OK, as a click, as Enter and as the command itself, and
            // Close, Esc and Cancel: each would start the removal again or
            // stop it half-way.
            PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            HWND focus = GetDlgItem(dialog, 1000);
            PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 1);
            PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
        }
    }
}

// Thirty controls through the stand-in tool, a third of a second each: the
// window answers every probe, a second OK and a Close change nothing, and a
// progress bar shows, whose position only grows.
TEST_F(UninstallTest, TheWindowAnswersThroughALongRemoval)
{
    std::vector<std::string> lines;
    std::string trace;
    for (int i = 0; i < 30; ++i) {
        char name[16];
        snprintf(name, sizeof name, "c%02d.ocx", i);
        lines.push_back(std::string("Control = \"bin\\") + name + "\"");
        lines.push_back(std::string("File = \"bin\", \"") + name + "\"");
        trace += installDir + "\\bin\\" + name + "\r\n";
    }
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "thirty controls", lines}}}));
    LayOut({});
    ASSERT_TRUE(
        CopyFileA((BinDir() + "\\fakeregsvr32\\regsvr32.exe").c_str(), (startDir + "\\regsvr32.exe").c_str(), FALSE));
    before = zlvsnap::TakeSnapshot();
    Watch watch;
    zlvharness::RunExtras extras;
    extras.afterAction = WatchRemoval;
    extras.actionContext = &watch;
    Outcome o = zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 120000, false, extras);
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(0u, o.exitCode);
    ASSERT_GE(watch.probes, 10) << "the removal was over too soon to be watched";
    EXPECT_EQ(watch.probes, watch.answered) << "probes the window left unanswered for a second";
    EXPECT_TRUE(watch.barSeen) << "no progress bar after OK";
    for (size_t i = 1; i < watch.positions.size(); ++i)
        EXPECT_LE(watch.positions[i - 1], watch.positions[i]) << "the bar went back at probe " << i;
    EXPECT_FALSE(watch.stage.empty()) << "no stage shown";
    // One run of the removal: each control unregistered once, each file traced once.
    std::vector<std::string> starts;
    std::string log = ReadTextFile(startDir + "\\regsvr32.log");
    for (size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2)
        starts.push_back("");
    EXPECT_EQ(30u, starts.size());
    // The stand-in's records are the test's, not a change of the program's.
    DeleteFileA((startDir + "\\regsvr32.log").c_str());
    DeleteFileA((startDir + "\\regsvr32.seen").c_str());
    std::string p = std::string(kProductKey) + "\\";
    EXPECT_EQ(trace + Lines({p + "Components\\Engine", p + "Components", p + "Installation"}), o.out);
    std::vector<std::string> faults =
        zlvsnap::UnexpectedChanges(before, zlvsnap::TakeSnapshot(), {installDir, std::string("HKLM\\") + kProductKey});
    EXPECT_TRUE(faults.empty()) << "unexpected changes:\n" << zlvsnap::Report(faults);
}

// A tool that takes two seconds: the window answers while it is waited for,
// not only between entries.
TEST_F(UninstallTest, TheWindowAnswersWhileTheToolIsWaitedFor)
{
    std::vector<std::string> lines;
    for (const char *name : {"slow1.ocx", "slow2.ocx"}) {
        lines.push_back(std::string("Control = \"bin\\") + name + "\"");
        lines.push_back(std::string("File = \"bin\", \"") + name + "\"");
    }
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "slow controls", lines}}}));
    LayOut({});
    ASSERT_TRUE(
        CopyFileA((BinDir() + "\\hangregsvr32\\regsvr32.exe").c_str(), (startDir + "\\regsvr32.exe").c_str(), FALSE));
    Watch watch;
    zlvharness::RunExtras extras;
    extras.afterAction = WatchRemoval;
    extras.actionContext = &watch;
    Outcome o = zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 120000, false, extras);
    EXPECT_EQ(0u, o.exitCode);
    ASSERT_GE(watch.probes, 5) << "the removal was over too soon to be watched";
    EXPECT_EQ(watch.probes, watch.answered) << "probes the window left unanswered for a second";
    EXPECT_FALSE(PathExists(installDir));
}

} // namespace
