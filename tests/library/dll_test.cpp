// rdsetup.dll as the program sees it: through its ordinal imports.
#include "infcases.h"
#include "setupinfo.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace inftest;

namespace {

// Calls a getter on a buffer with room past its size, all marker bytes, and
// returns what it left; a write past the size or a missing terminator fails.
std::string Get(void (*getter)(char *), size_t cb)
{
    // The marker is not zero, so a getter that writes nothing leaves no terminator for the search
    // below to find. The 32 bytes behind the size are the guard: for a size of 64, bytes 64 to 95
    // must still be 0xBD afterwards.
    std::vector<char> buf(cb + 32, (char)0xBD);
    getter(buf.data());
    for (size_t i = cb; i < buf.size(); ++i) {
        if ((unsigned char)buf[i] != 0xBD) {
            // Reports the first overwritten guard byte only; the loop then stops, so a long
            // overrun gives one failure instead of up to 32.
            ADD_FAILURE() << "byte " << i << " written, past the size " << cb;
            break;
        }
    }
    const char *begin = buf.data();
    // The search covers only the getter's own size, so a terminator that landed in the guard does
    // not count as one.
    const char *end = (const char *)memchr(begin, '\0', cb);
    if (!end) {
        ADD_FAILURE() << "no terminator within " << cb << " bytes";
        // ADD_FAILURE lets the test go on, so a value has to be returned; this text equals none
        // that the tests expect, and building the string from the unterminated buffer is avoided.
        return "<unterminated>";
    }
    return std::string(begin, end);
}

// This and the wrappers below pair each getter with the INF_CB_ size of its own buffer. The pair
// must match: with a larger size, Get would accept a write past the real one.
std::string ProductKey()
{
    return Get(InfGetProductKey, INF_CB_PRODUCT_KEY);
}
std::string ComponentKey()
{
    return Get(InfGetComponentKey, INF_CB_COMPONENT_KEY);
}
std::string Name()
{
    return Get(InfGetComponentName, INF_CB_NAME);
}
std::string Description()
{
    return Get(InfGetComponentDescription, INF_CB_DESCRIPTION);
}
std::string ControlPath()
{
    return Get(InfGetControlPath, INF_CB_CONTROL_PATH);
}
std::string LibraryPath()
{
    return Get(InfGetLibraryPath, INF_CB_LIBRARY_PATH);
}
std::string FileDirectory()
{
    return Get(InfGetFileDirectory, INF_CB_FILE_DIR);
}
std::string FileName()
{
    return Get(InfGetFileName, INF_CB_FILE_NAME);
}

// A whole walk as the removal makes it, written down line by line.
std::string Walk()
{
    std::string out;
    // Starts from the first group wherever the caller left the cursors. The walk itself leaves
    // them past the last group, so a test that goes on stepping afterwards has to rewind first.
    InfRewind();
    while (InfNextGroup()) {
        // Written before any component is asked for, so a group without components still shows up
        // as a bare "group" line.
        out += "group\n";
        while (InfNextComponent()) {
            // An empty value leaves its place between the bars empty: a component with no key,
            // name or description reads "   |  |  | mark 0", the two spaces of indent followed by
            // the bar's own space.
            out += "  " + ComponentKey() + " | " + Name() + " | " + Description() + " | mark " +
                   std::to_string(InfGetComponentMark()) + "\n";
            // Controls, libraries and files come out list by list, whatever order their lines had
            // in the section. The text therefore shows the order within a list but not between
            // lists.
            while (InfNextControl())
                out += "    control " + ControlPath() + "\n";
            while (InfNextLibrary())
                out += "    library " + LibraryPath() + "\n";
            while (InfNextFile()) {
                std::string dir = FileDirectory();
                out += "    file " + dir + " | " + FileName() + "\n";
            }
        }
    }
    return out;
}

// Sets the marks of the components in walk order.
void MarkInWalkOrder(const std::vector<int> &marks)
{
    // Counts the marks given out and runs on across groups: {99, 0, 7} on the sample marks Engine
    // 99 and Viewer 0 in the first group and Report tools 7 in the second.
    size_t i = 0;
    InfRewind();
    while (InfNextGroup())
        while (InfNextComponent() && i < marks.size())
            InfSetComponentMark(marks[i++]);
    // Catches a model with too few components. Components beyond the end of the list are not
    // reported and keep the mark they had.
    EXPECT_EQ(i, marks.size()) << "fewer components than marks";
}

::testing::AssertionResult ModelIsEmpty()
{
    // The product key is checked first because it can be read without moving a cursor. The checks
    // after it rewind, so the caller's position is lost.
    if (!ProductKey().empty())
        return ::testing::AssertionFailure() << "product key \"" << ProductKey() << "\" left";
    InfRewind();
    if (InfNextGroup())
        return ::testing::AssertionFailure() << "a group left";
    // With no group to enter, stepping to a component must fail and the component getters must
    // give their empty values; a component still current from an earlier load would show here.
    if (InfNextComponent() || !ComponentKey().empty() || InfGetComponentMark() != 0)
        return ::testing::AssertionFailure() << "a component left";
    return ::testing::AssertionSuccess();
}

// The sample file as Walk() spells it right after loading, with every mark 0. Tests compare
// against it both for the content and to show that no mark has been set, so a change to the sample
// file must be repeated here.
const char kSampleWalk[] = "group\n"
                           "  \\Components\\Engine | Engine | Calculation engine | mark 0\n"
                           "    control bin\\engine.ocx\n"
                           "    library bin\\zlcore.dll\n"
                           "    file bin | engine.ocx\n"
                           "    file bin | zlcore.dll\n"
                           "    file WINSYSDIR | zlhelp32.dll\n"
                           "    file WINDIR | zelvane.ini\n"
                           "    file WINSYSDIR | msvcrt.dll\n"
                           "  \\Components\\Viewer | Viewer | Report viewer | mark 0\n"
                           "    control ZLVRMWRK\\bin\\VSVIEW32.ocx\n"
                           "    file ZLVRMWRK\\bin | VSVIEW32.ocx\n"
                           "group\n"
                           "  \\Components\\Report | Report tools |  | mark 0\n"
                           "    file tools | report.exe\n";

class LibraryDll : public InfFolderTest {
  protected:
    // A failed ASSERT_ in a helper returns from the helper only; the calling test carries on and
    // then fails at its own checks.
    void OpenSample() { ASSERT_NE(InfOpen(SamplePath().c_str()), INF_OPEN_FAILED) << SamplePath(); }
    void Open(const std::string &text) { ASSERT_NE(InfOpen(Write(text).c_str()), INF_OPEN_FAILED) << text; }
};

TEST_F(LibraryDll, SampleWalksInFileOrder)
{
    OpenSample();
    EXPECT_EQ(ProductKey(), "\\Software\\Korvath\\Zelvane 1.0");
    EXPECT_EQ(Walk(), kSampleWalk);
    // Shows that walking uses nothing up: after the rewind, groups, components and all three lists
    // start over and give the same text.
    EXPECT_EQ(Walk(), kSampleWalk) << "a second walk after InfRewind";
}

TEST_F(LibraryDll, EntriesKeepTheirOrderWithinEachList)
{
    // The groups follow the lines of [Groups], not the place of their sections in the file: Third
    // comes first although [First] stands above it. In [Mixed] the three kinds of entry alternate,
    // and Key comes last, to show that neither mixing nor position disturbs a list's order.
    Open(Head() + "[Groups]\nGroup = Third\nGroup = Empty\nGroup = First\n"
                  "[First]\nComponent = Bare\n[Empty]\n"
                  "[Third]\nComponent = Mixed\nComponent = Bare\n"
                  "[Mixed]\n"
                  "File = d1, f1\nControl = c1\nLibrary = l1\nName = Mixed\n"
                  "File = d2, f2\nControl = c2\nLibrary = l2\nKey = \\K\n"
                  "[Bare]\n");
    EXPECT_EQ(Walk(), "group\n"
                      "  \\K | Mixed |  | mark 0\n"
                      "    control c1\n    control c2\n"
                      "    library l1\n    library l2\n"
                      "    file d1 | f1\n    file d2 | f2\n"
                      "   |  |  | mark 0\n"
                      "group\n"
                      "group\n"
                      "   |  |  | mark 0\n");
}

TEST_F(LibraryDll, FileWithoutGroupsIsAnEmptyModel)
{
    // A missing [Groups] section and one without lines both load successfully and give no groups;
    // only the product key is there to read.
    Open(Head());
    EXPECT_EQ(ProductKey(), "\\Software\\ZelvaneTests\\Library");
    EXPECT_EQ(Walk(), "");
    Open(Head() + "[Groups]\n");
    EXPECT_EQ(Walk(), "");
}

TEST_F(LibraryDll, EmptyValuesAreEmptyStrings)
{
    // SetupAPI reads "Name =" as one empty field, like Name = "".
    Open(OneComponent("Key =\nName =\nDescription = \"\"\nFile = bin, a.dll\n"));
    EXPECT_EQ(Walk(), "group\n   |  |  | mark 0\n    file bin | a.dll\n");
}

TEST_F(LibraryDll, NextGroupPutsTheComponentsBeforeTheFirst)
{
    OpenSample();
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent());
    ASSERT_TRUE(InfNextComponent());
    EXPECT_EQ(ComponentKey(), "\\Components\\Viewer");
    // Moves on while Viewer is still current, so a component cursor carried over from the first
    // group would show in the next check.
    ASSERT_TRUE(InfNextGroup());
    EXPECT_EQ(ComponentKey(), "") << "no component is current in a group just entered";
    ASSERT_TRUE(InfNextComponent());
    EXPECT_EQ(ComponentKey(), "\\Components\\Report");

