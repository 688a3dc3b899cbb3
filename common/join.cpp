// JoinStrings: the one bounded join and copy; a string that does not fit
// leaves nothing, never a cut.
#include "common.h"

#include <stdarg.h>
#include <string.h>

BOOL JoinStrings(char *pszDest, size_t cbDest, ...)
{
    va_list args;
    size_t len = 0;
    const char *piece;
    BOOL fits = cbDest > 0;

    va_start(args, cbDest);
    while (fits && (piece = va_arg(args, const char *)) != NULL) {
        size_t n = strlen(piece);
        if (n >= cbDest - len) {
            fits = FALSE;
            break;
        }
        memmove(pszDest + len, piece, n);
        len += n;
    }
    va_end(args);

    if (cbDest > 0)
        pszDest[fits ? len : 0] = '\0';
    return fits;
}
