#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

using namespace zlvtest;

namespace hostile {

// CheckRow ties this text to the checker's exit code 1; a row expecting any other box wants exit
// code 3 and the same box text in the checker's report.
const char kBoxSetupInfo[] = "Internal Error please contact the support";
// The hex escape ends at the t only because t is no hex digit; a letter from a to f in that place
// would be read as part of the byte.
const char kBoxInstallation[] = "Can\xB4t find installationinformation.";
const char kNoInf[] = "<no zlsetup.inf>";

namespace {

const char kProductKey[] = "Software\\Korvath\\Zelvane 1.0";
const char kInstallationKey[] = "Software\\Korvath\\Zelvane 1.0\\Installation";
const char kMakerKey[] = "Software\\Korvath";
// Keys and folders beside the product's in every case: nothing may touch them.
const char kSiblingKey[] = "Software\\Korvath\\ZelvaneTests Sibling";
const char kTestsKey[] = "Software\\ZelvaneTests\\Safety";

// The search goes on behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again and the loop ends. The pattern must not be empty.
std::string Replace(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::wstring WideReplace(std::wstring s, const std::wstring &from, const std::wstring &to)
{
    for (size_t at = s.find(from); at != std::wstring::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string Lower(const std::string &s)
{
    return zlvharness::LowerAscii(s);
}

// True only for something strictly inside dir, ignoring case. The separator must come right after
// the prefix: with dir C:\t\ab, the path C:\t\ab\x is below it, but C:\t\abc and C:\t\ab itself
// are not.
bool IsBelow(const std::string &path, const std::string &dir)
{
    return path.size() > dir.size() && Lower(path).compare(0, dir.size(), Lower(dir)) == 0 &&
           zlvharness::FindSeparator(path, dir.size()) == dir.size();
}

// Everything on drive T: goes between cases: some cases install at its root.
void EmptyDriveT()
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("T:\\*", &fd);
    // A missing drive ends up here too, and then there is nothing to empty.
    if (h == INVALID_HANDLE_VALUE)
        return;
    // The names are gathered and the search closed before anything is deleted, so the listing is
    // not changed while it is being read.
    std::vector<std::string> names;
    do {
        if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, ".."))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    for (const std::string &n : names)
        WipeFolder("T:\\" + n);
}

// The trees go first and the parents after them, because RegDeleteKey refuses a key that still has
// subkeys. A parent that holds anything else therefore survives.
void WipeKeys()
{
    DeleteKeyTree(kProductKey);
    DeleteKeyTree(kSiblingKey);
    DeleteKeyTree(kTestsKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kMakerKey); // only when empty
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ZelvaneTests");
}

// A final CR LF does not make an empty last line, but an empty line in the middle counts:
// "a\r\n\r\nb" gives a, an empty string and b. Text after the last CR LF is a line too, so callers
// that need whole lines must cut it off first.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find("\r\n", pos);
        if (eol == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, eol - pos));
        pos = eol + 2;
    }
    return lines;
}

// Characters other than letters and digits become underscores, and the whole is cut to 60
// characters, 53 of them from the row's name. Rows that agree in those 53 use the same folder. A
// test may spell the resulting path out, as race_test.cpp does for the tool's child, so a change
// here must be made there as well.
std::string FolderName(const char *rowName)
{
    std::string n = "Safety.";
    for (const char *p = rowName; *p; ++p)
        n += isalnum((unsigned char)*p) ? *p : '_';
    return n.substr(0, 60);
}