    // Run a group's components out, then enter it again.
    InfRewind();
    ASSERT_TRUE(InfNextGroup());
    // Leaves the component cursor at the end of the group. If entering the group did not set it
    // back, the InfNextComponent after the rewind would return false.
    while (InfNextComponent())
        ;
    InfRewind();
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent());
    EXPECT_EQ(ComponentKey(), "\\Components\\Engine");
}

TEST_F(LibraryDll, NextComponentPutsTheEntriesBeforeTheFirst)
{
    OpenSample();
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent()); // Engine
    ASSERT_TRUE(InfNextControl());
    EXPECT_FALSE(InfNextControl());
    // The lists have a cursor each: running out of controls leaves libraries and files at their start.
    ASSERT_TRUE(InfNextLibrary());
    EXPECT_EQ(LibraryPath(), "bin\\zlcore.dll");
    // Engine's files begin bin, bin, WINSYSDIR, so three steps stop in the middle of its five.
    // Controls are now run out and files half walked, two different states that entering Viewer
    // has to reset.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(InfNextFile());
    EXPECT_EQ(FileDirectory(), "WINSYSDIR");

    ASSERT_TRUE(InfNextComponent()); // Viewer
    EXPECT_EQ(ControlPath(), "") << "no control is current in a component just entered";
    EXPECT_EQ(FileName(), "");
    ASSERT_TRUE(InfNextControl());
    EXPECT_EQ(ControlPath(), "ZLVRMWRK\\bin\\VSVIEW32.ocx");
    ASSERT_TRUE(InfNextFile());
    EXPECT_EQ(FileDirectory(), "ZLVRMWRK\\bin");
    // Viewer has no libraries; a list or cursor left over from Engine would return true here.
    EXPECT_FALSE(InfNextLibrary());

    // Engine again, entered anew: every list from its first entry.
    InfRewind();
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent());
    ASSERT_TRUE(InfNextControl());
    EXPECT_EQ(ControlPath(), "bin\\engine.ocx");
    ASSERT_TRUE(InfNextLibrary());
    EXPECT_EQ(LibraryPath(), "bin\\zlcore.dll");
    ASSERT_TRUE(InfNextFile());
    EXPECT_EQ(FileDirectory(), "bin");
    EXPECT_EQ(FileName(), "engine.ocx");
}

