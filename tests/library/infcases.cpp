/*
 * Builds the INF texts, bad paths and per-test folders that the loader tests run on. The small
 * builders stack on one another: the signature block, then a [Setup], then one group with one
 * component, then a body, so the line on which a body starts is fixed. The sized builders stretch
 * such a text to an exact count of lines, characters, sections or bytes, so that a test can stand
 * right at a cap or one past it. The table of unloadable files pairs texts from both with the
 * exact report expected, and its line numbers hold only while the builders keep their line counts.
 * The fixture gives the running test a folder and writes the texts into it.
 */
#include "infcases.h"

#include "testlib.h"

#include <algorithm>

namespace inftest {

std::string SamplePath()
{
    return zlvtest::BinDir() + "\\samples\\zlsetup.inf";
}

// The dollar signs and quotes belong to the value. A row that needs a text to get past the
// signature check starts with this or with Head().
std::string Version()
{
    return "[Version]\n"
           "Signature = \"$Windows NT$\"\n";
}

std::string Head()
{
    return Version() + "[Setup]\n"
                       "ProductKey = \"\\Software\\ZelvaneTests\\Library\"\n";
}

std::string OneComponent(const std::string &body)
{
    return Head() + "[Groups]\nGroup = G\n[G]\nComponent = C\n[C]\n" + body;
}

std::string Letters(size_t n, char c)
{
    return std::string(n, c);
}

// Bytes are put together by hand, low byte first, so the result does not depend on a code page.
// Line feeds are taken as they come: a caller that wants carriage returns puts them in the text.
std::string Utf16File(const std::wstring &text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t ch : text) {
        // Masking before the cast keeps one byte of the 16-bit unit; a character outside the basic
        // plane passes as its two surrogates.
        bytes += (char)(ch & 0xFF);
        bytes += (char)((ch >> 8) & 0xFF);
    }
    return bytes;
}

std::string CutFileName()
{
    std::string name;
    // 167 times three characters is 501, "win.ini" brings it to 508 and one more "%e%" to 511. The
    // cut therefore falls right after a whole %e%, and the 15 characters of ".zelvane-backup" make
    // up the 526.
    for (int i = 0; i < 167; ++i)
        name += "%e%";
    return name + "win.ini%e%.zelvane-backup";
}

// The lines add up while the mentions multiply: 1000 groups and 1000 components take some 2000
// lines but stand for 1,000,000 components. This reaches the caps with a file far below the size
// cap.
std::string Multiplied(size_t groups, size_t components, size_t entries)
{
    std::string text = Head() + "[Groups]\n";
    for (size_t i = 0; i < groups; ++i)
        text += "Group = G\n";
    text += "[G]\n";
    for (size_t i = 0; i < components; ++i)
        text += "Component = C\n";
    text += "[C]\nKey = \\K\nName = Many\n";
    for (size_t i = 0; i < entries; ++i)
        text += "File = bin, f" + std::to_string(i) + ".txt\n";
    return text;
}

// A line of exactly n characters before its line feed: a File entry and a comment.
static std::string LineOf(size_t n)
{
    // These are 19 characters, so LineOf(4096) adds 4077 letters. n must be at least 19, because
    // the subtraction is unsigned and would wrap. The entry itself is short and valid, which
    // leaves the length of the line as the only fault.
    std::string line = "File = bin, a.txt ;";
    return line + Letters(n - line.size(), 'c') + "\n";
}

// The cap's components less one of 10 entries each, and one of 11: one
// entry over the cap.
static std::string ManyEntries()
{
    static_assert(INF_MAX_ENTRIES == 10 * INF_MAX_COMPONENTS, "ten entries per component fill the cap");
    // With a cap of 5000 components this gives 4999 times 10, or 49990 entries; the 11 of [D] make
    // 50001. Components stay at 5000, exactly their cap, so that the rule for entries is the one
    // to answer.
    std::string text = Multiplied(1, INF_MAX_COMPONENTS - 1, 10);
    // The new line goes in just before the header [C], which makes it the last line of [G].
    // Appended at the end it would land in [C], where Component is an unknown key.
    size_t at = text.find("[C]");
    text.insert(at, "Component = D\n");
    text += "[D]\n";
    for (int i = 0; i < 11; ++i)
        text += "File = bin, d" + std::to_string(i) + ".txt\n";
    return text;
}

