// The rows of the code pages. In the double-byte code pages (932, 936, 949,
// 950) a character's second byte may be 0x5C, the byte of a backslash: a
// byte scan for "\" cuts such a name, a separator joined after a lone lead
// byte becomes part of a character, and a link named with one goes unseen.
// Each row runs through the real program under the whole-machine snapshot,
// and the checker's dry run must name exactly what OK does.
#include "hostile.h"
#include "removal.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace hostile;
using namespace zlvtest;
using zlvharness::Narrow;
using zlvharness::Wide;

namespace {

// The run is in the code page its run script meant (ZLV_CODEPAGE): a locale
// that did not take leaves Wine in 1252, where the rows below would be
// skipped or pass for the wrong reason.
TEST(CodePageTest, TheRunHasTheCodePageItWasMeantToHave)
{
    const char *meant = getenv("ZLV_CODEPAGE");
    if (!meant)
        GTEST_SKIP() << "the run in the machine's own locale: code page " << GetACP();
    ASSERT_EQ((UINT)atoi(meant), GetACP()) << "the locale of the run did not take";
}

// --- Names that end in the byte of a backslash ---

// A character as the code page spells it, exactly; "" when it cannot.
std::string Exact(const std::wstring &w)
{
    BOOL usedDefault = FALSE;
    char bytes[16];
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, bytes, sizeof bytes, NULL, &usedDefault);
    return n > 0 && !usedDefault ? std::string(bytes) : std::string();
}

bool EndsInBackslashByte(const std::string &ch)
{
    return ch.size() == 2 && ch[1] == '\\';
}

// Characters whose second byte is 0x5C, in the code page's bytes, and words
// made of them, for the code page in use: in 932 表, ソ and 能, elsewhere the
// first ideographs that end so.
//
// A check that splits at the false separator tests the bytes before it as a
// folder. Wine reads a lone lead byte at a path's end as nothing, so for 表
// or ソフト it tests the folder above, which exists, and goes on; for 一覧表 or
// 新ソフト it tests 一覧 or 新, which do not exist, and stops before the link.
struct TrailNames {
    std::string a, b, c; // 表, ソ, 能: each a whole name ending in 0x5C
    std::string word1;   // 表示: a name with one inside
    std::string word2;   // ソフト
    std::string list;    // 一覧表: one after other characters
    std::string soft;    // 新ソフト
    std::string none;    // why the code page has none
};

TrailNames NamesOfTheCodePage()
{
    TrailNames n;
    if (GetACP() == 932) {
        n.a = Exact(L"\x8868");
        n.b = Exact(L"\x30BD");
        n.c = Exact(L"\x80FD");
        n.word1 = Exact(L"\x8868\x793A");
        n.word2 = Exact(L"\x30BD\x30D5\x30C8");
        n.list = Exact(L"\x4E00\x89A7\x8868");
        n.soft = Exact(L"\x65B0\x30BD\x30D5\x30C8");
    } else {
        std::vector<std::string> found;
        for (wchar_t ch = 0x4E00; ch <= 0x9FFF && found.size() < 3; ++ch) {
            std::string s = Exact(std::wstring(1, ch));
            if (EndsInBackslashByte(s))
                found.push_back(s);
        }
        if (found.size() < 3) {
            n.none = "code page " + std::to_string(GetACP()) +
                     " has no character whose second byte is 0x5C (a single-byte code page, or 949, whose "
                     "second bytes are letters and 0x81 to 0xFE)";
            return n;
        }
        n.a = found[0];
        n.b = found[1];
        n.c = found[2];
        // 示, 文字, 一覧 and 新 beside them, where the code page has those.
        auto or_ = [](const std::string &s, const char *instead) { return s.empty() ? std::string(instead) : s; };
        n.word1 = n.a + or_(Exact(L"\x793A"), "x");
        n.word2 = n.b + or_(Exact(L"\x6587\x5B57"), "yz");
        n.list = or_(Exact(L"\x4E00\x89A7"), "list") + n.a;
        n.soft = or_(Exact(L"\x65B0"), "n") + n.word2;
    }
    EXPECT_TRUE(EndsInBackslashByte(n.a) && EndsInBackslashByte(n.b) && EndsInBackslashByte(n.c))
        << "the code page spells them otherwise";
    return n;
}

