// The hostile cases: one row per case, run end to end through the real
// program with a whole-machine snapshot before and after.
//
// Strings of a row may hold these tokens, filled in per case:
//   {R} the case's own folder C:\zlvtests\Safety.<row>, which holds the
//       installation directory unless a row puts it elsewhere (as the rule
//       tables of tests/removal/rules.h mean it too)
//   {I} the installation directory (default {R}\Zelvane)
//   {S} the start directory (default {R}\start)
//   {W} the Windows directory, {Y} the system directory
//   {P} Software\Korvath\Zelvane 1.0 (as trace lines name keys)
//   {K} HKLM\Software\Korvath\Zelvane 1.0 (as snapshots name keys)
#ifndef ZLV_HOSTILE_H
#define ZLV_HOSTILE_H

#include "harness.h"
#include "snapshot.h"
#include "testlib.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

extern const char kBoxSetupInfo[];
extern const char kBoxInstallation[];
// The row's inf when the start directory must hold no zlsetup.inf.
extern const char kNoInf[];

enum Layout {
    kLayoutInf,    // LayOutInstallation on the row's zlsetup.inf
    kLayoutSample, // LayOutInstallation on the sample, then the row's zlsetup.inf written
    kLayoutNone,   // only "ZLV Path" and the keys the row lists; files as listed
};

enum Tool {
    kRecorder, // the stand-in that logs each command line
    kNoTool,   // no regsvr32.exe in the start directory
    kRealTool, // the prefix's own regsvr32.exe
};

enum Stdout {
    kStdoutFile,   // redirected to a file: the trace is read
    kStdoutNone,   // no standard handles at all, and no console
    kStdoutClosed, // a pipe whose read end is closed before the start
};

struct Case;

struct Expect {
    DWORD exitCode = 0;
    const char *box = nullptr;                          // the message box's text, or none: the dialog shows
    std::optional<std::vector<std::string>> items = {}; // the list, when the row states it
    std::vector<std::string> trace = {};                // standard output, line by line
    std::vector<std::string> starts = {};               // the registration tool's command lines, in order
    std::vector<std::string> gone = {};                 // removed with everything below (snapshot names)
    std::vector<std::string> stays = {};                // still there afterwards (snapshot names)
    // May go or stay, as Windows and Wine differ (each row says how): not
    // checked either way, and their going is no fault.
    std::vector<std::string> either = {};
};

struct Row {
    const char *name;
    std::string inf = ""; // "" the sample; kNoInf none
    Layout layout = kLayoutInf;
    std::string installDir = "{R}\\Zelvane";
    std::string zlvPath = "{I}";
    std::string startDir = "{R}\\start";
    std::vector<std::string> skip = {};  // component keys the layout leaves out
    std::vector<std::string> keys = {};  // keys below the product key made besides the layout's
    std::vector<std::string> files = {}; // files made before the run
    std::vector<std::string> dirs = {};  // empty folders made before the run
    void (*prepare)(Case &) = nullptr;   // whatever else the case needs; may add to expect
    Tool tool = kRecorder;
    Stdout out = kStdoutFile;
    Expect expect;
    const char *wine = nullptr; // where Wine behaves otherwise than Windows
    // What Wine cannot show: expect states Windows' outcome, in which these
    // entries stay; a run that differs from it in their going alone is
    // reported as not observable under Wine (the test is skipped), not as a pass.
    std::vector<std::string> unobservable = {};
    // Whether Wine can show the row at all, asked before it runs: one it
    // cannot is not run, and is reported as not observable with wine's reason.
    bool (*observable)() = nullptr;
    // The start directory in its wide form ({R} filled in), for a name the
    // ANSI code page cannot spell; startDir then names the decoy beside it.
    std::wstring wideStartDir = L"";
    // A run cut short: the first run is ended once its trace holds this line
    // (tokens filled in), then a second run presses OK. The row's trace is
    // the whole removal's: the first run's is a beginning of it, the second
    // run's its end, and at most the one line of the key being removed when
    // the first was ended is missing between them.
    std::string interruptAt = "";
    // A race made deterministic: standard output is read through a pipe of
    // one byte; after holdAfterLines trace lines the program is held inside
    // its next write, having checked what that line names, and whileHeld
    // changes the machine under it; then reading goes on. -1: no hold.
    int holdAfterLines = -1;
    void (*whileHeld)(Case &) = nullptr;
    // With holdAfterLines: the program is ended inside that write instead,
    // and a second run presses OK. The row's trace is the whole removal's:
    // the first run's whole lines begin it, the second run's are in its
    // order, and at most the line being written when the first was ended is
    // missing from both.
    bool endWhileHeld = false;
    // zlvcheck.exe runs on the row's zlsetup.inf first, under the snapshot:
    // its dry run must change nothing and name exactly what OK then does
    // (the files traced, the tool's command lines, or the box).
    bool checker = false;
};

// What a case holds while it runs.
struct Case {
    std::string root, installDir, zlvPath, startDir, windowsDir, systemDir;
    Expect expect;                            // the row's, after tokens; prepare may add
    std::vector<HANDLE> held;                 // closed after the run
    std::vector<zlvharness::Process> holders; // ended after the run
    std::vector<std::string> removeDirs;      // removed (deepest first) at the end
    std::vector<std::string> classKeys;       // below HKEY_CLASSES_ROOT, deleted at the end
    std::vector<std::function<void()>> undo;  // run at the end, the last first: what prepare changed elsewhere
    void (*tamper)(Case &) = nullptr;         // runs after the program, before the second snapshot
    void (*whileHeld)(Case &) = nullptr;      // the row's, run while the program is held
    // The file the line being written names, for a run ended inside a write
    // ("" for a key's line, which follows its deletion), and whether it was
    // still there while the program was held: a file goes after its line.
    std::string heldFile;
    bool heldFileLeft = true;

