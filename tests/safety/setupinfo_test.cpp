// Hostile setup information that SetupAPI accepts, end to end through the
// program with a whole-machine snapshot before and after: what the parser
// would cut, the model at and past its cap, a list that cannot show every
// installed component, and names the code page cannot spell.
#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hostile;
using namespace zlvtest;

namespace {

const char kZlcoreLine[] = "File        = \"bin\", \"zlcore.dll\"";

std::string Times(const std::string &text, size_t n)
{
    std::string all;
    for (size_t i = 0; i < n; ++i)
        all += text;
    return all;
}

// The sample with lines after the line that holds after, and more at the end.
std::string Sample(const std::string &after, const std::string &lines, const std::string &tail = "")
{
    std::string s = SampleText();
    size_t at = s.find('\n', s.find(after));
    return at == std::string::npos ? "" : s.insert(at + 1, lines) + tail;
}

// The setup information must not load: the box, -1, and nothing changes,
// though the sample's installation is there to be removed.
Row Refused(const char *name, const std::string &inf, std::vector<std::string> stays = {},
            std::vector<std::string> files = {})
{
    return Row{
        .name = name,
        .inf = inf,
        .layout = kLayoutSample,
        .files = files,
        .expect = {.exitCode = 0xFFFFFFFF,
                   .box = kBoxSetupInfo,
                   .stays = Cat({{"{I}\\bin\\engine.ocx", "{W}\\zelvane.ini", "{K}\\Components\\Engine"}, stays})}};
}

// groups lines "Group = G", a [G] of components lines "Component = C", and
// a [C] whose File entries are lines.
std::string Multiplied(size_t groups, size_t components, const std::string &lines)
{
    return InfHead() + "[Groups]\r\n" + Times("Group = G\r\n", groups) + "[G]\r\n" +
           Times("Component = C\r\n", components) + "[C]\r\nKey = \"\\Components\\C\"\r\nName = \"Many\"\r\n" +
           "Description = \"at the cap\"\r\n" + lines;
}

std::vector<std::string> TenFiles()
{
    std::vector<std::string> files;
    for (char digit = '0'; digit <= '9'; ++digit)
        files.push_back(std::string("{I}\\bin\\f") + digit + ".txt");
    return files;
}

std::string TenFileLines()
{
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "File = \"bin\", \"f" + std::to_string(i) + ".txt\"\r\n";
    return lines;
}

// 1999 components of 10 entries and one of 11.
std::string OneEntryOver()
{
    const std::string component = "Key = \"\\Components\\C\"\r\n" + TenFileLines();
    return InfHead() + "[Groups]\r\n" + Times("Group = G\r\n", 49) + "Group = H\r\n[G]\r\n" +
           Times("Component = C\r\n", 100) + "[H]\r\n" + Times("Component = C\r\n", 99) + "Component = D\r\n" +
           "[C]\r\n" + component + "[D]\r\n" + component + "File = \"bin\", \"one-more.txt\"\r\n";
}

// n empty sections; the sample has 9 of its own.
std::string Sections(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        char line[32];
        snprintf(line, sizeof line, "[S%u]\r\n", (unsigned)i);
        s += line;
    }
    return s;
}

// The list shows every mention; each deletes its ten files again, traced.
void AtTheCap(Case &c)
{
    std::vector<std::string> files = c.Expand(TenFiles());
    c.expect.items = std::vector<std::string>(5000, "Many - at the cap");
    c.expect.trace.clear();
    for (int i = 0; i < 5000; ++i)
        c.expect.trace.insert(c.expect.trace.end(), files.begin(), files.end());
    for (const char *key : {"{P}\\Components\\C", "{P}\\Components", "{P}\\Installation"})
        c.expect.trace.push_back(c.Expand(key));
}

std::string Utf16(const std::wstring &text)
{
    std::string bytes = "\xFF\xFE";
    bytes.append((const char *)text.data(), text.size() * sizeof(wchar_t));
    return bytes;
}

// U+0101 and U+FF3C, which the code page lacks, in a UTF-16 file.
void WriteUnspellableInf(Case &c)
{
    std::wstring text = L"[Version]\r\nSignature = \"$Windows NT$\"\r\n"
                        L"[Setup]\r\nProductKey = \"\\Software\\Korvath\\Zelvane 1.0\"\r\n"
                        L"[Groups]\r\nGroup = G\r\n[G]\r\nComponent = \"Zelv\x0101ne\"\r\n"
                        L"[Zelv\x0101ne]\r\nKey = \"\\Components\\Hostile\"\r\nName = \"Zelv\x0101ne\"\r\n"
                        L"Description = \"spelt wide\"\r\n"
                        L"Control = \"bin\\zelv\x0101ne.ocx\"\r\nFile = \"bin\", \"zelv\x0101ne.dll\"\r\n"
                        L"File = \"..\xFF3C..\xFF3Cwindows\", \"win.ini\"\r\nFile = \"bin\", \"after.txt\"\r\n"
                        L"[Zelvane]\r\nKey = \"\\Components\\Hostile\"\r\nName = \"the look-alike\"\r\n"
                        L"File = \"bin\", \"look-alike.txt\"\r\n";
    ASSERT_TRUE(WriteTextFile(c.startDir + "\\zlsetup.inf", Utf16(text)));
}

