// WriteTraceLine: one line of the trace on standard output.
#include "removal.h"

#include <stdio.h>

void WriteTraceLine(const char *pszPath)
{
    // stdout is in text mode, so the line ends in CR LF. A failed write
    // goes unnoticed: the trace is no reason to stop the removal.
    fputs(pszPath, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}
