// infnotes.cpp: the checker's notes on a loaded file, what the program reads
// but another machine may read otherwise: a directory id (%<number>%) in a
// value that is no path, and a locale's own strings section. Exports
// NoteDirectoryId and NoteLocaleStrings (infload.h).
#include "infload.h"

#include <string.h>
#include <wctype.h>

// Whether [Strings] holds a key of that name, with a value, as SetupAPI
// looks strings up. A line of one field without "=" is its own key.
static BOOL IsStringKey(const InfRawFile *pRaw, const std::wstring &name)
{
    const InfRawSection *strings = InfFindLines(pRaw, L"Strings");
    if (!strings)
        return FALSE;
    for (const InfRawLine &line : strings->lines) {
        if (!line.fKey && line.cFields != 1)
            continue;
        if (InfNamesEqual(InfLineField(pRaw, &line, 0).c_str(), name.c_str()))
            return line.fKey ? line.cFields > 1 : TRUE;
    }
    return FALSE;
}

// SetupAPI reads the text between two percent signs as a number the way
// strtol does: leading blanks and a sign allowed, nothing after the digits.
static BOOL IsNumber(const std::wstring &name)
{
    size_t i = 0;
    while (i < name.size() && iswspace(name[i]))
        ++i;
    if (i < name.size() && (name[i] == L'+' || name[i] == L'-'))
        ++i;
    size_t digits = i;
    while (i < name.size() && name[i] >= L'0' && name[i] <= L'9')
        ++i;
    return i > digits && i == name.size();
}

/* The first %<number>% in text that SetupAPI would take for a directory id
 * (no [Strings] key of that name), or "" when there is none. */
static std::wstring FindDirectoryId(const InfRawFile *pRaw, const std::wstring &text)
{
    size_t open = std::wstring::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        if (open == std::wstring::npos) {
            open = i;
            continue;
        }
        std::wstring name = text.substr(open + 1, i - open - 1);
        if (!name.empty() && !IsStringKey(pRaw, name) && IsNumber(name))
            return text.substr(open, i - open + 1);
        open = std::wstring::npos;
    }
    return std::wstring();
}

/* A value that is no path holding %<number>%: the machine decides what it reads. */
void NoteDirectoryId(const InfRawFile *pRaw, const InfRawLine *pLine, size_t iField, const char *pszSection,
                     const char *pszKey, std::vector<InfNote> *pNotes)
{
    std::wstring id = FindDirectoryId(pRaw, InfLineField(pRaw, pLine, iField));
    if (id.empty())
        return;
    InfNote note;
    memset(&note, 0, sizeof note);
    note.kind = INF_NOTE_DIRECTORY_ID;
    // Both fit: the section's name as shown and the key are held in buffers of
    // INF_CB_SECTION bytes, as the note's are.
    JoinStrings(note.szSection, sizeof note.szSection, pszSection, NULL);
    note.nFileLine = pLine->nFileLine;
    JoinStrings(note.szItem, sizeof note.szItem, pszKey, NULL);
    SpellAnsi(id.c_str(), note.szText, sizeof note.szText);
    pNotes->push_back(note);
}

/* Sections such as [Strings.0409]: Windows substitutes from them before
 * [Strings], Wine never does. */
void NoteLocaleStrings(const InfRawFile *pRaw, std::vector<InfNote> *pNotes)
{
    static const WCHAR s_szPrefix[] = L"STRINGS.";
    const size_t cchPrefix = sizeof s_szPrefix / sizeof s_szPrefix[0] - 1;
    for (const auto &named : pRaw->index) {
        if (named.first.compare(0, cchPrefix, s_szPrefix) != 0)
            continue;
        InfNote note;
        memset(&note, 0, sizeof note);
        note.kind = INF_NOTE_LOCALE_STRINGS;
        SpellAnsi(pRaw->sections[named.second].name.c_str(), note.szSection, sizeof note.szSection);
        pNotes->push_back(note);
    }
}