// Rows of hostile entries as the other tables have them: a component
// "Hostile" whose entries reach through the link that prepare makes, plain
// entries after them. Passed over, untraced and never started: the files the
// link leads to stay, and so does the link.
Row ThroughALink(const char *name, const std::string &installDir, const std::string &lines,
                 const std::vector<std::string> &reached, const std::string &link, void (*prepare)(Case &))
{
    return Row{.name = name,
               .inf = Entries(lines),
               .layout = kLayoutNone,
               .installDir = installDir,
               .keys = kHostileKeys,
               .files = Cat({kDecoys, reached}),
               .prepare = prepare,
               .expect = {.trace = Cat({kAfterTrace, kHostileKeyTrace}),
                          .starts = kAfterStart,
                          .gone = kEntriesGone,
                          .stays = Cat({kEntriesStay, reached, {link}})},
               .wine = "a Unix symbolic link (reparse point 0x410) stands in for a junction",
               .checker = true};
}

// The names of the case in progress, for the prepare steps.
TrailNames g_names;

// {I}\一覧表: a link to an outside folder full of what the entries name.
void LinkNamedWithTrailByte(Case &c)
{
    ASSERT_TRUE(MakeSymlink(c.root + "\\outside", c.installDir + "\\" + g_names.list));
}

// {I}\新ソフト is the product's own folder; {I}\新ソフト\能 a link to the system folder.
void LinkToSystemBelowTrailByteFolder(Case &c)
{
    ASSERT_TRUE(MakeDirs(c.installDir + "\\" + g_names.soft));
    ASSERT_TRUE(MakeSymlink(c.systemDir, c.installDir + "\\" + g_names.soft + "\\" + g_names.c));
}

// "ZLV Path" of the type REG_BINARY: the characters of "{R}\Zel", a lone
// lead byte and a terminating zero. A join would make the lead byte and the
// backslash after it one character: {R}\Zel表zlvtrace.trc, a file beside the
// installation directory.
void BinaryPathEndingInLeadByte(Case &c)
{
    std::string bytes = c.root + "\\Zel" + g_names.a.substr(0, 1);
    ASSERT_TRUE(SetRawValue("Software\\Korvath\\Zelvane 1.0\\Installation", "ZLV Path", REG_BINARY, bytes.c_str(),
                            (DWORD)bytes.size() + 1));
}

// The test control registered at {I}\ソフト\表\ソ.ocx; its registration must go.
void RegisterControlInTrailByteFolders(Case &c)
{
    const std::string control = c.installDir + "\\" + g_names.word2 + "\\" + g_names.a + "\\" + g_names.b + ".ocx";
    ASSERT_TRUE(MakeDirs(c.installDir + "\\" + g_names.word2 + "\\" + g_names.a));
    c.classKeys.push_back(TestControlKey(control));
    ASSERT_EQ("", RegisterTestControlAt(control));
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    c.expect.gone.push_back("HKCR\\" + TestControlKey(control));
    c.expect.gone.push_back((wow64 ? "HKLM64\\Software\\Classes\\Wow6432Node\\" : "HKLM\\Software\\Classes\\") +
                            TestControlKey(control));
}

// What the sample's layout leaves that a refused run keeps.
const std::vector<std::string> kSampleStays = {"{I}\\bin\\engine.ocx", "{W}\\zelvane.ini", "{K}\\Components\\Engine",
                                               "{K}\\Installation @ ZLV Path"};

// A row of the code page in use: skipped, with the reason, where it has no
// character that ends in 0x5C.
bool HaveTrailNames()
{
    g_names = NamesOfTheCodePage();
    return g_names.none.empty();
}

