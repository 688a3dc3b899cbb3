// The file's own lines, read the way SetupAPI's parser reads them. SetupAPI
// hands out values only after substitution and cuts an over-long field
// without a word, so a cut is invisible through it: a field written as 526
// characters whose first 511 substitute to "win.ini" names another file than
// the one written. Reading the lines here shows each field and line as
// written, so the loader refuses what the parser would cut. Exports
// InfReadLines, InfFindLines, InfLineField and InfNamesEqual (inflines.h);
// it knows nothing of the model.
#include "inflines.h"
#include "common.h"

#include <string.h>

#include <memory>

#define CONTROL_Z 0x1A

BOOL InfNamesEqual(const WCHAR *pszA, const WCHAR *pszB)
{
    for (;; ++pszA, ++pszB) {
        WCHAR a = *pszA, b = *pszB;
        if (a >= L'a' && a <= L'z')
            a = (WCHAR)(a - L'a' + L'A');
        if (b >= L'a' && b <= L'z')
            b = (WCHAR)(b - L'a' + L'A');
        if (a != b)
            return FALSE;
        if (a == L'\0')
            return TRUE;
    }
}

static std::wstring FoldedName(const std::wstring &name)
{
    std::wstring folded = name;
    for (WCHAR &ch : folded)
        if (ch >= L'a' && ch <= L'z')
            ch = (WCHAR)(ch - L'a' + L'A');
    return folded;
}

// The text as the parser sees it. The parser tells UTF-16 from the rest by
// IsTextUnicode alone (a BOM helps that test but is not required), and reads
// one unit past an odd last byte. TRUE for UTF-16.
static BOOL DecodeText(const BYTE *pb, DWORD cb, std::wstring *pText)
{
    pText->clear();
    if (IsTextUnicode(pb, (int)cb, NULL)) {
        size_t cUnits = (cb + 1) / 2;
        pText->resize(cUnits);
        for (size_t i = 0; i < cUnits; ++i) {
            WCHAR lo = pb[2 * i];
            WCHAR hi = 2 * i + 1 < cb ? pb[2 * i + 1] : 0;
            (*pText)[i] = (WCHAR)(lo | (hi << 8));
        }
        if (!pText->empty() && (*pText)[0] == 0xFEFF)
            pText->erase(0, 1);
        return TRUE;
    }
    UINT codePage = CP_ACP;
    DWORD skip = 0;
    if (cb > 3 && pb[0] == 0xEF && pb[1] == 0xBB && pb[2] == 0xBF) {
        codePage = CP_UTF8;
        skip = 3;
    }
    if (cb == skip)
        return FALSE;
    pText->resize(cb - skip);
    int n =
        MultiByteToWideChar(codePage, 0, (const char *)pb + skip, (int)(cb - skip), &(*pText)[0], (int)pText->size());
    pText->resize(n > 0 ? (size_t)n : 0);
    return FALSE;
}

// SetupAPI holds the whole text, and so does the library's reading: the size
// bounds what both take. A character of UTF-16 takes two bytes and costs no
// more than a byte of a file in the code page.
static BOOL FitsSize(ULONGLONG cb, BOOL fUtf16, InfLoadError *pError)
{
    if (cb <= (fUtf16 ? INF_MAX_FILE_BYTES_UTF16 : INF_MAX_FILE_BYTES))
        return TRUE;
    pError->rule = INF_RULE_FILE_TOO_LARGE;
    pError->nCount = cb;
    pError->nLimit = INF_MAX_FILE_BYTES;
    return FALSE;
}

// CT_CTYPE1 of every UTF-16 unit, asked of Windows once: a table of a fixed
// size, however long the file. NULL when Windows does not say.
static const WORD *CharTypes(void)
{
    static WORD s_types[0x10000];
    static BOOL s_fKnown;
    if (!s_fKnown) {
        std::unique_ptr<WCHAR[]> units(new WCHAR[0x10000]);
        for (UINT i = 0; i < 0x10000; ++i)
            units[i] = (WCHAR)i;
        s_fKnown = GetStringTypeW(CT_CTYPE1, units.get(), 0x10000, s_types);
    }
    return s_fKnown ? s_types : NULL;
}

