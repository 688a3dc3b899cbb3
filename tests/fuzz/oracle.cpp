#include "oracle.h"

#include <windows.h>
#include <setupapi.h>

#include <cwchar>

namespace oracle {

namespace {

// The documented limits and caps, written down here as the format states
// them, not taken from the library.
const size_t kMaxFileBytes = 2000000; // 4,000,000 in UTF-16
const size_t kFieldCut = 511;         // a field as the parser holds it
const size_t kLineCut = 4096;         // a line as written
const size_t kMaxSections = 6000;     // section headers as written
const size_t kMaxSectionChars = 120000;
const unsigned long long kMaxLookups = 2000000;
const unsigned long long kMaxLookupChars = 50000000;
const size_t kMaxGroups = 5000, kMaxComponents = 5000, kMaxEntries = 50000;
const size_t kSectionName = 255; // SetupAPI's own limit
const size_t kProductKey = 255, kKey = 255, kName = 127, kDescription = 127, kPath = 259, kFileName = 63;

// SetupAPI's field as its parser holds it, before substitution: exported by
// setupapi.dll, named in no header.
typedef const WCHAR *(WINAPI *GetRawField)(PINFCONTEXT, DWORD);

// The bytes as text, by the format's encodings: UTF-16 LE when the bytes
// test as Unicode (a byte-order mark skipped), UTF-8 after its byte-order
// mark, otherwise the ANSI code page. Ctrl-Z ends the text.
std::wstring Decode(const std::string &b, bool *pUtf16)
{
    std::wstring t;
    *pUtf16 = IsTextUnicode(b.data(), (int)b.size(), NULL) != FALSE;
    if (*pUtf16) {
        // An odd last byte is read as a unit of its own.
        for (size_t i = 0; i < b.size(); i += 2)
            t += (wchar_t)((unsigned char)b[i] | (i + 1 < b.size() ? (unsigned char)b[i + 1] << 8 : 0));
        if (!t.empty() && t[0] == 0xFEFF)
            t.erase(0, 1);
    } else {
        bool utf8 = b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0;
        const char *p = b.data() + (utf8 ? 3 : 0);
        int n = (int)b.size() - (utf8 ? 3 : 0);
        if (n > 0) {
            t.resize(n);
            t.resize(MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, 0, p, n, &t[0], n));
        }
    }
    size_t z = t.find(L'\x1A');
    return z == std::wstring::npos ? t : t.substr(0, z);
}

struct Lines {
    bool cut = false;    // a line reaches kLineCut
    bool syntax = false; // a header SetupAPI refuses
    size_t headers = 0, headerChars = 0;
};

// The lines as written: where each ends (a line feed, unless a backslash
// ends it outside quotes and before any comment: then the next line
// continues it) and which are section headers (a "[" first on a line, or
// anywhere before the first section, where text is passed over).
Lines MeasureLines(const std::wstring &t)
{
    Lines r;
    std::vector<WORD> types(t.size() + 1);
    if (!t.empty())
        GetStringTypeW(CT_CTYPE1, t.data(), (int)t.size(), types.data());
    auto blank = [&](size_t i) { return (types[i] & C1_SPACE) != 0; };
    // A line of keys and values: does a backslash continue it?
    auto continues = [&](size_t from, size_t eol) {
        bool quoted = false;
        size_t last = SIZE_MAX;
        for (size_t i = from; i < eol; ++i) {
            if (t[i] == L'"')
                quoted = !quoted;
            else if (t[i] == L';' && !quoted)
                break;
            if (!blank(i))
                last = quoted && t[i] != L'"' ? SIZE_MAX : i;
        }
        return last != SIZE_MAX && t[last] == L'\\';
    };
    bool inSection = false, continued = false;
    size_t start = 0;
    for (size_t pos = 0;;) {
        size_t eol = t.find(L'\n', pos);
        if (eol == std::wstring::npos)
            eol = t.size();
        bool more = false;
        if (continued) {
            more = continues(pos, eol);
        } else {
            start = pos;
            size_t q = pos;
            while (q < eol && blank(q))
                ++q;
            size_t open = std::wstring::npos;
            if (!inSection) {
                size_t semi = t.find(L';', pos), bracket = t.find(L'[', pos);
                if (bracket < eol && bracket < semi)
                    open = bracket;
            } else if (q < eol && t[q] == L'[') {
                open = q;
            } else if (q < eol && t[q] != L';') {
                more = continues(q, eol);
            }
            if (open != std::wstring::npos) {
                size_t close = t.find(L']', open);
                if (close >= eol || close - open - 1 > kSectionName) {
                    r.syntax = true;
                    return r;
                }
                inSection = true;
                r.headers++;
                r.headerChars += close - open - 1;
            }
        }
        if ((!more || eol >= t.size()) && eol - start >= kLineCut)
            r.cut = true;
        continued = more;
        if (eol >= t.size())
            return r;
        pos = eol + 1;
    }
}

bool NamesEqual(const std::wstring &a, const wchar_t *b)
{
    size_t n = wcslen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x -= L'a' - L'A';
        if (y >= L'a' && y <= L'z')
            y -= L'a' - L'A';
        if (x != y)
            return false;
    }
    return true;
}