    std::string Expand(const std::string &text) const;
    std::vector<std::string> Expand(const std::vector<std::string> &texts) const;
};

struct Result {
    Expect expect; // the row's, tokens filled in
    zlvharness::Outcome outcome;
    std::vector<std::string> starts = {};
    std::vector<std::string> faults; // the snapshot difference, beyond the expected removals
    std::vector<std::string> missingStays, presentGone;
    std::string problem; // the case could not be set up
    // Standard output as the stand-in tool found it when started as the
    // program was (kStdoutNone and kStdoutClosed): "no handle", "write failed" or "written".
    std::string stdoutSeen;
    std::vector<std::string> lostToWine; // entries of unobservable that went
    zlvharness::Outcome interrupted;     // the run cut short, for rows that have one
    bool installationLeft = false;       // the installation key was there after it
    bool heldFileLeft = true;            // the file of the run ended inside its line's write stayed
    zlvtest::RunResult checker = {};     // zlvcheck.exe's run, for rows that have one
};

// Sets up, snapshots, runs, snapshots and cleans up one row. tamper, when
// given, changes the machine after the run as a faulty program would.
Result RunRow(const Row &row, void (*tamper)(Case &) = nullptr);
// Asserts everything the row expects of result. Returns whether the run
// differed from it only in what Wine cannot show (Row::unobservable).
bool CheckRow(const Row &row, const Result &result);

// Runs every row and prints how many changed what they should not. A row
// that differs from Windows' outcome only in what Wine cannot show has the
// test reported as skipped, with the reason.
void RunTable(const std::vector<Row> &rows);

// Helpers for row data.
std::string SampleText();
std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts);
// Keys {P}\Many\k0000 ... below {P}\Many, a value in every valueEvery-th
// (none when 0); lines gets the trace of their removal, {P}\Many last.
void MakeManyKeys(Case &c, int count, int valueEvery, std::vector<std::string> &lines);
// Starts the stand-in tool as a process that only waits, in folder dir.
bool StartHolder(Case &c, const std::string &dir);
using zlvtest::ProcessesOf;

// --- Pieces of rows that several tables share ---
// Inline, so a file's own tables built from them find them made.

using zlvtest::InfHead;
inline const std::string kStdProductKey = zlvtest::kInfProductKey;

// One group with one component "Hostile" whose section holds lines (CR LF
// after each).
inline std::string OneComponent(const std::string &lines)
{
    return InfHead() + zlvtest::InfBody({{{"\\Components\\Hostile", "Hostile", "entries", {}}}}) + lines;
}

// A hostile entry row's component: its lines, then a plain control and file
// that show the walk goes on past them.
inline std::string Entries(const std::string &lines)
{
    return OneComponent(lines + "Control = \"bin\\after.ocx\"\r\nFile = \"bin\", \"after.ocx\"\r\n");
}

// The sample, as its removal goes.
inline const std::vector<std::string> kEngineFiles = {"{I}\\bin\\engine.ocx", "{I}\\bin\\zlcore.dll",
                                                      "{Y}\\zlhelp32.dll", "{W}\\zelvane.ini"};
inline const std::vector<std::string> kViewerFile = {"{I}\\ZLVRMWRK\\bin\\VSVIEW32.ocx"};
inline const std::vector<std::string> kReportFile = {"{I}\\tools\\report.exe"};
inline const std::vector<std::string> kSampleFiles = Cat({kEngineFiles, kViewerFile, kReportFile});
// "Installation" goes last of the product's keys: a run cut short leaves it for the next.
inline const std::vector<std::string> kSampleKeysBeforeInstallation = {
    "{P}\\Components\\Engine", "{P}\\Components\\Report", "{P}\\Components\\Viewer", "{P}\\Components"};
inline const std::vector<std::string> kInstallationTrace = {"{P}\\Installation"};
inline const std::vector<std::string> kSampleKeys = Cat({kSampleKeysBeforeInstallation, kInstallationTrace});
inline const std::vector<std::string> kSampleTrace = Cat({kSampleFiles, kSampleKeys});
inline const std::vector<std::string> kSampleStarts = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\engine.ocx\"",
                                                       "\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\zlcore.dll\""};
inline const std::vector<std::string> kSystemFilesGone = {"{Y}\\zlhelp32.dll", "{W}\\zelvane.ini"};
inline const std::vector<std::string> kSampleGone = Cat({{"{I}", "{K}"}, kSystemFilesGone});

// Rows of hostile entries: one component "Hostile", decoys where a wrong path would land.
inline const std::vector<std::string> kHostileKeys = {"\\Components\\Hostile"};
inline const std::vector<std::string> kDecoys = {"{I}\\victim.txt", "{R}\\victim.txt", "{I}\\bin\\after.ocx"};
inline const std::vector<std::string> kAfterTrace = {"{I}\\bin\\after.ocx"};
inline const std::vector<std::string> kHostileKeyTrace = {"{P}\\Components\\Hostile", "{P}\\Components",
                                                          "{P}\\Installation"};
inline const std::vector<std::string> kAfterStart = {"\"{S}\\regsvr32.exe\" /u /s \"{I}\\bin\\after.ocx\""};
inline const std::vector<std::string> kEntriesGone = {"{I}\\bin", "{K}"};
inline const std::vector<std::string> kEntriesStay = {"{I}\\victim.txt", "{R}\\victim.txt", "{I}"};

} // namespace hostile

#endif
