// Stand-in for regsvr32.exe: appends its command line, as the system handed
// it over, to regsvr32.log beside itself, and to regsvr32.seen whether the
// file its last quoted argument names exists ("present" or "absent"). It
// pauses first, so a caller that does not wait for it finds its line missing:
// 200 ms, or as many as ZLV_FAKE_REGSVR32_MS says (the screenshot of a
// removal under way).
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "toolargs.h"

static bool AppendLine(const char *path, const char *text)
{
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written;
    WriteFile(h, text, (DWORD)strlen(text), &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
    CloseHandle(h);
    return true;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char log[MAX_PATH];
    char seen[MAX_PATH];
    char target[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(NULL, log, sizeof log);
    if (n < 4 || n + 2 >= sizeof log)
        return 1;
    strcpy(log + n - 4, ".log");
    strcpy(seen, log);
    strcpy(seen + n - 4, ".seen");

    const char *line = GetCommandLineA();
    LastQuotedArgument(line, target, sizeof target);
    bool present = target[0] && GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES;

    char pause[16];
    DWORD cch = GetEnvironmentVariableA("ZLV_FAKE_REGSVR32_MS", pause, sizeof pause);
    Sleep(cch > 0 && cch < sizeof pause ? (DWORD)atoi(pause) : 200);
    if (!AppendLine(seen, present ? "present" : "absent") || !AppendLine(log, line))
        return 2;
    return 0;
}
