// Races made deterministic, through the real program under the whole-machine
// snapshot: the program's standard output is a pipe of one byte that the
// test stops reading at a chosen trace line, so the program is held inside
// its next write, having checked what that line names; the test then swaps
// a folder for a link, or ends the program there. Also a registration tool
// that leaves a child behind.
#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

using namespace hostile;
using namespace zlvtest;

namespace {

// --- A checked folder swapped for a link while the program is held ---

// bin goes away under another name, and a link to `target` takes its name.
void SwapBin(Case &c, const std::string &target)
{
    ASSERT_TRUE(MoveFileA((c.installDir + "\\bin").c_str(), (c.installDir + "\\bin.away").c_str()));
    ASSERT_TRUE(MakeSymlink(target, c.installDir + "\\bin"));
}

void SwapBinForOutside(Case &c)
{
    SwapBin(c, c.root + "\\outside");
}

void SwapBinForSystemFolder(Case &c)
{
    SwapBin(c, c.systemDir);
}

// The link goes and bin comes back where the sweep left it, so the second
// snapshot compares like with like.
void UndoSwap(Case &c)
{
    WipeFolder(c.installDir + "\\bin");
    MoveFileA((c.installDir + "\\bin.away").c_str(), (c.installDir + "\\bin").c_str());
}

// Three files in bin: the program is held in the write of the second one's
// line, the second one opened and checked, the third not yet.
Row SwapRow(const char *name, const std::string &outside, void (*swap)(Case &))
{
    std::vector<std::string> files, trace;
    for (const char *f : {"zlvrace1.dll", "zlvrace2.dll", "zlvrace3.dll"}) {
        files.push_back(std::string("File = \"bin\", \"") + f + "\"\r\n");
        trace.push_back(std::string("{I}\\bin\\") + f);
    }
    return Row{.name = name,
               .inf = OneComponent(files[0] + files[1] + files[2]),
               .layout = kLayoutNone,
               .keys = kHostileKeys,
               .files = {trace[0], trace[1], trace[2], outside + "\\zlvrace2.dll", outside + "\\zlvrace3.dll"},
               .prepare = [](Case &c) { c.tamper = UndoSwap; },
               .expect = {.trace = Cat({trace, kHostileKeyTrace}),
                          .gone = {trace[0], "{K}"},
                          .stays = {outside + "\\zlvrace2.dll", outside + "\\zlvrace3.dll", "{I}"},
                          .either = {"{I}\\bin", trace[1], trace[2]}},
               .wine = "Windows deletes the second and third file in the folder renamed away, through the handles "
                       "of the folder and the files; Wine names a file by its folder's old path when it deletes "
                       "it, finds the outside file there, and deletes neither",
               .holdAfterLines = 1,
               .whileHeld = swap};
}

TEST(RaceTest, AFolderSwappedForALinkWhileTheProgramIsHeld)
{
    RunTable({
        SwapRow("bin swapped for a link to an outside folder", "{R}\\outside", SwapBinForOutside),
        SwapRow("bin swapped for a link to the system folder", "{Y}", SwapBinForSystemFolder),
    });
}

// Held in the write of the last file's line, before the sweep begins: a
// product folder, emptied already, swapped for a link to an outside folder
// of empty folders.
void SwapDataForOutside(Case &c)
{
    ASSERT_TRUE(MoveFileA((c.installDir + "\\data").c_str(), (c.installDir + "\\data.away").c_str()));
    ASSERT_TRUE(MakeSymlink(c.root + "\\outside", c.installDir + "\\data"));
}

void UndoDataSwap(Case &c)
{
    WipeFolder(c.installDir + "\\data");
}

TEST(RaceTest, AFolderSwappedForALinkBeforeTheSweepListsIt)
{
    RunTable({
        {.name = "an emptied folder swapped for a link before the sweep",
         .inf = OneComponent("File = \"data\", \"b.dat\"\r\nFile = \"bin\", \"a.dll\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = {"{I}\\bin\\a.dll", "{I}\\data\\b.dat"},
         .dirs = {"{I}\\data\\inner\\empty", "{R}\\outside\\empty1", "{R}\\outside\\empty2\\deeper"},
         .prepare = [](Case &c) { c.tamper = UndoDataSwap; },
         .expect = {.trace = Cat({{"{I}\\data\\b.dat", "{I}\\bin\\a.dll"}, kHostileKeyTrace}),
                    .gone = {"{I}\\bin", "{I}\\data", "{K}"},
                    .stays = {"{R}\\outside\\empty1", "{R}\\outside\\empty2\\deeper", "{I}"}},
         .holdAfterLines = 1,
         .whileHeld = SwapDataForOutside},
    });
}

// --- Ended inside each write in turn, then run again ---

// A product of a few dozen trace lines: files in nested folders, in the
// Windows and the system directory, and keys besides the components'.
std::string FileLine(const std::string &directory, const std::string &name)
{
    return "File = " + zlvtest::InfQuoted(directory) + ", " + zlvtest::InfQuoted(name);
}

std::string Numbered(const char *stem, int i)
{
    return std::string(stem) + std::to_string(i) + ".dat";
}

std::string SweepInf()
{
    std::vector<std::string> first, second;
    for (int i = 1; i <= 6; ++i)
        first.push_back(FileLine("a", Numbered("f", i)));
    for (int i = 1; i <= 4; ++i)
        first.push_back(FileLine("a\\b", Numbered("g", i)));
    first.push_back(FileLine("WINDIR", "zlvsweep.ini"));
    for (int i = 1; i <= 6; ++i)
        second.push_back(FileLine("c", Numbered("h", i)));
    second.push_back(FileLine("WINSYSDIR", "zlvsweep.dll"));
    return InfHead() + zlvtest::InfBody({{{"\\Components\\A", "A", "", first}, {"\\Components\\B", "B", "", second}}});
}

std::vector<std::string> SweepTrace()
{
    std::vector<std::string> t;
    for (int i = 1; i <= 6; ++i)
        t.push_back("{I}\\a\\" + Numbered("f", i));
    for (int i = 1; i <= 4; ++i)
        t.push_back("{I}\\a\\b\\" + Numbered("g", i));
    t.push_back("{W}\\zlvsweep.ini");
    for (int i = 1; i <= 6; ++i)
        t.push_back("{I}\\c\\" + Numbered("h", i));
    t.push_back("{Y}\\zlvsweep.dll");
    return Cat({t,
                {"{P}\\Components\\A", "{P}\\Components\\B", "{P}\\Components", "{P}\\Data\\X", "{P}\\Data"},
                kInstallationTrace});
}

// Each row ends the first run inside the write of one more line; whatever
// that run left, the second must leave nothing of the product and change
// nothing else.
TEST(RaceTest, EndedInsideEachWriteAndRunAgain)
{
    const std::vector<std::string> trace = SweepTrace();
    static std::vector<std::string> names;
    names.clear();
    for (size_t k = 0; k < trace.size(); ++k)
        names.push_back("ended in the write of line " + std::to_string(k + 1));
    std::vector<Row> rows;
    for (size_t k = 0; k < trace.size(); ++k)
        rows.push_back({.name = names[k].c_str(),
                        .inf = SweepInf(),
                        .keys = {"\\Data\\X"},
                        .expect = {.trace = trace, .gone = {"{I}", "{K}", "{W}\\zlvsweep.ini", "{Y}\\zlvsweep.dll"}},
                        .wine = "TerminateProcess stands in for a kill or a power loss",
                        .holdAfterLines = (int)k,
                        .endWhileHeld = true});
    RunTable(rows);
}

// --- A registration tool that leaves a child behind ---

void SpawningTool(Case &c)
{
    ASSERT_TRUE(CopyFileA((BinDir() + "\\spawnregsvr32\\regsvr32.exe").c_str(), (c.startDir + "\\regsvr32.exe").c_str(),
                          FALSE));
}

// The tool starts a detached child that holds the control without delete
// sharing and ends: the child is ended with the tool's job, the control
// goes, nothing of the tool outlives the program.
TEST(RaceTest, WhatTheToolStartedIsEndedWithIt)
{
    const Row row = {
        .name = "a tool that leaves a child holding its control",
        .inf = OneComponent("Control = \"bin\\spawn.ocx\"\r\nFile = \"bin\", \"spawn.ocx\"\r\n"),
        .layout = kLayoutNone,
        .keys = kHostileKeys,
        .files = {"{I}\\bin\\spawn.ocx"},
        .prepare = SpawningTool,
        .tool = kNoTool,
        .expect = {.trace = Cat({{"{I}\\bin\\spawn.ocx"}, kHostileKeyTrace}), .gone = {"{I}", "{K}"}},
    };
    SCOPED_TRACE(row.name);
    Result r = RunRow(row);
    CheckRow(row, r);
    EXPECT_TRUE(
        ProcessesOf("C:\\zlvtests\\Safety.a_tool_that_leaves_a_child_holding_its_control\\start\\regsvr32.exe").empty())
        << "the tool's child outlived the program";
}

// The tool tries to rename its control away while it runs: the program holds
// the control open without delete sharing until the tool has ended, so the
// rename is refused and the control goes with the files.
TEST(RaceTest, TheControlCannotBeRenamedWhileTheToolRuns)
{
    RunTable({{
        .name = "a tool that renames its control away",
        .inf = OneComponent("Control = \"bin\\swap.ocx\"\r\nFile = \"bin\", \"swap.ocx\"\r\n"),
        .layout = kLayoutNone,
        .keys = kHostileKeys,
        .files = {"{I}\\bin\\swap.ocx"},
        .prepare = SpawningTool,
        .tool = kNoTool,
        .expect = {.trace = Cat({{"{I}\\bin\\swap.ocx"}, kHostileKeyTrace}), .gone = {"{I}", "{K}"}},
    }});
}

} // namespace