std::string Repeat(const std::string &text, size_t n)
{
    std::string all;
    for (size_t i = 0; i < n; ++i)
        all += text;
    return all;
}

// The uses stand in [Other], which no group names, so they count towards the caps without being
// part of the model. uses must be at least 1, as it divides chars and is then lowered by one.
std::string Lookups(size_t uses, size_t strings, size_t chars)
{
    if (chars == 0)
        chars = uses;
    // The first name takes what does not divide evenly.
    std::string text = OneComponent("Name = x\n") + "[Other]\n";
    // For 20000 uses of 500001 characters the quotient is 25 and the remainder 1: the first name
    // has 26 letters and the other 19999 have 25, which adds up to 26 + 499975 = 500001.
    text += "a = %" + Letters(chars / uses + chars % uses, 's') + "%\n";
    text += Repeat("a = %" + Letters(chars / uses, 's') + "%\n", uses - 1) + "[Strings]\ns = x\n";
    // Starts at 1 because "s = x" is already the first string. With 100 strings the last line is
    // t99.
    for (size_t i = 1; i < strings; ++i)
        text += "t" + std::to_string(i) + " = y\n";
    return text;
}

// bytes must be larger than the opening text, or the last subtraction wraps. The filler is all
// comments, so the file's size is what a test sees and the model stays that of one component.
std::string FileOf(size_t bytes)
{
    std::string text = OneComponent("Name = x\n") + "[Notes]\n";
    const std::string line = ";" + Letters(998, 'n') + "\n";
    // Each filler line is 1000 bytes: a semicolon, 998 letters and a line feed. The strict
    // comparison leaves at least one byte over for the semicolon of the last line.
    while (text.size() + line.size() < bytes)
        text += line;
    // The rest is 1 to 1000 bytes, so this line too stays far below the limit for a line. It has
    // no line feed, and the length comes out exact.
    return text + ";" + Letters(bytes - text.size() - 1, 'n');
}

// Each line names the same empty section, so the number of groups grows while components and
// entries stay at zero.
std::string GroupLines(size_t groups)
{
    return Head() + "[Groups]\n" + Repeat("Group = E\n", groups) + "[E]\n";
}

std::string HeaderChars(size_t chars)
{
    // Version, Setup and Groups: 18 characters.
    std::string text = Head() + "[Groups]\n";
    size_t have = 18;
    // 245 letters and a five-digit number make a name of 250, below SetupAPI's limit for section
    // names, and the number keeps the names distinct. For 120000 characters the loop writes 479
    // headers and reaches 119768.
    for (size_t i = 0; have + 250 <= chars; ++i, have += 250)
        text += "[" + Letters(245, 'h') + std::to_string(10000 + i) + "]\n";
    // The remainder is less than 250, so it fits in one more name: 232 letters for 120000. When
    // nothing is left no header is added, since an empty name would be a different case.
    return have < chars ? text + "[" + Letters(chars - have, 'r') + "]\n" : text;
}

// Lines of the file: where a header appended to text stands.
static UINT LineAfter(const std::string &text)
{
    // Counts line feeds, so text has to end with one for the appended header to stand on a line of
    // its own.
    return (UINT)std::count(text.begin(), text.end(), '\n') + 1;
}

// n sections, [S1] to [Sn], each empty.
static std::string Sections(size_t n)
{
    std::string text;
    for (size_t i = 1; i <= n; ++i)
        text += "[S" + std::to_string(i) + "]\n";
    return text;
}

