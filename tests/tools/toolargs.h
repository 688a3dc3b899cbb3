// What the stand-ins for regsvr32.exe share: the file a command line names.
#ifndef ZLV_TOOLARGS_H
#define ZLV_TOOLARGS_H

#include <string.h>

// The command line's last quoted argument into target ("" when there is
// none or it does not fit).
static inline void LastQuotedArgument(const char *line, char *target, size_t size)
{
    target[0] = '\0';
    const char *close = strrchr(line, '"');
    if (!close)
        return;
    const char *open = close;
    while (open > line && open[-1] != '"')
        --open;
    size_t cch = (size_t)(close - open);
    if (open > line && cch < size) {
        memcpy(target, open, cch);
        target[cch] = '\0';
    }
}

#endif
