#include "removal.h"

const char *DescribeVerdict(ENTRY_VERDICT verdict)
{
    switch (verdict) {
    case ENTRY_ACT:
        return "acted on";
    case ENTRY_EXCLUDED:
        return "excluded control";
    case ENTRY_PROTECTED:
        return "protected system library";
    case ENTRY_TOO_LONG:
        return "too long";
    case ENTRY_OUTSIDE:
        return "outside its directory";
    case ENTRY_REPARSE_POINT:
        return "reparse point on the way";
    case ENTRY_NO_SYSTEM_DIR:
        return "Windows or system directory unreadable";
    case ENTRY_QUOTE:
        return "breaks the command line's quoting";
    case ENTRY_VOLUME_ROOT:
        return "root of a volume";
    case ENTRY_SYSTEM_FOLDER:
        return "Windows or system folder";
    case ENTRY_UNSPELLABLE:
        return "holds a character the code page cannot spell";
    case ENTRY_SHARED_FOLDER:
        return "a folder the system shares";
    case ENTRY_TOOL_TOO_LONG:
        return "the registration tool's path too long";
    case ENTRY_VERDICT_COUNT:
        break;
    }
    return "unknown";
}
