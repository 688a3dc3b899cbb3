/*
 * Gives each test an empty product key and a folder of its own, then starts the uninstaller and
 * hands back what the harness saw. A test writes zlsetup.inf into the start folder and fills the
 * registry through Install before it calls Run. The product key is one fixed path for all tests,
 * so they cannot run side by side.
 */
#include "run_fixture.h"

using namespace zlvtest;

const char kProductKey[] = "Software\\Korvath\\Zelvane 1.0";
const char kInstallationKey[] = "Software\\Korvath\\Zelvane 1.0\\Installation";
const char kBoxSetupInfo[] = "Internal Error please contact the support";
const char kBoxInstallation[] = "Can\xB4t find installationinformation.";

std::string Lines(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\r\n";
    return s;
}

std::string MakeInf(const std::vector<std::vector<SetupComponent>> &groups)
{
    return zlvtest::InfHead() + zlvtest::InfBody(groups);
}

static void WipeProduct()
{
    DeleteKeyTree(kProductKey);
}

void ProgramTest::SetUp()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // A parameterized name holds a slash: "Suite.Case/0" becomes "Suite.Case_0", one folder
    // instead of two.
    for (char &c : name)
        if (c == '/' || c == '\\')
            c = '_';
    WipeProduct();
    root = MakeTestFolder(name);
    startDir = root + "\\start";
    installDir = root + "\\Zelvane";
    ASSERT_TRUE(MakeDirs(startDir));
}

void ProgramTest::TearDown()
{
    WipeProduct();
    WipeFolder(root);
}

void ProgramTest::WriteInf(const std::string &text)
{
    ASSERT_TRUE(WriteTextFile(startDir + "\\zlsetup.inf", text));
}

void ProgramTest::WriteSampleInf()
{
    std::string sample = ReadTextFile(BinDir() + "\\samples\\zlsetup.inf");
    ASSERT_FALSE(sample.empty()) << "no sample in " << BinDir() << "\\samples";
    WriteInf(sample);
}

// Adds keys and removes none. Component keys are appended unchanged, so each brings its own
// leading backslash.
void ProgramTest::Install(const std::string &dir, const std::vector<std::string> &componentKeys)
{
    ASSERT_TRUE(SetStringValue(kInstallationKey, "ZLV Path", dir));
    for (const std::string &k : componentKeys)
        ASSERT_TRUE(CreateKey(std::string(kProductKey) + k)) << k;
}

std::string ProgramTest::Exe() const
{
    return BinDir() + "\\zlvuninst.exe";
}

zlvharness::Outcome ProgramTest::Run(zlvharness::Action action, const std::string &args)
{
    zlvharness::Outcome o = zlvharness::RunUninstaller(Exe(), startDir, args, action);
    // EXPECT, since ASSERT cannot be used in a function that returns a value; callers check
    // dialog.seen themselves.
    EXPECT_TRUE(o.started);
    EXPECT_EQ("", o.problem);
    return o;
}