TEST_F(LibraryDll, NoCurrentItemGivesEmptyStringsAndNoMark)
{
    OpenSample();
    // Holds whenever no component is current, whatever the reason, and is run at each such
    // position below. It only calls steps that must fail, so it leaves the position as it found
    // it.
    auto expectNoComponent = [](const char *where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(ComponentKey(), "");
        EXPECT_EQ(Name(), "");
        EXPECT_EQ(Description(), "");
        EXPECT_EQ(InfGetComponentMark(), 0);
        // The proof comes at the end of the test, where the walk must still show mark 0 for every
        // component.
        InfSetComponentMark(99); // stored nowhere
        EXPECT_FALSE(InfNextControl());
        EXPECT_FALSE(InfNextLibrary());
        EXPECT_FALSE(InfNextFile());
        EXPECT_EQ(ControlPath(), "");
        EXPECT_EQ(LibraryPath(), "");
        EXPECT_EQ(FileDirectory(), "");
        EXPECT_EQ(FileName(), "");
    };

    expectNoComponent("after InfOpen");
    // InfOpen leaves the cursor before the first group, not on it, so a component step has nothing
    // to step through.
    EXPECT_FALSE(InfNextComponent()) << "no group is current yet";
    expectNoComponent("before the first group");
    ASSERT_TRUE(InfNextGroup());
    expectNoComponent("in a group before its first component");

    ASSERT_TRUE(InfNextComponent());
    // Once the step has returned false, the getter must give an empty string rather than go on
    // returning the last entry. The same is checked for libraries and files.
    while (InfNextControl())
        ;
    EXPECT_EQ(ControlPath(), "");
    while (InfNextLibrary())
        ;
    EXPECT_EQ(LibraryPath(), "");
    while (InfNextFile())
        ;
    EXPECT_EQ(FileDirectory(), "");
    EXPECT_EQ(FileName(), "");
    EXPECT_NE(ComponentKey(), "") << "the component stays current";

    // Runs from Engine past Viewer. The group stays current while no component is, a different
    // state from the one before the first component.
    while (InfNextComponent())
        ;
    expectNoComponent("after the group's last component");
    EXPECT_FALSE(InfNextComponent()) << "stays at the end";

    while (InfNextGroup())
        ;
    // The end is a resting position: further steps keep failing until InfRewind, which Walk()
    // calls below.
    EXPECT_FALSE(InfNextGroup()) << "no wrap to the first group";
    expectNoComponent("after the last group");
    EXPECT_FALSE(InfNextComponent());

    EXPECT_EQ(ProductKey(), "\\Software\\Korvath\\Zelvane 1.0") << "the product key needs no cursor";
    EXPECT_EQ(Walk(), kSampleWalk) << "no mark landed anywhere";
}

