// Writes each argument as a trace line, so a test sees the bytes a program's
// own standard output receives. A last argument "--crash" ends the process
// at once after the lines, as a crash later in the removal would: nothing the
// C runtime still holds is written then.
#include "removal.h"

#include <string.h>

int main(int argc, char **argv)
{
    BOOL fCrash = argc > 1 && strcmp(argv[argc - 1], "--crash") == 0;
    for (int i = 1; i < argc - (fCrash ? 1 : 0); ++i)
        WriteTraceLine(argv[i]);
    if (fCrash)
        TerminateProcess(GetCurrentProcess(), 3);
    return 0;
}
