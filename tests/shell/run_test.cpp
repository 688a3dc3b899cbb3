// The run on a thread of its own, as a user and whatever else reaches its
// windows see it: messages posted to the dialog and the main window while
// each stage runs change nothing the run does; the end of a session is
// refused while it runs; the windows answer while standard output is not
// read and while a zlsetup.inf at each cap of the start-up loads; the bar
// moves with every control and every file; a program ended while its tool
// hangs leaves no tool running.
#include "infcases.h"
#include "run_fixture.h"
#include "snapshot.h"

#include <commctrl.h>

#include <cstdio>
#include <set>

using namespace zlvtest;
using zlvharness::Outcome;

namespace {

const UINT kStartMessage = WM_USER + 1;
const int kIdList = 1000;
const int kIdStage = 1003;
const char *const kStageTexts[] = {"Unregistering the controls...", "Deleting the files...",
                                   "Removing the empty folders...", "Deleting the registry tree..."};

// The uninstall dialogs and the main window of a process.
struct Windows {
    DWORD pid;
    HWND main = NULL;
    std::vector<HWND> dialogs;
};

BOOL CALLBACK CollectWindows(HWND h, LPARAM lp)
{
    Windows *w = (Windows *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != w->pid)
        return TRUE;
    char cls[32] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (strcmp(cls, "Main") == 0)
        w->main = h;
    else if (strcmp(cls, "#32770") == 0 && GetDlgItem(h, kIdList))
        w->dialogs.push_back(h);
    return TRUE;
}

Windows WindowsOf(DWORD pid)
{
    Windows w;
    w.pid = pid;
    EnumWindows(CollectWindows, (LPARAM)&w);
    return w;
}

DWORD PidOf(HWND h)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return pid;
}

// A window of another process answers within a second, as Windows asks of
// a window before it calls it hung.
bool Answers(HWND h)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
}

// Once every message posted to the dialog's thread before now has been
// taken: a selection posted to its list comes after them in the queue.
bool Drained(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kIdList);
    DWORD_PTR got = 0;
    SendMessageTimeoutW(list, LB_SETCURSEL, (WPARAM)-1, 0, SMTO_NORMAL, 5000, &got);
    PostMessageW(list, LB_SETCURSEL, 0, 0);
    for (int i = 0; i < 300; ++i) {
        if (SendMessageTimeoutW(list, LB_GETCURSEL, 0, 0, SMTO_NORMAL, 5000, &got) && got == 0)
            return true;
        Sleep(100);
    }
    return false;
}

std::string StageShown(HWND dialog)
{
    WCHAR text[128] = L"";
    DWORD_PTR got = 0;
    HWND stage = GetDlgItem(dialog, kIdStage);
    if (!stage || !SendMessageTimeoutW(stage, WM_GETTEXT, 128, (LPARAM)text, SMTO_NORMAL, 1000, &got))
        return "";
    char narrow[128];
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, NULL, NULL);
    return narrow;
}

struct Bar {
    DWORD_PTR position = 0, range = 0;
    bool seen = false;
};

Bar BarOf(HWND dialog)
{
    Bar bar;
    HWND h = FindWindowExA(dialog, NULL, PROGRESS_CLASSA, NULL);
    bar.seen = h && SendMessageTimeoutW(h, PBM_GETPOS, 0, 0, SMTO_NORMAL, 1000, &bar.position) &&
               SendMessageTimeoutW(h, PBM_GETRANGE, FALSE, 0, SMTO_NORMAL, 1000, &bar.range);
    return bar;
}

std::string Numbered(const char *stem, int i, const char *suffix = "")
{
    char b[64];
    snprintf(b, sizeof b, "%s%04d%s", stem, i, suffix);
    return b;
}

