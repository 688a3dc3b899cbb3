/*
 * rdsetup: the setup-information library.
 *
 *   infmodel.cpp  the model of zlsetup.inf and its loader over SetupAPI
 *                 (static library rdsetup_core, shared with the checker)
 *   rdsetup.cpp   the seventeen exported operations: one model, one cursor
 *
 * The model keeps every value in a fixed buffer of the size the interface
 * hands out (setupinfo.h), so a loaded value always reaches a caller whole.
 * The loader reads the file through SetupAPI alone; what it does not accept
 * it reports as one rule, with the section and line where it was broken.
 */
#ifndef ZLV_INFMODEL_H
#define ZLV_INFMODEL_H

#include <windows.h>

#include <vector>

#include "setupinfo.h"

/* Section names: SetupAPI's own limit is 255 characters. */
#define INF_CB_SECTION 256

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
    INF_RULE_NONE = 0,           /* loaded */
    INF_RULE_BAD_PATH,           /* the path has no full form that fits MAX_PATH */
    INF_RULE_FILE_MISSING,       /* no such file */
    INF_RULE_OPEN_FAILED,        /* SetupAPI refused the file: syntax, no [Version] signature,
                                    not readable; dwError is SetupAPI's error */
    INF_RULE_NO_PRODUCT_KEY,     /* [Setup] missing or without ProductKey */
    INF_RULE_NO_KEY,             /* a line with several values and no key */
    INF_RULE_UNKNOWN_KEY,        /* a key the section does not take */
    INF_RULE_FIELD_COUNT,        /* a known key with the wrong number of fields */
    INF_RULE_DUPLICATE_KEY,      /* ProductKey, Key, Name or Description a second time */
    INF_RULE_MISSING_SECTION,    /* Group or Component names a section that does not exist */
    INF_RULE_TOO_LONG,           /* a value over its limit, after %string% substitution */
    INF_RULE_UNREADABLE,         /* SetupAPI would not hand over a value it had measured */
    INF_RULE_NO_MEMORY
};

/* How InfLoadError.nLine counts. */
enum InfLineKind {
    INF_LINE_NONE = 0,  /* no line: the fault is the file's or a whole section's */
    INF_LINE_SECTION,   /* n-th line of szSection as SetupAPI holds it, from 1;
                           blank lines and comments do not count */
    INF_LINE_FILE       /* line of the file, from 1, as SetupAPI reports a syntax error */
};

struct InfLoadError {
    InfLoadRule rule;
    char szSection[INF_CB_SECTION]; /* "" when the fault is not in a section */
    InfLineKind lineKind;
    UINT nLine;
    UINT nField;                    /* 1-based field at fault (TOO_LONG, UNREADABLE); 0 none */
    char szItem[INF_CB_SECTION];    /* the key at fault, or the missing section's name;
                                       "" when none or too long to show */
    DWORD dwError;                  /* Windows error behind BAD_PATH, FILE_MISSING, OPEN_FAILED */
};

/* Loads the file at pszPath (made a full path first, so SetupAPI never
 * searches its own INF folder) into *pModel, replacing what it held.
 * Returns TRUE with pError->rule INF_RULE_NONE; or FALSE with *pModel empty
 * and *pError naming the first rule broken. pError may be NULL. */
BOOL InfLoadModel(const char *pszPath, InfModel *pModel, InfLoadError *pError);

/* Empties the model: no product key, no groups, storage released. */
void InfClearModel(InfModel *pModel);

/* Copies pszSrc whole into pszDest of cbDest bytes, or leaves "" when it
 * does not fit: a value is never cut into another one. */
void CopyWhole(char *pszDest, size_t cbDest, const char *pszSrc);

/* Short text for a rule, e.g. "unknown key"; never NULL. */
const char *InfLoadRuleText(InfLoadRule rule);

#endif