TEST_F(LibraryDll, MarksOutliveRewindsAndStayOnTheirComponent)
{
    OpenSample();
    MarkInWalkOrder({99, 0, 7});
    std::string marked = Walk();
    // Each search text holds the component's name next to its mark, so a right number on the wrong
    // component does not pass.
    EXPECT_NE(marked.find("Engine | Calculation engine | mark 99\n"), std::string::npos) << marked;
    EXPECT_NE(marked.find("Viewer | Report viewer | mark 0\n"), std::string::npos) << marked;
    EXPECT_NE(marked.find("Report tools |  | mark 7\n"), std::string::npos) << marked;
    EXPECT_EQ(Walk(), marked) << "a later walk reads the same marks";

    // The current component keeps its mark while its entries are walked.
    InfRewind();
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent());
    while (InfNextFile())
        ;
    EXPECT_EQ(InfGetComponentMark(), 99);
    // A mark is a plain signed number: it replaces the earlier one and comes back unchanged even
    // when negative.
    InfSetComponentMark(-5);
    EXPECT_EQ(InfGetComponentMark(), -5);

    // Opens the same file again. Marks belong to the loaded model, so loading it anew sets them
    // back to 0.
    OpenSample();
    EXPECT_EQ(Walk(), kSampleWalk) << "a new load starts without marks";
}

