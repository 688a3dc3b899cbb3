// zlvcheck.exe: the reports on files that are not loadable, and a dry run
// that names exactly what OK then does, changing nothing itself.
#include "harness.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zlvtest;

namespace {

const char kProductKey[] = "Software\\Korvath\\Zelvane 1.0";

std::string Checker()
{
    return BinDir() + "\\zlvcheck.exe";
}

std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The paths after "  delete      ", without notes, the trace file left out.
std::vector<std::string> Deletions(const std::string &report)
{
    std::vector<std::string> out;
    for (const std::string &l : LinesOf(report)) {
        const std::string tag = "  delete      ";
        if (l.compare(0, tag.size(), tag) != 0 || l.find("(the trace file") != std::string::npos)
            continue;
        std::string p = l.substr(tag.size());
        size_t note = p.find("  (");
        out.push_back(note == std::string::npos ? p : p.substr(0, note));
    }
    return out;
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
    sample.insert(at, "[Tools.Odd]\r\nKey=\"\\Components\\Odd\"\r\nName=\"Odd\"\r\n"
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
    EXPECT_NE(std::string::npos, rep.find("\"" + start + "\\regsvr32.exe\" /u /s \"" + installDir +
                                          "\\bin\\engine.ocx\"")) << rep;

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
        installDir + "\\bin\\engine.ocx",   installDir + "\\bin\\zlcore.dll",
        std::string(sys) + "\\zlhelp32.dll", std::string(win) + "\\zelvane.ini",
        installDir + "\\ZLVRMWRK\\bin\\VSVIEW32.ocx", installDir + "\\cfg\\odd.ini",
    };
    EXPECT_EQ(want, Deletions(rep));
    zlvharness::Outcome o =
        zlvharness::RunUninstaller(BinDir() + "\\zlvuninst.exe", start, "", zlvharness::kPressOk);
    ASSERT_EQ(0u, o.exitCode);
    std::vector<std::string> traced;
    for (const std::string &l : LinesOf(o.out))
        if (l.find(":\\") != std::string::npos)
            traced.push_back(l);
    EXPECT_EQ(want, traced);
    for (const std::string &f : want)
        EXPECT_FALSE(PathExists(f)) << f;
    EXPECT_TRUE(PathExists(root + "\\outside.txt"));
    std::string missing;
    EXPECT_TRUE(protectedLibraries.AllThere(&missing)) << "gone or changed: " << missing;
}

} // namespace
