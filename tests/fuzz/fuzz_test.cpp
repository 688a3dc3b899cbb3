// Mutants of the sample zlsetup.inf, loaded through rdsetup.dll one after the
// other in this one process. For each: no crash; a file that does not load
// leaves an empty model; one that loads is walked through every operation,
// each getter writing into a buffer of exactly its documented size, once with
// marker bytes past it and once ending at an inaccessible page. What loads and
// every value the getters hand out must be what the oracle reads through
// SetupAPI's own calls by the format's rules (oracle.cpp), not through the
// library's code.
#include "oracle.h"
#include "setupinfo.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace zlvtest;

namespace {

const unsigned kSeed = 20261221;
const int kInputs = 12000;
const unsigned char kMarker = 0xCD;

// A page the getters may write into, followed by one they may not touch.
struct Guarded {
    unsigned char *page = nullptr;
    DWORD pageSize = 0;
    Guarded()
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        pageSize = si.dwPageSize;
        page = (unsigned char *)VirtualAlloc(NULL, pageSize * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(page + pageSize, pageSize, PAGE_NOACCESS, &old);
    }
    ~Guarded() { VirtualFree(page, 0, MEM_RELEASE); }
    // A buffer of cb bytes whose last byte is the last one writable.
    char *Buffer(size_t cb)
    {
        memset(page, kMarker, pageSize);
        return (char *)(page + pageSize - cb);
    }
};

struct Stats {
    int tried = 0, loadable = 0, components = 0, entries = 0, faults = 0;
    int atLimit = 0; // values that fill their buffer to the last byte before the terminator
    // The input holds characters the code page lacks whose best fit is "!" or
    // "#", and neither of those itself: no value may hold one.
    bool lookAlikesBarred = false;
    int lookAlikeInputsLoaded = 0;
    int disagreed = 0;              // inputs rdsetup.dll took otherwise than the oracle
    std::map<std::string, int> why; // the oracle's reasons for the inputs that do not load
};

// Calls get twice: on a buffer of cb bytes followed by marker bytes, which
// names the getter that wrote past its size, then on a buffer of cb bytes
// that ends at the guard page, where even one byte past faults. Returns the
// string, or records a fault.
std::string Get(Guarded &g, void (*get)(char *), size_t cb, const char *what, Stats &st, const std::string &input)
{
    const size_t kPast = 64;
    std::vector<char> marked(cb + kPast, (char)kMarker);
    get(marked.data());
    for (size_t i = cb; i < cb + kPast; ++i) {
        if ((unsigned char)marked[i] != kMarker) {
            ++st.faults;
            ADD_FAILURE() << what << " wrote past its " << cb << " bytes for input #" << st.tried;
            return "";
        }
    }
    char *buf = g.Buffer(cb);
    get(buf);
    const char *end = (const char *)memchr(buf, '\0', cb);
    bool before = true;
    for (unsigned char *p = g.page; p < (unsigned char *)buf; ++p)
        before = before && *p == kMarker;
    if (!end || !before) {
        ++st.faults;
        ADD_FAILURE() << what << (end ? " wrote before its buffer" : " left no terminator within its size")
                      << " for input #" << st.tried << " (" << input.size() << " bytes)";
        return "";
    }
    std::string value(buf, end - buf);
    st.atLimit += value.size() == cb - 1;
    if (st.lookAlikesBarred && value.find_first_of("!#") != std::string::npos) {
        ++st.faults;
        ADD_FAILURE() << what << " handed out a best-fit look-alike for input #" << st.tried << ": " << value;
    }
    if (!memchr(marked.data(), '\0', cb) || value != std::string(marked.data(), strnlen(marked.data(), cb))) {
        ++st.faults;
        ADD_FAILURE() << what << " gave two values for input #" << st.tried;
    }
    return value;
}

std::vector<std::string> SplitLines(const std::string &s)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t eol = s.find('\n', pos);
        if (eol == std::string::npos) {
            lines.push_back(s.substr(pos));
            break;
        }
        lines.push_back(s.substr(pos, eol - pos + 1));
        pos = eol + 1;
    }
    return lines;
}

std::string Join(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l;
    return s;
}