TEST_F(LibraryDll, EachMentionOfASectionIsAnItemOfItsOwn)
{
    // Group A is listed twice and names C twice, and B names it once: 2 + 1 + 2 = 5 components,
    // all read from the one section [C].
    Open(Head() + "[Groups]\nGroup = A\nGroup = B\nGroup = A\n"
                  "[A]\nComponent = C\nComponent = C\n[B]\nComponent = C\n"
                  "[C]\nName = Shared\nFile = bin, s.dll\n");
    // Five different marks tell the items apart. If components of the same section shared one
    // item, the last mark set, 5, would appear on all of them.
    MarkInWalkOrder({1, 2, 3, 4, 5});
    EXPECT_EQ(Walk(), "group\n"
                      "   | Shared |  | mark 1\n    file bin | s.dll\n"
                      "   | Shared |  | mark 2\n    file bin | s.dll\n"
                      "group\n"
                      "   | Shared |  | mark 3\n    file bin | s.dll\n"
                      "group\n"
                      "   | Shared |  | mark 4\n    file bin | s.dll\n"
                      "   | Shared |  | mark 5\n    file bin | s.dll\n");
}

TEST_F(LibraryDll, ValuesAtTheirLimitsComeBackWhole)
{
    // The backslash counts towards the limit: 1 + 254 = 255 for both keys. The paths have 259
    // characters, the name 127 and the file name 63. The local dir hides the folder of that name
    // which other tests here use.
    const std::string productKey = "\\" + Letters(254, 'p'), key = "\\" + Letters(254, 'k'), name = Letters(127, 'n'),
                      control = Letters(259, 'c'), library = Letters(259, 'l'), dir = Letters(259, 'd'),
                      file = Letters(63, 'f');
    // The description's limit holds after substitution too.
    const std::string description = Letters(100, 'x') + Letters(27, 'y');
    // The description is only 8 characters as written, %D1%%D2%, and grows to 100 + 27 = 127. The
    // two percent signs in the middle close one string name and open the next; they do not stand
    // for a literal percent sign here.
    Open(Version() + "[Setup]\nProductKey = " + productKey + "\n[Groups]\nGroup = G\n[G]\nComponent = C\n[C]\n" +
         "Key = " + key + "\nName = " + name + "\nDescription = \"%D1%%D2%\"\nControl = " + control +
         "\nLibrary = " + library + "\nFile = " + dir + ", " + file + "\n[Strings]\nD1 = " + Letters(100, 'x') +
         "\nD2 = " + Letters(27, 'y') + "\n");

    EXPECT_EQ(ProductKey(), productKey);
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent());
    EXPECT_EQ(ComponentKey(), key);
    EXPECT_EQ(Name(), name);
    EXPECT_EQ(Description(), description);
    ASSERT_TRUE(InfNextControl());
    EXPECT_EQ(ControlPath(), control);
    ASSERT_TRUE(InfNextLibrary());
    EXPECT_EQ(LibraryPath(), library);
    ASSERT_TRUE(InfNextFile());
    EXPECT_EQ(FileDirectory(), dir);
    EXPECT_EQ(FileName(), file);
}

TEST_F(LibraryDll, NotLoadableTextsLeaveTheModelEmpty)
{
    for (const BadInf &bad : BadInfs()) {
        SCOPED_TRACE(bad.name);
        // Each round first loads a good file and enters a component, so the failed open has both a
        // model and cursors to clear. Without this, an InfOpen that simply left the old model
        // alone would pass from the first round on.
        OpenSample();
        ASSERT_TRUE(InfNextGroup());
        ASSERT_TRUE(InfNextComponent());
        EXPECT_EQ(InfOpen(Write(bad.text).c_str()), INF_OPEN_FAILED);
        EXPECT_TRUE(ModelIsEmpty()) << "the sample loaded before is dropped";
    }
}