// In the code page without a best fit: "?" for a character it lacks.
std::string Ansi(const std::wstring &w)
{
    bool utf8 = GetACP() == CP_UTF8;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, w.c_str(), (int)w.size(), NULL, 0,
                                utf8 ? NULL : "?", NULL);
    std::string a(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, w.c_str(), (int)w.size(), &a[0], n,
                            utf8 ? NULL : "?", NULL);
    return a;
}

struct Reader {
    HINF inf;
    std::string *why;
    size_t groups = 0, components = 0, entries = 0;

    bool Fail(const std::string &rule)
    {
        *why = rule;
        return false;
    }
    // Field i of the line, substituted, as SetupAPI hands it out.
    bool Field(INFCONTEXT *c, DWORD i, std::wstring *out)
    {
        std::vector<WCHAR> buf(MAX_INF_STRING_LENGTH + 2);
        if (!SetupGetStringFieldW(c, i, buf.data(), (DWORD)buf.size(), NULL))
            return false;
        *out = buf.data();
        return true;
    }
    // One value within its limit, in the code page's bytes.
    bool Value(INFCONTEXT *c, size_t fields, DWORD i, size_t limit, std::string *out)
    {
        std::wstring w;
        if (SetupGetFieldCount(c) != fields)
            return Fail("wrong number of fields");
        if (!Field(c, i, &w))
            return Fail("SetupAPI hands out no value");
        *out = Ansi(w);
        return out->size() <= limit || Fail("value over its limit");
    }
    // A line naming a section: one that exists (an empty one does).
    bool Section(INFCONTEXT *c, std::wstring *out)
    {
        std::string ansi;
        if (!Value(c, 1, 1, kSectionName, &ansi) || !Field(c, 1, out))
            return false;
        if (out->size() > kSectionName)
            return Fail("section name over its limit");
        return SetupGetLineCountW(inf, out->c_str()) >= 0 || Fail("names a section that does not exist");
    }
    // Walks the section's lines, each handed to line() with its key.
    template <typename F> bool Lines(const std::wstring &section, F line)
    {
        LONG n = SetupGetLineCountW(inf, section.c_str());
        for (LONG i = 0; i < n; ++i) {
            INFCONTEXT c;
            std::wstring key;
            if (!SetupGetLineByIndexW(inf, section.c_str(), i, &c))
                return Fail("SetupAPI loses a line");
            if (!Field(&c, 0, &key))
                return Fail("line without a key");
            if (!line(&c, key))
                return false;
        }
        return true;
    }

    bool ComponentSection(const std::wstring &section, Component *out)
    {
        bool seen[3] = {false, false, false};
        return Lines(section, [&](INFCONTEXT *c, const std::wstring &key) {
            const wchar_t *texts[] = {L"Key", L"Name", L"Description"};
            std::string *values[] = {&out->key, &out->name, &out->description};
            const size_t limits[] = {kKey, kName, kDescription};
            for (int i = 0; i < 3; ++i) {
                if (!NamesEqual(key, texts[i]))
                    continue;
                if (seen[i])
                    return Fail("key given more than once");
                seen[i] = true;
                return Value(c, 1, 1, limits[i], values[i]);
            }
            bool control = NamesEqual(key, L"Control"), library = NamesEqual(key, L"Library");
            bool file = NamesEqual(key, L"File");
            if (!control && !library && !file)
                return Fail("unknown key");
            if (++entries > kMaxEntries)
                return Fail("more entries than the model holds");
            std::string a, b;
            if (file) {
                if (!Value(c, 2, 1, kPath, &a) || !Value(c, 2, 2, kFileName, &b))
                    return false;
                out->files.push_back({a, b});
                return true;
            }
            if (!Value(c, 1, 1, kPath, &a))
                return false;
            (control ? out->controls : out->libraries).push_back(a);
            return true;
        });
    }

    // A section whose every line names a section by the one key it takes,
    // each line counted against its cap; read() reads the section named.
    template <typename F>
    bool Naming(const std::wstring &section, const wchar_t *key, size_t *count, size_t cap, const char *over, F read)
    {
        return Lines(section, [&](INFCONTEXT *c, const std::wstring &k) {
            std::wstring name;
            if (!NamesEqual(k, key))
                return Fail("unknown key");
            if (++*count > cap)
                return Fail(over);
            return Section(c, &name) && read(name);
        });
    }