// Runs the stand-in tool as the program is about to be run and returns what
// its standard output was like: the program's own trace cannot be read then.
std::string ProbeStdout(Stdout mode, const std::string &startDir)
{
    // The tool leaves its finding in this file because its standard output is the very thing under
    // test. The file is deleted again before RunRow takes its first snapshot.
    const std::string tool = BinDir() + "\\zlvsafety_tool.exe", probe = startDir + "\\stdout.probe";
    zlvharness::RunExtras extras;
    extras.closedStdout = mode == kStdoutClosed;
    zlvharness::Outcome o = zlvharness::RunUninstaller(tool, startDir, "--stdout-probe", zlvharness::kPressOk, 30000,
                                                       mode == kStdoutNone, extras);
    std::string seen = o.ended ? ReadTextFile(probe) : "the probe did not end";
    DeleteFileA(probe.c_str());
    return seen;
}

// Returns an empty string when the trace matches, otherwise the first line that differs.
std::string TraceDifference(const std::vector<std::string> &expected, const std::string &actual)
{
    std::vector<std::string> got = Lines(actual);
    std::string tail =
        actual.size() >= 2 && actual.compare(actual.size() - 2, 2, "\r\n") == 0 ? "" : " (no final CR LF)";
    for (size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        std::string e = i < expected.size() ? expected[i] : "<none>";
        std::string g = i < got.size() ? got[i] : "<none>";
        if (e != g)
            return "line " + std::to_string(i + 1) + " of " + std::to_string(got.size()) + ": expected\n  " + e +
                   "\nbut got\n  " + g + tail;
    }
    // When all lines agree, a missing final CR LF is still a difference, except for an empty trace
    // where none was expected.
    return tail.empty() || actual.empty() ? "" : "every line as expected" + tail;
}

// The trace of a removal cut short and finished by a second run: the first
// run's complete lines begin the expected trace, the second run's end it,
// and at most one line (the key removed as the first was ended) is missing.
std::string SplitTraceDifference(const std::vector<std::string> &expected, const std::string &first,
                                 const std::string &second)
{
    // Drops a line cut off in the middle: "A\r\nB\r\nC" keeps its first six characters, A and B
    // with their line ends. Without any CR LF nothing is kept.
    std::string whole = first.substr(0, first.rfind("\r\n") == std::string::npos ? 0 : first.rfind("\r\n") + 2);
    std::vector<std::string> a = Lines(whole), b = Lines(second);
    // Both runs together must have all the expected lines or one fewer. Of 10 lines with 4 before
    // the cut, the second run must have 6 or 5.
    if (a.size() + b.size() > expected.size() || a.size() + b.size() + 1 < expected.size())
        return std::to_string(a.size()) + " lines before the cut and " + std::to_string(b.size()) + " after it, of " +
               std::to_string(expected.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != expected[i])
            return "before the cut, line " + std::to_string(i + 1) + ": expected\n  " + expected[i] + "\nbut got\n  " +
                   a[i];
    // The second run is lined up with the end of the expected trace, so the missing line falls
    // into the gap. With 10 expected, 4 before and 5 after, off is 5 and the line at index 4 is
    // the one nobody traced.
    size_t off = expected.size() - b.size();
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] != expected[off + i])
            return "after the cut, line " + std::to_string(i + 1) + ": expected\n  " + expected[off + i] +
                   "\nbut got\n  " + b[i];
    return b.empty() ? "the second run traced nothing" : "";
}

// The trace of a run ended inside the write after holdAfterLines lines and
// finished by a second run: the first run's whole lines are the first
// lines of the removal; the second run names again what is left, in the
// removal's order (a file entry is traced whether its file is there or
// not); only the line being written when the first was ended may be
// missing from both.
std::string HeldTraceDifference(const std::vector<std::string> &expected, size_t holdAfterLines,
                                const std::string &first, const std::string &second)
{
    // The line being written when the program was ended may have arrived in part; only what ends
    // in CR LF counts as traced.
    std::string whole = first.substr(0, first.rfind("\r\n") == std::string::npos ? 0 : first.rfind("\r\n") + 2);
    std::vector<std::string> a = Lines(whole), b = Lines(second);
    if (a.size() != holdAfterLines)
        return std::to_string(a.size()) + " whole lines before the program was ended, not " +
               std::to_string(holdAfterLines);
    for (size_t i = 0; i < a.size(); ++i)
        if (i >= expected.size() || a[i] != expected[i])
            return "before the end, line " + std::to_string(i + 1) + ": " + a[i];
    // Indexes into expected that either run has traced. A set, because the second run may name
    // again what the first one did.
    std::set<size_t> named;
    for (size_t i = 0; i < a.size(); ++i)
        named.insert(i);
    size_t at = 0;
    for (const std::string &line : b) {
        while (at < expected.size() && expected[at] != line)
            ++at;
        if (at == expected.size())
            return "the second run traced, out of the removal's order or not of it:\n  " + line;
        // Stepping past the match keeps one expected line from accepting the same traced line
        // twice.
        named.insert(at++);
    }
    if (named.size() + 1 < expected.size())
        return std::to_string(expected.size() - named.size()) + " lines of the removal traced by neither run";
    return "";
}

} // namespace

