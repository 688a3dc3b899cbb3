// The loader of rdsetup_core: what it reports for a file it does not load.
#include "infcases.h"
#include "infmodel.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

using namespace inftest;

namespace {

// Holds one model and one report that the tests pass to the loader again and again. Both start out
// dirty, the model with the sample's groups and the report with a byte pattern, so a test can tell
// what the loader wrote or emptied from what was merely untouched.
class LibraryLoader : public InfFolderTest {
  protected:
    InfModel model;
    InfLoadError error;

    void SetUp() override
    {
        // First, because it makes the folder that Write and BadPaths need.
        InfFolderTest::SetUp();
        // A field the loader forgets to set keeps this pattern and fails the comparison, where
        // zeroed memory would pass for "no line" or "no error". The model cannot be filled this
        // way because it holds vectors.
        memset(&error, 0xBD, sizeof error);
        // Every case starts from a full model, to see it dropped.
        ASSERT_TRUE(InfLoadModel(SamplePath().c_str(), &model, NULL)) << SamplePath();
        // If the sample were empty, the later checks that a failed load drops the model would
        // prove nothing.
        ASSERT_EQ(model.groups.size(), 2u);
    }
};

::testing::AssertionResult IsEmpty(const InfModel &model)
{
    // Components and entries hang below the groups, so no groups means none of those either. The
    // message shows what was left behind.
    if (model.szProductKey[0] != '\0' || !model.groups.empty())
        return ::testing::AssertionFailure()
               << "product key \"" << model.szProductKey << "\", " << model.groups.size() << " groups";
    return ::testing::AssertionSuccess();
}

// Puts a report on one line for failure messages. It reads the text fields as terminated strings,
// so it may be used only after the loader has filled the report, not on the 0xBD pattern. The
// count and the limit are not part of it.
std::string Describe(const InfLoadError &e)
{
    return std::string(InfLoadRuleText(e.rule)) + " [" + e.szSection + "] line " + std::to_string(e.nLine) + " (kind " +
           std::to_string((int)e.lineKind) + ") field " + std::to_string(e.nField) + " item \"" + e.szItem +
           "\" error " + std::to_string(e.dwError);
}

TEST_F(LibraryLoader, ReportsTheRuleTheSectionAndTheLine)
{
    for (const BadInf &bad : BadInfs()) {
        SCOPED_TRACE(bad.name);
        // The row before has emptied the model, so it is filled again; otherwise only the first
        // row would test that a failure drops it.
        ASSERT_TRUE(InfLoadModel(SamplePath().c_str(), &model, NULL));
        memset(&error, 0xBD, sizeof error);
        // The loader gets a real file rather than text, so reading, size check and SetupAPI's own
        // parse all take part.
        EXPECT_FALSE(InfLoadModel(Write(bad.text).c_str(), &model, &error));
        EXPECT_TRUE(IsEmpty(model));
        // Set only now, after the load, because the trace is formatted at once and would otherwise
        // show the fill pattern. It adds the whole report to a failure of any check below.
        SCOPED_TRACE(Describe(error));
        EXPECT_EQ(error.rule, bad.rule) << "expected: " << InfLoadRuleText(bad.rule);
        EXPECT_EQ(std::string(error.szSection), bad.section);
        EXPECT_EQ(error.lineKind, bad.lineKind);
        EXPECT_EQ(error.nLine, bad.line);
        EXPECT_EQ(std::string(error.szItem), bad.item);
        EXPECT_EQ(error.nField, bad.field);
        // For the files of this table a system error comes only with SetupAPI's refusal. When the
        // file opens and a rule of the loader turns it down, the error must be 0, so that no
        // leftover code is shown to a user.
        if (bad.rule == INF_RULE_OPEN_FAILED)
            EXPECT_NE(error.dwError, 0u) << "SetupAPI's error";
        else
            EXPECT_EQ(error.dwError, 0u);
    }
}

// Paths are tried as they are, with nothing written first. Unlike the table of texts, each of
// these reports carries a system error, including those for a path that is refused as such.
TEST_F(LibraryLoader, ReportsPathsToNoLoadableFile)
{
    for (const BadPath &row : BadPaths(dir)) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(InfLoadModel(SamplePath().c_str(), &model, NULL));
        memset(&error, 0xBD, sizeof error);
        EXPECT_FALSE(InfLoadModel(row.path.c_str(), &model, &error));
        EXPECT_TRUE(IsEmpty(model));
        SCOPED_TRACE(Describe(error));
        EXPECT_EQ(error.rule, row.rule);
        // No file was read, so the report may name neither a section nor a line.
        EXPECT_EQ(std::string(error.szSection), "");
        EXPECT_EQ(error.lineKind, INF_LINE_NONE);
        EXPECT_EQ(error.nLine, 0u);
        // A row gives a code only where one is certain; 0 in the table asks for some error,
        // whichever it is.
        if (row.dwError)
            EXPECT_EQ(error.dwError, row.dwError);
        else
            EXPECT_NE(error.dwError, 0u);
    }