// The parser's states. Some return to the state below them on a stack of
// their own, as the parser's do.
enum ScanState { S_LINE_START, S_SECTION, S_KEY, S_VALUE, S_BACKSLASH, S_QUOTES, S_LEADING, S_TRAILING, S_COMMENT };

struct Scanner {
    const WCHAR *t;
    const WORD *types; // CT_CTYPE1 of every UTF-16 unit
    size_t end;        // the text's end, or its first Ctrl-Z
    size_t start;      // start of the part of the field not yet taken
    ScanState state;
    ScanState stack[4];
    int depth;
    std::wstring token;  // the field so far, quotes resolved, never cut
    UINT nLine;          // the parser's line count, from 1
    size_t lineStart;    // where the current line began
    UINT nLineStart;     // its number
    int iSection;        // -1 before the first section
    InfRawLine *pLine;   // the line being read, NULL between lines
    size_t cValues;      // values of that line so far
    size_t cHeaders;     // section headers so far
    size_t cHeaderChars; // their names' characters
    ULONGLONG cUses;     // %name% in fields outside [Strings]
    ULONGLONG cUseChars; // their names' characters
    InfRawFile *pRaw;
    InfLoadError *pError;
    BOOL fFailed;
};

// The parser's blanks are the characters of type C1_SPACE; a NUL counts as
// one in a value and after a key or value, and is a blank in the field's
// text wherever it stays (both found by trying every character under Wine).
static BOOL IsBlank(const Scanner *s, size_t q, BOOL fNulBlank)
{
    return (s->types[s->t[q]] & C1_SPACE) || (fNulBlank && s->t[q] == L'\0');
}

static BOOL IsLineEnd(const Scanner *s, size_t q)
{
    return q >= s->end || s->t[q] == L'\n';
}

static void Push(Scanner *s, ScanState state)
{
    if (s->depth < (int)(sizeof s->stack / sizeof s->stack[0]))
        s->stack[s->depth++] = state;
}

static void Pop(Scanner *s)
{
    s->state = s->depth > 0 ? s->stack[--s->depth] : S_LINE_START;
}

// Takes the text from start up to q into the field; a NUL reads as a blank.
static void Take(Scanner *s, size_t q)
{
    for (size_t i = s->start; i < q; ++i)
        s->token += s->t[i] ? s->t[i] : L' ';
    s->start = q;
}

static void Refuse(Scanner *s, InfLoadRule rule, UINT nLine, UINT nField, ULONGLONG nCount, ULONGLONG nLimit)
{
    InfLoadError *e = s->pError;
    e->rule = rule;
    e->lineKind = INF_LINE_FILE;
    e->nLine = nLine;
    e->nField = nField;
    e->nCount = nCount;
    e->nLimit = nLimit;
    if (s->iSection >= 0)
        SpellAnsi(s->pRaw->sections[s->iSection].name.c_str(), e->szSection, sizeof e->szSection);
    if (s->pLine && s->pLine->fKey && nField != 0)
        SpellAnsi(InfLineField(s->pRaw, s->pLine, 0).c_str(), e->szItem, sizeof e->szItem);
    s->fFailed = TRUE;
}

// The %name% a field asks SetupAPI to look up ("%%" is a percent sign), and
// their names' characters, which SetupAPI compares with the keys of [Strings].
static void CountUses(Scanner *s, const std::wstring &field)
{
    size_t open = std::wstring::npos;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != L'%')
            continue;
        if (open == std::wstring::npos) {
            open = i;
        } else {
            s->cUses += i > open + 1;
            s->cUseChars += i - open - 1;
            open = std::wstring::npos;
        }
    }
}

