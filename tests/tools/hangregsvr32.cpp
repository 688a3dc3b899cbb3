// Stand-in for regsvr32.exe that never ends on a file whose name holds
// "held": it keeps that file open without delete sharing and waits, as a
// registration tool stuck in a control's code would. On one whose name holds
// "slow" it takes two seconds. Any other file it leaves at once.
#include <windows.h>

#include <string.h>

#include "toolargs.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char target[MAX_PATH] = "";
    LastQuotedArgument(GetCommandLineA(), target, sizeof target);
    if (strstr(target, "slow")) {
        Sleep(2000);
        return 0;
    }
    if (!strstr(target, "held"))
        return 0;
    HANDLE h = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    Sleep(INFINITE);
    CloseHandle(h);
    return 0;
}