// Everything a user or another program may send the windows to end, restart
// or repeat the run, and the program's own notes from elsewhere.
void PostEverything(HWND dialog, HWND main)
{
    HWND list = GetDlgItem(dialog, kIdList);
    PostMessageW(dialog, WM_INITDIALOG, 0, 0);
    PostMessageW(main, kStartMessage, 0, 0);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    PostMessageW(main, WM_CLOSE, 0, 0);
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(list, WM_KEYUP, VK_ESCAPE, (LPARAM)0xC0000001);
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(list, WM_KEYUP, VK_RETURN, (LPARAM)0xC0000001);
    PostMessageW(main, WM_APP + 1, 0, 0);
    PostMessageW(dialog, WM_APP + 2, 0, 0);
    PostMessageW(dialog, WM_APP + 3, 0, 0);
}

// The messages, posted over and over from OK on, while the stage shown is noted.
struct Storm {
    HWND dialog = NULL, main = NULL;
    HANDLE thread = NULL;
    volatile LONG stop = 0;
    std::set<std::string> stagesSeen;
    // At the hold in the last trace line's write, the run not yet over:
    bool held = false, drained = false, dialogStays = false, buttonsGrey = false;
    size_t dialogs = 0;
    LRESULT listed = -1;
    bool endSessionRefusedByMain = false, endSessionRefusedByDialog = false;
    std::string stageAtHold;
};

DWORD WINAPI RunStorm(LPVOID pv)
{
    Storm *s = (Storm *)pv;
    while (!s->stop) {
        PostEverything(s->dialog, s->main);
        s->stagesSeen.insert(StageShown(s->dialog));
        Sleep(10);
    }
    return 0;
}

void StartStorm(HWND dialog, HANDLE, void *pv)
{
    Storm *s = (Storm *)pv;
    s->dialog = dialog;
    s->main = WindowsOf(PidOf(dialog)).main;
    s->thread = CreateThread(NULL, 0, RunStorm, s, 0, NULL);
}

bool SessionEndRefused(HWND h)
{
    DWORD_PTR result = 1;
    return SendMessageTimeoutW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &result) &&
           result == FALSE;
}

void LookWhileHeld(void *pv)
{
    Storm *s = (Storm *)pv;
    s->held = true;
    InterlockedExchange(&s->stop, 1);
    if (s->thread) {
        WaitForSingleObject(s->thread, 30000);
        CloseHandle(s->thread);
        s->thread = NULL;
    }
    s->drained = Drained(s->dialog);
    s->dialogStays = IsWindow(s->dialog) && IsWindowVisible(s->dialog);
    s->dialogs = WindowsOf(PidOf(s->dialog)).dialogs.size();
    s->buttonsGrey = !IsWindowEnabled(GetDlgItem(s->dialog, IDOK)) && !IsWindowEnabled(GetDlgItem(s->dialog, IDCANCEL));
    DWORD_PTR count = 0;
    if (SendMessageTimeoutW(GetDlgItem(s->dialog, kIdList), LB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &count))
        s->listed = (LRESULT)count;
    s->stageAtHold = StageShown(s->dialog);
    s->endSessionRefusedByMain = SessionEndRefused(s->main);
    s->endSessionRefusedByDialog = SessionEndRefused(s->dialog);
}

class RunTest : public ProgramTest {
  protected:
    void UseTool(const char *folder)
    {
        ASSERT_TRUE(CopyFileA((BinDir() + "\\" + folder + "\\regsvr32.exe").c_str(),
                              (startDir + "\\regsvr32.exe").c_str(), FALSE));
    }
    std::string Tool() const
    {
        return startDir + "\\regsvr32.exe";
    }
    std::vector<std::string> Changes(const zlvsnap::Snapshot &before)
    {
        return zlvsnap::UnexpectedChanges(before, zlvsnap::TakeSnapshot(),
                                          {installDir, std::string("HKLM\\") + kProductKey});
    }
};