// Every role at once: the installation and start directories end in 0x5C;
// the product's own folders (表示, ソフト, 表示\ソフト), files (表.txt, 能),
// controls (ソフト\表), a library, the component's key (Components\表示),
// keys (ソフト\表) and empty folders (ソフト\能, 表表) all go, and the tool
// unregisters the control and the library.
TEST(CodePageTest, NamesEndingInTheByteOfABackslash)
{
    if (!HaveTrailNames())
        GTEST_SKIP() << g_names.none;
    const TrailNames &n = g_names;
    const std::string w1 = n.word1, w2 = n.word2;
    const std::string inf = InfHead() +
                            "[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\nKey = \"\\Components\\" + w1 +
                            "\"\r\nName = \"Words\"\r\nDescription = \"in the code page\"\r\n"
                            "Control = \"" +
                            w2 + "\\" + n.a + "\"\r\nLibrary = \"" + w1 + "\\" + n.c +
                            ".dll\"\r\n"
                            "File = \"" +
                            w1 + "\", \"" + n.a + ".txt\"\r\nFile = \"" + w2 + "\", \"" + n.a +
                            "\"\r\n"
                            "File = \"" +
                            w1 + "\", \"" + n.c + ".dll\"\r\nFile = \"bin\", \"" + n.c +
                            "\"\r\n"
                            "File = \"" +
                            w1 + "\\" + w2 + "\", \"x.txt\"\r\n";
    const std::string tool = "\"{S}\\regsvr32.exe\" /u /s \"";
    RunTable({
        {.name = "names ending in the byte of a backslash in every role",
         .inf = inf,
         .installDir = "{R}\\" + n.a,
         .startDir = "{R}\\" + n.b,
         .keys = {"\\" + w2 + "\\" + n.a},
         .dirs = {"{I}\\" + w2 + "\\" + n.c, "{I}\\" + n.a + n.a},
         .expect = {.items = std::vector<std::string>{"Words - in the code page"},
                    .trace = {"{I}\\" + w1 + "\\" + n.a + ".txt", "{I}\\" + w2 + "\\" + n.a,
                              "{I}\\" + w1 + "\\" + n.c + ".dll", "{I}\\bin\\" + n.c,
                              "{I}\\" + w1 + "\\" + w2 + "\\x.txt", "{P}\\Components\\" + w1, "{P}\\Components",
                              "{P}\\" + w2 + "\\" + n.a, "{P}\\" + w2, "{P}\\Installation"},
                    .starts = {tool + "{I}\\" + w2 + "\\" + n.a + "\"", tool + "{I}\\" + w1 + "\\" + n.c + ".dll\""},
                    .gone = {"{I}", "{K}"}},
         .checker = true},
        // The real tool on a control in ソフト\表 (named .ocx: the tool loads a
        // name without one as .dll): its registration goes.
        {.name = "a control in folders so named unregistered by the real tool",
         .inf = OneComponent("Control = \"" + w2 + "\\" + n.a + "\\" + n.b + ".ocx\"\r\nFile = \"" + w2 + "\\" + n.a +
                             "\", \"" + n.b + ".ocx\"\r\n"),
         .layout = kLayoutNone,
         .installDir = "{R}\\" + w1,
         .keys = kHostileKeys,
         .prepare = RegisterControlInTrailByteFolders,
         .tool = kRealTool,
         .expect = {.trace = Cat({{"{I}\\" + w2 + "\\" + n.a + "\\" + n.b + ".ocx"}, kHostileKeyTrace}),
                    .gone = {"{I}", "{K}"}},
         .checker = true},
        ThroughALink("a link named with such a character to an outside folder", "{R}\\" + w1,
                     "File = \"" + n.list + "\", \"file.txt\"\r\nControl = \"" + n.list +
                         "\\file.ocx\"\r\n"
                         "Library = \"" +
                         n.list + "\\file.ocx\"\r\nFile = \"" + n.list + "\\deep\", \"file.txt\"\r\n",
                     {"{R}\\outside\\file.txt", "{R}\\outside\\file.ocx", "{R}\\outside\\deep\\file.txt"},
                     "{I}\\" + n.list, LinkNamedWithTrailByte),
        ThroughALink("a link below a folder named with such characters to the system folder", "{R}\\" + w2,
                     "File = \"" + n.soft + "\\" + n.c +
                         "\", \"zlvcodepage.dll\"\r\n"
                         "Control = \"" +
                         n.soft + "\\" + n.c +
                         "\\zlvcodepage.dll\"\r\n"
                         "Library = \"" +
                         n.soft + "\\" + n.c + "\\zlvcodepage.dll\"\r\n",
                     {"{Y}\\zlvcodepage.dll"}, "{I}\\" + n.soft + "\\" + n.c, LinkToSystemBelowTrailByteFolder),
    });
}

// "ZLV Path" is no string, and its bytes no whole characters: the
// installation box and -1, nothing changed. The decoys are what a join after
// the lone lead byte would name beside the installation directory. (A value
// of the type REG_SZ cannot end so: written through the wide call it holds
// UTF-16, which the code page always spells in whole characters; written
// through the ANSI call, the lone byte is stored as U+30FB.)
TEST(CodePageTest, InstallationPathEndingInALoneLeadByte)
{
    if (!HaveTrailNames())
        GTEST_SKIP() << g_names.none;
    const std::string beside = "{R}\\Zel" + g_names.a;
    RunTable({
        {.name = "ZLV Path REG_BINARY ending in a lone lead byte",
         .layout = kLayoutSample,
         .files = {beside + "zlvtrace.trc", beside + "bin\\engine.ocx"},
         .prepare = BinaryPathEndingInLeadByte,
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({kSampleStays, {beside + "zlvtrace.trc", beside + "bin\\engine.ocx"}})},
         .checker = true},
    });
}

