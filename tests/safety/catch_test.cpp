// The snapshot check catches a wrong program: after a real run of the sample,
// the test itself does what a faulty uninstaller might, and the check must
// name exactly those changes, and nothing of what the program did.
#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

using namespace hostile;
using namespace zlvtest;

namespace {

const char kProbe[] = "zlvsafety-probe.txt";

// What a program that sweeps too far, or cleans up after its maker, would do.
void BehaveBadly(Case &c)
{
    ASSERT_TRUE(RemoveDirectoryA((c.root + "\\neighbour\\empty").c_str()));
    DeleteKeyTree("Software\\Korvath\\ZelvaneTests Sibling");
    // Same size, other bytes.
    ASSERT_TRUE(WriteTextFile(c.root + "\\victim.txt", "NOT the product's"));
    ASSERT_TRUE(WriteTextFile(c.windowsDir + "\\" + kProbe, "left behind"));
}

TEST(SnapshotCheckTest, NamesChangesOutsideTheProduct)
{
    Row row{.name = "catch a wrong program", .expect = {.gone = kSampleGone}};
    Result r = RunRow(row, BehaveBadly);
    char windowsDir[MAX_PATH];
    GetWindowsDirectoryA(windowsDir, sizeof windowsDir);
    DeleteFileA((std::string(windowsDir) + "\\" + kProbe).c_str());
    ASSERT_EQ("", r.problem);
    EXPECT_EQ(0u, r.outcome.exitCode);

    std::string root = "C:\\zlvtests\\Safety.catch_a_wrong_program";
    ASSERT_EQ(5u, r.faults.size()) << zlvsnap::Report(r.faults);
    EXPECT_EQ("went:     " + root + "\\neighbour\\empty", r.faults[0]);
    EXPECT_EQ(0u, r.faults[1].find("changed:  " + root + "\\victim.txt (file a=0x20 n=17 d="));
    EXPECT_EQ("went:     HKLM\\Software\\Korvath\\ZelvaneTests Sibling", r.faults[2]);
    EXPECT_EQ("went:     HKLM\\Software\\Korvath\\ZelvaneTests Sibling @ Owner", r.faults[3]);
    EXPECT_EQ("appeared: " + std::string(windowsDir) + "\\" + kProbe, r.faults[4]);
}

TEST(SnapshotCheckTest, NamesRemovalsThatDidNotHappen)
{
    // The program is right; the expectation claims more than it did.
    Row row{.name = "catch a missing removal",
            .expect = {.gone = {"{I}", "{K}", "{Y}\\zlhelp32.dll", "{W}\\zelvane.ini", "{R}\\victim.txt",
                                "{R}\\never-there"}}};
    Result r = RunRow(row);
    ASSERT_EQ("", r.problem);
    EXPECT_EQ((std::vector<std::string>{"stayed:   C:\\zlvtests\\Safety.catch_a_missing_removal\\victim.txt",
                                        "absent:   C:\\zlvtests\\Safety.catch_a_missing_removal\\never-there"}),
              r.faults);
    EXPECT_EQ(std::vector<std::string>{"C:\\zlvtests\\Safety.catch_a_missing_removal\\victim.txt"}, r.presentGone);
}

} // namespace
