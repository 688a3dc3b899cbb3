// Writes each argument as a trace line, so a test sees the bytes a program's
// own standard output receives. With "--then-wait EVENT" last, it then sets
// the named event and waits to be ended from outside, as a program killed
// later in the removal would be: what the C runtime still holds is lost then
// (a process that ends itself, even by TerminateProcess, has Wine flush its
// streams).
#include "removal.h"

#include <string.h>

int main(int argc, char **argv)
{
    int nLines = argc - 1;
    const char *pszEvent = NULL;
    if (argc >= 3 && strcmp(argv[argc - 2], "--then-wait") == 0) {
        pszEvent = argv[argc - 1];
        nLines -= 2;
    }
    for (int i = 1; i <= nLines; ++i)
        WriteTraceLine(argv[i]);
    if (pszEvent) {
        HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, pszEvent);
        if (!hEvent || !SetEvent(hEvent))
            return 2;
        Sleep(INFINITE);
    }
    return 0;
}
