/*
 * Prepares a removal run inside the test process and collects what it leaves behind. LoadSetupInfo
 * leaves the library loaded with the test's components and marks. The stage helpers then take a
 * plan for g_szStartDir, so a test sets that global and loads the information first. A
 * StdoutCapture placed around the run yields the trace, which SplitLines cuts into paths.
 */
#include <gtest/gtest.h>

#include "removal_fixture.h"

#include "removal.h"

#include "setupinfo.h"
#include "testlib.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

namespace zlvtest {

SetupComponent Entries(int mark, const std::vector<std::string> &controls, const std::vector<std::string> &libraries,
                       const std::vector<InfFile> &files)
{
    SetupComponent c;
    c.mark = mark;
    for (const std::string &p : controls)
        c.lines.push_back("Control = " + InfQuoted(p));
    for (const std::string &p : libraries)
        c.lines.push_back("Library = " + InfQuoted(p));
    for (const InfFile &f : files)
        c.lines.push_back("File = " + InfQuoted(f.directory) + ", " + InfQuoted(f.name));
    return c;
}

::testing::AssertionResult LoadSetupInfo(const std::string &folder, const InfGroups &groups)
{
    // Blanks are filled in on a copy, by position: the second component of the first group gets
    // the name G0.C1 and the key \G0.C1.
    InfGroups text = groups;
    for (size_t g = 0; g < text.size(); ++g) {
        for (size_t c = 0; c < text[g].size(); ++c) {
            const std::string id = "G" + std::to_string(g) + ".C" + std::to_string(c);
            if (text[g][c].key.empty())
                text[g][c].key = "\\" + id;
            if (text[g][c].name.empty())
                text[g][c].name = id;
        }
    }
    std::string inf = InfHead("\\Software\\ZelvaneTests\\Removal\\Product") + InfBody(text);

    std::string path = folder + "\\zlsetup.inf";
    if (!WriteTextFile(path, inf))
        return ::testing::AssertionFailure() << "cannot write " << path;
    if (InfOpen(path.c_str()) == INF_OPEN_FAILED)
        return ::testing::AssertionFailure() << "InfOpen refused:\n" << inf;

    InfRewind();
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!InfNextGroup())
            return ::testing::AssertionFailure() << "group " << g << " missing";
        for (size_t c = 0; c < groups[g].size(); ++c) {
            if (!InfNextComponent())
                return ::testing::AssertionFailure() << "component " << g << "." << c << " missing";
            // The mark goes to the component the walk has just reached, so it is set before the
            // next step. A mark of 0 is not stored.
            if (groups[g][c].mark != 0)
                InfSetComponentMark(groups[g][c].mark);
        }
        // One step past the expected end must fail, so surplus components are caught as well as
        // missing ones.
        if (InfNextComponent())
            return ::testing::AssertionFailure() << "group " << g << " has more components";
    }
    if (InfNextGroup())
        return ::testing::AssertionFailure() << "more groups than written";
    return ::testing::AssertionSuccess();
}

std::vector<int> ReadMarks()
{
    std::vector<int> marks;
    // This moves the library's one walk position, so a caller's own walk does not survive the
    // call.
    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent())
            marks.push_back(InfGetComponentMark());
    }
    return marks;
}

StdoutCapture::StdoutCapture() : saved_(-1)
{
    char dir[MAX_PATH];
    char file[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "zrm", 0, file);
    file_ = file;
    // Text still buffered from before would otherwise end up in the capture file.
    fflush(stdout);
    int fd = _open(file, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << file;
        return;
    }
    // The duplicate is the only way back to the real output once descriptor 1 points to the file.
    saved_ = _dup(1);
    _dup2(fd, 1);
    _close(fd);
}

// Restores the output when a failed assertion leaves the test early; after an explicit Finish it
// does nothing.
StdoutCapture::~StdoutCapture()
{
    Finish();
}

std::string StdoutCapture::Finish()
{
    if (saved_ < 0)
        return "";
    // Must precede the switch back, or the buffered tail would go to the real output.
    fflush(stdout);
    _dup2(saved_, 1);
    _close(saved_);
    saved_ = -1;
    std::string out = ReadTextFile(file_);
    DeleteFileA(file_.c_str());
    return out;
}

::testing::AssertionResult SplitLines(const std::string &out, std::vector<std::string> *lines)
{
    lines->clear();
    size_t start = 0;
    while (start < out.size()) {
        size_t nl = out.find('\n', start);
        if (nl == std::string::npos)
            return ::testing::AssertionFailure() << "unterminated line: " << out.substr(start);
        // The first test keeps nl - 1 from reaching before the line. For "a\r\nb\r\n", nl is 2,
        // "a" is stored and the next start is 3; a bare CR LF gives an empty line.
        if (nl == start || out[nl - 1] != '\r')
            return ::testing::AssertionFailure() << "line without CR LF: " << out.substr(start, nl - start);
        lines->push_back(out.substr(start, nl - 1 - start));
        start = nl + 1;
    }
    return ::testing::AssertionSuccess();
}

void KeyPerTest::SetUp()
{
    top = base_ + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted earlier run may have left.
    DeleteKeyTree(top);
    ASSERT_TRUE(CreateKey(top));
}

void KeyPerTest::TearDown()
{
    DeleteKeyTree(top);
}

namespace {

// The stage or sequence run on a plan taken as the run takes it.
void WithPlan(const char *installDir, void (*run)(PATH_CHECKS *, const REMOVAL_PLAN *))
{
    REMOVAL_PLAN plan;
    // A failed assertion returns from this helper only, so the stage is skipped while the calling
    // test goes on, marked as failed.
    ASSERT_TRUE(TakeRemovalPlan(g_szStartDir, installDir, PRODUCT_REGISTRY_KEY, &plan));
    PATH_CHECKS checks;
    BeginPathChecks(&checks, installDir, CHECK_FOR_REMOVAL);
    run(&checks, &plan);
    EndPathChecks(&checks);
    FreeRemovalPlan(&plan);
}

} // namespace

void UnregisterStage(const char *installDir)
{
    WithPlan(installDir, UnregisterComponentControls);
}

void FilesStage(const char *installDir)
{
    WithPlan(installDir, DeleteComponentFiles);
}

void WholeSequence()
{
    REMOVAL_PLAN plan;
    ASSERT_TRUE(TakeRemovalPlan(g_szStartDir, g_szInstallDir, PRODUCT_REGISTRY_KEY, &plan));
    RunUninstall(&plan, NULL);
    FreeRemovalPlan(&plan);
}

} // namespace zlvtest