    bool Model(oracle::Model *m)
    {
        bool product = false;
        bool ok = Lines(L"Setup", [&](INFCONTEXT *c, const std::wstring &key) {
            if (!NamesEqual(key, L"ProductKey"))
                return Fail("unknown key");
            if (product)
                return Fail("key given more than once");
            product = true;
            return Value(c, 1, 1, kProductKey, &m->productKey);
        });
        if (!ok)
            return false;
        if (!product)
            return Fail("no ProductKey in [Setup]");
        return Naming(L"Groups", L"Group", &groups, kMaxGroups, "more groups than the model holds",
                      [&](const std::wstring &group) {
                          m->groups.push_back(std::vector<Component>());
                          std::vector<Component> *out = &m->groups.back();
                          return Naming(group, L"Component", &components, kMaxComponents,
                                        "more components than the model holds", [&](const std::wstring &name) {
                                            out->push_back(Component());
                                            return ComponentSection(name, &out->back());
                                        });
                      });
    }
};

// Every field of every section as the parser holds it: none may reach the
// cut; and the string look-ups the fields outside [Strings] ask for, which
// SetupAPI makes by a walk over [Strings].
bool CheckFields(HINF inf, std::string *why)
{
    static GetRawField raw = (GetRawField)(void *)GetProcAddress(GetModuleHandleA("setupapi.dll"), "pSetupGetField");
    if (!raw) {
        *why = "setupapi.dll has no pSetupGetField";
        return false;
    }
    unsigned long long uses = 0, chars = 0;
    WCHAR section[kSectionName + 1];
    for (UINT s = 0; SetupEnumInfSectionsW(inf, s, section, kSectionName + 1, NULL); ++s) {
        bool strings = NamesEqual(section, L"Strings");
        LONG n = SetupGetLineCountW(inf, section);
        for (LONG i = 0; i < n; ++i) {
            INFCONTEXT c;
            if (!SetupGetLineByIndexW(inf, section, i, &c))
                continue;
            DWORD fields = SetupGetFieldCount(&c);
            for (DWORD f = 0; f <= fields; ++f) {
                const WCHAR *text = raw(&c, f);
                // A line of one value without "=" holds it once, as its key too.
                if (!text || (f == 0 && fields > 0 && text == raw(&c, 1)))
                    continue;
                size_t len = wcslen(text);
                if (len >= kFieldCut) {
                    *why = "field the parser would cut";
                    return false;
                }
                for (size_t open = std::wstring::npos, k = 0; !strings && k < len; ++k) {
                    if (text[k] != L'%')
                        continue;
                    if (open == std::wstring::npos) {
                        open = k;
                    } else {
                        uses += k > open + 1;
                        chars += k - open - 1;
                        open = std::wstring::npos;
                    }
                }
            }
        }
    }
    LONG lines = SetupGetLineCountW(inf, L"Strings");
    unsigned long long strings = lines > 0 ? (unsigned long long)lines : 0;
    if (uses * strings > kMaxLookups)
        *why = "more string look-ups than allowed";
    else if (chars * strings > kMaxLookupChars)
        *why = "more look-up characters than allowed";
    else
        return true;
    return false;
}

} // namespace

bool Load(const std::wstring &path, const std::string &bytes, Model *pModel, std::string *pWhy)
{
    *pModel = Model();
    bool utf16 = false;
    std::wstring text = Decode(bytes, &utf16);
    if (bytes.size() > (utf16 ? 2 * kMaxFileBytes : kMaxFileBytes)) {
        *pWhy = "file larger than the library reads";
        return false;
    }
    Lines lines = MeasureLines(text);
    if (lines.syntax) {
        *pWhy = "a section header SetupAPI refuses";
        return false;
    }
    if (lines.cut) {
        *pWhy = "line the parser may cut";
        return false;
    }
    if (lines.headers > kMaxSections) {
        *pWhy = "more sections than the library reads";
        return false;
    }
    if (lines.headerChars > kMaxSectionChars) {
        *pWhy = "more section-name characters than allowed";
        return false;
    }
    UINT errorLine = 0;
    HINF inf = SetupOpenInfFileW(path.c_str(), NULL, INF_STYLE_WIN4, &errorLine);
    if (inf == INVALID_HANDLE_VALUE) {
        *pWhy = "SetupAPI cannot open the file";
        return false;
    }
    Reader reader{inf, pWhy};
    bool loads = CheckFields(inf, pWhy) && reader.Model(pModel);
    SetupCloseInfFile(inf);
    if (!loads)
        *pModel = Model();
    return loads;
}

} // namespace oracle
