/*
 * rdsetup: the setup-information library.
 *
 *   infmodel.cpp  the model of zlsetup.inf and its loader over SetupAPI
 *                 (static library rdsetup_core, shared with the checker)
 *   inflines.cpp  the file's own lines, read as SetupAPI's parser reads
 *                 them, before any substitution
 *   rdsetup.cpp   the seventeen exported operations: one model, one cursor
 *
 * The model keeps every value in a fixed buffer of the size the interface
 * hands out (setupinfo.h), so a loaded value always reaches a caller whole.
 * The loader takes the values from SetupAPI in their wide form and spells
 * them in the ANSI code page itself, without best fit: a character the code
 * page lacks becomes "?", never a look-alike. It reads the file's lines
 * itself as well, only to see what the parser would cut and to check that
 * both readings agree. What it does not accept it reports as one rule, with
 * the section and line where it was broken.
 */
#ifndef ZLV_INFMODEL_H
#define ZLV_INFMODEL_H

#include <windows.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common.h"
#include "setupinfo.h"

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
#define INF_MAX_LOOKUP_CHARS                                                                                           \
    50000000 /* the names' characters (between the percent
                                           signs) times the lines of [Strings] */

/* Control and library entries: one path each, of one limit. */
static_assert(INF_CB_CONTROL_PATH == INF_CB_LIBRARY_PATH, "control and library paths share a buffer size");
struct InfPathEntry {
    char szPath[INF_CB_CONTROL_PATH];
};

struct InfFileEntry {
    char szDirectory[INF_CB_FILE_DIR]; /* "WINDIR", "WINSYSDIR" or a subdirectory */
    char szName[INF_CB_FILE_NAME];
};

struct InfComponent {
    char szSection[INF_CB_SECTION]; /* as the group's line names it */
    char szKey[INF_CB_COMPONENT_KEY];
    char szName[INF_CB_NAME];
    char szDescription[INF_CB_DESCRIPTION];
    int nMark; /* 0 after loading */
    std::vector<InfPathEntry> controls;
    std::vector<InfPathEntry> libraries;
    std::vector<InfFileEntry> files;
};

struct InfGroup {
    char szSection[INF_CB_SECTION]; /* as the [Groups] line names it */
    std::vector<InfComponent> components;
};

struct InfModel {
    char szProductKey[INF_CB_PRODUCT_KEY];
    std::vector<InfGroup> groups; /* in the order of [Groups] */
};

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

/* What a file holds that the program reads, but that may read otherwise on
 * another machine: for the checker's warnings. */
enum InfNoteKind {
    INF_NOTE_DIRECTORY_ID,  /* a value that is no path holds %<number>%, which
                               SetupAPI substitutes with a folder of the machine */
    INF_NOTE_LOCALE_STRINGS /* a section such as [Strings.0409], which Windows
                               prefers to [Strings] and Wine ignores */
};

struct InfNote {
    InfNoteKind kind;
    char szSection[INF_CB_SECTION];
    UINT nFileLine;              /* 0 for a section */
    char szItem[INF_CB_SECTION]; /* the line's key */
    char szText[64];             /* the %<number>% as written; "" if too long */
};

/* The file's lines as the parser reads them: keys and values as written,
 * quotes resolved, before substitution (inflines.cpp). */
struct InfRawLine {
    UINT nFileLine;    /* where the line starts */
    size_t iFirst;     /* its first field in InfRawFile::text */
    UINT cFields : 31; /* the key, when fKey, then the values */
    UINT fKey : 1;     /* written with "=" */
};

struct InfRawSection {
    std::wstring name; /* as first written */
    /* every line under every header of that name; a deque, which grows
     * without copying, so a file of a million lines never holds two arrays */
    std::deque<InfRawLine> lines;
};

struct InfRawFile {
    /* every field's text, each ended by a NUL (the parser reads a NUL in a
     * field as a blank): a line's fields follow one another, so a field is
     * found by passing over those before it, and the file's reading takes
     * little more memory than its fields' text */
    std::wstring text;
    std::vector<InfRawSection> sections;  /* in the order of first mention */
    std::map<std::wstring, size_t> index; /* by name, ASCII letters folded */
    UINT nSyntaxLine;                     /* where SetupAPI must refuse the text; 0 none */
};

/* Reads the bytes of hFile as SetupAPI's parser reads them: UTF-16 LE when
 * the text tests as Unicode (a leading byte-order mark skipped), UTF-8 after
 * a UTF-8 byte-order mark, otherwise the ANSI code page; Ctrl-Z ends the
 * file, a line feed a line. FALSE with *pError set (FILE_TOO_LARGE,
 * READ_FAILED, FIELD_CUT, LINE_CUT, TOO_MANY_SECTIONS,
 * TOO_MANY_SECTION_CHARS, TOO_MANY_LOOKUPS, TOO_MANY_LOOKUP_CHARS) for a
 * file over the size cap, that cannot be read, holds a field or line that
 * reaches its limit, or passes a cap on section headers or string look-ups.
 * A syntax error
 * (an unterminated or over-long section name) ends the reading there, with
 * nSyntaxLine set: SetupAPI, which reads the file next, reports it. */
BOOL InfReadLines(HANDLE hFile, InfRawFile *pRaw, InfLoadError *pError);
/* The section of that name, letter case of ASCII letters aside as SetupAPI
 * compares names; NULL when there is none. */
const InfRawSection *InfFindLines(const InfRawFile *pRaw, const WCHAR *pszName);
/* Field i of line (the key first when it has one), as written. */
std::wstring InfLineField(const InfRawFile *pRaw, const InfRawLine *pLine, size_t i);
/* The first %<number>% in text that SetupAPI would take for a directory id
 * (no [Strings] key of that name), or "" when there is none. */
std::wstring InfFindDirectoryId(const InfRawFile *pRaw, const std::wstring &text);
/* Names compared as SetupAPI compares keys and sections: ASCII letters
 * without case, every other character as it is. */
BOOL InfNamesEqual(const WCHAR *pszA, const WCHAR *pszB);

/* Loads the file at pszPath (made a full path first, so SetupAPI never
 * searches its own INF folder) into *pModel, replacing what it held.
 * Returns TRUE with pError->rule INF_RULE_NONE; or FALSE with *pModel empty
 * and *pError naming the first rule broken. pError may be NULL. The file is
 * held open against writers while it is read. pNotes, when given, receives
 * the notes on a loaded file. */
BOOL InfLoadModel(const char *pszPath, InfModel *pModel, InfLoadError *pError, std::vector<InfNote> *pNotes = NULL);
/* The same for a wide path, which the code page need not spell. */
BOOL InfLoadModelW(const WCHAR *pszPath, InfModel *pModel, InfLoadError *pError, std::vector<InfNote> *pNotes = NULL);

/* Empties the model: no product key, no groups, storage released. */
void InfClearModel(InfModel *pModel);

/* Copies pszSrc whole into pszDest of cbDest bytes, or leaves "" when it
 * does not fit: a value is never cut into another one. */
void CopyWhole(char *pszDest, size_t cbDest, const char *pszSrc);

/* Short text for a rule, e.g. "unknown key"; never NULL. */
const char *InfLoadRuleText(InfLoadRule rule);

#endif
