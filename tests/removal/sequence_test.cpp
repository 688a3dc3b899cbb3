// The removal sequence in-process on a small installation: the stages in
// their order, what stays, and the sweep it refuses at a volume's root.
// Uses the product's fixed registry key.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "testlib.h"

#include <commctrl.h>

using namespace zlvtest;

namespace {

// Each test deletes this tree before and after its run, so tests that use it must not run at the
// same time.
const std::string kProduct = PRODUCT_REGISTRY_KEY;
// A key beside the product's that must outlive the removal; it shows that the deletion does not
// reach further up.
const std::string kMakerSibling = "Software\\Korvath\\ZelvaneTests Removal";

// Gives each test a folder with a setup directory and the name of an installation directory, which
// the test itself has to fill. Both paths are handed to the product through the globals
// g_szStartDir and g_szInstallDir, so they must be set before RunUninstall.
class SequenceTest : public ::testing::Test {
  protected:
    std::string root, start, inst;
    void SetUp() override
    {
        root = MakeTestFolder(std::string("seq-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        start = root + "\\setup";
        inst = root + "\\inst";
        ASSERT_TRUE(MakeDirs(start));
        // The tests' own regsvr32.exe goes into the start directory, where it leaves the log that
        // StagesInOrder reads.
        ASSERT_TRUE(
            CopyFileA((BinDir() + "\\fakeregsvr32\\regsvr32.exe").c_str(), (start + "\\regsvr32.exe").c_str(), FALSE));
        DeleteKeyTree(kProduct);
        ASSERT_TRUE(CreateKey(kMakerSibling));
        ASSERT_TRUE(JoinStrings(g_szStartDir, sizeof g_szStartDir, start.c_str(), NULL));
        SetInstallDir(inst);
    }
    void TearDown() override
    {
        DeleteKeyTree(kProduct);
        DeleteKeyTree(kMakerSibling);
        WipeFolder(root);
    }
    // An ASSERT in a helper returns from the helper only, so a caller runs on after a failure
    // here.
    static void SetInstallDir(const std::string &dir)
    {
        ASSERT_TRUE(JoinStrings(g_szInstallDir, sizeof g_szInstallDir, dir.c_str(), NULL));
    }
    // The product's subkeys in post-order, as the registry enumerates them.
    static void PostOrder(const std::string &path, std::vector<std::string> *out)
    {
        HKEY h;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            return;
        char name[256];
        for (DWORD i = 0;; ++i) {
            // The call overwrites the size with the length of the name found, so it must be reset
            // for each subkey.
            DWORD cch = sizeof name;
            if (RegEnumKeyExA(h, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            // Children go in before their parent: Components\Engine, then Components. The path
            // first passed in is not listed itself.
            PostOrder(path + "\\" + name, out);
            out->push_back(path + "\\" + name);
        }
        RegCloseKey(h);
    }
    static std::vector<std::string> RunAndTrace(HWND hDlg = NULL)
    {
        StdoutCapture capture;
        RunUninstall(hDlg);
        std::vector<std::string> lines;
        EXPECT_TRUE(SplitLines(capture.Finish(), &lines));
        MSG msg;
        // Takes the quit message out of the thread's queue as well as checking it, so that it
        // cannot end a later message loop or satisfy the next test.
        EXPECT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit message";
        EXPECT_EQ(0u, msg.wParam);
        return lines;
    }
};

// The component marked 99 must go and the one marked 0 must stay, so a single run shows both
// outcomes.
TEST_F(SequenceTest, StagesInOrder)
{
    for (const char *f : {"\\bin\\a.ocx", "\\data\\deep\\x.dat", "\\keep\\k.dat", "\\zlvtrace.trc"})
        ASSERT_TRUE(WriteTextFile(inst + f, "x"));
    ASSERT_TRUE(MakeDirs(inst + "\\empty\\tree"));
    ASSERT_TRUE(SetStringValue(kProduct + "\\Installation", "ZLV Path", inst));
    ASSERT_TRUE(CreateKey(kProduct + "\\Components\\Engine"));
    ASSERT_TRUE(LoadSetupInfo(start, {{{99, {"bin\\a.ocx"}, {}, {{"bin", "a.ocx"}, {"data\\deep", "x.dat"}}},
                                       {0, {"keep\\k.ocx"}, {}, {{"keep", "k.dat"}}}}}));
    // The expected trace has to be collected before the run, while the keys still exist. Two files
    // and the three keys Components\Engine, Components and Installation make the five entries
    // checked below.
    std::vector<std::string> want = {inst + "\\bin\\a.ocx", inst + "\\data\\deep\\x.dat"};
    PostOrder(kProduct, &want);
    ASSERT_EQ(5u, want.size());

    EXPECT_EQ(want, RunAndTrace());
    // The tool ran, and found the control still there.
    std::vector<std::string> logged, seen;
    EXPECT_TRUE(SplitLines(ReadTextFile(start + "\\regsvr32.log"), &logged));
    EXPECT_TRUE(SplitLines(ReadTextFile(start + "\\regsvr32.seen"), &seen));
    EXPECT_EQ(std::vector<std::string>({"\"" + start + "\\regsvr32.exe\" /u /s \"" + inst + "\\bin\\a.ocx\""}), logged);
    EXPECT_EQ(std::vector<std::string>({"present"}), seen);

    // These folders are gone because their files were deleted or they were empty from the start;
    // keep survives through k.dat, and the installation directory with it.
    for (const char *gone : {"\\bin", "\\data", "\\empty", "\\zlvtrace.trc"})
        EXPECT_FALSE(PathExists(inst + gone)) << gone;
    EXPECT_TRUE(PathExists(inst + "\\keep\\k.dat"));
    EXPECT_FALSE(KeyExists(kProduct));
    EXPECT_TRUE(KeyExists(kMakerSibling));
}

// No component is kept here, so the installation directory goes too. SetUp leaves no product key,
// which is why the trace holds the file alone.
TEST_F(SequenceTest, EmptiedInstallationDirectoryGoes)
{
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "x"));
    ASSERT_TRUE(MakeDirs(inst + "\\empty"));
    ASSERT_TRUE(LoadSetupInfo(start, {{{99, {}, {}, {{"bin", "a.ocx"}}}}}));
    EXPECT_EQ(std::vector<std::string>({inst + "\\bin\\a.ocx"}), RunAndTrace());
    EXPECT_FALSE(PathExists(inst));
    EXPECT_TRUE(KeyExists(kMakerSibling));
}

// At a volume's root the subdirectory removal is not run: it would take
// every empty folder of the drive. The other steps still run.
TEST_F(SequenceTest, NoSweepAtAVolumesRoot)
{
    // This folder lies on T:, outside root, so TearDown does not reach it and the test wipes it on
    // both sides.
    const std::string decoy = "T:\\zlvrm-seq-empty";
    WipeFolder(decoy);
    ASSERT_TRUE(MakeDirs(decoy + "\\inner"));
    ASSERT_TRUE(WriteTextFile("T:\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(CreateKey(kProduct + "\\Installation"));
    ASSERT_TRUE(LoadSetupInfo(start, {{{0, {}, {}, {{"bin", "a.ocx"}}}}}));
    SetInstallDir("T:\\");

    // The component is unmarked, so no file is traced. The product key itself is deleted without a
    // line; only its subkey appears.
    EXPECT_EQ(std::vector<std::string>({kProduct + "\\Installation"}), RunAndTrace());
    EXPECT_TRUE(IsDirectory(decoy + "\\inner"));
    EXPECT_FALSE(PathExists("T:\\zlvtrace.trc"));
    EXPECT_FALSE(KeyExists(kProduct));
    WipeFolder(decoy);
}

// FALSE leaves each message to the default handling, so nothing here reacts to the buttons.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A dialog of this process with OK and Cancel, built in memory.
HWND MakeDialog()
{
    // The template must start on a DWORD boundary. Its 18 byte header and three words end at byte
    // 24; the first item ends at 50, so the second starts at 52 and ends at 78 of the 256 bytes.
    alignas(4) static WORD words[128];
    WORD *p = words;
    DLGTEMPLATE *t = (DLGTEMPLATE *)p;
    t->style = WS_POPUP | WS_CAPTION;
    t->dwExtendedStyle = 0;
    // Must match the number of items the loop below writes.
    t->cdit = 2;
    t->x = t->y = 0;
    t->cx = 314;
    t->cy = 229;
    p = (WORD *)(t + 1);
    *p++ = 0; // no menu
    *p++ = 0; // the dialog class
    *p++ = 0; // no title
    for (WORD id : {(WORD)IDOK, (WORD)IDCANCEL}) {
        // Rounds up to the next multiple of four, where each item has to start.
        p = (WORD *)(((ULONG_PTR)p + 3) & ~(ULONG_PTR)3);
        DLGITEMTEMPLATE *item = (DLGITEMTEMPLATE *)p;
        item->style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        item->dwExtendedStyle = 0;
        item->x = id == IDOK ? 16 : 249;
        item->y = 198;
        item->cx = 50;
        item->cy = 14;
        item->id = id;
        p = (WORD *)(item + 1);
        *p++ = 0xFFFF;
        *p++ = 0x0080; // a button
        *p++ = 0;      // no text
        *p++ = 0;      // no creation data
    }
    // The dialog is modeless and has no WS_VISIBLE, so it stays hidden; the caller destroys it.
    return CreateDialogIndirectParamA(GetModuleHandleA(NULL), (DLGTEMPLATE *)words, NULL, PlainDialog, 0);
}

// Every position and range the removal gives its bar, as the bar receives them.
std::vector<LPARAM> g_positions;
// Globals, because a hook procedure gets no argument for the test's own data. Nothing clears them,
// so another test that installs the hook must do so first.
std::vector<LPARAM> g_ranges;
std::vector<std::string> g_stages;

// Sees messages sent on the hooked thread before their window does, and passes each one on.
LRESULT CALLBACK RecordBar(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *m = (const CWPSTRUCT *)lParam;
    char cls[32] = "";
    GetClassNameA(m->hwnd, cls, sizeof cls);
    if (code == HC_ACTION && strcmp(cls, PROGRESS_CLASSA) == 0) {
        // PBM_SETPOS carries the position in wParam; PBM_SETRANGE32 carries the upper limit in
        // lParam, so g_ranges records where the bar ends.
        if (m->message == PBM_SETPOS)
            g_positions.push_back((LPARAM)m->wParam);
        else if (m->message == PBM_SETRANGE32)
            g_ranges.push_back(m->lParam);
    }
    // The text is copied at once, since the sender's pointer need not outlive the message.
    if (code == HC_ACTION && m->message == WM_SETTEXT && GetDlgCtrlID(m->hwnd) == 1003 && m->lParam)
        g_stages.push_back((const char *)m->lParam);
    return CallNextHookEx(NULL, code, wParam, lParam);
}

// The bar the removal shows only grows, reaches its end before the dialog
// closes, and names the stages in their order; OK and Cancel stay disabled.
TEST_F(SequenceTest, TheProgressBarOnlyGrowsToItsEnd)
{
    for (const char *f : {"\\bin\\a.ocx", "\\bin\\b.dll", "\\data\\c.dat"})
        ASSERT_TRUE(WriteTextFile(inst + f, "x"));
    ASSERT_TRUE(MakeDirs(inst + "\\empty\\tree"));
    ASSERT_TRUE(SetStringValue(kProduct + "\\Installation", "ZLV Path", inst));
    ASSERT_TRUE(CreateKey(kProduct + "\\Components\\Engine"));
    ASSERT_TRUE(LoadSetupInfo(
        start, {{{99, {"bin\\a.ocx"}, {"bin\\b.dll"}, {{"bin", "a.ocx"}, {"bin", "b.dll"}, {"data", "c.dat"}}}}}));
    HWND dlg = MakeDialog();
    ASSERT_TRUE(dlg);
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordBar, NULL, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    RunAndTrace(dlg);
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDCANCEL)));
    ASSERT_EQ(1u, g_ranges.size());
    ASSERT_FALSE(g_positions.empty());
    // Equal neighbours are allowed: 0, 3, 3, 7 passes, while 7 followed by 3 fails.
    for (size_t i = 1; i < g_positions.size(); ++i)
        EXPECT_LE(g_positions[i - 1], g_positions[i]) << "the bar went back at " << i;
    EXPECT_EQ(g_ranges[0], g_positions.back()) << "the bar did not reach its end";
    EXPECT_EQ(std::vector<std::string>({"Unregistering the controls...", "Deleting the files...",
                                        "Removing the empty folders...", "Deleting the registry tree..."}),
              g_stages);
    EXPECT_FALSE(PathExists(inst));
    DestroyWindow(dlg);
}

} // namespace