// Two slow controls, many files, many empty folders and many keys: each
// stage lasts long enough for the messages to reach the windows while it
// runs. Whatever they say, the run does all of it once, in its order, and
// the dialog stays until its end.
TEST_F(RunTest, MessagesPostedDuringEachStageChangeNothing)
{
    std::vector<std::string> lines, trace;
    for (const char *control : {"slow1.ocx", "slow2.ocx"}) {
        lines.push_back(std::string("Control = \"bin\\") + control + "\"");
        lines.push_back(std::string("File = \"bin\", \"") + control + "\"");
        trace.push_back(installDir + "\\bin\\" + control);
    }
    for (int i = 0; i < 1000; ++i) {
        std::string dir = Numbered("d", i / 50), file = Numbered("f", i, ".dat");
        lines.push_back("File = \"data\\" + dir + "\", \"" + file + "\"");
        trace.push_back(installDir + "\\data\\" + dir + "\\" + file);
        ASSERT_TRUE(WriteTextFile(installDir + "\\data\\" + dir + "\\" + file, "x"));
    }
    for (const char *control : {"slow1.ocx", "slow2.ocx"})
        ASSERT_TRUE(WriteTextFile(installDir + "\\bin\\" + control, "x"));
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(MakeDirs(installDir + "\\cache\\" + Numbered("c", i / 100) + "\\" + Numbered("e", i)));
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "everything", lines}}}));
    std::vector<std::string> keys = {"\\Components\\Engine"};
    for (int i = 0; i < 300; ++i)
        keys.push_back("\\Data\\" + Numbered("k", i));
    Install(installDir, keys);
    const std::string p = std::string(kProductKey) + "\\";
    trace.push_back(p + "Components\\Engine");
    trace.push_back(p + "Components");
    for (int i = 0; i < 300; ++i)
        trace.push_back(p + "Data\\" + Numbered("k", i));
    trace.push_back(p + "Data");
    trace.push_back(p + "Installation");
    UseTool("hangregsvr32");
    zlvsnap::Snapshot before = zlvsnap::TakeSnapshot();

    Storm storm;
    zlvharness::RunExtras extras;
    extras.afterAction = StartStorm;
    extras.actionContext = &storm;
    // Held inside the write of Installation's line: the run is not over.
    extras.holdAfterLines = (int)trace.size() - 1;
    extras.whileHeld = LookWhileHeld;
    extras.heldContext = &storm;
    Outcome o = zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 300000, false, extras);
    if (storm.thread) {
        InterlockedExchange(&storm.stop, 1);
        WaitForSingleObject(storm.thread, 30000);
        CloseHandle(storm.thread);
    }

    EXPECT_EQ("", o.problem);
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(0u, o.exitCode);
    EXPECT_EQ(Lines(trace), o.out) << "the run did not do all of it, once, in its order";
    for (const char *stage : kStageTexts)
        EXPECT_TRUE(storm.stagesSeen.count(stage)) << "no messages reached the windows while this stage ran: " << stage;
    ASSERT_TRUE(storm.held);
    EXPECT_TRUE(storm.drained) << "the dialog's thread did not take what was posted to it";
    EXPECT_TRUE(storm.dialogStays) << "the dialog closed before the run's end";
    EXPECT_EQ(1u, storm.dialogs) << "another uninstall dialog was opened";
    EXPECT_TRUE(storm.buttonsGrey);
    EXPECT_EQ(1, storm.listed) << "the list was filled again";
    EXPECT_EQ(kStageTexts[3], storm.stageAtHold);
    EXPECT_TRUE(storm.endSessionRefusedByMain) << "the main window let the session end during the run";
    EXPECT_TRUE(storm.endSessionRefusedByDialog) << "the dialog let the session end during the run";
    EXPECT_FALSE(PathExists(installDir));
    EXPECT_FALSE(KeyExists(kProductKey));
    std::vector<std::string> faults = Changes(before);
    EXPECT_TRUE(faults.empty()) << "unexpected changes:\n" << zlvsnap::Report(faults);
}

// Probes of both windows while the run is held in a trace write that nobody
// reads for ten seconds: a window that waited on the output would leave them
// unanswered.
struct Probes {
    HWND dialog = NULL;
    int sent = 0, unanswered = 0;
};

void NoteDialog(HWND dialog, HANDLE, void *pv)
{
    ((Probes *)pv)->dialog = dialog;
}

