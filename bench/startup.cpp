// The start-up's cost for one zlsetup.inf: the time from the program's start
// to its dialog (or message box) shown, and the process's peak memory then.
//
//   zlvstartup <zlvuninst.exe> <startDir> <result>
//
// The program is ended from outside once the figures are read; it changes
// nothing before its dialog. The result file gets key=value lines.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "clock.h"

namespace {

struct Seen {
    DWORD pid;
    HWND dialog; // the uninstall dialog: it holds the component list (1000)
    HWND box;    // a message box: its text is control 0xFFFF
};

BOOL CALLBACK Look(HWND h, LPARAM lp)
{
    Seen *s = (Seen *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[16] = {0};
    if (pid != s->pid || !IsWindowVisible(h) || !GetClassNameA(h, cls, sizeof cls) || strcmp(cls, "#32770") != 0)
        return TRUE;
    if (GetDlgItem(h, 1000))
        s->dialog = h;
    else if (GetDlgItem(h, 0xFFFF))
        s->box = h;
    return TRUE;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: zlvstartup <zlvuninst.exe> <startDir> <result>\n");
        return 2;
    }
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    std::string outPath = std::string(argv[2]) + "\\startup.out";
    HANDLE hOut = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = hOut;
    si.hStdError = hOut;
    PROCESS_INFORMATION pi;
    std::string cmd = std::string("\"") + argv[1] + "\"";
    double t0 = Now();
    if (!CreateProcessA(argv[1], &cmd[0], NULL, NULL, TRUE, 0, NULL, argv[2], &si, &pi)) {
        fprintf(stderr, "cannot start %s: %lu\n", argv[1], GetLastError());
        return 3;
    }
    Seen seen = {pi.dwProcessId, NULL, NULL};
    double shown = -1;
    while (Now() - t0 < 900000) {
        EnumWindows(Look, (LPARAM)&seen);
        if (seen.dialog || seen.box) {
            shown = Now() - t0;
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0)
            break;
    }
    PROCESS_MEMORY_COUNTERS pmc;
    ZeroMemory(&pmc, sizeof pmc);
    pmc.cb = sizeof pmc;
    BOOL fMemory = GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc);
    TerminateProcess(pi.hProcess, 0xDEAD);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(hOut);

    FILE *f = fopen(argv[3], "w");
    if (!f)
        return 4;
    fprintf(f, "shown=%s\nms=%.1f\npeak_working_set=%lu\npeak_pagefile=%lu\nmemory_read=%d\n",
            seen.dialog ? "dialog"
            : seen.box  ? "box"
                        : "nothing",
            shown, (unsigned long)pmc.PeakWorkingSetSize, (unsigned long)pmc.PeakPagefileUsage, fMemory ? 1 : 0);
    fclose(f);
    return seen.dialog || seen.box ? 0 : 1;
}