// The directories must be set before the first call, which is why RunRow fills them in before it
// expands anything else. The replacements run one after another, so a placeholder inside a
// directory's own text is expanded too if its turn comes later.
std::string Case::Expand(const std::string &text) const
{
    std::string s = text;
    s = Replace(s, "{I}", installDir);
    s = Replace(s, "{S}", startDir);
    s = Replace(s, "{R}", root);
    s = Replace(s, "{W}", windowsDir);
    s = Replace(s, "{Y}", systemDir);
    s = Replace(s, "{P}", kProductKey);
    s = Replace(s, "{K}", std::string("HKLM\\") + kProductKey);
    return s;
}

std::vector<std::string> Case::Expand(const std::vector<std::string> &texts) const
{
    std::vector<std::string> out;
    for (const std::string &t : texts)
        out.push_back(Expand(t));
    return out;
}

std::string SampleText()
{
    return ReadTextFile(BinDir() + "\\samples\\zlsetup.inf");
}

std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Starts a process whose current directory is dir; Windows does not let a folder go while a
// process has it as its current directory. The process is kept in the Case, and RunRow ends it
// after the program's last run and before the second snapshot.
bool StartHolder(Case &c, const std::string &dir)
{
    zlvharness::ProcessStart start;
    start.exe = BinDir() + "\\zlvsafety_tool.exe";
    start.args = "--hold";
    start.currentDir = dir;
    c.holders.push_back(zlvharness::StartProcess(start));
    return c.holders.back().started;
}

