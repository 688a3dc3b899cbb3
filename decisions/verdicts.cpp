// DescribeVerdict: each verdict as the checker shows it.
#include "decisions.h"

// Turns a verdict into a string literal through one switch, so the result is never NULL, stays
// valid for the whole run and must not be freed or written to.
const char *DescribeVerdict(PATH_VERDICT verdict)
{
    switch (verdict) {
    case PATH_OK:
        return "acted on";
    case PATH_EXCLUDED:
        return "excluded control";
    case PATH_PROTECTED:
        return "protected system library";
    case PATH_TOO_LONG:
        return "too long";
    case PATH_OUTSIDE:
        return "outside its directory";
    case PATH_LINK:
        return "reparse point on the way";
    case PATH_NO_SYSTEM_DIR:
        return "Windows or system directory unreadable";
    case PATH_BREAKS_QUOTING:
        return "breaks the command line's quoting";
    case PATH_VOLUME_ROOT:
        return "root of a volume";
    case PATH_SYSTEM_FOLDER:
        return "Windows or system folder";
    case PATH_UNSPELLABLE:
        return "holds a character the code page cannot spell";
    case PATH_SHARED_FOLDER:
        return "a folder the system shares";
    case PATH_TOOL_PATH_TOO_LONG:
        return "the registration tool's path too long";
    case PATH_PROFILE:
        return "a user's profile";
    case PATH_KNOWN_FOLDER:
        return "a known folder";
    // Not only a failed identity read: CheckKnownFolders and CheckProfiles also give this when
    // COM, the profile list or a full note of places stops them, so a check left incomplete does
    // not pass as PATH_OK.
    case PATH_UNIDENTIFIED:
        return "cannot tell which folder it is";
    // Named although it has no text: with no default label, a compiler that warns about unhandled
    // enumerators can point out a verdict added without a case here.
    case PATH_VERDICT_COUNT:
        break;
    }
    // Reached by PATH_VERDICT_COUNT and by a value no case names, such as a number cast to the
    // type.
    return "unknown";
}
