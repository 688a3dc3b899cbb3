// Shared by the library's tests: a fresh folder per case, small INF texts,
// and the table of files that must not load.
#ifndef ZLV_INFCASES_H
#define ZLV_INFCASES_H

#include "infmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inftest {

// The project's sample as the build copies it beside the binaries.
std::string SamplePath();

// [Version] with its signature: lines 1 and 2.
std::string Version();
// Version() and a [Setup] with a ProductKey: lines 1 to 4.
std::string Head();
// Head(), then group G with component C whose section holds body.
std::string OneComponent(const std::string &body);
// A run of n letters, for values at and over their limits.
std::string Letters(size_t n, char c = 'a');
// A UTF-16 LE file image with its byte-order mark.
std::string Utf16File(const std::wstring &text);
// A File value of 526 characters as written (with e = "" in [Strings])
// whose first 511, all that SetupAPI keeps, substitute to "win.ini".
std::string CutFileName();
// groups lines "Group = G", a [G] of components lines "Component = C" and a
// [C] of entries file entries: the model multiplies them.
std::string Multiplied(size_t groups, size_t components, size_t entries);
// n copies of text.
std::string Repeat(const std::string &text, size_t n);
// uses lines "a = %s...%" outside [Strings], their names of chars
// characters together (uses of one by default), and a [Strings] of strings
// lines: uses times strings look-ups, chars times strings characters.
std::string Lookups(size_t uses, size_t strings, size_t chars = 0);
// OneComponent("Name = x\n") and a comment section, bytes long in all.
std::string FileOf(size_t bytes);
// groups lines "Group = E" and an empty [E].
std::string GroupLines(size_t groups);
// Head() and [Groups], then headers whose names (the three of Head() and
// [Groups] included) have chars characters together.
std::string HeaderChars(size_t chars);

struct BadInf {
    const char *name;
    std::string text;
    InfLoadRule rule;
    std::string section; // as the report names it
    InfLineKind lineKind;
    UINT line;
    std::string item;
    UINT field;
};
// Every way a file's text can be not loadable, with the report it gives.
const std::vector<BadInf> &BadInfs();

struct BadPath {
    const char *name;
    std::string path;
    InfLoadRule rule;
    DWORD dwError; // 0: any error but none
};
// Every way a path can lead to no loadable file, below dir (where
// dir\folder.inf is a folder).
std::vector<BadPath> BadPaths(const std::string &dir);

// A case's own folder, C:\zlvtests\library\<suite>.<case>, wiped before and after.
class InfFolderTest : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override;
    void TearDown() override;
    // Writes dir\name with the bytes given and returns its path.
    std::string Write(const std::string &text, const std::string &name = "zlsetup.inf");
};

} // namespace inftest

#endif
