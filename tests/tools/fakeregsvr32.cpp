// Stand-in for regsvr32.exe: appends its command line, as the system handed
// it over, to regsvr32.log beside itself. It pauses first, so a caller that
// does not wait for it finds its line missing.
#include <windows.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char log[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, log, sizeof log);
    if (n < 4 || n >= sizeof log)
        return 1;
    strcpy(log + n - 4, ".log");

    Sleep(200);
    HANDLE h = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 2;
    const char *line = GetCommandLineA();
    DWORD written;
    WriteFile(h, line, (DWORD)strlen(line), &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
    CloseHandle(h);
    return 0;
}
