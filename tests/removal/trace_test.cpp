// A trace line as the program writes it: the path, CR LF, at once.
#include <gtest/gtest.h>

#include "testlib.h"

using namespace zlvtest;

TEST(TraceTest, EachLineEndsInCrLf)
{
    RunResult r = RunProgram(BinDir() + "\\removal_tracewriter.exe",
                             Quote("C:\\Program Files\\Zelvane\\bin\\a.ocx") + " " +
                                 Quote("Software\\Korvath\\Zelvane 1.0\\Components") + " \"\"",
                             "");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_EQ("C:\\Program Files\\Zelvane\\bin\\a.ocx\r\nSoftware\\Korvath\\Zelvane 1.0\\Components\r\n\r\n", r.out);
}

// Each line is flushed as it is written: a process that dies right after
// its lines, before the C runtime could write what it holds, keeps them all.
TEST(TraceTest, EachLineIsOutBeforeTheProcessEnds)
{
    RunResult r = RunProgram(BinDir() + "\\removal_tracewriter.exe", "C:\\I\\a.ocx C:\\I\\b.dll --crash", "");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(3u, r.exitCode) << "the writer did not end abruptly";
    EXPECT_EQ("C:\\I\\a.ocx\r\nC:\\I\\b.dll\r\n", r.out);
}
