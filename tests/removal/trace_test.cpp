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
