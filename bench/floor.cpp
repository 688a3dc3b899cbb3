// The floor: removes what a manifest lists with nothing but the bare calls,
// DeleteFileA, RemoveDirectoryA and RegDeleteKeyA, after one start-and-wait
// of the registration tool per control. It reads the whole manifest first,
// tells the bench driver it is ready and waits for the go, so only the
// removal itself is timed.
//
// Manifest lines, in the order they are done: "C <control>", "F <file>",
// "D <directory>" (deepest first), "K <key below HKLM>" (deepest first).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: zlvfloor <manifest> <regsvr32.exe>\n");
        return 2;
    }
    HANDLE f = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return 3;
    DWORD size = GetFileSize(f, NULL);
    std::vector<char> text(size + 1);
    DWORD got = 0;
    if (!ReadFile(f, text.data(), size, &got, NULL) || got != size)
        return 3;
    CloseHandle(f);
    text[size] = '\0';

    std::vector<char *> lines;
    for (char *p = text.data(); *p;) {
        char *end = p + strcspn(p, "\r\n");
        bool last = *end == '\0';
        *end = '\0';
        if (end - p > 2 && p[1] == ' ')
            lines.push_back(p);
        if (last)
            break;
        p = end + 1;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
    std::vector<std::vector<char>> commands;
    for (char *l : lines)
        if (l[0] == 'C') {
            std::string c = std::string(argv[2]) + " /u /s " + (l + 2);
            commands.emplace_back(c.begin(), c.end());
            commands.back().push_back('\0');
        }

    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, "ZlvBenchReady");
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "ZlvBenchGo");
    if (!ready || !go)
        return 4;
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);

    size_t next = 0;
    for (char *l : lines) {
        switch (l[0]) {
        case 'C': {
            STARTUPINFOA si;
            PROCESS_INFORMATION pi;
            memset(&si, 0, sizeof si);
            si.cb = sizeof si;
            if (CreateProcessA(argv[2], commands[next++].data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
                WaitForSingleObject(pi.hProcess, INFINITE);
                CloseHandle(pi.hThread);
                CloseHandle(pi.hProcess);
            }
            break;
        }
        case 'F':
            DeleteFileA(l + 2);
            break;
        case 'D':
            RemoveDirectoryA(l + 2);
            break;
        case 'K':
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, l + 2);
            break;
        }
    }
    return 0;
}