void ProbeWhileHeld(void *pv)
{
    Probes *p = (Probes *)pv;
    HWND main = WindowsOf(PidOf(p->dialog)).main;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(250)) {
        for (HWND h : {p->dialog, main}) {
            ++p->sent;
            p->unanswered += Answers(h) ? 0 : 1;
        }
    }
}

TEST_F(RunTest, TheWindowsAnswerWhileTheOutputIsNotRead)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) {
        lines.push_back("File = \"bin\", \"" + Numbered("f", i, ".dat") + "\"");
        ASSERT_TRUE(WriteTextFile(installDir + "\\bin\\" + Numbered("f", i, ".dat"), "x"));
    }
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "five files", lines}}}));
    Install(installDir, {"\\Components\\Engine"});
    Probes probes;
    zlvharness::RunExtras extras;
    extras.afterAction = NoteDialog;
    extras.actionContext = &probes;
    extras.holdAfterLines = 2;
    extras.whileHeld = ProbeWhileHeld;
    extras.heldContext = &probes;
    Outcome o = zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 120000, false, extras);
    EXPECT_TRUE(o.held);
    EXPECT_EQ(0u, o.exitCode);
    ASSERT_GT(probes.sent, 20);
    EXPECT_EQ(0, probes.unanswered) << "of " << probes.sent << " probes, each given a second";
    EXPECT_FALSE(PathExists(installDir));
}

// Every cap of the start-up at once, the costliest file the library still
// loads (bench/startup.py's worst()): 5,000 components of six files in
// sections whose names differ only at their ends, empty sections to 6,000
// headers of 120,000 characters, look-ups at both caps whose names match
// every key of [Strings] to its last characters, and lines of one-letter
// fields to 2,000,000 bytes. Every component's key is \Components\Cnnnnn.
// value in digits decimal digits, leading zeros.
std::string Padded(int value, int digits)
{
    char b[16];
    snprintf(b, sizeof b, "%0*d", digits, value);
    return b;
}

std::string EveryCapAtOnce()
{
    const int n = 5000, groups = n / 100, headers = 6000, strings = 100, entriesEach = 6;
    const size_t fileBytes = 2000000, headerChars = 120000, lookups = 2000000, lookupChars = 50000000;
    // Version, Setup, Groups, Strings, Padding and the groups' sections take their own names.
    const size_t fixedNames = 5 + groups, fixedChars = 32 + 4 * groups;
    const size_t nameLen = (headerChars - fixedChars) / (headers - fixedNames);
    const std::string stem(nameLen - 5, 's');
    const size_t uses = lookups / strings, keyLen = lookupChars / strings / uses;
    std::vector<std::string> keys;
    for (int k = 0; k < strings; ++k)
        keys.push_back(std::string(keyLen - 3, 'k') + Padded(k, 3));
    std::vector<std::string> lines = {"[Version]", "Signature = \"$Windows NT$\"", "[Setup]",
                                      "ProductKey = \"\\Software\\Korvath\\Zelvane 1.0\"", "[Groups]"};
    for (int g = 0; g < groups; ++g)
        lines.push_back("Group = G" + Padded(g, 3));
    for (int g = 0; g < groups; ++g) {
        lines.push_back("[G" + Padded(g, 3) + "]");
        for (int i = g * 100; i < (g + 1) * 100; ++i)
            lines.push_back("Component = \"" + stem + Padded(i, 5) + "\"");
    }
    for (int i = 0; i < n; ++i) {
        lines.push_back("[" + stem + Padded(i, 5) + "]");
        lines.push_back("Key = \"\\Components\\C" + Padded(i, 5) + "\"");
        lines.push_back("Name = \"Component " + Padded(i, 5) + "\"");
        for (int e = 0; e < entriesEach; ++e) {
            const std::string file = "\"f" + std::to_string(e) + ".dat\"";
            lines.push_back((size_t)(i * entriesEach + e) < uses ? "File = \"%" + keys.back() + "%\", " + file
                                                                 : "File = \"bin\", " + file);
        }
    }
    for (size_t i = 0; i < headers - fixedNames - n; ++i)
        lines.push_back("[" + stem + Padded(n + (int)i, 5) + "]");
    lines.push_back("[Strings]");
    for (const std::string &k : keys)
        lines.push_back(k + " = \"bin\"");
    lines.push_back("[Padding]");
    std::string pad = "p = a";
    for (size_t i = 1; i < (4000 - 4) / 2; ++i)
        pad += ",a";
    std::string text;
    for (const std::string &l : lines)
        text += l + "\r\n";
    while (text.size() + pad.size() + 2 <= fileBytes)
        text += pad + "\r\n";
    return text;
}

