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

// --- The installation directory swapped for a link between stages ---

// The installation directory goes away under another name, and a link to
// {R}\outside takes its name; outside holds files named as the product's
// entries and empty folders, none of which is the product's.
void SwapInstallDir(Case &c)
{
    ASSERT_TRUE(MoveFileA(c.installDir.c_str(), (c.installDir + ".away").c_str()));
    ASSERT_TRUE(MakeSymlink(c.root + "\\outside", c.installDir));
}

// The link goes and the folder comes back, as far as the run left it, so the
// second snapshot compares like with like.
void UndoInstallDirSwap(Case &c)
{
    WipeFolder(c.installDir);
    MoveFileA((c.installDir + ".away").c_str(), c.installDir.c_str());
}

// Swapped once the tool has begun on the first control: the tool takes two
// seconds, the swap a few milliseconds.
DWORD WINAPI SwapWhenTheToolRuns(LPVOID pv)
{
    Case *c = (Case *)pv;
    const std::string tool = c->startDir + "\\regsvr32.exe";
    for (int i = 0; i < 1500 && ProcessesOf(tool).empty(); ++i)
        Sleep(20);
    if (MoveFileA(c->installDir.c_str(), (c->installDir + ".away").c_str()))
        MakeSymlink(c->root + "\\outside", c->installDir);
    return 0;
}

HANDLE g_swapper;

void SlowToolThenSwap(Case &c)
{
    ASSERT_TRUE(CopyFileA((BinDir() + "\\hangregsvr32\\regsvr32.exe").c_str(), (c.startDir + "\\regsvr32.exe").c_str(),
                          FALSE));
    static Case s_case;
    s_case = c;
    g_swapper = CreateThread(NULL, 0, SwapWhenTheToolRuns, &s_case, 0, NULL);
    c.tamper = [](Case &c) {
        WaitForSingleObject(g_swapper, 60000);
        CloseHandle(g_swapper);
        UndoInstallDirSwap(c);
    };
}

const std::vector<std::string> kOutsideNamesakes = {"{R}\\outside\\bin\\slow.ocx", "{R}\\outside\\bin\\a.dll",
                                                   "{R}\\outside\\bin\\b.dat"};
const std::vector<std::string> kOutsideEmpties = {"{R}\\outside\\empty", "{R}\\outside\\data\\deeper"};

// The run opens the installation directory once, when it begins, and every
// stage acts below that handle: a link that takes the directory's name
// during the tool's run, or while the last file's line is written, leads
// neither the files nor the sweep nor the last removal into the folder it
// points to.
TEST(RaceTest, TheInstallationDirectorySwappedForALinkBetweenStages)
{
    const std::string inf = OneComponent("Control = \"bin\\slow.ocx\"\r\nFile = \"bin\", \"slow.ocx\"\r\n"
                                         "File = \"bin\", \"a.dll\"\r\nFile = \"bin\", \"b.dat\"\r\n");
    // All in bin, which the tool's entry opened before the swap: a folder
    // first opened after it is opened below the folder held on Windows,
    // through its old path, and so through the link, under Wine.
    const std::vector<std::string> trace = {"{I}\\bin\\slow.ocx", "{I}\\bin\\a.dll", "{I}\\bin\\b.dat"};
    const char *wine = "Windows deletes the folder's files and folders renamed away through the handles the run "
                       "holds; Wine names them by their old paths when it deletes them, finds the link's there, "
                       "and deletes neither";
    RunTable({
        {.name = "the installation directory swapped for a link during the tool's run",
         .inf = inf,
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({trace, kOutsideNamesakes}),
         .dirs = Cat({{"{I}\\cache\\empty"}, kOutsideEmpties}),
         .prepare = SlowToolThenSwap,
         .tool = kNoTool,
         .expect = {.trace = Cat({trace, kHostileKeyTrace}),
                    .gone = {"{K}"},
                    .stays = Cat({kOutsideNamesakes, kOutsideEmpties, {"{R}\\outside"}}),
                    .either = Cat({trace, {"{I}"}})},
         .wine = wine},
        {.name = "the installation directory swapped for a link in the last file's line",
         .inf = inf,
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = Cat({trace, kOutsideNamesakes}),
         .dirs = Cat({{"{I}\\cache\\empty"}, kOutsideEmpties}),
         .prepare = [](Case &c) { c.tamper = UndoInstallDirSwap; },
         .expect = {.trace = Cat({trace, kHostileKeyTrace}),
                    .starts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\slow.ocx\""},
                    .gone = {"{K}"},
                    .stays = Cat({kOutsideNamesakes, kOutsideEmpties, {"{R}\\outside"}}),
                    .either = Cat({{trace[2]}, {"{I}"}})},
         .wine = wine,
         .holdAfterLines = 2,
         .whileHeld = SwapInstallDir},
    });
}

// While the registry tree's lines are written, the installation directory
// is still there: it goes last, after the tree.
void InstallDirStillThere(Case &c)
{
    EXPECT_TRUE(IsDirectory(c.installDir)) << "the installation directory went before the registry tree";
}

TEST(RaceTest, TheInstallationDirectoryGoesAfterTheTree)
{
    RunTable({{.name = "the installation directory while the tree's lines are written",
               .inf = OneComponent("File = \"bin\", \"a.dll\"\r\n"),
               .layout = kLayoutNone,
               .keys = kHostileKeys,
               .files = {"{I}\\bin\\a.dll"},
               .expect = {.trace = Cat({{"{I}\\bin\\a.dll"}, kHostileKeyTrace}), .gone = {"{I}", "{K}"}},
               // Held in the write of the first key's line, then of the last.
               .holdAfterLines = 1,
               .whileHeld = InstallDirStillThere},
              {.name = "the installation directory while Installation's line is written",
               .inf = OneComponent("File = \"bin\", \"a.dll\"\r\n"),
               .layout = kLayoutNone,
               .keys = kHostileKeys,
               .files = {"{I}\\bin\\a.dll"},
               .expect = {.trace = Cat({{"{I}\\bin\\a.dll"}, kHostileKeyTrace}), .gone = {"{I}", "{K}"}},
               .holdAfterLines = 3,
               .whileHeld = InstallDirStillThere}});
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