TEST_F(LibraryDll, PathsToNoLoadableFileLeaveTheModelEmpty)
{
    for (const BadPath &row : BadPaths(dir)) {
        SCOPED_TRACE(row.name);
        // Loaded anew for every row, since the failed open of the row before has emptied the
        // model.
        OpenSample();
        EXPECT_EQ(InfOpen(row.path.c_str()), INF_OPEN_FAILED);
        EXPECT_TRUE(ModelIsEmpty());
    }
}

// A bare name must not reach SetupAPI as such: it would look in the system's INF folder.
TEST_F(LibraryDll, BareNameIsTheCurrentDirectorysFile)
{
    char windir[MAX_PATH];
    ASSERT_NE(GetWindowsDirectoryA(windir, sizeof windir), 0u);
    const std::string name = "zlvtests-library-decoy.inf";
    // The decoy lies in the Windows folder's inf directory, so the test needs the right to write
    // there.
    const std::string decoy = std::string(windir) + "\\inf\\" + name;
    char saved[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    // Makes the test's folder the current directory. It holds no file of this name yet, so the
    // first open below can succeed only by finding the decoy.
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    ASSERT_TRUE(zlvtest::WriteTextFile(decoy, Head() + "[Groups]\nGroup = G\n[G]\n")) << decoy;

    OpenSample();
    EXPECT_EQ(InfOpen(name.c_str()), INF_OPEN_FAILED) << "the decoy in " << decoy << " was loaded";
    EXPECT_TRUE(ModelIsEmpty());

    // The same name now exists in both places. The texts differ in one group, so the walk tells
    // which of the two files was read.
    Write(Head(), name);
    EXPECT_NE(InfOpen(name.c_str()), INF_OPEN_FAILED) << "the current directory's file";
    EXPECT_EQ(Walk(), "") << "the decoy has a group, the file here none";

    // The current directory belongs to the whole process and the decoy lies outside the test's
    // folder, so both are put back here by hand.
    SetCurrentDirectoryA(saved);
    DeleteFileA(decoy.c_str());
}

TEST_F(LibraryDll, SubstitutionQuotingAndCommentsAreSetupApis)
{
    // Each line tries one rule of the syntax. Substitution comes before the look-up of a section,
    // so %GroupSection% finds [Core]. Inside quotes, a doubled quote gives one quote, a semicolon
    // starts no comment and a comma splits no field: "my dir, 2" stays one value. 100%% becomes
    // 100%. The backslash after "WINDIR," joins the next line, whose leading blanks are dropped.
    Open(Version() +
         "[Setup]\nProductKey = \"\\Software\\%Maker%\\%Product%\" ; the product\n"
         "[Groups]\nGroup = %GroupSection%\n"
         "[Core]\nComponent = \"Core.Engine\"\n"
         "[Core.Engine]\n"
         "Key = \\Components\\%Engine%\n"
         "Name = \"Engine, with \"\"quotes\"\"\"\n"
         "Description = \"100%% sure; not a comment\"\n"
         "Control = \"my dir, 2\\a.ocx\"\n"
         "File = \"my dir, 2\", \"a,b.txt\"\n"
         "File = WINDIR, \\\n"
         "       zelvane.ini\n"
         "[Strings]\nMaker = \"Korvath\"\nProduct = \"Zelvane 1.0\"\nGroupSection = Core\nEngine = Engine\n");
    EXPECT_EQ(ProductKey(), "\\Software\\Korvath\\Zelvane 1.0");
    EXPECT_EQ(Walk(), "group\n"
                      "  \\Components\\Engine | Engine, with \"quotes\" | 100% sure; not a comment | mark 0\n"
                      "    control my dir, 2\\a.ocx\n"
                      "    file my dir, 2 | a,b.txt\n"
                      "    file WINDIR | zelvane.ini\n");
}

TEST_F(LibraryDll, LetterCaseOfKeysAndSectionsIsIgnoredAndOfValuesKept)
{
    // References and headers differ in case on purpose: core finds [CORE], and core.ENGINE finds
    // [Core.Engine]. The value windir comes back in small letters, so a caller that compares
    // destination keywords has to ignore case itself.
    Open(Version() + "[SETUP]\nproductkey = \"\\Software\\MiXeD\"\n"
                     "[groups]\ngroup = core\n"
                     "[CORE]\ncomponent = core.ENGINE\n"
                     "[Core.Engine]\nKEY = \\Comp\\MiXeD\nnAmE = WinDir\ncontrol = Bin\\X.OCX\n"
                     "file = windir, Zelvane.INI\n");
    EXPECT_EQ(ProductKey(), "\\Software\\MiXeD");
    EXPECT_EQ(Walk(), "group\n  \\Comp\\MiXeD | WinDir |  | mark 0\n    control Bin\\X.OCX\n"
                      "    file windir | Zelvane.INI\n");
}

TEST_F(LibraryDll, Utf16FileWithByteOrderMark)
{
    std::wstring text = L"[Version]\r\nSignature = \"$Windows NT$\"\r\n"
                        L"[Setup]\r\nProductKey = \"\\Software\\Korvath\\Zelvane 1.0\"\r\n"
                        L"[Groups]\r\nGroup = Core\r\n[Core]\r\nComponent = Core.Engine\r\n"
                        L"[Core.Engine]\r\nKey = \"\\Components\\Engine\"\r\nName = \"R\u00e9sum\u00e9\"\r\n"
                        L"File = \"bin\", \"engine.ocx\"\r\n";
    Open(Utf16File(text));

    // SetupAPI hands out the ANSI form of what the file holds.
    char ansi[32];
    // The expected name is converted at run time because the byte for e acute depends on the
    // machine's code page.
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"R\u00e9sum\u00e9", -1, ansi, sizeof ansi, NULL, NULL), 0);
    EXPECT_EQ(ProductKey(), "\\Software\\Korvath\\Zelvane 1.0");
    EXPECT_EQ(Walk(), "group\n  \\Components\\Engine | " + std::string(ansi) +
                          " |  | mark 0\n"
                          "    file bin | engine.ocx\n");
}