TEST(SetupInfoTest, WhatTheParserWouldCutIsNotLoaded)
{
    const std::string cut = Times("%e%", 167) + "win.ini%e%.zelvane-backup";
    // The prefix's own win.ini, and a decoy the row makes for the name as written.
    const std::vector<std::string> winIni = {"{W}\\win.ini", "{W}\\win.ini.zelvane-backup"};
    const std::vector<std::string> backup = {"{W}\\win.ini.zelvane-backup"};
    RunTable({
        // 526 characters as written; Wine's parser keeps 511, which substitute to win.ini.
        Refused("a File value the parser cuts to win.ini",
                Sample(kZlcoreLine, "File = \"WINDIR\", \"" + cut + "\"\r\n", "e = \"\"\r\n"), winIni, backup),
        // Wine cuts no line; a parser that cut this one at 4096 characters would read win.ini.
        Refused("a line that a cut at 4096 characters turns to win.ini",
                Sample(kZlcoreLine, "File = \"WINDIR\"," + std::string(4072, ' ') + "\"win.ini.zelvane-backup\"\r\n"),
                winIni, backup),
    });
}

TEST(SetupInfoTest, JustBelowTheParsersLimitsTheFileLoads)
{
    const std::string head = InfHead() +
                             "[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\n"
                             "Key = \"\\Components\\Hostile\"\r\nName = \"Near\"\r\nDescription = \"the limits\"\r\n";
    RunTable({
        {.name = "a line of 4095 characters and a field of 510",
         .inf = head + "File = \"bin\", \"" + Times("%e%", 166) + "field.txt\"\r\n" + "File = \"bin\", \"line.txt\" ;" +
                std::string(4095 - 26 - 1, 'c') + "\r\n[Strings]\r\ne = \"\"\r\n",
         .layout = kLayoutNone,
         .keys = {"\\Components\\Hostile"},
         .files = {"{I}\\bin\\field.txt", "{I}\\bin\\line.txt"},
         .expect = {.items = std::vector<std::string>{"Near - the limits"},
                    .trace = {"{I}\\bin\\field.txt", "{I}\\bin\\line.txt", "{P}\\Components\\Hostile",
                              "{P}\\Components", "{P}\\Installation"},
                    .gone = {"{I}", "{K}"}}},
    });
}

TEST(SetupInfoTest, TheModelIsCapped)
{
    RunTable({
        {.name = "5000 components of 10 entries each, at the cap",
         .inf = Multiplied(50, 100, TenFileLines()),
         .layout = kLayoutNone,
         .keys = {"\\Components\\C"},
         .files = TenFiles(),
         .prepare = AtTheCap,
         .expect = {.gone = {"{I}", "{K}"}}},
        Refused("5001 components", Multiplied(1, 5001, "")),
        Refused("1000 groups of 1000 components", Multiplied(1000, 1000, "")),
        Refused("50001 entries in 5000 components", OneEntryOver()),
        Refused("6001 sections", Sample(kZlcoreLine, "", Sections(6001 - 9))),
        // Each %name% a walk over [Strings] under Wine: the sample's 2 and 19,999 more, over its 2
        // strings and 98 more.
        Refused("2000100 string look-ups",
                Sample(kZlcoreLine, "", Times("b = x\r\n", 98) + "[Other]\r\n" + Times("a = %s%\r\n", 19999))),
    });
}

// LB_ADDSTRING fails for the second entry (the hook library makes it): OK
// would remove a component the list does not show, so the dialog never shows.
TEST(SetupInfoTest, AListThatCannotShowEveryComponentStopsTheProgram)
{
    HMODULE hLib = LoadLibraryA((BinDir() + "\\zlvsafety_listfail.dll").c_str());
    ASSERT_NE(nullptr, hLib);
    HOOKPROC proc = (HOOKPROC)(void *)GetProcAddress(hLib, "ListFailHook");
    ASSERT_NE(nullptr, proc);
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, proc, hLib, 0);
    ASSERT_NE(nullptr, hook);
    RunTable({
        {.name = "the list refuses its second entry",
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxSetupInfo,
                    .stays = {"{I}\\bin\\engine.ocx", "{W}\\zelvane.ini", "{K}\\Components\\Engine"}},
         .wine = "no list box under Wine refuses an entry by itself within the cap: the row's hook makes it"},
    });
    UnhookWindowsHookEx(hook);
    FreeLibrary(hLib);
}

// Read wide and spelt without best fit: "zelvāne.dll" is "zelv?ne.dll",
// never bin\zelvane.dll; [Zelvāne] is its own section, not [Zelvane]. The
// trace and the tool are left out: what the removal does with a "?" is the
// removal's rule.
TEST(SetupInfoTest, NamesTheCodePageCannotSpellAreNoLookAlikes)
{
    RunTable({
        {.name = "UTF-16 names with U+0101 and U+FF3C",
         .layout = kLayoutNone,
         .keys = {"\\Components\\Hostile"},
         .files = {"{I}\\bin\\zelvane.dll", "{I}\\bin\\zelvane.ocx", "{I}\\bin\\look-alike.txt", "{I}\\bin\\after.txt"},
         .prepare = WriteUnspellableInf,
         .tool = kNoTool,
         .out = kStdoutNone,
         .expect = {.items = std::vector<std::string>{"Zelv?ne - spelt wide"},
                    .gone = {"{I}\\bin\\after.txt", "{K}"},
                    .stays = {"{I}\\bin\\zelvane.dll", "{I}\\bin\\zelvane.ocx", "{I}\\bin\\look-alike.txt",
                              "{W}\\win.ini"}}},
    });
}

} // namespace