    EXPECT_FALSE(InfLoadModel(NULL, &model, &error));
    EXPECT_EQ(error.rule, INF_RULE_BAD_PATH);
    // The report is optional: a caller that only wants yes or no passes NULL, and the failure path
    // must not write through it.
    EXPECT_FALSE(InfLoadModel((dir + "\\absent.inf").c_str(), &model, NULL)) << "no report asked for";
}

TEST_F(LibraryLoader, LoadedModelHoldsEveryMentionAsWritten)
{
    // The two Group lines differ only in letter case and lead to the same section [Core]. That
    // section and its component are thus mentioned twice, and the model has to hold two full
    // groups rather than one shared or merged.
    EXPECT_TRUE(InfLoadModel(Write(Head() + "[Groups]\nGroup = core\nGroup = Core\n"
                                            "[Core]\nComponent = Core.Engine\n"
                                            "[Core.Engine]\nName = Engine\nFile = bin, e.ocx\n")
                                 .c_str(),
                             &model, &error));
    EXPECT_EQ(error.rule, INF_RULE_NONE);
    EXPECT_EQ(std::string(error.szSection), "");
    EXPECT_STREQ(model.szProductKey, "\\Software\\ZelvaneTests\\Library");
    // Four groups would mean that the load added to the sample's two instead of replacing them.
    ASSERT_EQ(model.groups.size(), 2u) << "the sample's groups replaced";
    // The name keeps the spelling of the Group line, not that of the header [Core] it was matched
    // with.
    EXPECT_STREQ(model.groups[0].szSection, "core") << "as the line names it";
    EXPECT_STREQ(model.groups[1].szSection, "Core");
    for (const InfGroup &group : model.groups) {
        ASSERT_EQ(group.components.size(), 1u);
        const InfComponent &c = group.components[0];
        EXPECT_STREQ(c.szSection, "Core.Engine");
        // The section has no Key line; a field that is not given reads as an empty string, not as
        // something left from the sample.
        EXPECT_STREQ(c.szKey, "");
        EXPECT_STREQ(c.szName, "Engine");
        EXPECT_EQ(c.nMark, 0);
        EXPECT_TRUE(c.controls.empty());
        ASSERT_EQ(c.files.size(), 1u);
        EXPECT_STREQ(c.files[0].szDirectory, "bin");
        EXPECT_STREQ(c.files[0].szName, "e.ocx");
    }
    // Each mention has its own component, so a change to one, such as to its nMark, does not show
    // in the other.
    EXPECT_NE(&model.groups[0].components[0], &model.groups[1].components[0]);

    // Clearing by hand must leave the same state as a failed load, so the same check serves both.
    InfClearModel(&model);
    EXPECT_TRUE(IsEmpty(model));
}