static void AddField(Scanner *s, BOOL fKey)
{
    InfRawFile *raw = s->pRaw;
    if (!s->pLine) {
        InfRawSection &section = raw->sections[s->iSection];
        section.lines.push_back(InfRawLine{s->nLineStart, raw->text.size(), 0, 0});
        s->pLine = &section.lines.back();
        s->cValues = 0;
    }
    size_t nField = fKey ? 0 : s->cValues + 1;
    raw->text += s->token;
    raw->text += L'\0';
    s->pLine->cFields++;
    if (fKey)
        s->pLine->fKey = 1;
    else
        s->cValues++;
    if (s->token.size() >= INF_FIELD_CUT)
        Refuse(s, INF_RULE_FIELD_CUT, s->nLineStart, (UINT)nField, s->token.size(), INF_FIELD_CUT);
    if (!InfNamesEqual(raw->sections[s->iSection].name.c_str(), L"Strings"))
        CountUses(s, s->token);
    s->token.clear();
}

// A line ends at a line feed outside a continuation, or at the end.
static void EndLine(Scanner *s, size_t q)
{
    s->pLine = NULL;
    if (!s->fFailed && q - s->lineStart >= INF_LINE_CUT)
        Refuse(s, INF_RULE_LINE_CUT, s->nLineStart, 0, q - s->lineStart, INF_LINE_CUT);
    s->lineStart = q + 1;
    s->nLineStart = s->nLine + 1;
}

static size_t LineStart(Scanner *s, size_t q)
{
    for (; q < s->end; ++q) {
        WCHAR ch = s->t[q];
        if (ch == L'\n') {
            EndLine(s, q);
            s->nLine++;
            if (s->fFailed)
                return s->end;
        } else if (ch == L';') {
            Push(s, S_LINE_START);
            s->state = S_COMMENT;
            return q + 1;
        } else if (ch == L'[') {
            s->start = q + 1;
            s->state = S_SECTION;
            return q + 1;
        } else if (!IsBlank(s, q, FALSE) && s->iSection >= 0) {
            s->start = q;
            s->state = S_KEY;
            return q;
        }
        // Before the first section the parser passes over text one character
        // at a time (a "[" there still opens a section); it accepts such a
        // file when it has a [Strings] section.
    }
    EndLine(s, s->end);
    return SIZE_MAX;
}

static size_t SectionName(Scanner *s, size_t q)
{
    for (; !IsLineEnd(s, q); ++q) {
        if (s->t[q] != L']')
            continue;
        Take(s, q);
        std::wstring name;
        name.swap(s->token);
        if (name.size() >= INF_CB_SECTION)
            break;
        InfRawFile *raw = s->pRaw;
        std::wstring folded = FoldedName(name);
        auto it = raw->index.find(folded);
        if (it == raw->index.end()) {
            raw->sections.push_back(InfRawSection{name, {}});
            it = raw->index.emplace(folded, raw->sections.size() - 1).first;
        }
        s->iSection = (int)it->second;
        // SetupAPI under Wine looks each header's name up among all sections,
        // comparing it with each name.
        s->cHeaderChars += name.size();
        if (++s->cHeaders > INF_MAX_SECTIONS) {
            Refuse(s, INF_RULE_TOO_MANY_SECTIONS, s->nLine, 0, s->cHeaders, INF_MAX_SECTIONS);
            return SIZE_MAX;
        }
        if (s->cHeaderChars > INF_MAX_SECTION_CHARS) {
            Refuse(s, INF_RULE_TOO_MANY_SECTION_CHARS, s->nLine, 0, s->cHeaderChars, INF_MAX_SECTION_CHARS);
            return SIZE_MAX;
        }
        // The rest of the line after "]" is not read.
        Push(s, S_LINE_START);
        s->state = S_COMMENT;
        return q + 1;
    }
    // An unterminated or over-long name: SetupAPI refuses the file here.
    s->pRaw->nSyntaxLine = s->nLine;
    return SIZE_MAX;
}

