// Fixtures of the removal tests: setup information loaded through the real
// rdsetup.dll with chosen marks, and standard output caught in a file.
#ifndef ZLV_REMOVAL_FIXTURE_H
#define ZLV_REMOVAL_FIXTURE_H

#include <windows.h>

#include <gtest/gtest.h>

#include "testlib.h"

#include <string>
#include <utility>
#include <vector>

namespace zlvtest {

struct InfFile {
    std::string directory; // destination keyword
    std::string name;
};

// A component with its mark and its entries: Control, Library and File lines.
SetupComponent Entries(int mark, const std::vector<std::string> &controls, const std::vector<std::string> &libraries,
                       const std::vector<InfFile> &files);

typedef std::vector<std::vector<SetupComponent>> InfGroups;

// Writes folder\zlsetup.inf for the groups (a component without a key or a
// name is given "\Gg.Cc" and "Gg.Cc"), loads it with InfOpen and stores
// each component's mark by a walk. Fails the test if it cannot.
::testing::AssertionResult LoadSetupInfo(const std::string &folder, const InfGroups &groups);

// Standard output of this process, caught in a temporary file in text mode
// as a program's own standard output is.
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    std::string Finish(); // stops catching; the bytes written
  private:
    std::string file_;
    int saved_;
};

// Trace lines: each must end in CR LF.
::testing::AssertionResult SplitLines(const std::string &out, std::vector<std::string> *lines);

// A stage as a run calls it: the plan taken from the library for
// g_szStartDir and installDir, the bases opened once, then ended.
void UnregisterStage(const char *installDir);
void FilesStage(const char *installDir);
// The whole sequence the same way, for g_szStartDir and g_szInstallDir.
void WholeSequence();

// The library walks of the stages leave marks as they are; this reads them back.
std::vector<int> ReadMarks();

// A registry key of the test's own, base\<test name> below
// HKEY_LOCAL_MACHINE, wiped before and after the test.
class KeyPerTest : public ::testing::Test {
  protected:
    explicit KeyPerTest(const std::string &base) : base_(base) {}
    void SetUp() override;
    void TearDown() override;
    std::string top;

  private:
    std::string base_;
};

} // namespace zlvtest

#endif