// The start-up at each of its caps: the main window answers while the file
// loads and the components are marked, and the dialog comes up.
TEST_F(RunTest, TheMainWindowAnswersWhileTheSetupInformationLoadsAtEachCap)
{
    const std::string testKey = "\\Software\\ZelvaneTests\\Library";
    const struct {
        const char *name;
        std::string text;
    } caps[] = {
        {"2,000,000 bytes", inftest::FileOf(INF_MAX_FILE_BYTES)},
        {"5,000 groups", inftest::GroupLines(INF_MAX_GROUPS)},
        {"5,000 components of 10 entries: 50,000 entries", inftest::Multiplied(1, INF_MAX_COMPONENTS, 10)},
        {"section names of 120,000 characters", inftest::HeaderChars(INF_MAX_SECTION_CHARS)},
        {"2,000,000 look-ups", inftest::Lookups(20000, 100)},
        {"look-up names of 50,000,000 characters", inftest::Lookups(20000, 100, 500000)},
        {"every cap at once", EveryCapAtOnce()},
    };
    ASSERT_TRUE(SetStringValue(kInstallationKey, "ZLV Path", installDir));
    ASSERT_TRUE(CreateKey(std::string(kProductKey) + "\\K"));
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(CreateKey(std::string(kProductKey) + "\\Components\\C" + Padded(i, 5)));
    for (const auto &c : caps) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        size_t at = text.find(testKey);
        if (at != std::string::npos)
            text.replace(at, testKey.size(), "\\Software\\Korvath\\Zelvane 1.0");
        WriteInf(text);
        zlvharness::ProcessStart start;
        start.exe = Exe();
        start.currentDir = startDir;
        start.stdHandles = true;
        zlvharness::Process process = zlvharness::StartProcess(start);
        ASSERT_TRUE(process.started);
        int sent = 0, unanswered = 0;
        Windows w;
        for (DWORD begun = GetTickCount(); GetTickCount() - begun < 120000; Sleep(100)) {
            w = WindowsOf(process.pi.dwProcessId);
            if (!w.dialogs.empty() && IsWindowVisible(w.dialogs[0]))
                break;
            if (!w.main)
                continue;
            ++sent;
            unanswered += Answers(w.main) ? 0 : 1;
        }
        ASSERT_FALSE(w.dialogs.empty()) << "no dialog";
        PostMessageW(GetDlgItem(w.dialogs[0], IDCANCEL), BM_CLICK, 0, 0);
        DWORD exitCode = 1;
        EXPECT_TRUE(zlvharness::FinishProcess(process, 60000, &exitCode));
        EXPECT_EQ(0u, exitCode);
        EXPECT_EQ(0, unanswered) << "of " << sent << " probes, each given a second";
    }
}

// The bar while the run is held in the write of a file's line: every file
// before it is a step of the files' part, with no control before them. The
// dialog shows the run's state on a timer: the bar is read until it shows
// the step it must, for ten seconds at most.
struct BarAtHold {
    HWND dialog = NULL;
    DWORD_PTR want = 0;
    Bar bar;
    std::string stage;
};

void ReadBarWhileHeld(void *pv)
{
    BarAtHold *b = (BarAtHold *)pv;
    Drained(b->dialog);
    for (int i = 0; i < 100; ++i, Sleep(100)) {
        b->bar = BarOf(b->dialog);
        if (b->bar.seen && b->bar.position >= b->want)
            break;
    }
    b->stage = StageShown(b->dialog);
}

void NoteBarDialog(HWND dialog, HANDLE, void *pv)
{
    ((BarAtHold *)pv)->dialog = dialog;
}

