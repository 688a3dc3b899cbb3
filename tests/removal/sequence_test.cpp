// The removal sequence in-process on a small installation: the stages in
// their order, what stays, and the sweep it refuses at a volume's root.
// Uses the product's fixed registry key.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "testlib.h"


using namespace zlvtest;

namespace {

// Each test deletes this tree before and after its run, so tests that use it must not run at the
// same time.
const std::string kProduct = PRODUCT_REGISTRY_KEY;
// A key beside the product's that must outlive the removal; it shows that the deletion does not
// reach further up.
const std::string kMakerSibling = "Software\\Korvath\\ZelvaneTests Removal";

class SequenceTest : public ::testing::Test {
  protected:
    std::string root, start, inst;
    void SetUp() override
    {
        root = MakeTestFolder(std::string("seq-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        start = root + "\\setup";
        inst = root + "\\inst";
        ASSERT_TRUE(MakeDirs(start));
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
            DWORD cch = sizeof name;
            if (RegEnumKeyExA(h, i, name, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            PostOrder(path + "\\" + name, out);
            out->push_back(path + "\\" + name);
        }
        RegCloseKey(h);
    }
    static std::vector<std::string> RunAndTrace()
    {
        StdoutCapture capture;
        WholeSequence();
        std::vector<std::string> lines;
        EXPECT_TRUE(SplitLines(capture.Finish(), &lines));
        return lines;
    }
};

TEST_F(SequenceTest, StagesInOrder)
{
    for (const char *f : {"\\bin\\a.ocx", "\\data\\deep\\x.dat", "\\keep\\k.dat", "\\zlvtrace.trc"})
        ASSERT_TRUE(WriteTextFile(inst + f, "x"));
    ASSERT_TRUE(MakeDirs(inst + "\\empty\\tree"));
    ASSERT_TRUE(SetStringValue(kProduct + "\\Installation", "ZLV Path", inst));
    ASSERT_TRUE(CreateKey(kProduct + "\\Components\\Engine"));
    ASSERT_TRUE(LoadSetupInfo(start, {{Entries(99, {"bin\\a.ocx"}, {}, {{"bin", "a.ocx"}, {"data\\deep", "x.dat"}}),
                                       Entries(0, {"keep\\k.ocx"}, {}, {{"keep", "k.dat"}})}}));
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

    for (const char *gone : {"\\bin", "\\data", "\\empty", "\\zlvtrace.trc"})
        EXPECT_FALSE(PathExists(inst + gone)) << gone;
    EXPECT_TRUE(PathExists(inst + "\\keep\\k.dat"));
    EXPECT_FALSE(KeyExists(kProduct));
    EXPECT_TRUE(KeyExists(kMakerSibling));
}

TEST_F(SequenceTest, EmptiedInstallationDirectoryGoes)
{
    ASSERT_TRUE(WriteTextFile(inst + "\\bin\\a.ocx", "x"));
    ASSERT_TRUE(MakeDirs(inst + "\\empty"));
    ASSERT_TRUE(LoadSetupInfo(start, {{Entries(99, {}, {}, {{"bin", "a.ocx"}})}}));
    EXPECT_EQ(std::vector<std::string>({inst + "\\bin\\a.ocx"}), RunAndTrace());
    EXPECT_FALSE(PathExists(inst));
    EXPECT_TRUE(KeyExists(kMakerSibling));
}

// At a volume's root the subdirectory removal is not run: it would take
// every empty folder of the drive. The other steps still run.
TEST_F(SequenceTest, NoSweepAtAVolumesRoot)
{
    const std::string decoy = "T:\\zlvrm-seq-empty";
    WipeFolder(decoy);
    ASSERT_TRUE(MakeDirs(decoy + "\\inner"));
    ASSERT_TRUE(WriteTextFile("T:\\zlvtrace.trc", "trace"));
    ASSERT_TRUE(CreateKey(kProduct + "\\Installation"));
    ASSERT_TRUE(LoadSetupInfo(start, {{Entries(0, {}, {}, {{"bin", "a.ocx"}})}}));
    SetInstallDir("T:\\");

    EXPECT_EQ(std::vector<std::string>({kProduct + "\\Installation"}), RunAndTrace());
    EXPECT_TRUE(IsDirectory(decoy + "\\inner"));
    EXPECT_FALSE(PathExists("T:\\zlvtrace.trc"));
    EXPECT_FALSE(KeyExists(kProduct));
    WipeFolder(decoy);
}

// What a run tells its observer, call by call.
struct Heard {
    std::vector<std::string> calls;
    std::string trace; // standard output as it stood at each call
};

void HearBegin(void *pv, size_t cRegistrations, size_t cFiles)
{
    ((Heard *)pv)->calls.push_back("begin " + std::to_string(cRegistrations) + " " + std::to_string(cFiles));
}

void HearStage(void *pv, REMOVAL_STAGE stage, size_t cItems)
{
    ((Heard *)pv)->calls.push_back("stage " + std::to_string(stage) + " of " + std::to_string(cItems));
}

void HearStep(void *pv, REMOVAL_STAGE stage, size_t cDone)
{
    ((Heard *)pv)->calls.push_back("step " + std::to_string(stage) + " " + std::to_string(cDone));
}

// The run tells its observer the plan's numbers first, then each stage in
// its order with what it holds, and each control, file, folder and key as
// it is done, counting up within its stage.
TEST_F(SequenceTest, TheObserverHearsEachStageAndStepInOrder)
{
    for (const char *f : {"\\bin\\a.ocx", "\\bin\\b.dll", "\\data\\c.dat"})
        ASSERT_TRUE(WriteTextFile(inst + f, "x"));
    ASSERT_TRUE(MakeDirs(inst + "\\empty\\tree"));
    ASSERT_TRUE(SetStringValue(kProduct + "\\Installation", "ZLV Path", inst));
    ASSERT_TRUE(CreateKey(kProduct + "\\Components\\Engine"));
    ASSERT_TRUE(LoadSetupInfo(
        start, {{Entries(99, {"bin\\a.ocx"}, {"bin\\b.dll"}, {{"bin", "a.ocx"}, {"bin", "b.dll"}, {"data", "c.dat"}})}}));
    REMOVAL_PLAN plan;
    ASSERT_TRUE(TakeRemovalPlan(g_szStartDir, g_szInstallDir, PRODUCT_REGISTRY_KEY, &plan));
    Heard heard;
    const REMOVAL_OBSERVER observer = {HearBegin, HearStage, HearStep, NULL, &heard};
    StdoutCapture capture;
    RunUninstall(&plan, &observer);
    capture.Finish();
    FreeRemovalPlan(&plan);
    // Folders: bin, data, tree, empty; keys: Engine, Components, Installation.
    EXPECT_EQ((std::vector<std::string>{"begin 2 4", "stage 0 of 2", "step 0 1", "step 0 2", "stage 1 of 4",
                                        "step 1 1", "step 1 2", "step 1 3", "step 1 4", "stage 2 of 0", "step 2 1",
                                        "step 2 2", "step 2 3", "step 2 4", "stage 3 of 0", "step 3 1", "step 3 2",
                                        "step 3 3"}),
              heard.calls);
    EXPECT_FALSE(PathExists(inst));
}

} // namespace
