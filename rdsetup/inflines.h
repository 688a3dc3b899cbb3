/*
 * inflines.h: the file's own lines, read as SetupAPI's parser reads them
 * (inflines.cpp): keys and values as written, quotes resolved, before any
 * substitution. It exports InfRawFile and its parts, InfReadLines, the look-
 * ups InfFindLines and InfLineField, and InfNamesEqual, the way SetupAPI
 * compares names. It knows nothing of the model: the loader reads these
 * lines beside SetupAPI's, never the other way round.
 */
#ifndef ZLV_INFLINES_H
#define ZLV_INFLINES_H

#include <windows.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "infrules.h"

/* The file's lines as the parser reads them: keys and values as written,
 * quotes resolved, before substitution. */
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
/* Names compared as SetupAPI compares keys and sections: ASCII letters
 * without case, every other character as it is. */
BOOL InfNamesEqual(const WCHAR *pszA, const WCHAR *pszB);

#endif
