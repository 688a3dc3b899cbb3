// Stand-in for the registration tool, copied into a case's start directory as
// regsvr32.exe: it appends its command line to regsvr32.log beside itself and
// ends, so a case can read which files the program had unregistered. Started
// with "--hold" it only waits, as another process whose current directory is
// a case's folder, until the test ends it. Started with "--stdout-probe" as
// the program is, it writes a line to its standard output and records in
// stdout.probe in its current directory what came of it: "no handle",
// "write failed" or "written".
#include <windows.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const char *line = GetCommandLineA();
    size_t cch = strlen(line);
    if (cch >= 6 && strcmp(line + cch - 6, "--hold") == 0) {
        Sleep(600000);
        return 0;
    }
    if (cch >= 14 && strcmp(line + cch - 14, "--stdout-probe") == 0) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        const char *seen = "written";
        if (out == NULL || out == INVALID_HANDLE_VALUE)
            seen = "no handle";
        else if (!WriteFile(out, "probe\r\n", 7, &written, NULL) || written != 7)
            seen = "write failed";
        HANDLE h = CreateFileA("stdout.probe", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return 1;
        WriteFile(h, seen, (DWORD)strlen(seen), &written, NULL);
        CloseHandle(h);
        return 0;
    }
    // Wide: a folder name may end in a double-byte character whose second
    // byte is that of a backslash.
    WCHAR log[MAX_PATH + 16];
    DWORD n = GetModuleFileNameW(NULL, log, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    WCHAR *slash = wcsrchr(log, L'\\');
    if (!slash)
        return 1;
    memcpy(slash + 1, L"regsvr32.log", sizeof L"regsvr32.log"); // room: MAX_PATH + 16
    HANDLE h = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written;
    WriteFile(h, line, (DWORD)cch, &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
    CloseHandle(h);
    return 0;
}
