// The program's resources, read from the built zlvuninst.exe: the one dialog
// template with every property of its controls, the manifest and the version
// information, and nothing else.
#include "run_fixture.h"

#include <cwchar>

using namespace zlvtest;

namespace {

// A cursor over the raw bytes of a dialog template. Each read moves p past its field, so the calls
// must follow the order of the fields in the template; a skipped or repeated read shifts
// everything after it.
struct Reader {
    const BYTE *p;
    WORD Word()
    {
        WORD w = *(const WORD *)p;
        p += 2;
        return w;
    }
    DWORD Dword()
    {
        DWORD d = *(const DWORD *)p;
        p += 4;
        return d;
    }
    // Positions and sizes are signed 16-bit values in a template.
    short Short() { return (short)Word(); }
    // A name or ordinal: "" for none, "#n" for an ordinal.
    std::string NameOrOrdinal()
    {
        // The first word is looked at without moving p, because in a plain name it is already the
        // first character, which String has to read. 0xFFFF marks an ordinal in the next word:
        // FFFF 0080 gives "#128".
        WORD first = *(const WORD *)p;
        if (first == 0) {
            p += 2;
            return "";
        }
        if (first == 0xFFFF) {
            p += 2;
            return "#" + std::to_string(Word());
        }
        return String();
    }
    std::string String()
    {
        const WCHAR *w = (const WCHAR *)p;
        size_t n = wcslen(w);
        // Steps over the text and its terminator at two bytes per character, so "OK" takes 6
        // bytes.
        p += (n + 1) * 2;
        char buf[512];
        // The length -1 converts the terminator too, so buf is a complete C string. A result of 0
        // means failure, for instance a text too long for buf, and gives "".
        int got = WideCharToMultiByte(CP_ACP, 0, w, -1, buf, sizeof buf, NULL, NULL);
        return got > 0 ? buf : "";
    }
    void AlignDword(const BYTE *base)
    {
        // Alignment counts from the start of the template, not from the address in memory: offset
        // 66 moves to 68, and 68 stays.
        while ((p - base) % 4)
            ++p;
    }
};

// The expected values of one control. The name is used for the failure trace and is not part of
// the template.
struct Item {
    const char *name;
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    const char *classOrdinal; // predefined class as its atom
    const char *className;
    const char *text;
};

std::string Lower(std::string s)
{
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast to unsigned char.
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::string ResourceId(LPCSTR id)
{
    // A numeric id is a small number held in the pointer itself. Reading it as a string would
    // access an invalid address, so it is told apart first and written as "#101".
    return IS_INTRESOURCE(id) ? "#" + std::to_string((ULONG_PTR)id) : std::string(id);
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR lp)
{
    // lp carries the address of the test's vector through all three callbacks. Each of them
    // returns TRUE, because FALSE would end the enumeration early.
    std::vector<std::string> *v = (std::vector<std::string> *)lp;
    v->push_back(ResourceId(type) + " " + ResourceId(name) + " " + std::to_string(language));
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR lp)
{
    EnumResourceLanguagesA(module, type, name, CollectLanguage, lp);
    return TRUE;
}

// The enumeration is nested: each type lists its names, each name its languages, and
// CollectLanguage at the bottom adds one line per resource.
BOOL CALLBACK CollectType(HMODULE module, LPSTR type, LONG_PTR lp)
{
    EnumResourceNamesA(module, type, CollectName, lp);
    return TRUE;
}

TEST(TemplateTest, DialogTemplateHasEveryPropertyAndControl)
{
    // Loaded as a data file, the program is mapped for reading its resources and none of its code
    // runs.
    HMODULE exe = LoadLibraryExA((BinDir() + "\\zlvuninst.exe").c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(exe != NULL);
    HRSRC res =
        FindResourceExA(exe, (LPCSTR)RT_DIALOG, MAKEINTRESOURCEA(101), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_TRUE(res != NULL) << "no dialog 101 in English (United States)";
    const BYTE *base = (const BYTE *)LockResource(LoadResource(exe, res));
    ASSERT_TRUE(base != NULL);
    Reader r = {base};

    // An extended template has 0xFFFF in its second word, where a plain one has the upper half of
    // the style. Its fields are laid out differently, so the reads below would be meaningless and
    // the test stops.
    ASSERT_NE(0xFFFF, ((const WORD *)base)[1]) << "extended template";
    EXPECT_EQ((DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT), r.Dword());
    EXPECT_EQ(0u, r.Dword()) << "extended style";
    WORD count = r.Word();
    EXPECT_EQ(5, count);
    EXPECT_EQ(0, r.Short());
    EXPECT_EQ(0, r.Short());
    EXPECT_EQ(314, r.Short());
    EXPECT_EQ(229, r.Short());
    EXPECT_EQ("", r.NameOrOrdinal()) << "menu";
    EXPECT_EQ("", r.NameOrOrdinal()) << "window class";
    EXPECT_EQ("Installed ZLV-Componets :", r.String());
    // The point size and the font name follow the title only because DS_SETFONT is in the style.
    EXPECT_EQ(8, r.Word());
    EXPECT_EQ("MS Sans Serif", r.String());

    // The rows stand in the order of the controls in the template, which is also the tab order.
    // They are matched by position.
    const Item items[] = {
        {"OK", BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 16, 198, 50, 14, IDOK, "#128", "button", "OK"},
        {"Cancel", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 249, 198, 50, 14, IDCANCEL, "#128", "button",
         "Cancel"},
        {"installation directory",
         ES_LEFT | ES_AUTOHSCROLL | WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_BORDER | WS_TABSTOP, 90, 13, 212, 15, 1001,
         "#129", "edit", ""},
        {"label", SS_LEFT | WS_CHILD | WS_VISIBLE | WS_GROUP, 7, 15, 79, 15, 0xFFFF, "#130", "static",
         "ZLV-Installtaintdirectory :"},
        {"component list",
         LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 20,
         41, 282, 141, 1000, "#131", "listbox", ""},
    };
    // The check of the count above does not stop the test, so the loop is bounded by both numbers:
    // neither the controls in the template nor the rows of the table may be overrun.
    for (WORD i = 0; i < count && i < 5; ++i) {
        const Item &want = items[i];
        SCOPED_TRACE(want.name);
        // Each control starts on a DWORD boundary, but the texts before it can end at any even
        // offset.
        r.AlignDword(base);
        EXPECT_EQ(want.style, r.Dword());
        EXPECT_EQ(0u, r.Dword()) << "extended style";
        EXPECT_EQ(want.x, r.Short());
        EXPECT_EQ(want.y, r.Short());
        EXPECT_EQ(want.cx, r.Short());
        EXPECT_EQ(want.cy, r.Short());
        EXPECT_EQ(want.id, r.Word());
        std::string cls = r.NameOrOrdinal();
        // A predefined class may be stored as its atom or by name, and both forms are accepted:
        // "#128" or "Button" in any case.
        EXPECT_TRUE(cls == want.classOrdinal || Lower(cls) == want.className) << cls;
        EXPECT_EQ(want.text, r.NameOrOrdinal());
        // A length of 0 means that no creation data follows, so the next control begins right
        // after the alignment.
        EXPECT_EQ(0, r.Word()) << "creation data";
    }

    // No icon "spintesticon", no menu "Menu": besides the dialog only the
    // version information (checked in tests/release) and the manifest, all in English (United States).
    std::vector<std::string> all;
    EnumResourceTypesA(exe, CollectType, (LONG_PTR)&all);
    // The types are 5 for a dialog, 16 for version information and 24 for a manifest. 1033 is
    // English (United States): sublanguage 1 shifted left by 10 bits, plus language 9. Any further
    // resource or language would add an entry and fail the comparison.
    EXPECT_EQ((std::vector<std::string>{"#5 #101 1033", "#16 #1 1033", "#24 #1 1033"}), all);
    // base and the reader point into the mapped file, so it is released only after the last read.
    FreeLibrary(exe);
}

} // namespace