// What the parser would cut and what the model would hold: the report says how much.
TEST_F(LibraryLoader, ReportsHowLongAndHowMany)
{
    // Counts are the full totals, not the point where the cap was passed: 1000 times 1000 is
    // 1000000, and 20001 uses times 100 strings is 2000100. In the rows for entries the components
    // stay within their own cap, 5000 and 2000, so the later rule is reached. "Name = x ;" is 10
    // characters, which with 4086 letters makes 4096 without the line feed. The UTF-16 text is all
    // blanks, so its rule also shows that size is judged before the signature.
    const struct {
        const char *name;
        std::string text;
        InfLoadRule rule;
        ULONGLONG count, limit;
    } rows[] = {
        {"the cut File value", OneComponent("File = \"WINDIR\", \"" + CutFileName() + "\"\n[Strings]\ne = \"\"\n"),
         INF_RULE_FIELD_CUT, 526, INF_FIELD_CUT},
        {"a line of 4096", OneComponent("Name = x ;" + Letters(4096 - 10) + "\n"), INF_RULE_LINE_CUT, 4096,
         INF_LINE_CUT},
        {"1000 groups of 1000 components", Multiplied(1000, 1000, 0), INF_RULE_TOO_MANY_COMPONENTS, 1000000,
         INF_MAX_COMPONENTS},
        {"5000 components of 11 entries", Multiplied(1, 5000, 11), INF_RULE_TOO_MANY_ENTRIES, 55000, INF_MAX_ENTRIES},
        {"1000 groups of 2 components of 1000 entries", Multiplied(1000, 2, 1000), INF_RULE_TOO_MANY_ENTRIES, 2000000,
         INF_MAX_ENTRIES},
        {"20001 %name% times 100 strings", Lookups(20001, 100), INF_RULE_TOO_MANY_LOOKUPS, 2000100,
         INF_MAX_STRING_LOOKUPS},
        {"500001 characters of %name% times 100 strings", Lookups(20000, 100, 500001), INF_RULE_TOO_MANY_LOOKUP_CHARS,
         50000100, INF_MAX_LOOKUP_CHARS},
        {"section names of 120001 characters", HeaderChars(INF_MAX_SECTION_CHARS + 1), INF_RULE_TOO_MANY_SECTION_CHARS,
         120001, INF_MAX_SECTION_CHARS},
        {"5001 groups", GroupLines(5001), INF_RULE_TOO_MANY_GROUPS, 5001, INF_MAX_GROUPS},
        {"a file of 2000001 bytes", FileOf(2000001), INF_RULE_FILE_TOO_LARGE, 2000001, INF_MAX_FILE_BYTES},
        // Two bytes a character: a byte-order mark and 2,000,000 characters.
        {"a file of 4000002 bytes in UTF-16", Utf16File(std::wstring(2000000, L' ')), INF_RULE_FILE_TOO_LARGE, 4000002,
         INF_MAX_FILE_BYTES},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Filled again for each row, so a count or limit from the row before cannot pass for this
        // one's.
        memset(&error, 0xBD, sizeof error);
        EXPECT_FALSE(InfLoadModel(Write(row.text).c_str(), &model, &error));
        EXPECT_TRUE(IsEmpty(model));
        EXPECT_EQ(error.rule, row.rule) << Describe(error);
        // The wanted counts are written out as numbers, while the limits come from the constants
        // the loader's header gives.
        EXPECT_EQ(error.nCount, row.count);
        EXPECT_EQ(error.nLimit, row.limit);
    }
}

std::wstring Widened(const std::string &ascii)
{
    // Each byte becomes one wide character without any code page, which is right for ASCII only.
    // The builders' texts used here hold nothing else.
    return std::wstring(ascii.begin(), ascii.end());
}

