/*
 * infload.h: what the loader's files share, for them alone: the load under
 * way (LoadContext), the section being read (SectionReader), and the calls
 * each file makes of another.
 *
 *   infread.cpp   a section's lines and values read through SetupAPI, each
 *                 checked against the library's own reading (Fail, Reader,
 *                 FirstLine, NextLine, ReadKey, ReadOnlyKey, ReadValue,
 *                 CheckFieldCount, ReadSectionName)
 *   infcaps.cpp   the caps on what the model stores (CountComponents,
 *                 CountEntries, RoomForGroup)
 *   infnotes.cpp  the notes on a loaded file (NoteDirectoryId,
 *                 NoteLocaleStrings)
 *   infload.cpp   the sections in their order, and InfLoadModel
 */
#ifndef ZLV_INFLOAD_H
#define ZLV_INFLOAD_H

#include <windows.h>
#include <setupapi.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "inflines.h"
#include "infmodel.h"

/* What every section reader shares. */
struct LoadContext {
    HINF hInf;
    const InfRawFile *pRaw;
    InfLoadError *pError;
    std::vector<InfNote> *pNotes;
    InfModel *pModel;
    ULONGLONG cComponents; /* stored so far, against the cap */
    ULONGLONG cEntries;
    /* Sections already read, by name, and where the model holds what they
     * gave: a section named again is copied from there, not read again, so
     * SetupAPI reads each line once however often it is named, and the
     * model is the only copy kept. */
    std::map<std::wstring, std::pair<size_t, size_t>> components; /* group, component */
    std::map<std::wstring, size_t> groups;
};

/* The section being read and the line within it, for the error report and
 * for comparing SetupAPI's reading of the line with the library's own. */
struct SectionReader {
    const LoadContext *pLoad;
    const WCHAR *pszSection;     /* as SetupAPI is asked for it */
    const char *pszDisplay;      /* as reports show it */
    const InfRawSection *pLines; /* the library's own reading; NULL when absent */
    UINT nLine;                  /* 1-based; 0 before the first line */
};

/* infread.cpp */
/* The reader of a section, with the library's own reading of its lines. */
SectionReader Reader(const LoadContext *pLoad, const WCHAR *pszSection, const char *pszDisplay);
/* Reports the rule broken at the reader's line; always FALSE. pszItem fits
 * INF_CB_SECTION: it is a key or section name the loader read into a buffer
 * of that size, or a name of the format. */
BOOL Fail(const SectionReader *pReader, InfLoadRule rule, const char *pszItem, UINT nField);
/* The library's reading of the reader's current line. */
const InfRawLine *CurrentLine(const SectionReader *pReader);
/* A walk over every line of the section, counting them for the report:
 * 1 at a line, 0 past the last, -1 when the readings differ. */
int FirstLine(SectionReader *pReader, INFCONTEXT *pContext);
int NextLine(SectionReader *pReader, INFCONTEXT *pContext);
/* The current line's key, wide in pszKey and spelled for reports in pszAnsi. */
BOOL ReadKey(const SectionReader *pReader, INFCONTEXT *pContext, WCHAR *pszKey, DWORD cchKey, char *pszAnsi,
             size_t cbAnsi);
/* The current line's key, which must be pszWanted. */
BOOL ReadOnlyKey(const SectionReader *pReader, INFCONTEXT *pContext, const WCHAR *pszWanted, char *pszAnsi,
                 size_t cbAnsi);
/* Field nField whole in the code page's spelling; pWide, when given, gets it
 * as SetupAPI holds it. fPath: the value is a path, never noted. */
BOOL ReadValue(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nField, char *pszValue, DWORD cbValue,
               const char *pszKey, BOOL fPath, std::wstring *pWide = NULL);
BOOL CheckFieldCount(const SectionReader *pReader, INFCONTEXT *pContext, DWORD nWanted, const char *pszKey);
/* A line naming a section that must exist; pWide gets the name looked up. */
BOOL ReadSectionName(const SectionReader *pReader, INFCONTEXT *pContext, const char *pszKey, char *pszName,
                     DWORD cbName, std::wstring *pWide);

/* infcaps.cpp: each FALSE with *pError set when the model would pass its cap. */
BOOL CountComponents(LoadContext *pLoad, size_t cComponents);
BOOL CountEntries(LoadContext *pLoad, size_t cEntries);
/* Room for one more group; cLines, the lines of [Groups], is the count reported. */
BOOL RoomForGroup(const LoadContext *pLoad, size_t cLines);

/* infnotes.cpp: the notes, from the file's own lines; they call nothing of
 * the reading. */
/* Notes field iField of pLine, in the section shown as pszSection, when it
 * holds a directory id. */
void NoteDirectoryId(const InfRawFile *pRaw, const InfRawLine *pLine, size_t iField, const char *pszSection,
                     const char *pszKey, std::vector<InfNote> *pNotes);
/* Notes the sections such as [Strings.0409]. */
void NoteLocaleStrings(const InfRawFile *pRaw, std::vector<InfNote> *pNotes);

#endif