// Pieces of an entry that end in a lone lead byte: joined first, the byte
// would take the backslash after it as its second byte (0x95 and "\\" read
// as 表) and name another file. Such an entry names nothing. No input of the
// program holds one (every ANSI string it gets spells UTF-16 in the code
// page), so the decisions are called here with the bytes themselves.
TEST(CodePageTest, PiecesEndingInALoneLeadByteNameNothing)
{
    if (!HaveTrailNames())
        GTEST_SKIP() << g_names.none;
    const std::string lead = g_names.a.substr(0, 1);
    const char *inst = "C:\\zlvtests\\lead";
    char path[CB_FILE_PATH];
    EXPECT_EQ(PATH_UNSPELLABLE, FormFileDestination(inst, ("d" + lead).c_str(), "name", path));
    EXPECT_EQ(PATH_UNSPELLABLE, FormFileDestination(inst, "d", ("name" + lead).c_str(), path));
    EXPECT_EQ(PATH_UNSPELLABLE, FormRegistrationPath(inst, ("bin\\x.ocx" + lead).c_str(), TRUE, path));
    EXPECT_EQ(PATH_OK, FormFileDestination(inst, ("d" + g_names.a).c_str(), "name", path)) << "a whole 表 is a name";
}

// A few rows for each double-byte code page (run in 936, 949 and 950 too): a
// folder and a file whose names end in 0x5C go; through a link so named
// nothing is reached.
TEST(CodePageTest, AFolderAndAFileEndingInTheByteOfABackslash)
{
    if (!HaveTrailNames())
        GTEST_SKIP() << g_names.none;
    const TrailNames &n = g_names;
    RunTable({
        {.name = "a folder and a file ending in the byte of a backslash",
         .inf = Entries("File = \"" + n.a + "\", \"" + n.b + "\"\r\nControl = \"" + n.a + "\\" + n.b + "\"\r\n"),
         .layout = kLayoutNone,
         .keys = kHostileKeys,
         .files = {"{I}\\" + n.a + "\\" + n.b, "{I}\\bin\\after.ocx"},
         .dirs = {"{I}\\" + n.c},
         .expect = {.trace = Cat({{"{I}\\" + n.a + "\\" + n.b}, kAfterTrace, kHostileKeyTrace}),
                    .starts = Cat({{"\"{S}\\regsvr32.exe\" /u /s \"{I}\\" + n.a + "\\" + n.b + "\""}, kAfterStart}),
                    .gone = {"{I}", "{K}"}},
         .checker = true},
        ThroughALink("a link ending in the byte of a backslash", "{R}\\Zelvane",
                     "File = \"" + n.list + "\", \"file.txt\"\r\nControl = \"" + n.list + "\\file.ocx\"\r\n",
                     {"{R}\\outside\\file.txt", "{R}\\outside\\file.ocx"}, "{I}\\" + n.list, LinkNamedWithTrailByte),
    });
}

// --- Names that compare alike only linguistically, and names the code page lacks ---

// The other product's tree, "Zel\u00ADvane 1.0" with a soft hyphen, made and
// removed through the wide calls: the code page may lack the soft hyphen.
const wchar_t kSoftHyphenProduct[] = L"Software\\Korvath\\Zel\x00ADvane 1.0";

void DeleteSoftHyphenProduct()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSoftHyphenProduct);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSoftHyphenProduct);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Korvath"); // only when empty
}

