// The uninstall dialog as the user sees it: the installation directory, the
// sorted list of installed components, and the ways to close it unchanged.
#include "run_fixture.h"

using namespace zlvtest;
using zlvharness::Outcome;

namespace {

class DialogTest : public ProgramTest {};

TEST_F(DialogTest, SampleShowsDirectoryAndInstalledComponentsSorted)
{
    // The sample with its groups swapped: the walk meets Report tools before Engine.
    std::string sample = ReadTextFile(BinDir() + "\\samples\\zlsetup.inf");
    // Each pattern ends in a bare \n, and the two lines must stand together to match. The ASSERT
    // below also keeps npos away from replace, which would throw on it.
    const std::string core = "Group = Core\n", tools = "Group = Tools\n";
    const size_t at = sample.find(core + tools);
    ASSERT_NE(std::string::npos, at) << "the sample's groups are not Core, then Tools";
    WriteInf(sample.replace(at, core.size() + tools.size(), tools + core));
    Install(installDir, {"\\Components\\Report", "\\Components\\Engine"});
    Outcome o = Run(zlvharness::kPressCancel);

    ASSERT_TRUE(o.dialog.seen);
    EXPECT_EQ("Installed ZLV-Componets :", o.dialog.caption);
    EXPECT_EQ(installDir, o.dialog.installDir);
    // The directory is shown but greyed, so the user cannot redirect the uninstall from here.
    EXPECT_FALSE(o.dialog.installDirEnabled);
    EXPECT_TRUE(o.dialog.ownedByMainWindow);
    EXPECT_TRUE(o.mainWindowSeen);
    EXPECT_EQ("ZlV-Uninstall", o.mainTitle);
    // Viewer's key is absent, so it is not listed; the empty description ends in " - ".
    std::vector<std::string> want = {"Engine - Calculation engine", "Report tools - "};
    EXPECT_EQ(want, o.dialog.items);
    EXPECT_FALSE(o.box.seen);
    EXPECT_EQ(0u, o.exitCode);
    EXPECT_EQ("", o.out);
}

// One run of the list test: groups becomes zlsetup.inf, installedKeys are created below the
// product key, and items is the exact list expected, in order. A component gives its key, name and
// description first, so {"\\K\\z", "Zeta", "last"} is listed as "Zeta - last" when its key exists.
struct ListCase {
    const char *name;
    std::vector<std::vector<SetupComponent>> groups;
    std::vector<std::string> installedKeys;
    std::vector<std::string> items;
};

TEST_F(DialogTest, ListedComponentsFollowTheirKeysInSortedOrder)
{
    // A component's key is joined to the product key as plain text. "Sub" therefore asks for
    // "Zelvane 1.0Sub", which is absent, while "\\Sub" asks for the subkey that the case creates.
    // An empty key asks for the product key itself, which exists as soon as Install has stored the
    // directory, so Base is listed with no installed keys.
    const ListCase cases[] = {
        {"sorted whatever the setup order",
         {{{"\\K\\z", "Zeta", "last", {}}, {"\\K\\m", "Mid", "middle", {}}}, {{"\\K\\a", "Alpha", "first", {}}}},
         {"\\K\\z", "\\K\\m", "\\K\\a"},
         {"Alpha - first", "Mid - middle", "Zeta - last"}},
        {"two identical entries",
         {{{"\\K\\one", "Twin", "same", {}}, {"\\K\\two", "Twin", "same", {}}}},
         {"\\K\\one", "\\K\\two"},
         {"Twin - same", "Twin - same"}},
        {"an empty component key names the product key itself",
         {{{"", "Base", "always", {}}, {"\\K\\absent", "Gone", "not installed", {}}}},
         {},
         {"Base - always"}},
        {"no component installed", {{{"\\K\\x", "X", "x", {}}, {"\\K\\y", "Y", "y", {}}}}, {}, {}},
        {"key appended with no separator of its own",
         {{{"Sub", "Glued", "no backslash", {}}, {"\\Sub", "Proper", "backslash", {}}}},
         {"\\Sub"},
         {"Proper - backslash"}},
        {"empty setup information", {}, {}, {}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp wipes once per test, not per case, so keys of earlier cases would otherwise
        // remain. This also removes the stored directory, so Install has to come after it.
        DeleteKeyTree(kProductKey);
        WriteInf(MakeInf(c.groups));
        Install(installDir, c.installedKeys);
        Outcome o = Run(zlvharness::kPressCancel);
        ASSERT_TRUE(o.dialog.seen);
        EXPECT_EQ(installDir, o.dialog.installDir);
        EXPECT_EQ(c.items, o.dialog.items);
        EXPECT_EQ(0u, o.exitCode);
    }
}

// The files are written once, before the loop, so a file lost in one pass also fails the later
// ones. Install runs in every pass and recreates missing keys, so the registry checks judge the
// current pass alone.
TEST_F(DialogTest, CancelEscAndCloseChangeNothing)
{
    const struct {
        const char *name;
        zlvharness::Action action;
    } cases[] = {
        {"Cancel button", zlvharness::kPressCancel},
        {"Esc key", zlvharness::kPressEsc},
        {"Close command", zlvharness::kSystemClose},
    };
    WriteSampleInf();
    std::string engine = installDir + "\\bin\\engine.ocx";
    ASSERT_TRUE(WriteTextFile(engine, "control"));
    // A completed uninstall is expected to remove this trace file, so its survival shows that
    // closing the dialog started no removal.
    ASSERT_TRUE(WriteTextFile(installDir + "\\zlvtrace.trc", "trace"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Install(installDir, {"\\Components\\Engine", "\\Components\\Viewer", "\\Components\\Report"});
        Outcome o = Run(c.action);
        ASSERT_TRUE(o.dialog.seen);
        EXPECT_EQ(3u, o.dialog.items.size());
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(0u, o.exitCode);
        EXPECT_EQ("", o.out);
        EXPECT_TRUE(PathExists(engine));
        EXPECT_TRUE(PathExists(installDir + "\\zlvtrace.trc"));
        EXPECT_TRUE(KeyExists(std::string(kProductKey) + "\\Components\\Engine"));
        EXPECT_TRUE(KeyExists(kInstallationKey));
    }
}

// Switches, a drive root, a quoted file name and --help are passed together: none may suppress the
// dialog or alter the directory and components it shows.
TEST_F(DialogTest, CommandLineArgumentsChangeNothing)
{
    WriteSampleInf();
    Install(installDir, {"\\Components\\Viewer"});
    Outcome o = Run(zlvharness::kPressCancel, "/u /s C:\\ \"zlsetup.inf\" --help");
    ASSERT_TRUE(o.dialog.seen);
    EXPECT_EQ(installDir, o.dialog.installDir);
    EXPECT_EQ(std::vector<std::string>{"Viewer - Report viewer"}, o.dialog.items);
    EXPECT_EQ(0u, o.exitCode);
}

} // namespace
