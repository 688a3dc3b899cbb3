#include "run_fixture.h"

using namespace zlvtest;

const char kProductKey[] = "Software\\Korvath\\Zelvane 1.0";
const char kInstallationKey[] = "Software\\Korvath\\Zelvane 1.0\\Installation";
const char kBoxSetupInfo[] = "Internal Error please contact the support";
const char kBoxInstallation[] = "Can\xB4t find installationinformation.";

std::string MakeInf(const std::vector<std::vector<InfComponent>> &groups)
{
    std::string groupList, sections;
    int n = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        std::string gname = "G" + std::to_string(g);
        groupList += "Group = " + gname + "\r\n";
        std::string gsec = "[" + gname + "]\r\n";
        for (const InfComponent &c : groups[g]) {
            std::string cname = "C" + std::to_string(n++);
            gsec += "Component = " + cname + "\r\n";
            sections += "[" + cname + "]\r\n";
            if (!c.key.empty())
                sections += "Key = \"" + c.key + "\"\r\n";
            sections += "Name = \"" + c.name + "\"\r\n";
            sections += "Description = \"" + c.description + "\"\r\n";
            for (const std::string &l : c.extraLines)
                sections += l + "\r\n";
        }
        sections = gsec + sections;
    }
    return "[Version]\r\nSignature = \"$Windows NT$\"\r\n\r\n[Setup]\r\n"
           "ProductKey = \"\\Software\\Korvath\\Zelvane 1.0\"\r\n\r\n[Groups]\r\n" +
           groupList + "\r\n" + sections;
}

static void WipeProduct()
{
    DeleteKeyTree(kProductKey);
}

void ProgramTest::SetUp()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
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
    EXPECT_TRUE(o.started);
    EXPECT_EQ("", o.problem);
    return o;
}
