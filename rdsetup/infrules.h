/*
 * infrules.h: what a zlsetup.inf must keep to before the library loads it,
 * and the report of the first rule it breaks. It exports the limits a field,
 * a line and the whole file are held to (the parser's cuts and the model's
 * caps), InfLoadRule with InfLoadError, and InfLoadRuleText (infrules.cpp).
 * Both the raw lines and the model report through it; it knows neither.
 */
#ifndef ZLV_INFRULES_H
#define ZLV_INFRULES_H

#include <windows.h>

/* Section names: SetupAPI's own limit is 255 characters. */
#define INF_CB_SECTION 256

/* What the parser reads whole, as written (before substitution), in
 * characters. Wine's SetupAPI keeps only the first 511 characters of a field
 * and says nothing; it cuts no line. SetupAPI's header gives 4096 characters
 * as the longest INF string (MAX_INF_STRING_LENGTH); Windows' own parser is
 * not measured here, so no line may reach that either. A field or line that
 * reaches its limit makes the file not loadable. */
#define INF_FIELD_CUT 511
#define INF_LINE_CUT  4096

/* The model's cap, each mention of a section counted: far above any real
 * product, and low enough that the program reaches its dialog within a few
 * seconds at the cap. Over it, the file is not loadable. What SetupAPI under
 * Wine does in time that grows faster than the file is capped too: it looks
 * each section header and each section up by a walk over all sections,
 * comparing names, and each %name% by a walk over [Strings], comparing keys.
 * The file's size bounds the memory SetupAPI and the library take for its
 * text (measured: no file under the caps takes the program past 64 MB, nor
 * past twice the time of 5,000 components of four files each, to its dialog). */
#define INF_MAX_FILE_BYTES       2000000                  /* the file's size in bytes, */
#define INF_MAX_FILE_BYTES_UTF16 (2 * INF_MAX_FILE_BYTES) /* UTF-16's two bytes a character */
#define INF_MAX_GROUPS           5000                     /* Group lines */
#define INF_MAX_COMPONENTS       5000
#define INF_MAX_ENTRIES          50000                       /* control, library and file entries together */
#define INF_MAX_SECTIONS         (INF_MAX_COMPONENTS + 1000) /* section headers, as written */
#define INF_MAX_SECTION_CHARS    120000                      /* the names in those headers together */
#define INF_MAX_STRING_LOOKUPS   2000000                     /* %name% outside [Strings] times the lines of [Strings] */
/* The names' characters (between the percent signs) times the lines of [Strings]. */
#define INF_MAX_LOOKUP_CHARS 50000000

/* Why a file is not loadable: the first rule it breaks. */
enum InfLoadRule {
    INF_RULE_NONE = 0,        /* loaded */
    INF_RULE_BAD_PATH,        /* the path has no full form that fits MAX_PATH */
    INF_RULE_FILE_MISSING,    /* no such file */
    INF_RULE_OPEN_FAILED,     /* SetupAPI refused the file: syntax, no [Version] signature,
                                    not readable; dwError is SetupAPI's error */
    INF_RULE_NO_PRODUCT_KEY,  /* [Setup] missing or without ProductKey */
    INF_RULE_NO_KEY,          /* a line with several values and no key */
    INF_RULE_UNKNOWN_KEY,     /* a key the section does not take */
    INF_RULE_FIELD_COUNT,     /* a known key with the wrong number of fields */
    INF_RULE_DUPLICATE_KEY,   /* ProductKey, Key, Name or Description a second time */
    INF_RULE_MISSING_SECTION, /* Group or Component names a section that does not exist */
    INF_RULE_TOO_LONG,        /* a value over its limit, after %string% substitution */
    INF_RULE_UNREADABLE,      /* SetupAPI would not hand over a value it had measured */
    INF_RULE_NO_MEMORY,
    INF_RULE_READ_FAILED,            /* the file's bytes cannot be read; dwError says why */
    INF_RULE_FIELD_CUT,              /* a field as written reaches INF_FIELD_CUT: nCount its length */
    INF_RULE_LINE_CUT,               /* a line as written reaches INF_LINE_CUT: nCount its length */
    INF_RULE_MISREAD,                /* the library's reading of the lines differs from SetupAPI's */
    INF_RULE_TOO_MANY_COMPONENTS,    /* over INF_MAX_COMPONENTS: nCount the file's */
    INF_RULE_TOO_MANY_ENTRIES,       /* over INF_MAX_ENTRIES: nCount the file's */
    INF_RULE_TOO_MANY_SECTIONS,      /* over INF_MAX_SECTIONS: nCount the headers so far */
    INF_RULE_TOO_MANY_LOOKUPS,       /* over INF_MAX_STRING_LOOKUPS: nCount the file's */
    INF_RULE_FILE_TOO_LARGE,         /* over INF_MAX_FILE_BYTES (INF_MAX_FILE_BYTES_UTF16 in UTF-16):
                                    nCount the file's bytes, nLimit INF_MAX_FILE_BYTES */
    INF_RULE_TOO_MANY_GROUPS,        /* over INF_MAX_GROUPS: nCount the lines of [Groups] */
    INF_RULE_TOO_MANY_SECTION_CHARS, /* over INF_MAX_SECTION_CHARS: nCount the characters so far */
    INF_RULE_TOO_MANY_LOOKUP_CHARS,  /* over INF_MAX_LOOKUP_CHARS: nCount the file's */
    INF_RULE_COUNT                   /* not a rule: how many there are */
};

/* How InfLoadError.nLine counts. */
enum InfLineKind {
    INF_LINE_NONE = 0, /* no line: the fault is the file's or a whole section's */
    INF_LINE_SECTION,  /* n-th line of szSection as SetupAPI holds it, from 1;
                           blank lines and comments do not count */
    INF_LINE_FILE      /* line of the file, from 1, as the parser counts them: a line
                           feed ends a line, a lone carriage return does not */
};

struct InfLoadError {
    InfLoadRule rule;
    char szSection[INF_CB_SECTION]; /* "" when the fault is not in a section */
    InfLineKind lineKind;
    UINT nLine;
    UINT nField;                 /* 1-based field at fault (TOO_LONG, UNREADABLE, FIELD_CUT);
                                       0 none, or for FIELD_CUT the line's key */
    char szItem[INF_CB_SECTION]; /* the key at fault, or the missing section's name;
                                       "" when none or too long to show */
    DWORD dwError;               /* Windows error behind BAD_PATH, FILE_MISSING, OPEN_FAILED,
                                       READ_FAILED */
    ULONGLONG nCount;            /* FIELD_CUT, LINE_CUT: characters; FILE_TOO_LARGE: bytes;
                                       TOO_MANY_*: the count */
    ULONGLONG nLimit;            /* the limit nCount reaches or passes */
};

/* Short text for a rule, e.g. "unknown key"; never NULL. */
const char *InfLoadRuleText(InfLoadRule rule);

#endif
