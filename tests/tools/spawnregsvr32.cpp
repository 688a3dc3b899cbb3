// Stand-in for regsvr32.exe that leaves a child behind: on a file whose name
// holds "spawn" it starts a detached copy of itself that holds the file open
// without delete sharing for two minutes, waits until the copy holds it, and
// ends at once. On a file whose name holds "swap" it tries to rename the file
// away. Any other file it leaves at once.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "toolargs.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char target[MAX_PATH] = "";
    char self[MAX_PATH];
    const char *line = GetCommandLineA();
    LastQuotedArgument(line, target, sizeof target);
    // The copy: "--hold <event> "<file>"".
    const char *hold = strstr(line, " --hold ");
    if (hold) {
        HANDLE ready = (HANDLE)(ULONG_PTR)strtoul(hold + 8, NULL, 10);
        HANDLE h = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        SetEvent(ready);
        Sleep(120000);
        CloseHandle(h);
        return 0;
    }
    // As a process that replaces what it loads would: the file renamed away.
    if (strstr(target, "swap")) {
        char away[MAX_PATH + 8];
        snprintf(away, sizeof away, "%s.away", target);
        MoveFileA(target, away);
        return 0;
    }
    if (!strstr(target, "spawn"))
        return 0;
    DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    if (n == 0 || n >= sizeof self)
        return 1;
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE ready = CreateEventA(&sa, TRUE, FALSE, NULL);
    char cmd[3 * MAX_PATH];
    snprintf(cmd, sizeof cmd, "\"%s\" --hold %lu \"%s\"", self, (unsigned long)(ULONG_PTR)ready, target);
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(self, cmd, NULL, NULL, TRUE, DETACHED_PROCESS, NULL, NULL, &si, &pi))
        return 1;
    WaitForSingleObject(ready, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