::testing::AssertionResult Loads(const std::string &path, InfModel *pModel)
{
    // A report of its own, so that the fixture's is left as it was. Its content matters only when
    // the load fails and it goes into the message.
    InfLoadError e;
    if (!InfLoadModel(path.c_str(), pModel, &e))
        return ::testing::AssertionFailure() << "not loadable: " << Describe(e);
    return ::testing::AssertionSuccess();
}

// Counts what a component holds per mention, as the cap does: a section mentioned twice has its
// entries counted twice.
size_t Entries(const InfModel &model)
{
    size_t n = 0;
    for (const InfGroup &g : model.groups)
        for (const InfComponent &c : g.components)
            n += c.controls.size() + c.libraries.size() + c.files.size();
    return n;
}

TEST_F(LibraryLoader, LoadsAtEveryLimit)
{
    // The five headers of OneComponent and INF_MAX_SECTIONS - 5 more reach INF_MAX_SECTIONS in
    // all. The table of bad files goes one header beyond that.
    std::string sections;
    for (int i = 0; i < INF_MAX_SECTIONS - 5; ++i)
        sections += "[S" + std::to_string(i) + "]\n";
    // A byte-order mark is no character of the first line.
    const std::string longFirst =
        "[Version] ;" + Letters(4095 - 11, 'c') + "\n" + OneComponent("Name = x\n").substr(strlen("[Version]\n"));
    // Each row stands at the largest value that must still load; its counterpart one past the
    // limit is among the failing rows. In longFirst "[Version] ;" is 11 characters and 4084
    // letters make 4095, and a mark counted as a character would push it over. The UTF-16 file
    // takes 1,999,999 characters, as the mark uses two of the 4,000,000 bytes. "File = bin, a.txt
    // ;" is 19 characters, so 4076 letters fill that line.
    const struct {
        const char *name;
        std::string text;
        size_t components, entries;
    } rows[] = {
        {"a file of 2000000 bytes", FileOf(INF_MAX_FILE_BYTES), 1, 0},
        {"a file of 4000000 bytes in UTF-16", Utf16File(Widened(FileOf(INF_MAX_FILE_BYTES_UTF16 / 2 - 1))), 1, 0},
        {"5000 groups", GroupLines(INF_MAX_GROUPS), 0, 0},
        {"section names of 120000 characters", HeaderChars(INF_MAX_SECTION_CHARS), 0, 0},
        {"500000 characters of %name% times 100 strings", Lookups(20000, 100, 500000), 1, 0},
        {"a field of 510 in [Strings]", OneComponent("Name = x\n[Strings]\nLong = " + Letters(510) + "\n"), 1, 0},
        {"a key of 510", OneComponent("Name = x\n[Other]\n" + Letters(510) + " = x\n"), 1, 0},
        {"a line of 4095", OneComponent("File = bin, a.txt ;" + Letters(4095 - 19) + "\n"), 1, 1},
        {"a first line of 4095 after a UTF-16 byte-order mark", Utf16File(Widened(longFirst)), 1, 0},
        {"a first line of 4095 after a UTF-8 byte-order mark", "\xEF\xBB\xBF" + longFirst, 1, 0},
        {"5000 components of 10 entries, one section each", Multiplied(1, 5000, 10), 5000, 50000},
        {"a section header short of the cap", OneComponent("Name = x\n") + sections, 1, 0},
        {"20000 %name% times 100 strings", Lookups(20000, 100), 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Loads(Write(row.text), &model));
        // Counted over all groups and per mention: 5000 lines naming the one section [C] give 5000
        // components.
        size_t components = 0;
        for (const InfGroup &g : model.groups)
            components += g.components.size();
        EXPECT_EQ(components, row.components);
        EXPECT_EQ(Entries(model), row.entries);
    }
    // The groups in that row hold no components, so the loop could not tell 5000 groups from none.
    // The model now holds the last row's content, hence the second load.
    ASSERT_TRUE(Loads(Write(GroupLines(INF_MAX_GROUPS)), &model));
    EXPECT_EQ(model.groups.size(), (size_t)INF_MAX_GROUPS);
}

