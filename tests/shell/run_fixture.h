// A start directory, an installation in the registry, and a run of the real
// program: the fixture of the program's end-to-end tests.
#ifndef ZLV_RUN_FIXTURE_H
#define ZLV_RUN_FIXTURE_H

#include "harness.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern const char kProductKey[];      // Software\Korvath\Zelvane 1.0
extern const char kInstallationKey[]; // ...\Installation
extern const char kBoxSetupInfo[];
extern const char kBoxInstallation[];

// Trace lines as the program writes them: each with CR LF.
std::string Lines(const std::vector<std::string> &lines);

// A zlsetup.inf with the product key of the sample and one group per list.
std::string MakeInf(const std::vector<std::vector<zlvtest::SetupComponent>> &groups);

class ProgramTest : public ::testing::Test {
  protected:
    std::string root;       // C:\zlvtests\<suite>
    std::string startDir;   // root\start
    std::string installDir; // root\Zelvane (not created)

    void SetUp() override;
    void TearDown() override;

    void WriteInf(const std::string &text);
    void WriteSampleInf();
    // "ZLV Path" = dir; component keys relative to the product key.
    void Install(const std::string &dir, const std::vector<std::string> &componentKeys);
    zlvharness::Outcome Run(zlvharness::Action action, const std::string &args = "");
    std::string Exe() const;

  private:
    // OK runs the removal on the system directory too: whatever it does, the
    // next test finds the protected libraries in place.
    zlvtest::ProtectedLibraries protectedLibraries_;
};

#endif
