/*
 * rdsetup: the setup-information library. This header is what the folder
 * offers to the library's users (rdsetup.dll, the checker, the tests): the
 * model of zlsetup.inf, its loaders and the checker's notes, with the rules
 * and limits of infrules.h.
 *
 *   infrules.h/.cpp  the rules a file must keep to, the limits, the report
 *                    of the first one broken, and each rule's text
 *   inflines.h/.cpp  the file's own lines, read as SetupAPI's parser reads
 *                    them, before any substitution; they know no model
 *   infload.h        what the loader's files share (not for users)
 *   infread.cpp      a section read through SetupAPI, line by line, checked
 *                    against the library's own reading of the lines
 *   infcaps.cpp      the model's caps on groups, components and entries
 *   infnotes.cpp     the checker's notes: what may read otherwise elsewhere
 *   infload.cpp      the loaders: [Setup], [Groups], the groups, the
 *                    components, and the file opened and read
 *   rdsetup.cpp      the seventeen exported operations: one model, one cursor
 *
 * All but rdsetup.cpp form the static library rdsetup_core, which
 * rdsetup.dll, the checker and the tests link. The includes run one way:
 * infrules.h <- inflines.h <- infload.h, and infrules.h <- infmodel.h <-
 * infload.h; the raw lines include nothing of the model.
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

#include <vector>

#include "common.h"
#include "infrules.h"
#include "setupinfo.h"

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

#endif