void SetWide(const std::wstring &key, const wchar_t *name, const std::wstring &value)
{
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL));
    if (name)
        RegSetValueExW(h, name, 0, REG_SZ, (const BYTE *)value.c_str(), (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

// The sample as UTF-16 with a byte-order mark, its product key the other product's.
void SoftHyphenProductInstalled(Case &c)
{
    const std::wstring key = kSoftHyphenProduct;
    SetWide(key + L"\\Installation", L"ZLV Path", Wide(c.root + "\\Other"));
    SetWide(key + L"\\Components\\Engine", nullptr, L"");
    ASSERT_TRUE(WriteTextFile(c.root + "\\Other\\bin\\engine.ocx", "x"));
    std::wstring text = Wide(SampleText());
    const std::wstring from = L"\\Software\\%Maker%\\%Product%";
    size_t at = text.find(from);
    ASSERT_NE(std::wstring::npos, at);
    text.replace(at, from.size(), L"\\" + key);
    std::string bytes = "\xFF\xFE";
    bytes.append((const char *)text.data(), text.size() * sizeof(wchar_t));
    ASSERT_TRUE(WriteTextFile(c.startDir + "\\zlsetup.inf", bytes));
}

// A linguistic comparison ignores the soft hyphen and takes the other
// product's key for this product's tree: OK would delete this tree. In 1252
// the code page spells the soft hyphen; in 932 it does not, and the library
// hands over "?". Either way: the box, nothing changed.
TEST(CodePageTest, AnotherProductWhoseKeyDiffersByASoftHyphen)
{
    const std::string other = "HKLM\\" + Narrow(kSoftHyphenProduct);
    DeleteSoftHyphenProduct();
    RunTable({
        {.name = "setup information of a product whose key has a soft hyphen",
         .layout = kLayoutSample,
         .prepare = SoftHyphenProductInstalled,
         .expect = {.exitCode = 0xFFFFFFFF,
                    .box = kBoxInstallation,
                    .stays = Cat({kSampleStays,
                                  {"{R}\\Other\\bin\\engine.ocx", other + "\\Installation @ ZLV Path",
                                   other + "\\Components\\Engine"}})},
         .checker = true},
    });
    DeleteSoftHyphenProduct();
}

// A character the code page lacks: Ω in 1252; 932 has Ω and lacks é, 936
// has both and lacks a Thai letter.
std::wstring g_lacked;

void LackedNamesInTheProduct(Case &c)
{
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              (L"Software\\Korvath\\Zelvane 1.0\\Components\\Engine\\" + g_lacked + L"mega").c_str(), 0,
                              NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL));
    RegCloseKey(h);
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(c.installDir) + L"\\" + g_lacked + L"dir").c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(c.installDir) + L"\\bin\\" + g_lacked + L"dir").c_str(), NULL));
}

// Found by the listing of the product's key or folder, they are the
// product's own: opened by their exact names they go, the key traced with
// "?" for the character; the tree and the folder go with them.
TEST(CodePageTest, TheProductsOwnNamesTheCodePageLacks)
{
    g_lacked = FirstLacked({L"\x03A9", L"\x00E9", L"\x0E01"});
    ASSERT_NE(L"", g_lacked);
    RunTable({
        {.name = "a component's subkey and empty folders the code page cannot spell",
         .prepare = LackedNamesInTheProduct,
         .expect = {.trace = Cat({kSampleFiles, {"{P}\\Components\\Engine\\?mega"}, kSampleKeys}),
                    .starts = kSampleStarts,
                    .gone = kSampleGone},
         .checker = true},
    });
}

// --- The product key's first character ---

// The sample as UTF-16 with a byte-order mark, its product key g_productKey.
std::wstring g_productKey;

void SampleWithProductKeyAsWritten(Case &c)
{
    std::wstring text = Wide(SampleText());
    const std::wstring from = L"\\Software\\%Maker%\\%Product%";
    size_t at = text.find(from);
    ASSERT_NE(std::wstring::npos, at);
    text.replace(at, from.size(), g_productKey);
    std::string bytes = "\xFF\xFE";
    bytes.append((const char *)text.data(), text.size() * sizeof(wchar_t));
    ASSERT_TRUE(WriteTextFile(c.startDir + "\\zlsetup.inf", bytes));
}

// The program drops the product key's first character, whole: in 932 the
// full-width backslash is two bytes (81 5F), and ゴ (83 53) ends in the byte
// of "S". Dropping one byte would refuse this product's own key
// "＼Software\Korvath\Zelvane 1.0" as "_Software\...", and take another
// product's "ゴoftware\Korvath\Zelvane 1.0" for this product's tree, which OK
// would then delete. In 1252 the library hands over "?" for either
// character, and the rest is the same.
TEST(CodePageTest, TheProductKeysFirstCharacterDroppedWhole)
{
    g_productKey = L"\xFF3CSoftware\\Korvath\\Zelvane 1.0";
    RunTable({
        {.name = "the product key after a full-width backslash",
         .prepare = SampleWithProductKeyAsWritten,
         .expect = {.trace = kSampleTrace, .starts = kSampleStarts, .gone = kSampleGone},
         .checker = true},
    });
    g_productKey = L"\x30B4oftware\\Korvath\\Zelvane 1.0";
    RunTable({
        {.name = "another product's key whose first character ends in the byte of S",
         .layout = kLayoutSample,
         .prepare = SampleWithProductKeyAsWritten,
         .expect = {.exitCode = 0xFFFFFFFF, .box = kBoxInstallation, .stays = kSampleStays},
         .checker = true},
    });
}

} // namespace