TEST_F(RunTest, TheBarMovesWithEveryFile)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("File = \"bin\", \"" + Numbered("f", i, ".dat") + "\"");
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "forty files", lines}}}));
    // Forty files and the trace file, then the folders' and the tree's
    // shares, 41 / 8 + 1 each, and one more for the end.
    const DWORD_PTR range = 41 + 2 * 6 + 1;
    for (int held : {5, 25}) {
        SCOPED_TRACE("held in the write of line " + std::to_string(held + 1));
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(WriteTextFile(installDir + "\\bin\\" + Numbered("f", i, ".dat"), "x"));
        Install(installDir, {"\\Components\\Engine"});
        BarAtHold at;
        at.want = (DWORD_PTR)held;
        zlvharness::RunExtras extras;
        extras.afterAction = NoteBarDialog;
        extras.actionContext = &at;
        extras.holdAfterLines = held;
        extras.whileHeld = ReadBarWhileHeld;
        extras.heldContext = &at;
        Outcome o = zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 120000, false, extras);
        EXPECT_EQ(0u, o.exitCode);
        ASSERT_TRUE(at.bar.seen);
        EXPECT_EQ(kStageTexts[1], at.stage);
        EXPECT_EQ(range, at.bar.range);
        EXPECT_EQ((DWORD_PTR)held, at.bar.position) << "not a step for every file done";
        EXPECT_FALSE(PathExists(installDir));
    }
}

// Three controls of two seconds each and no file: the bar, sampled while
// they run, takes a step for each control and never goes back.
struct BarSamples {
    std::vector<DWORD_PTR> positions; // while the tools' stage is shown
};

void SampleBar(HWND dialog, HANDLE process, void *pv)
{
    BarSamples *s = (BarSamples *)pv;
    while (WaitForSingleObject(process, 100) == WAIT_TIMEOUT) {
        if (StageShown(dialog) != kStageTexts[0])
            continue;
        Bar bar = BarOf(dialog);
        if (bar.seen && (s->positions.empty() || s->positions.back() != bar.position))
            s->positions.push_back(bar.position);
    }
}

TEST_F(RunTest, TheBarMovesWithEveryControl)
{
    std::vector<std::string> lines;
    for (const char *control : {"slow1.ocx", "slow2.ocx", "slow3.ocx"}) {
        lines.push_back(std::string("Control = \"bin\\") + control + "\"");
        ASSERT_TRUE(WriteTextFile(installDir + "\\bin\\" + control, "x"));
    }
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "three controls", lines}}}));
    Install(installDir, {"\\Components\\Engine"});
    UseTool("hangregsvr32");
    BarSamples samples;
    zlvharness::RunExtras extras;
    extras.afterAction = SampleBar;
    extras.actionContext = &samples;
    Outcome o = zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 120000, false, extras);
    EXPECT_EQ(0u, o.exitCode);
    EXPECT_EQ((std::vector<DWORD_PTR>{0, 1, 2}), samples.positions) << "a step for each control as it is done";
    // The controls stay: no entry names them as files.
    EXPECT_TRUE(PathExists(installDir + "\\bin\\slow1.ocx"));
}