// Lengths around every limit of the format, and some far past them.
const size_t kLengths[] = {0, 1, 62, 63, 64, 126, 127, 128, 254, 255, 256, 258, 259, 260, 261, 511, 512, 1000, 4096};
const char kBytes[] = "\0\"%,;=[]\\\r\n \t\x80\xff\x01zZ09";
const char *const kLines[] = {
    "File = \"bin\", \"x.dll\"\n",
    "Control = \"bin\\x.ocx\"\n",
    "Library = \"x.dll\"\n",
    "Key = \"\\K\"\n",
    "Name = \"%Maker%%Product%\"\n",
    "Group = Core\n",
    "Component = Tools.Report\n",
    "[Core.Engine]\n",
    "[Strings]\nLong = \"%Long%%Long%\"\n",
    "ProductKey = \"\\x\"\n",
    "File = \"\", \"\"\n",
    "= \"novalue\"\n",
    "\"quoted key\" = x\n",
    "File = bin, a, b\n",
    "[Groups]\n",
    "Group = Group\n[Group]\nComponent = Group\n",
};

std::string LongRun(std::mt19937 &rng, size_t n)
{
    static const char alphabet[] = "abcXYZ019\\.% ,";
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += rng() % 8 ? (char)('a' + rng() % 26) : alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

// Characters code page 1252 lacks: full-width "!" and "#" (best fit "!" and
// "#"), U+0101 ("a"), U+FF3C ("\\"), U+2215 ("/"), U+4E2D (none).
const wchar_t kLacking[] = {0xFF01, 0xFF03, 0x0101, 0xFF3C, 0x2215, 0x4E2D};

// marks, a generator of its own, places them, so the other mutants stay as
// they were; *pBarred tells whether "!" and "#" may then show at all.
std::string Mutate(const std::string &sample, std::mt19937 &rng, std::mt19937 &marks, bool *pBarred)
{
    *pBarred = false;
    std::string s = sample;
    int steps = 1 + rng() % 4;
    for (int i = 0; i < steps; ++i) {
        std::vector<std::string> lines = SplitLines(s);
        size_t nl = lines.size();
        switch (rng() % 9) {
        case 0: // flip a bit
            if (!s.empty())
                s[rng() % s.size()] ^= (char)(1 << (rng() % 8));
            break;
        case 1: // a byte the syntax cares about
            if (!s.empty())
                s[rng() % s.size()] = kBytes[rng() % (sizeof kBytes - 1)];
            break;
        case 2: // truncate
            s.resize(s.empty() ? 0 : rng() % s.size());
            break;
        case 3: { // duplicate a line
            size_t a = rng() % nl, b = rng() % (nl + 1);
            lines.insert(lines.begin() + b, lines[a]);
            s = Join(lines);
            break;
        }
        case 4: // drop a line
            lines.erase(lines.begin() + rng() % nl);
            s = Join(lines);
            break;
        case 5: { // a quoted value at or past a limit
            size_t q = s.find('"', rng() % (s.size() + 1));
            size_t q2 = q == std::string::npos ? q : s.find('"', q + 1);
            size_t n = rng() % 3 ? kLengths[rng() % (sizeof kLengths / sizeof kLengths[0])] : rng() % 6000;
            if (q2 != std::string::npos)
                s.replace(q + 1, q2 - q - 1, LongRun(rng, n));
            break;
        }
        case 6: // swap two lines
            std::swap(lines[rng() % nl], lines[rng() % nl]);
            s = Join(lines);
            break;
        case 7: // a line of the format somewhere else
            lines.insert(lines.begin() + rng() % (nl + 1), kLines[rng() % (sizeof kLines / sizeof kLines[0])]);
            s = Join(lines);
            break;
        case 8: // a substitution that grows past a limit
            s += "\n[Strings]\nLong = \"" + LongRun(rng, kLengths[rng() % (sizeof kLengths / sizeof kLengths[0])]) +
                 "\"\n";
            if (size_t at = s.find("\"Engine\""); at != std::string::npos)
                s.replace(at, 8, "\"%Long%\"");
            break;
        }
    }
    if (rng() % 20 == 0) {
        // The same text as UTF-16 with its byte-order mark.
        std::wstring w;
        for (unsigned char ch : s)
            w += (wchar_t)ch;
        if (marks() % 2 && s.find_first_of("!#") == std::string::npos) {
            for (int n = 1 + marks() % 4; n > 0; --n)
                w.insert(w.begin() + marks() % (w.size() + 1),
                         kLacking[marks() % (sizeof kLacking / sizeof kLacking[0])]);
            *pBarred = true;
        }
        std::string bytes = "\xFF\xFE";
        bytes.append((const char *)w.data(), w.size() * sizeof(wchar_t));
        s = bytes;
    }
    return s;
}

bool WriteBytes(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(h);
    return ok && written == bytes.size();
}

// Every getter of the current items, into *c; none may be cut, so each
// result is shorter than its buffer.
void ReadComponent(Guarded &g, Stats &st, const std::string &in, oracle::Component *c)
{
    c->key = Get(g, InfGetComponentKey, INF_CB_COMPONENT_KEY, "InfGetComponentKey", st, in);
    c->name = Get(g, InfGetComponentName, INF_CB_NAME, "InfGetComponentName", st, in);
    c->description = Get(g, InfGetComponentDescription, INF_CB_DESCRIPTION, "InfGetComponentDescription", st, in);
    for (int n = 0; InfNextControl(); ++n) {
        c->controls.push_back(Get(g, InfGetControlPath, INF_CB_CONTROL_PATH, "InfGetControlPath", st, in));
        ++st.entries;
        ASSERT_LT(n, 100000) << "control walk does not end";
    }
    for (int n = 0; InfNextLibrary(); ++n) {
        c->libraries.push_back(Get(g, InfGetLibraryPath, INF_CB_LIBRARY_PATH, "InfGetLibraryPath", st, in));
        ++st.entries;
        ASSERT_LT(n, 100000) << "library walk does not end";
    }
    for (int n = 0; InfNextFile(); ++n) {
        std::string dir = Get(g, InfGetFileDirectory, INF_CB_FILE_DIR, "InfGetFileDirectory", st, in);
        c->files.push_back({dir, Get(g, InfGetFileName, INF_CB_FILE_NAME, "InfGetFileName", st, in)});
        ++st.entries;
        ASSERT_LT(n, 100000) << "file walk does not end";
    }
    // Past the last entry every entry getter has nothing to give.
    EXPECT_EQ("", Get(g, InfGetControlPath, INF_CB_CONTROL_PATH, "InfGetControlPath", st, in));
    EXPECT_EQ("", Get(g, InfGetFileName, INF_CB_FILE_NAME, "InfGetFileName", st, in));
}

// A model that must be empty: no product key, no group, nothing current.
void ExpectEmpty(Guarded &g, Stats &st, const std::string &in)
{
    EXPECT_EQ("", Get(g, InfGetProductKey, INF_CB_PRODUCT_KEY, "InfGetProductKey", st, in)) << "input #" << st.tried;
    InfRewind();
    EXPECT_EQ(0, InfNextGroup()) << "input #" << st.tried;
    EXPECT_EQ(0, InfNextComponent());
    EXPECT_EQ(0, InfNextControl());
    EXPECT_EQ(0, InfNextLibrary());
    EXPECT_EQ(0, InfNextFile());
    EXPECT_EQ("", Get(g, InfGetComponentKey, INF_CB_COMPONENT_KEY, "InfGetComponentKey", st, in));
    EXPECT_EQ("", Get(g, InfGetComponentName, INF_CB_NAME, "InfGetComponentName", st, in));
    EXPECT_EQ("", Get(g, InfGetFileDirectory, INF_CB_FILE_DIR, "InfGetFileDirectory", st, in));
    EXPECT_NE(99, InfGetComponentMark());
}

// Where the two readings part: "" when they agree.
std::string Difference(const oracle::Model &want, const oracle::Model &got)
{
    auto quoted = [](const std::string &v) { return "\"" + v + "\""; };
    if (want.productKey != got.productKey)
        return "product key " + quoted(got.productKey) + ", the oracle " + quoted(want.productKey);
    if (want.groups.size() != got.groups.size())
        return std::to_string(got.groups.size()) + " groups, the oracle " + std::to_string(want.groups.size());
    for (size_t i = 0; i < want.groups.size(); ++i) {
        const std::vector<oracle::Component> &w = want.groups[i], &h = got.groups[i];
        std::string where = "group " + std::to_string(i + 1);
        if (w.size() != h.size())
            return where + ": " + std::to_string(h.size()) + " components, the oracle " + std::to_string(w.size());
        for (size_t j = 0; j < w.size(); ++j) {
            const oracle::Component &a = w[j], &b = h[j];
            std::string at = where + ", component " + std::to_string(j + 1) + ": ";
            if (a.key != b.key || a.name != b.name || a.description != b.description)
                return at + quoted(b.key) + " " + quoted(b.name) + " " + quoted(b.description) + ", the oracle " +
                       quoted(a.key) + " " + quoted(a.name) + " " + quoted(a.description);
            if (a.controls != b.controls || a.libraries != b.libraries || a.files != b.files)
                return at + "entries differ";
        }
    }
    return "";
}

// The getters fill buffers of exactly their documented size, each ending at
// a page no one may write: a value at its limit takes every byte but none
// past it, and a getter that writes one byte more faults.
TEST(FuzzTest, GettersAtTheirLimitsEndAtTheGuardPage)
{
    std::string dir = MakeTestFolder("fuzz.getters");
    std::string path = dir + "\\zlsetup.inf";
    const std::string productKey = "\\" + std::string(INF_CB_PRODUCT_KEY - 2, 'p');
    const std::string key = "\\" + std::string(INF_CB_COMPONENT_KEY - 2, 'k');
    const std::string name(INF_CB_NAME - 1, 'n'), description(INF_CB_DESCRIPTION - 1, 'd');
    const std::string control(INF_CB_CONTROL_PATH - 1, 'c'), library(INF_CB_LIBRARY_PATH - 1, 'l');
    const std::string fileDir(INF_CB_FILE_DIR - 1, 'f'), fileName(INF_CB_FILE_NAME - 1, 'e');
    ASSERT_TRUE(WriteBytes(path, "[Version]\nSignature = \"$Windows NT$\"\n[Setup]\nProductKey = " + productKey +
                                     "\n[Groups]\nGroup = G\n[G]\nComponent = C\n[C]\nKey = " + key +
                                     "\nName = " + name + "\nDescription = " + description + "\nControl = " + control +
                                     "\nLibrary = " + library + "\nFile = " + fileDir + ", " + fileName + "\n"));
    ASSERT_NE(INF_OPEN_FAILED, InfOpen(path.c_str()));
    Guarded g;
    struct Getter {
        void (*get)(char *);
        size_t cb;
        const char *what;
        const std::string *value;
    };
    const std::string none;
    const Getter getters[] = {
        {InfGetProductKey, INF_CB_PRODUCT_KEY, "InfGetProductKey", &productKey},
        {InfGetComponentKey, INF_CB_COMPONENT_KEY, "InfGetComponentKey", &key},
        {InfGetComponentName, INF_CB_NAME, "InfGetComponentName", &name},
        {InfGetComponentDescription, INF_CB_DESCRIPTION, "InfGetComponentDescription", &description},
        {InfGetControlPath, INF_CB_CONTROL_PATH, "InfGetControlPath", &control},
        {InfGetLibraryPath, INF_CB_LIBRARY_PATH, "InfGetLibraryPath", &library},
        {InfGetFileDirectory, INF_CB_FILE_DIR, "InfGetFileDirectory", &fileDir},
        {InfGetFileName, INF_CB_FILE_NAME, "InfGetFileName", &fileName},
    };
    auto readAll = [&](bool current) {
        for (const Getter &getter : getters) {
            SCOPED_TRACE(getter.what);
            char *buf = g.Buffer(getter.cb);
            getter.get(buf);
            const char *end = (const char *)memchr(buf, '\0', getter.cb);
            ASSERT_NE(nullptr, end) << "no terminator within its size";
            bool current_ = current || getter.get == InfGetProductKey;
            EXPECT_EQ(current_ ? *getter.value : none, std::string((const char *)buf, end));
            for (unsigned char *p = g.page; p < (unsigned char *)buf; ++p)
                ASSERT_EQ(kMarker, *p) << "wrote before its buffer";
        }
    };
    readAll(false); // nothing current yet
    ASSERT_TRUE(InfNextGroup());
    ASSERT_TRUE(InfNextComponent());
    ASSERT_TRUE(InfNextControl());
    ASSERT_TRUE(InfNextLibrary());
    ASSERT_TRUE(InfNextFile());
    readAll(true);
    WipeFolder(dir);
}

TEST(FuzzTest, MutatedSetupInformationLoadsWhollyOrNotAtAll)
{
    std::string sample = ReadTextFile(BinDir() + "\\samples\\zlsetup.inf");
    ASSERT_FALSE(sample.empty());
    std::string path = MakeTestFolder("fuzz") + "\\zlsetup.inf";
    std::wstring widePath(path.begin(), path.end());
    std::mt19937 rng(kSeed), marks(kSeed + 1);
    Guarded g;
    Stats st;
    for (int i = 0; i < kInputs && st.faults + st.disagreed < 20 && !::testing::Test::HasFatalFailure(); ++i) {
        bool barred = false;
        std::string in = i == 0 ? sample : Mutate(sample, rng, marks, &barred);
        st.lookAlikesBarred = false;
        ASSERT_TRUE(WriteBytes(path, in));
        ++st.tried;
        oracle::Model want;
        std::string why;
        bool fLoads = oracle::Load(widePath, in, &want, &why);
        bool fOpened = InfOpen(path.c_str()) != INF_OPEN_FAILED;
        if (!fLoads)
            st.why[why]++;
        if (fLoads != fOpened) {
            ++st.disagreed;
            ADD_FAILURE() << "input #" << st.tried << (fOpened ? " loads; the oracle: " + why : " does not load")
                          << " (" << in.size() << " bytes)";
        }
        if (!fOpened) {
            ExpectEmpty(g, st, in);
            continue;
        }
        ++st.loadable;
        st.lookAlikesBarred = barred;
        st.lookAlikeInputsLoaded += barred;
        oracle::Model got;
        got.productKey = Get(g, InfGetProductKey, INF_CB_PRODUCT_KEY, "InfGetProductKey", st, in);
        int components = 0;
        InfRewind();
        for (int groups = 0; InfNextGroup(); ++groups) {
            ASSERT_LT(groups, 100000) << "group walk does not end";
            got.groups.emplace_back();
            while (InfNextComponent()) {
                ASSERT_LT(components, 1000000) << "component walk does not end";
                ++components;
                EXPECT_NE(99, InfGetComponentMark()) << "a fresh model holds a mark";
                InfSetComponentMark(99);
                got.groups.back().emplace_back();
                ReadComponent(g, st, in, &got.groups.back().back());
            }
            EXPECT_EQ("", Get(g, InfGetComponentName, INF_CB_NAME, "InfGetComponentName", st, in));
        }
        EXPECT_EQ("", Get(g, InfGetComponentKey, INF_CB_COMPONENT_KEY, "InfGetComponentKey", st, in));
        std::string difference = fLoads ? Difference(want, got) : "";
        if (!difference.empty()) {
            ++st.disagreed;
            ADD_FAILURE() << "input #" << st.tried << ": " << difference;
        }
        // A second walk: the marks outlive the rewind, on every component.
        int marked = 0;
        InfRewind();
        while (InfNextGroup())
            while (InfNextComponent())
                marked += InfGetComponentMark() == 99;
        EXPECT_EQ(components, marked) << "input #" << st.tried;
        st.components += components;
    }
    // The last model goes with a file that does not load.
    ASSERT_TRUE(WriteBytes(path, "not an inf"));
    EXPECT_EQ(INF_OPEN_FAILED, InfOpen(path.c_str()));
    ExpectEmpty(g, st, "not an inf");
    WipeFolder("C:\\zlvtests\\fuzz");

    printf("fuzz: seed %u, %d inputs tried, %d loadable, %d not loadable, %d components and %d entries walked, "
           "%d values at their limit, %d loadable with characters the code page lacks, %d read otherwise than "
           "the oracle reads them through SetupAPI, %d getter faults\n",
           kSeed, st.tried, st.loadable, st.tried - st.loadable, st.components, st.entries, st.atLimit,
           st.lookAlikeInputsLoaded, st.disagreed, st.faults);
    for (const auto &reason : st.why)
        printf("  not loadable, the oracle says: %s: %d\n", reason.first.c_str(), reason.second);
    EXPECT_EQ(kInputs, st.tried);
    EXPECT_EQ(0, st.faults);
    EXPECT_EQ(0, st.disagreed);
    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT(st.loadable, 0);
    EXPECT_GT(st.tried - st.loadable, 0);
    EXPECT_GT(st.lookAlikeInputsLoaded, 0);
}

} // namespace
