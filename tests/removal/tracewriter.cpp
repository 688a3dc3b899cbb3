// Writes each argument as a trace line, so a test sees the bytes a program's
// own standard output receives.
#include "removal.h"

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        WriteTraceLine(argv[i]);
    return 0;
}