// The code page's spelling of a wide string, without a best fit: a
// character it lacks is "?".
std::string InCodePage(const std::wstring &w)
{
    char ansi[256];
    // A length of -1 converts the terminator too, so the result can be used as a C string. A text
    // that does not fit the 256 bytes gives 0 and the placeholder. The encodings test passes its
    // whole file text through here, so that text has to stay short.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, ansi, sizeof ansi, "?", NULL);
    return n > 0 ? std::string(ansi) : "<not spelled>";
}

std::string Utf8(const std::wstring &w)
{
    char utf8[256];
    // The whole file text goes through here as well, and UTF-8 needs more bytes than characters:
    // the test value's 18 characters take 25 bytes.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, utf8, sizeof utf8, NULL, NULL);
    return n > 0 ? std::string(utf8) : "";
}

// Every encoding of the same file: the values come out spelled in the code
// page (e acute as its one byte of the code page, the euro sign as its), a
// character the code page lacks (U+0101, U+4E2D) as "?"; UTF-8 without its
// byte-order mark is read in the code page, byte by byte.
TEST_F(LibraryDll, EachEncodingSpellsValuesInTheCodePage)
{
    const std::wstring value = L"R\u00e9sum\u00e9 \u20ac Zelv\u0101ne \u4e2d";
    const std::wstring text = L"[Version]\r\nSignature = \"$Windows NT$\"\r\n[Setup]\r\nProductKey = \"\\S\"\r\n"
                              L"[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\nName = \"" +
                              value + L"\"\r\nDescription = \"" + value + L"\"\r\n";
    const std::string utf8 = Utf8(text), spelled = InCodePage(value);
    // A precondition on the machine: its code page must have e acute and the euro sign and lack
    // the other two characters, as Windows-1252 does. With any other count the expected values
    // below would not hold, so the test stops here.
    ASSERT_EQ(std::count(spelled.begin(), spelled.end(), '?'), 2) << "U+0101 and U+4E2D, which the code page lacks";
    std::wstring bytewise(utf8.size(), L'\0');
    // Works out what a reader that takes UTF-8 for code page text would see: e acute, bytes C3 A9,
    // becomes two characters in Windows-1252. The buffer is sized by the whole file and so is
    // ample for the value; the 1 taken off is the terminator, which the -1 source length includes
    // in the count.
    bytewise.resize(MultiByteToWideChar(CP_ACP, 0, Utf8(value).c_str(), -1, &bytewise[0], (int)bytewise.size()) - 1);
    // The first two bytes are the byte-order mark; the row that cuts them off leaves the encoding
    // to be recognised from the text alone.
    std::string utf16 = Utf16File(text);
    const struct {
        const char *name;
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + utf8, spelled},
        {"UTF-16 LE with its byte-order mark", utf16, spelled},
        {"UTF-16 LE without one", utf16.substr(2), spelled},
        {"the code page's own bytes", InCodePage(text), spelled},
        {"UTF-8 without its byte-order mark, read in the code page", utf8, InCodePage(bytewise)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Open(row.bytes);
        // No rewind is needed between rows, since each successful open starts before the first
        // group.
        ASSERT_TRUE(InfNextGroup());
        ASSERT_TRUE(InfNextComponent());
        EXPECT_EQ(Name(), row.expected);
        EXPECT_EQ(Description(), row.expected);
    }
}