// A row gives the text, then the rule, section, kind of line, line, item and field that the loader
// must report. A text should break just the one rule its row names, or the order of the loader's
// checks would decide the result.
static std::vector<BadInf> MakeBadInfs()
{
    const InfLineKind NONE = INF_LINE_NONE, SECTION = INF_LINE_SECTION, FILE = INF_LINE_FILE;
    const std::string groups = Head() + "[Groups]\n";
    // Text added to this starts at entry 1 of [G]. Rows that name C, D or H have to bring those
    // sections themselves.
    const std::string group = groups + "Group = G\n[G]\n";
    return {
        // SetupAPI's own refusals: no parse, no signature (INF_STYLE_WIN4).
        {"no [Version] signature", "[Setup]\nProductKey = x\n[Groups]\n", INF_RULE_OPEN_FAILED, "", NONE, 0, "", 0},
        {"unknown signature", "[Version]\nSignature = \"$Zelvane$\"\n[Setup]\nProductKey = x\n", INF_RULE_OPEN_FAILED,
         "", NONE, 0, "", 0},
        {"unterminated section name", Head() + "[Groups\nGroup = G\n", INF_RULE_OPEN_FAILED, "", FILE, 5, "", 0},
        {"line before the first section", "Group = G\n" + Head(), INF_RULE_OPEN_FAILED, "", FILE, 1, "", 0},
        {"section name over SetupAPI's limit", Head() + "\n[" + Letters(256) + "]\n", INF_RULE_OPEN_FAILED, "", FILE, 6,
         "", 0},

        // [Setup]
        {"no [Setup]", Version() + "[Groups]\n", INF_RULE_NO_PRODUCT_KEY, "Setup", NONE, 0, "ProductKey", 0},
        {"[Setup] without ProductKey", Version() + "[Setup]\n[Groups]\n", INF_RULE_NO_PRODUCT_KEY, "Setup", NONE, 0,
         "ProductKey", 0},
        {"[Setup] with another key", Version() + "[Setup]\nProductKey = \"\\S\"\nProduct = x\n", INF_RULE_UNKNOWN_KEY,
         "Setup", SECTION, 2, "Product", 0},
        {"ProductKey twice, in other letter case", Head() + "productkey = \"\\Other\"\n", INF_RULE_DUPLICATE_KEY,
         "Setup", SECTION, 2, "productkey", 0},
        {"ProductKey with two fields", Version() + "[Setup]\nProductKey = \\Software\\A, B\n", INF_RULE_FIELD_COUNT,
         "Setup", SECTION, 1, "ProductKey", 0},
        {"ProductKey over 255", Version() + "[Setup]\nProductKey = " + Letters(256) + "\n", INF_RULE_TOO_LONG, "Setup",
         SECTION, 1, "ProductKey", 1},
        {"ProductKey over 255 once substituted",
         Version() + "[Setup]\nProductKey = \"%Half%%Half%\"\n[Strings]\nHalf = " + Letters(128) + "\n",
         INF_RULE_TOO_LONG, "Setup", SECTION, 1, "ProductKey", 1},
        {"[Setup] line with two values and no key", Version() + "[Setup]\n\\Software\\A, B\n", INF_RULE_NO_KEY, "Setup",
         SECTION, 1, "", 0},

        // [Groups]
        {"Group names a missing section", groups + "Group = G\nGroup = Missing\n[G]\n", INF_RULE_MISSING_SECTION,
         "Groups", SECTION, 2, "Missing", 0},
        {"misspelt Group", groups + "Group = G\nGruop = G\n[G]\n", INF_RULE_UNKNOWN_KEY, "Groups", SECTION, 2, "Gruop",
         0},
        {"[Groups] line with two values and no key", groups + "G, H\n[G]\n[H]\n", INF_RULE_NO_KEY, "Groups", SECTION, 1,
         "", 0},
        // One value without "=" is, to SetupAPI, its own key.
        {"bare section name in [Groups]", groups + "G\n[G]\n", INF_RULE_UNKNOWN_KEY, "Groups", SECTION, 1, "G", 0},
        {"Group with two fields", groups + "Group = G, H\n[G]\n[H]\n", INF_RULE_FIELD_COUNT, "Groups", SECTION, 1,
         "Group", 0},
        {"Group over the section-name limit", groups + "Group = " + Letters(256) + "\n", INF_RULE_TOO_LONG, "Groups",
         SECTION, 1, "Group", 1},

        // A group's section
        {"Component names a missing section", group + "Component = C\nComponent = Nope\n[C]\n",
         INF_RULE_MISSING_SECTION, "G", SECTION, 2, "Nope", 0},
        {"component key in a group section", group + "Component = C\nName = x\n[C]\n", INF_RULE_UNKNOWN_KEY, "G",
         SECTION, 2, "Name", 0},
        {"bare section name in a group section", group + "C\n[C]\n", INF_RULE_UNKNOWN_KEY, "G", SECTION, 1, "C", 0},
        {"group line with two values and no key", group + "C, D\n[C]\n[D]\n", INF_RULE_NO_KEY, "G", SECTION, 1, "", 0},
        {"Component with two fields", group + "Component = C, D\n[C]\n[D]\n", INF_RULE_FIELD_COUNT, "G", SECTION, 1,
         "Component", 0},
        {"Component over the section-name limit", group + "Component = " + Letters(256) + "\n", INF_RULE_TOO_LONG, "G",
         SECTION, 1, "Component", 1},

        // A component's section
        {"misspelt Name", OneComponent("Key = \\K\nNmae = x\n"), INF_RULE_UNKNOWN_KEY, "C", SECTION, 2, "Nmae", 0},
        {"group key in a component section", OneComponent("Component = C\n"), INF_RULE_UNKNOWN_KEY, "C", SECTION, 1,
         "Component", 0},
        {"Key twice", OneComponent("Key = \\A\nKey = \\B\n"), INF_RULE_DUPLICATE_KEY, "C", SECTION, 2, "Key", 0},
        {"Name twice, in other letter case", OneComponent("Name = A\nNAME = B\n"), INF_RULE_DUPLICATE_KEY, "C", SECTION,
         2, "NAME", 0},
        {"Description twice, the second empty", OneComponent("Description = A\nName = N\ndescription = \"\"\n"),
         INF_RULE_DUPLICATE_KEY, "C", SECTION, 3, "description", 0},
        {"Key with two fields", OneComponent("Key = \\A, \\B\n"), INF_RULE_FIELD_COUNT, "C", SECTION, 1, "Key", 0},
        {"Name with an unquoted comma", OneComponent("Name = Report, tools\n"), INF_RULE_FIELD_COUNT, "C", SECTION, 1,
         "Name", 0},
        {"Description with two fields", OneComponent("Description = a, b\n"), INF_RULE_FIELD_COUNT, "C", SECTION, 1,
         "Description", 0},
        {"Control with two fields", OneComponent("Control = bin\\a.ocx, bin\\b.ocx\n"), INF_RULE_FIELD_COUNT, "C",
         SECTION, 1, "Control", 0},
        {"Library with two fields", OneComponent("Library = bin\\a.dll, bin\\b.dll\n"), INF_RULE_FIELD_COUNT, "C",
         SECTION, 1, "Library", 0},
        {"File with one field", OneComponent("File = bin\n"), INF_RULE_FIELD_COUNT, "C", SECTION, 1, "File", 0},
        {"File with three fields", OneComponent("File = bin, a.dll, b.dll\n"), INF_RULE_FIELD_COUNT, "C", SECTION, 1,
         "File", 0},
        {"Key over 255", OneComponent("Key = " + Letters(256) + "\n"), INF_RULE_TOO_LONG, "C", SECTION, 1, "Key", 1},
        {"Name over 127", OneComponent("Name = " + Letters(128) + "\n"), INF_RULE_TOO_LONG, "C", SECTION, 1, "Name", 1},
        {"Description over 127", OneComponent("Description = " + Letters(128) + "\n"), INF_RULE_TOO_LONG, "C", SECTION,
         1, "Description", 1},
        {"Control over 259", OneComponent("Control = " + Letters(260) + "\n"), INF_RULE_TOO_LONG, "C", SECTION, 1,
         "Control", 1},
        {"Library over 259", OneComponent("Library = " + Letters(260) + "\n"), INF_RULE_TOO_LONG, "C", SECTION, 1,
         "Library", 1},
        {"File keyword over 259", OneComponent("File = " + Letters(260) + ", a.dll\n"), INF_RULE_TOO_LONG, "C", SECTION,
         1, "File", 1},
        {"File name over 63", OneComponent("File = bin, " + Letters(64) + "\n"), INF_RULE_TOO_LONG, "C", SECTION, 1,
         "File", 2},
        {"Name over 127 once substituted", OneComponent("Name = \"%Long%\"\n[Strings]\nLong = " + Letters(128) + "\n"),
         INF_RULE_TOO_LONG, "C", SECTION, 1, "Name", 1},
        {"component line with two values and no key", OneComponent("Key = \\K\n\"bin\", \"a.dll\"\n"), INF_RULE_NO_KEY,
         "C", SECTION, 2, "", 0},
        {"lines counted as SetupAPI holds them", OneComponent("; note\n\nKey = \\K\n\n; more\nBogus = 1\n"),
         INF_RULE_UNKNOWN_KEY, "C", SECTION, 2, "Bogus", 0},

        // What SetupAPI's parser would cut, as written, before substitution:
        // lines 1 to 9 are OneComponent's, so its body starts at line 10.
        {"File value of 526 characters that the parser cuts to win.ini",
         OneComponent("File = \"WINDIR\", \"" + CutFileName() + "\"\n[Strings]\ne = \"\"\n"), INF_RULE_FIELD_CUT, "C",
         FILE, 10, "File", 2},
        {"field of 511 characters in [Strings], used or not",
         OneComponent("Name = x\n") + "[Strings]\nLong = " + Letters(511) + "\n", INF_RULE_FIELD_CUT, "Strings", FILE,
         12, "Long", 1},
        {"key of 511 characters", OneComponent(Letters(511) + " = x\n"), INF_RULE_FIELD_CUT, "C", FILE, 10, "", 0},
        {"field of 511 characters over a continued line",
         OneComponent("Name = x\nDescription = " + Letters(300) + "\\\n  " + Letters(211) + "\n"), INF_RULE_FIELD_CUT,
         "C", FILE, 11, "Description", 1},
        {"line of 4096 characters", OneComponent("Name = x\n" + LineOf(4096)), INF_RULE_LINE_CUT, "C", FILE, 11, "", 0},
        // Each part is shorter; a comment after the backslash still continues the line.
        {"line of 4096 characters over a continuation",
         OneComponent("File = bin, \\ ;" + Letters(2500) + "\na.txt ;" + Letters(2000) + "\n"), INF_RULE_LINE_CUT, "C",
         FILE, 10, "", 0},
        {"Ctrl-Z ends the file before [Setup]", Version() + "\x1A[Setup]\nProductKey = \\S\n", INF_RULE_NO_PRODUCT_KEY,
         "Setup", NONE, 0, "ProductKey", 0},

        // The model's cap, each mention counted.
        {"one component over the cap", Multiplied(1, INF_MAX_COMPONENTS + 1, 1), INF_RULE_TOO_MANY_COMPONENTS, "Groups",
         NONE, 0, "", 0},
        {"1000 groups of 1000 components", Multiplied(1000, 1000, 0), INF_RULE_TOO_MANY_COMPONENTS, "Groups", NONE, 0,
         "", 0},
        {"50001 entries in 5000 components", ManyEntries(), INF_RULE_TOO_MANY_ENTRIES, "Groups", NONE, 0, "", 0},
        {"6001 sections", OneComponent("Name = x\n") + Sections(5996), INF_RULE_TOO_MANY_SECTIONS, "S5996", FILE,
         10 + 5996, "", 0},
        {"one section's header written 5997 times", OneComponent("Name = x\n") + Repeat("[S]\n", 5997),
         INF_RULE_TOO_MANY_SECTIONS, "S", FILE, 10 + 5996, "", 0},
        {"20001 %name% times 100 strings", Lookups(20001, 100), INF_RULE_TOO_MANY_LOOKUPS, "Strings", NONE, 0, "", 0},
        {"500001 characters of %name% times 100 strings", Lookups(20000, 100, 500001), INF_RULE_TOO_MANY_LOOKUP_CHARS,
         "Strings", NONE, 0, "", 0},
        {"section names of 120001 characters", HeaderChars(INF_MAX_SECTION_CHARS) + "[x]\n",
         INF_RULE_TOO_MANY_SECTION_CHARS, "x", FILE, LineAfter(HeaderChars(INF_MAX_SECTION_CHARS)), "", 0},
        {"5001 groups", GroupLines(INF_MAX_GROUPS + 1), INF_RULE_TOO_MANY_GROUPS, "Groups", NONE, 0, "", 0},
        {"a file of 2000001 bytes", FileOf(INF_MAX_FILE_BYTES + 1), INF_RULE_FILE_TOO_LARGE, "", NONE, 0, "", 0},

        // What the file as a whole can be.
        {"an empty file", " ", INF_RULE_OPEN_FAILED, "", NONE, 0, "", 0},
        {"not an INF at all", "\x01\x02\x03 MZ\x90 [[[ ]]] ==\n\x7f\xfe", INF_RULE_OPEN_FAILED, "", FILE, 1, "", 0},
        {"ProductKey again in a second [Setup]", Head() + "[Groups]\n[Setup]\nProductKey = \"\\Other\"\n",
         INF_RULE_DUPLICATE_KEY, "Setup", SECTION, 2, "ProductKey", 0},

        {"fault in the second group's component",
         groups + "Group = G\nGroup = H\n[G]\nComponent = C\n[H]\nComponent = D\n[C]\nName = fine\n"
                  "[D]\nName = fine\nFile = only\n",
         INF_RULE_FIELD_COUNT, "D", SECTION, 2, "File", 0},
    };
}