// The bar as the dialog's own thread gives it its ranges and positions,
// written by a hook library in the program: it only grows, and stands at
// its end before the dialog goes.
TEST_F(RunTest, TheBarOnlyGrowsAndReachesItsEndBeforeTheDialogCloses)
{
    std::vector<std::string> lines;
    for (const char *control : {"a.ocx", "b.ocx"})
        lines.push_back(std::string("Control = \"bin\\") + control + "\"");
    for (int i = 0; i < 20; ++i) {
        lines.push_back("File = \"bin\", \"" + Numbered("f", i, ".dat") + "\"");
        ASSERT_TRUE(WriteTextFile(installDir + "\\bin\\" + Numbered("f", i, ".dat"), "x"));
    }
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(MakeDirs(installDir + "\\cache\\" + Numbered("c", i)));
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "two controls, twenty files", lines}}}));
    Install(installDir, {"\\Components\\Engine", "\\Data\\a", "\\Data\\b"});
    UseTool("fakeregsvr32");
    const std::string log = root + "\\bar.log";
    HMODULE hook = LoadLibraryA((BinDir() + "\\zlvshell_barwatch.dll").c_str());
    ASSERT_NE(nullptr, hook);
    HOOKPROC proc = (HOOKPROC)(void *)GetProcAddress(hook, "BarWatchHook");
    ASSERT_NE(nullptr, proc);
    HHOOK hHook = SetWindowsHookExA(WH_CALLWNDPROC, proc, hook, 0);
    ASSERT_NE(nullptr, hHook);
    SetEnvironmentVariableA("ZLV_BAR_LOG", log.c_str());
    Outcome o = Run(zlvharness::kPressOk);
    SetEnvironmentVariableA("ZLV_BAR_LOG", NULL);
    UnhookWindowsHookEx(hHook);
    FreeLibrary(hook);
    EXPECT_EQ(0u, o.exitCode);
    std::vector<std::string> heard = TextLines(ReadTextFile(log));
    unsigned range = 0, position = 0, positions = 0;
    bool closed = false;
    for (const std::string &line : heard) {
        SCOPED_TRACE(line);
        unsigned value = 0;
        EXPECT_FALSE(closed) << "the bar moved after the dialog went";
        if (sscanf(line.c_str(), "range %u", &value) == 1) {
            range = value;
        } else if (sscanf(line.c_str(), "position %u", &value) == 1) {
            EXPECT_LE(position, value) << "the bar went back";
            EXPECT_LE(value, range) << "past the bar's end";
            position = value;
            ++positions;
        } else if (line == "closed") {
            closed = true;
        }
    }
    ASSERT_TRUE(closed) << "the dialog's end was not seen";
    // Two controls, twenty files and the trace file, then two shares of
    // 23 / 8 + 1, and one more for the end.
    EXPECT_EQ(2u + 21u + 2u * 3u + 1u, range);
    EXPECT_EQ(range, position) << "the bar was short of its end when the dialog went";
    EXPECT_GE(positions, 3u) << "the bar hardly moved";
    EXPECT_FALSE(PathExists(installDir));
}

// The program ended from outside while its tool hangs: the tool goes with
// the program's job, nothing of it keeps running.
struct Hung {
    std::string tool;
    bool toolSeen = false;
    bool toolLeft = true;
};

void EndWhileTheToolHangs(HWND, HANDLE process, void *pv)
{
    Hung *h = (Hung *)pv;
    for (int i = 0; i < 200 && !h->toolSeen; ++i, Sleep(100))
        h->toolSeen = !ProcessesOf(h->tool).empty();
    TerminateProcess(process, 0xDEAD);
    WaitForSingleObject(process, 10000);
    for (int i = 0; i < 100 && h->toolLeft; ++i, Sleep(100))
        h->toolLeft = !ProcessesOf(h->tool).empty();
}

TEST_F(RunTest, AProgramEndedWhileItsToolHangsLeavesNoToolRunning)
{
    ASSERT_TRUE(WriteTextFile(installDir + "\\bin\\held.ocx", "x"));
    WriteInf(MakeInf({{{"\\Components\\Engine", "Engine", "a control that hangs", {"Control = \"bin\\held.ocx\""}}}}));
    Install(installDir, {"\\Components\\Engine"});
    UseTool("hangregsvr32");
    Hung hung;
    hung.tool = Tool();
    zlvharness::RunExtras extras;
    extras.afterAction = EndWhileTheToolHangs;
    extras.actionContext = &hung;
    zlvharness::RunUninstaller(Exe(), startDir, "", zlvharness::kPressOk, 60000, false, extras);
    ASSERT_TRUE(hung.toolSeen) << "the tool never started";
    EXPECT_FALSE(hung.toolLeft) << "the hung tool outlived the program that was ended";
    for (DWORD pid : ProcessesOf(hung.tool)) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (h) {
            TerminateProcess(h, 1);
            CloseHandle(h);
        }
    }
}

} // namespace
