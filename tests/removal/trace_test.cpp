// A trace line as the program writes it: the path, CR LF, at once.
#include <gtest/gtest.h>

#include "harness.h"
#include "testlib.h"

#include <vector>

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

// Each line is flushed as it is written: a process killed from outside
// right after its lines, before its C runtime could write what it holds,
// keeps them all. Under Wine this holds without the flush as well: its
// msvcrt's fputc flushes the stream at each '\n', Windows' does not.
TEST(TraceTest, EachLineIsOutBeforeTheProcessIsKilled)
{
    const std::string eventName = "zlvtest-tracewriter-" + std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, eventName.c_str());
    ASSERT_TRUE(ready != NULL);
    char tempDir[MAX_PATH], outName[MAX_PATH];
    GetTempPathA(sizeof tempDir, tempDir);
    GetTempFileNameA(tempDir, "zlt", 0, outName);
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE out = CreateFileA(outName, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    zlvharness::ProcessStart start;
    start.exe = BinDir() + "\\removal_tracewriter.exe";
    start.args = "C:\\I\\a.ocx C:\\I\\b.dll --then-wait " + eventName;
    start.stdHandles = true;
    start.stdOutput = out;
    zlvharness::Process writer = zlvharness::StartProcess(start);
    CloseHandle(out);
    ASSERT_TRUE(writer.started);
    HANDLE both[] = {ready, writer.pi.hProcess};
    DWORD woke = WaitForMultipleObjects(2, both, FALSE, 60000);
    // Killed at once, as a power loss would: what it flushed is out.
    zlvharness::FinishProcess(writer, 0);
    CloseHandle(ready);
    const std::string written = ReadTextFile(outName);
    DeleteFileA(outName);
    ASSERT_EQ(WAIT_OBJECT_0, woke) << "the writer did not get to the end of its lines";
    EXPECT_EQ("C:\\I\\a.ocx\r\nC:\\I\\b.dll\r\n", written);
}