const std::vector<BadInf> &BadInfs()
{
    // Built on the first call and kept until the program ends, so the reference stays valid.
    // Several rows are megabytes long, which is why the table is not returned by value.
    static const std::vector<BadInf> cases = MakeBadInfs();
    return cases;
}

// dir has to exist and be fresh, since the "absent" rows rely on nothing of that name being there.
// The two missing rows differ in what is missing, the file or its parent folder, and Windows has
// an error code for each.
std::vector<BadPath> BadPaths(const std::string &dir)
{
    // The folder bears the .inf ending so that only its being a folder can keep it from loading.
    CreateDirectoryA((dir + "\\folder.inf").c_str(), NULL);
    return {
        {"missing file", dir + "\\absent.inf", INF_RULE_FILE_MISSING, ERROR_FILE_NOT_FOUND},
        {"missing folder", dir + "\\absent\\zlsetup.inf", INF_RULE_FILE_MISSING, ERROR_PATH_NOT_FOUND},
        {"a folder", dir + "\\folder.inf", INF_RULE_OPEN_FAILED, 0},
        {"empty path", "", INF_RULE_BAD_PATH, 0},
        {"over MAX_PATH", dir + "\\" + Letters(300) + ".inf", INF_RULE_BAD_PATH, 0},
    };
}

void InfFolderTest::SetUp()
{
    // Suite and test name together make the folder's name, so two tests do not share one.
    // GoogleTest knows the current test only while it runs, so this belongs in SetUp and not in a
    // constructor of a static object.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = zlvtest::MakeTestFolder(std::string("library\\") + info->test_suite_name() + "." + info->name());
    // A fatal failure here keeps GoogleTest from running the test body, which would otherwise
    // write to a folder that does not exist.
    ASSERT_TRUE(zlvtest::IsDirectory(dir)) << dir;
}

void InfFolderTest::TearDown()
{
    zlvtest::WipeFolder(dir);
}

// Loops over a table call this with the default name, so a row's text takes the place of the one
// before it.
std::string InfFolderTest::Write(const std::string &text, const std::string &name)
{
    std::string path = dir + "\\" + name;
    // An ASSERT would not compile here, as it returns without a value. On failure the path is
    // still returned, and the caller's own checks go on.
    EXPECT_TRUE(zlvtest::WriteTextFile(path, text)) << path;
    return path;
}

} // namespace inftest