// Lengths count as the parser holds a field: quotes resolved, blanks at its
// ends and comments left out, before substitution.
TEST_F(LibraryLoader, MeasuresFieldsAsTheParserHoldsThem)
{
    // Inside a quoted value two quotes stand for one. The 1020 characters written here are
    // therefore a field of 510.
    std::string pairs510, pairs511;
    for (int i = 0; i < 510; ++i)
        pairs510 += "\"\"";
    pairs511 = pairs510 + "\"\"";
    // The limit is 510 characters. 255 + 1 + 255 and 300 + 211 both come to 511 and fail, while
    // 508 letters between two % signs are exactly 510 and pass. The written lines all stay well
    // below 4096 characters, so the rule for lines cannot answer in place of the one for fields.
    const struct {
        const char *name;
        std::string value;
        bool loads;
    } rows[] = {
        {"510 doubled quotes are 510 characters", "\"" + pairs510 + "\"", true},
        {"511 doubled quotes are 511", "\"" + pairs511 + "\"", false},
        {"blanks and a comment after 510 letters", Letters(510) + Letters(300, ' ') + "; " + Letters(300), true},
        {"blanks inside count", Letters(255) + " " + Letters(255), false},
        {"quoted parts join into one field", "\"" + Letters(300) + "\"" + Letters(211), false},
        {"a substitution counts as written", "%" + Letters(508) + "%", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = Write(OneComponent("Name = x\n[Strings]\nValue = " + row.value + "\n"));
        InfLoadError e;
        // Compared with FALSE first, because the loader returns a BOOL and the table holds a bool.
        EXPECT_EQ(InfLoadModel(path.c_str(), &model, &e) != FALSE, row.loads) << Describe(e);
        // A load that succeeds writes the report as well and sets the rule to none.
        EXPECT_EQ(e.rule, row.loads ? INF_RULE_NONE : INF_RULE_FIELD_CUT);
    }
}

// Ctrl-Z ends the file; a lone carriage return ends no line, not even a comment's.
TEST_F(LibraryLoader, ControlZAndLoneCarriageReturnAreTheParsers)
{
    // After the Ctrl-Z stand an unknown key and a header without its bracket. Either would refuse
    // the file if it were read, so a successful load shows that both were ignored.
    ASSERT_TRUE(Loads(Write(OneComponent("Name = x\n\x1A\nBogus = 1\n[Nowhere\n")), &model));
    ASSERT_EQ(model.groups.size(), 1u);
    EXPECT_STREQ(model.groups[0].components[0].szName, "x");

    // Were the carriage return a line end, Bogus would be an unknown key and the load would fail;
    // it has to remain part of the comment.
    ASSERT_TRUE(Loads(Write(OneComponent("Name = x ; a note\rBogus = 1\r\n")), &model));
    EXPECT_STREQ(model.groups[0].components[0].szName, "x");

    ASSERT_TRUE(Loads(Write(OneComponent("Name = x\rKey = \\K\n")), &model));
    // Without a comment the carriage return and all that follows become part of the name, up to
    // the line feed. The second equals sign starts no new key, so Key stays empty.
    EXPECT_STREQ(model.groups[0].components[0].szName, "x\rKey = \\K") << "one line";
    EXPECT_STREQ(model.groups[0].components[0].szKey, "");
}

// Keys and section names as SetupAPI compares them: ASCII letters without
// case, every other character as it is, so a look-alike is another name.
TEST_F(LibraryLoader, KeysAndSectionsAreComparedWide)
{
    // Converting such letters to a code page first can turn them into their plain look-alikes, and
    // the key would then match. In the last row an É taken for E would give a duplicate
    // Description instead of an unknown key. The first two items show a question mark where the
    // report, which is not wide, cannot hold the letter.
    const struct {
        const char *name;
        std::wstring body;
        InfLoadRule rule;
        const char *item;
    } rows[] = {
        {"a key with U+0101 is no Name", L"N\u0101me = x\r\n", INF_RULE_UNKNOWN_KEY, "N?me"},
        {"a key with U+0130 is no File", L"F\u0130le = bin, a.txt\r\n", INF_RULE_UNKNOWN_KEY, "F?le"},
        {"non-ASCII letters keep their case", L"Description = x\r\nD\u00c9SCRIPTION = y\r\n", INF_RULE_UNKNOWN_KEY, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Written out in wide characters, as the builders above make narrow text and the letters
        // under test must reach the file unchanged in UTF-16.
        std::wstring text = L"[Version]\r\nSignature = \"$Windows NT$\"\r\n[Setup]\r\nProductKey = \\S\r\n"
                            L"[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\n" +
                            row.body;
        EXPECT_FALSE(InfLoadModel(Write(Utf16File(text)).c_str(), &model, &error));
        EXPECT_EQ(error.rule, row.rule) << Describe(error);
        // A row with an empty item leaves the reported text unchecked; only its rule counts.
        if (*row.item) {
            EXPECT_STREQ(error.szItem, row.item);
        }
    }
}

// The checker's warnings: what reads otherwise on another machine.
TEST_F(LibraryLoader, NotesDirectoryIdsOutsidePathsAndLocaleStrings)
{
    // The text mixes what must be noted with what must not. %24%, %10% and "% 1%", blank included,
    // sit in values that are not paths and are noted. The doubled %% is a plain percent sign, the
    // ids in File and Control are in paths, and %Ten% is a named string, so none of these gives a
    // note.
    std::vector<InfNote> notes;
    ASSERT_TRUE(InfLoadModel(Write(Version() + "[Setup]\nProductKey = \"\\Software\\%24%\"\n"
                                               "[Groups]\nGroup = G\n[G]\nComponent = C\n[C]\n"
                                               "Key = \\K%Ten%\nName = \"%10%\"\nDescription = \"100%%, % 1%\"\n"
                                               "File = \"%11%\", \"a.txt\"\nControl = \"%10%\\x.ocx\"\n"
                                               "[Strings]\nTen = \"%10%\"\n[strings.0409]\nTen = zehn\n")
                                 .c_str(),
                             &model, &error, &notes))
        << Describe(error);
    // Fatal on purpose: the loop below runs over notes and uses the same index for the table of
    // four, so a longer list would read past its end.
    ASSERT_EQ(notes.size(), 4u);
    const struct {
        InfNoteKind kind;
        const char *section, *item, *text;
        UINT line;
    } expected[] = {
        {INF_NOTE_DIRECTORY_ID, "Setup", "ProductKey", "%24%", 4},
        {INF_NOTE_DIRECTORY_ID, "C", "Name", "%10%", 11},
        {INF_NOTE_DIRECTORY_ID, "C", "Description", "% 1%", 12},
        {INF_NOTE_LOCALE_STRINGS, "strings.0409", "", "", 0},
    };
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].kind, expected[i].kind);
        EXPECT_STREQ(notes[i].szSection, expected[i].section);
        EXPECT_STREQ(notes[i].szItem, expected[i].item);
        EXPECT_STREQ(notes[i].szText, expected[i].text);
        EXPECT_EQ(notes[i].nFileLine, expected[i].line);
    }
    // A %Ten% from [Strings] is the file's own, whatever it holds; paths are no concern here.
    EXPECT_STREQ(model.groups[0].components[0].szKey, "\\K%10%");

    // notes still holds the four entries from the load above, so this also shows that a failed
    // load empties the list it is given.
    EXPECT_FALSE(InfLoadModel(Write("[Setup]\n").c_str(), &model, &error, &notes));
    EXPECT_TRUE(notes.empty()) << "a file that does not load has no notes";
}

} // namespace