// Values in the code page's own spelling: a character it lacks is "?", never
// the look-alike an ANSI call would make of it (U+FF3C a backslash, U+0101
// an "a"), which names another file, folder or section.
TEST_F(LibraryDll, CharactersTheCodePageLacksAreQuestionMarks)
{
    // The component names the section with U+0101 in it, and a second section carries the plain
    // "a". If the name were turned into look-alikes before the look-up, [Zelvane] would be read
    // and its Name would appear in the walk.
    std::wstring text = L"[Version]\r\nSignature = \"$Windows NT$\"\r\n"
                        L"[Setup]\r\nProductKey = \"\\Software\\Zelv\u0101ne\"\r\n"
                        L"[Groups]\r\nGroup = Core\r\n[Core]\r\nComponent = \"Zelv\u0101ne\"\r\n"
                        L"[Zelv\u0101ne]\r\nKey = \"\\Components\\\uFF3C..\"\r\nName = \"Zelv\u0101ne \u4E2D\"\r\n"
                        L"Description = \"R\u00e9sum\u00e9\"\r\n"
                        L"Control = \"bin\\zelv\u0101ne.ocx\"\r\nLibrary = \"bin\u2215x.dll\"\r\n"
                        L"File = \"..\uFF3C..\uFF3Cwindows\", \"zelv\u0101ne.dll\"\r\n"
                        L"File = \"C\uFF1A\uFF0F\", \"x\uFF0Etxt\"\r\n"
                        L"[Zelvane]\r\nName = \"the look-alike's section\"\r\n";
    Open(Utf16File(text));

    // A character the code page has is spelled as it is.
    char resume[16];
    // No default character is needed here, because e acute is expected to be in the code page.
    ASSERT_GT(
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"R\u00e9sum\u00e9", -1, resume, sizeof resume, NULL, NULL),
        0);
    EXPECT_EQ(ProductKey(), "\\Software\\Zelv?ne");
    EXPECT_EQ(Walk(), "group\n"
                      "  \\Components\\?.. | Zelv?ne ? | " +
                          std::string(resume) +
                          " | mark 0\n"
                          "    control bin\\zelv?ne.ocx\n"
                          "    library bin?x.dll\n"
                          "    file ..?..?windows | zelv?ne.dll\n"
                          "    file C?? | x?txt\n");
}

} // namespace