// A key or a value: fKey while no "=" has been read on the line.
static size_t KeyOrValue(Scanner *s, size_t q, BOOL fKey)
{
    ScanState self = fKey ? S_KEY : S_VALUE;
    size_t tokenEnd = s->start;
    for (; !IsLineEnd(s, q); ++q) {
        WCHAR ch = s->t[q];
        if (fKey && ch == L',')
            break; // no key on this line: the text so far is its first value
        if (fKey && ch == L'=') {
            Take(s, tokenEnd);
            AddField(s, TRUE);
            s->start = q + 1;
            Push(s, S_VALUE);
            s->state = S_LEADING;
            return q + 1;
        }
        if (!fKey && ch == L',') {
            Take(s, tokenEnd);
            AddField(s, FALSE);
            s->start = q + 1;
            Push(s, S_VALUE);
            s->state = S_LEADING;
            return q + 1;
        }
        switch (ch) {
        case L';':
            Take(s, tokenEnd);
            AddField(s, FALSE);
            Push(s, S_LINE_START);
            s->state = S_COMMENT;
            return q + 1;
        case L'"':
            // Blanks before a quote belong to the field.
            Take(s, q);
            s->start = q + 1;
            Push(s, self);
            s->state = S_QUOTES;
            return q + 1;
        case L'\\':
            Take(s, tokenEnd);
            s->start = q;
            Push(s, self);
            s->state = S_BACKSLASH;
            return q;
        default:
            if (!IsBlank(s, q, !fKey)) {
                tokenEnd = q + 1;
            } else {
                // Blanks count only when more of the field follows them.
                Take(s, q);
                Push(s, self);
                s->state = S_TRAILING;
                return q;
            }
        }
    }
    Take(s, tokenEnd);
    if (fKey) {
        s->state = S_VALUE;
        return q;
    }
    AddField(s, FALSE);
    s->state = S_LINE_START;
    return q;
}

// A backslash: at the end of a line (blanks and a comment may follow it) it
// continues the line; elsewhere it is part of the field.
static size_t Backslash(Scanner *s, size_t q)
{
    for (; q < s->end; ++q) {
        WCHAR ch = s->t[q];
        if (ch == L'\n') {
            s->nLine++;
            s->start = q + 1;
            s->state = S_LEADING;
            return q + 1;
        }
        if (ch == L'\\' || IsBlank(s, q, FALSE))
            continue;
        if (ch == L';') {
            Push(s, S_BACKSLASH);
            s->state = S_COMMENT;
            return q + 1;
        }
        Take(s, q);
        Pop(s);
        return q;
    }
    s->start = q;
    Pop(s);
    return q;
}

// Inside quotes: a doubled quote is one quote; the line's end closes them.
static size_t Quotes(Scanner *s, size_t q)
{
    for (; !IsLineEnd(s, q); ++q) {
        if (s->t[q] != L'"')
            continue;
        if (q + 1 < s->end && s->t[q + 1] == L'"') {
            Take(s, q + 1);
            s->start = q + 2;
            ++q;
        } else {
            Take(s, q);
            s->start = q + 1;
            Pop(s);
            return q + 1;
        }
    }
    Take(s, q);
    Pop(s);
    return q;
}

static size_t Blanks(Scanner *s, size_t q, BOOL fLeading)
{
    for (; !IsLineEnd(s, q); ++q) {
        if (s->t[q] == L'\\') {
            if (fLeading)
                s->start = q;
            s->state = S_BACKSLASH;
            return q;
        }
        if (!IsBlank(s, q, !fLeading))
            break;
    }
    if (fLeading)
        s->start = q;
    Pop(s);
    return q;
}

static size_t Comment(Scanner *s, size_t q)
{
    while (!IsLineEnd(s, q))
        ++q;
    Pop(s);
    return q;
}

static void Scan(Scanner *s)
{
    size_t q = 0;
    while (q != SIZE_MAX && !s->fFailed) {
        switch (s->state) {
        case S_LINE_START:
            q = LineStart(s, q);
            break;
        case S_SECTION:
            q = SectionName(s, q);
            break;
        case S_KEY:
            q = KeyOrValue(s, q, TRUE);
            break;
        case S_VALUE:
            q = KeyOrValue(s, q, FALSE);
            break;
        case S_BACKSLASH:
            q = Backslash(s, q);
            break;
        case S_QUOTES:
            q = Quotes(s, q);
            break;
        case S_LEADING:
            q = Blanks(s, q, TRUE);
            break;
        case S_TRAILING:
            q = Blanks(s, q, FALSE);
            break;
        case S_COMMENT:
            q = Comment(s, q);
            break;
        }
    }
}