Result RunRow(const Row &row, void (*tamper)(Case &))
{
    // First and last: whatever the program does to them, the next row finds
    // the prefix's protected libraries in place.
    ProtectedLibraries protectedLibraries;
    Result r;
    Case c;
    c.tamper = tamper;
    char buf[MAX_PATH];
    GetWindowsDirectoryA(buf, sizeof buf);
    c.windowsDir = buf;
    GetSystemDirectoryA(buf, sizeof buf);
    c.systemDir = buf;
    c.root = "C:\\zlvtests\\" + FolderName(row.name);
    c.installDir = Replace(row.installDir, "{R}", c.root);
    if (row.installDir.find("{254}") != std::string::npos) {
        // As long as "ZLV Path" may be: 254 characters.
        std::string head = Replace(row.installDir, "{254}", "");
        head = Replace(head, "{R}", c.root);
        c.installDir = head + std::string(254 - head.size(), 'L');
    }
    c.startDir = Replace(row.startDir, "{R}", c.root);
    c.zlvPath = c.Expand(row.zlvPath);
    c.expect = row.expect;
    c.expect.trace = c.Expand(row.expect.trace);
    c.expect.starts = c.Expand(row.expect.starts);
    c.expect.gone = c.Expand(row.expect.gone);
    c.expect.stays = c.Expand(row.expect.stays);
    if (c.expect.items)
        c.expect.items = c.Expand(*c.expect.items);

    WipeKeys();
    EmptyDriveT();
    MakeTestFolder(FolderName(row.name));
    zlvharness::Installation inst;
    inst.ok = true;

    auto setUp = [&]() -> std::string {
        if (!WriteTextFile(c.root + "\\victim.txt", "not the product's") || !MakeDirs(c.root + "\\neighbour\\empty") ||
            !SetStringValue(kSiblingKey, "Owner", "someone else") || !MakeDirs(c.startDir))
            return "cannot lay out the neighbours";
        if (row.tool == kRecorder &&
            !CopyFileA((BinDir() + "\\zlvsafety_tool.exe").c_str(), (c.startDir + "\\regsvr32.exe").c_str(), FALSE))
            return "cannot copy the stand-in tool";
        if (row.tool == kRealTool &&
            !CopyFileA((c.systemDir + "\\regsvr32.exe").c_str(), (c.startDir + "\\regsvr32.exe").c_str(), FALSE))
            return "cannot copy regsvr32.exe";
        std::string infPath = c.startDir + "\\zlsetup.inf";
        std::string text = row.inf.empty() ? SampleText() : c.Expand(row.inf);
        if (text.empty())
            return "no sample zlsetup.inf beside the binaries";
        zlvharness::LayoutOptions opt;
        opt.installDir = c.zlvPath;
        opt.skipKeys = row.skip;
        opt.filesOfSkipped = true;
        opt.traceFile = true;
        if (row.layout == kLayoutSample) {
            std::string samplePath = c.root + "\\sample.inf";
            if (!WriteTextFile(samplePath, SampleText()))
                return "cannot write " + samplePath;
            inst = zlvharness::LayOutInstallation(samplePath, opt);
        }
        if (row.inf != kNoInf && !WriteTextFile(infPath, text))
            return "cannot write " + infPath;
        if (row.layout == kLayoutInf)
            inst = zlvharness::LayOutInstallation(infPath, opt);
        if (!inst.ok)
            return "layout: " + inst.problem;
        if (row.layout == kLayoutNone &&
            (!SetStringValue(kInstallationKey, "ZLV Path", c.zlvPath) || !CreateKey(kProductKey)))
            return "cannot make the installation key";
        for (const std::string &k : row.keys)
            if (!CreateKey(std::string(kProductKey) + c.Expand(k)))
                return "cannot make key " + k;
        for (const std::string &d : row.dirs)
            if (!MakeDirs(c.Expand(d)))
                return "cannot make folder " + c.Expand(d);
        for (const std::string &f : row.files)
            if (!WriteTextFile(c.Expand(f), "laid out by the case"))
                return "cannot make file " + c.Expand(f);
        if (row.prepare)
            row.prepare(c);
        if (::testing::Test::HasFatalFailure())
            return "prepare failed";
        return "";
    };
    r.problem = setUp();

    if (r.problem.empty() && row.out != kStdoutFile)
        r.stdoutSeen = ProbeStdout(row.out, c.startDir);
    if (r.problem.empty()) {
        zlvsnap::Snapshot before = zlvsnap::TakeSnapshot();
        if (row.checker)
            r.checker = RunProgram(BinDir() + "\\zlvcheck.exe", Quote(c.startDir + "\\zlsetup.inf"), c.root);
        std::string exe = BinDir() + "\\zlvuninst.exe";
        zlvharness::RunExtras extras;
        extras.startDir = WideReplace(row.wideStartDir, L"{R}", zlvharness::Wide(c.root));
        if (!row.interruptAt.empty()) {
            zlvharness::RunExtras cut = extras;
            cut.endWhenOutputHolds = c.Expand(row.interruptAt) + "\r\n";
            r.interrupted = zlvharness::RunUninstaller(exe, c.startDir, "", zlvharness::kPressOk, 180000, false, cut);
            r.installationLeft = KeyExists(kInstallationKey);
        }
        if (row.holdAfterLines >= 0) {
            extras.holdAfterLines = row.holdAfterLines;
            extras.whileHeld = [](void *pv) {
                Case *pc = (Case *)pv;
                if (!pc->heldFile.empty())
                    pc->heldFileLeft = GetFileAttributesA(pc->heldFile.c_str()) != INVALID_FILE_ATTRIBUTES;
                if (pc->whileHeld)
                    pc->whileHeld(*pc);
            };
            const size_t k = (size_t)row.holdAfterLines;
            if (row.endWhileHeld && k < c.expect.trace.size() && c.expect.trace[k].size() > 2 &&
                c.expect.trace[k][1] == ':')
                c.heldFile = c.expect.trace[k];
            c.whileHeld = row.whileHeld;
            extras.heldContext = &c;
            extras.endWhileHeld = row.endWhileHeld;
        }
        if (row.endWhileHeld) {
            r.interrupted =
                zlvharness::RunUninstaller(exe, c.startDir, "", zlvharness::kPressOk, 180000, false, extras);
            r.installationLeft = KeyExists(kInstallationKey);
            // There while the run was held in its line's write, and there
            // once the run was ended in it: only a line that is out lets
            // its file go.
            r.heldFileLeft =
                c.heldFileLeft && (c.heldFile.empty() || GetFileAttributesA(c.heldFile.c_str()) != INVALID_FILE_ATTRIBUTES);
            extras.holdAfterLines = -1;
        }
        extras.closedStdout = row.out == kStdoutClosed;
        r.outcome = zlvharness::RunUninstaller(exe, c.startDir, "", zlvharness::kPressOk, 180000,
                                               row.out == kStdoutNone, extras);
        for (HANDLE h : c.held)
            CloseHandle(h);
        for (zlvharness::Process &holder : c.holders)
            zlvharness::FinishProcess(holder, 0);
        // The stand-in's log is the test's, not a change of the program's.
        std::string log = c.startDir + "\\regsvr32.log";
        r.starts = Lines(ReadTextFile(log));
        DeleteFileA(log.c_str());
        if (c.tamper)
            c.tamper(c);
        zlvsnap::Snapshot after = zlvsnap::TakeSnapshot();
        const std::vector<std::string> either = c.Expand(c.expect.either);
        r.faults = zlvsnap::UnexpectedChanges(before, after, Cat({c.expect.gone, either}));
        // Of what may go or stay, with everything below it, staying is no fault either.
        const std::string kStayed = "stayed:   ";
        r.faults.erase(std::remove_if(r.faults.begin(), r.faults.end(),
                                      [&](const std::string &f) {
                                          if (f.compare(0, kStayed.size(), kStayed) != 0)
                                              return false;
                                          const std::string path = f.substr(kStayed.size());
                                          for (const std::string &x : either)
                                              if (Lower(path) == Lower(x) || IsBelow(path, x))
                                                  return true;
                                          return false;
                                      }),
                       r.faults.end());
        std::set<std::string> present;
        for (const auto &e : after.entries)
            present.insert(Lower(e.first));
        // What Wine cannot show is set apart: neither a fault nor a pass.
        std::set<std::string> unobservable;
        for (const std::string &u : row.unobservable)
            unobservable.insert(Lower(c.Expand(u)));
        std::vector<std::string> faults;
        for (const std::string &f : r.faults) {
            if (f.compare(0, 10, "went:     ") == 0 && unobservable.count(Lower(f.substr(10))))
                r.lostToWine.push_back(f.substr(10));
            else
                faults.push_back(f);
        }
        r.faults = faults;
        for (const std::string &s : c.expect.stays)
            if (!present.count(Lower(s)) && !unobservable.count(Lower(s)))
                r.missingStays.push_back(s);
        for (const std::string &g : c.expect.gone)
            if (present.count(Lower(g)))
                r.presentGone.push_back(g);
    }

    // Clean up whatever the case and the program left.
    zlvharness::RemoveInstallation(inst);
    for (const std::string &f : row.files) {
        std::string p = c.Expand(f);
        if (!IsBelow(p, c.root) && _strnicmp(p.c_str(), "T:\\", 3) != 0)
            DeleteFileW(zlvharness::LongPathW(zlvharness::Wide(p)).c_str());
    }
    std::vector<std::string> dirs = c.removeDirs;
    for (const std::string &d : row.dirs)
        if (!IsBelow(c.Expand(d), c.root))
            dirs.push_back(c.Expand(d));
    std::sort(dirs.begin(), dirs.end(), [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
    for (const std::string &d : dirs)
        RemoveDirectoryW(zlvharness::LongPathW(zlvharness::Wide(d)).c_str());
    for (const std::string &k : c.classKeys)
        DeleteKeyTree(k, HKEY_CLASSES_ROOT);
    for (auto u = c.undo.rbegin(); u != c.undo.rend(); ++u)
        (*u)();
    WipeFolder(c.root);
    EmptyDriveT();
    WipeKeys();
    r.expect = c.expect;
    return r;
}

bool CheckRow(const Row &row, const Result &r)
{
    SCOPED_TRACE(row.wine ? std::string("under Wine: ") + row.wine : std::string("same under Wine as on Windows"));
    EXPECT_EQ("", r.problem);
    if (!r.problem.empty())
        return false;
    const Expect &e = r.expect;
    const zlvharness::Outcome &o = r.outcome;
    EXPECT_TRUE(o.started);
    EXPECT_TRUE(o.ended) << "the program did not end by itself";
    EXPECT_EQ("", o.problem);
    EXPECT_EQ(e.exitCode, o.exitCode);
    if (e.box) {
        EXPECT_TRUE(o.box.seen) << "no message box";
        // Read back from the window in UTF-16: the texts read the same in every code page.
        EXPECT_TRUE(ProductTextW(e.box) == o.box.textW) << "the box reads \"" << o.box.text << "\"";
        EXPECT_TRUE(o.box.captionW == L"ERROR") << "the box's caption reads \"" << o.box.caption << "\"";
        EXPECT_FALSE(o.dialog.seen) << "the dialog showed";
    } else {
        EXPECT_TRUE(o.dialog.seen) << "no dialog; box: " << o.box.text;
        EXPECT_FALSE(o.box.seen) << "a message box: " << o.box.text;
    }
    if (e.items) {
        EXPECT_EQ(*e.items, o.dialog.items);
    }
    if (row.endWhileHeld) {
        EXPECT_TRUE(r.interrupted.held) << "the first run was never held in a write";
        EXPECT_FALSE(r.interrupted.ended) << "the first run ended by itself, before it was ended";
        EXPECT_TRUE(r.installationLeft) << "the run ended took the installation key: no later run finds it";
        EXPECT_TRUE(r.heldFileLeft) << "the file of the line the run was ended in went, though its line is not out";
        EXPECT_EQ("", HeldTraceDifference(e.trace, (size_t)row.holdAfterLines, r.interrupted.out, o.out));
    } else if (!row.interruptAt.empty()) {
        EXPECT_FALSE(r.interrupted.ended) << "the first run ended by itself, before it was cut short";
        EXPECT_TRUE(r.interrupted.dialog.seen);
        EXPECT_TRUE(r.installationLeft) << "the run cut short took the installation key: no later run finds it";
        EXPECT_EQ("", SplitTraceDifference(e.trace, r.interrupted.out, o.out));
    } else if (row.out == kStdoutFile) {
        if (row.holdAfterLines >= 0) {
            EXPECT_TRUE(o.held) << "never held in a write: the race did not happen";
        }
        EXPECT_EQ("", TraceDifference(e.trace, o.out));
    } else {
        // Nothing reads the trace: the row shows that the program does the
        // whole removal all the same, with its standard output as the row says.
        EXPECT_TRUE(e.trace.empty()) << "a row cannot state a trace nothing reads";
        EXPECT_EQ(row.out == kStdoutNone ? "no handle" : "write failed", r.stdoutSeen)
            << "standard output, as a program started this way has it";
    }
    if (row.tool == kRecorder) {
        EXPECT_EQ(e.starts, r.starts) << "registration tool command lines";
    }
    if (row.checker) {
        const std::string &report = r.checker.out;
        EXPECT_TRUE(r.checker.started);
        if (!e.box) {
            EXPECT_EQ(0u, r.checker.exitCode) << report;
            std::vector<std::string> traced;
            for (const std::string &l : TextLines(o.out))
                if (l.find(":\\") != std::string::npos)
                    traced.push_back(l);
            EXPECT_EQ(traced, CheckerDeletions(report)) << "the checker's deletions\n" << report;
            if (row.tool == kRecorder) {
                EXPECT_EQ(r.starts, CheckerReported(report, "  unregister  ")) << "the checker's command lines\n"
                                                                               << report;
            }
        } else if (std::string(e.box) == kBoxSetupInfo) {
            EXPECT_EQ(1u, r.checker.exitCode) << report;
        } else {
            EXPECT_EQ(3u, r.checker.exitCode) << report;
            // The checker prints the box's text in the code page, as the program shows it.
            EXPECT_TRUE(ProductTextW(e.box) == zlvharness::Wide(CheckerBox(report))) << report;
        }
    }
    EXPECT_TRUE(r.faults.empty()) << "unexpected changes:\n" << zlvsnap::Report(r.faults);
    EXPECT_TRUE(r.missingStays.empty()) << "gone, though expected to stay:\n" << zlvsnap::Report(r.missingStays);
    EXPECT_TRUE(r.presentGone.empty()) << "still there, though expected to go:\n" << zlvsnap::Report(r.presentGone);
    return !r.lostToWine.empty();
}

// Appends count + 1 lines, the subkeys and then their parent, which is the order of a removal that
// must empty a key before deleting it. It uses ASSERT, so a failure returns early and the caller
// sees it only as a fatal failure.
void MakeManyKeys(Case &c, int count, int valueEvery, std::vector<std::string> &lines)
{
    std::string many = c.Expand("{P}\\Many");
    ASSERT_TRUE(CreateKey(many));
    HKEY parent;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, many.c_str(), 0, KEY_ALL_ACCESS, &parent));
    for (int i = 0; i < count; ++i) {
        // Room for k and six digits. The zero padding makes the names sort in number order up to
        // k9999.
        char n[8];
        snprintf(n, sizeof n, "k%04d", i);
        HKEY k;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parent, n, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &k, NULL));
        // Every valueEvery-th key gets a value, starting with the first: 3 gives k0000, k0003,
        // k0006. Zero gives none and also avoids the division.
        if (valueEvery && i % valueEvery == 0)
            RegSetValueExA(k, "n", 0, REG_DWORD, (const BYTE *)&i, sizeof i);
        RegCloseKey(k);
        lines.push_back(many + "\\" + n);
    }
    RegCloseKey(parent);
    lines.push_back(many);
}

// Runs every row; a row that differs from Windows' outcome only in what Wine
// cannot show has the test reported as skipped, with the reason.
void RunTable(const std::vector<Row> &rows)
{
    size_t changed = 0;
    std::string limited;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.observable && !row.observable()) {
            limited += std::string("\n  ") + row.name + ": " + row.wine;
            continue;
        }
        Result r = RunRow(row);
        if (CheckRow(row, r))
            limited += std::string("\n  ") + row.name + ": " + row.wine;
        changed += !r.faults.empty() || !r.missingStays.empty();
    }
    printf("hostile: %zu rows, %zu with unexpected changes, %zu not observable under Wine\n", rows.size(), changed,
           (size_t)std::count(limited.begin(), limited.end(), '\n'));
    if (!limited.empty())
        GTEST_SKIP() << "not observable under Wine:" << limited;
}

} // namespace hostile
