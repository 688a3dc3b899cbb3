// OK through the real program: what goes, what stays, and the trace, on the
// sample installation and its variants.
#include "run_fixture.h"
#include "snapshot.h"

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

std::string Lines(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\r\n";
    return s;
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
        return Lines({installDir + "\\bin\\engine.ocx", installDir + "\\bin\\zlcore.dll", SystemDir() + "\\zlhelp32.dll",
                      WindowsDir() + "\\zelvane.ini"});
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

    for (const char *gone : {"\\bin\\engine.ocx", "\\bin\\zlcore.dll", "\\tools\\report.exe", "\\zlvtrace.trc",
                             "\\bin", "\\tools"})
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
                  Lines({p + "Components\\Engine", p + "Components\\Report", p + "Components\\Viewer",
                         p + "Components", p + "Installation"}),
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

} // namespace