BOOL InfReadLines(HANDLE hFile, InfRawFile *pRaw, InfLoadError *pError)
{
    *pRaw = InfRawFile();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size)) {
        pError->rule = INF_RULE_READ_FAILED;
        pError->dwError = GetLastError();
        return FALSE;
    }
    // Over the larger of the two sizes it is not read at all.
    if (!FitsSize((ULONGLONG)size.QuadPart, TRUE, pError))
        return FALSE;
    DWORD cb = (DWORD)size.QuadPart;
    std::unique_ptr<BYTE[]> bytes(new BYTE[cb ? cb : 1]);
    DWORD cbRead = 0;
    SetFilePointer(hFile, 0, NULL, FILE_BEGIN);
    for (DWORD n = 0; cbRead < cb; cbRead += n) {
        if (!ReadFile(hFile, bytes.get() + cbRead, cb - cbRead, &n, NULL) || n == 0) {
            pError->rule = INF_RULE_READ_FAILED;
            pError->dwError = n == 0 ? ERROR_HANDLE_EOF : GetLastError();
            return FALSE;
        }
    }

    std::wstring text;
    BOOL fUtf16 = DecodeText(bytes.get(), cb, &text);
    bytes.reset();
    if (!FitsSize(cb, fUtf16, pError))
        return FALSE;
    const WORD *types = CharTypes();
    if (!types) {
        pError->rule = INF_RULE_READ_FAILED;
        pError->dwError = GetLastError();
        return FALSE;
    }
    // The fields' text and their ends take no more than the text itself.
    pRaw->text.reserve(text.size() + 1);

    Scanner s{};
    s.t = text.c_str();
    s.types = types;
    s.end = text.find((WCHAR)CONTROL_Z);
    if (s.end == std::wstring::npos)
        s.end = text.size();
    s.state = S_LINE_START;
    s.nLine = 1;
    s.nLineStart = 1;
    s.iSection = -1;
    s.pRaw = pRaw;
    s.pError = pError;
    Scan(&s);
    if (s.fFailed)
        return FALSE;
    // What SetupAPI holds next to it stays small: the text and the room the
    // reading grew into go before SetupAPI reads the file.
    std::wstring().swap(text);
    pRaw->text.shrink_to_fit();
    for (InfRawSection &section : pRaw->sections)
        section.lines.shrink_to_fit();
    // SetupAPI under Wine looks each %name% up by a walk over [Strings],
    // comparing the name with each key.
    const InfRawSection *strings = InfFindLines(pRaw, L"Strings");
    ULONGLONG cLines = strings ? strings->lines.size() : 0;
    const struct {
        InfLoadRule rule;
        ULONGLONG nCount, nLimit;
    } lookups[] = {
        {INF_RULE_TOO_MANY_LOOKUPS, s.cUses * cLines, INF_MAX_STRING_LOOKUPS},
        {INF_RULE_TOO_MANY_LOOKUP_CHARS, s.cUseChars * cLines, INF_MAX_LOOKUP_CHARS},
    };
    for (const auto &cap : lookups) {
        if (cap.nCount > cap.nLimit) {
            pError->rule = cap.rule;
            JoinStrings(pError->szSection, sizeof pError->szSection, "Strings", NULL); // fits: a name of the format
            pError->nCount = cap.nCount;
            pError->nLimit = cap.nLimit;
            return FALSE;
        }
    }
    return TRUE;
}

const InfRawSection *InfFindLines(const InfRawFile *pRaw, const WCHAR *pszName)
{
    auto it = pRaw->index.find(FoldedName(pszName));
    return it == pRaw->index.end() ? NULL : &pRaw->sections[it->second];
}

std::wstring InfLineField(const InfRawFile *pRaw, const InfRawLine *pLine, size_t i)
{
    if (i >= pLine->cFields)
        return std::wstring();
    const WCHAR *p = pRaw->text.c_str() + pLine->iFirst;
    for (; i > 0; --i)
        p += wcslen(p) + 1;
    return std::wstring(p);
}
