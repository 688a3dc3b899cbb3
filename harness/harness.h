// harness: runs zlvuninst.exe as a user would and reads what it shows.
// Shared by the tests, the demo and the benchmark.
//
//   driver.cpp  RunUninstaller: start it in a start directory with standard
//               output in a file, wait for its dialog or message box, read
//               it, press a button or key, and collect the exit code.
//   process.cpp StartProcess, FinishProcess: one start, wait and end of a
//               program for every caller
//   files.cpp   small file helpers shared with the tests
//   layout.cpp  LayOutInstallation: the files, folders and registry keys of
//               an installation as a zlsetup.inf describes it.
#ifndef ZLV_HARNESS_H
#define ZLV_HARNESS_H

#include <windows.h>
#include <string>
#include <vector>

namespace zlvharness {

// The one builder of folders and files for the tests, the demo and the
// benchmark: full paths of any length, the names as written (trailing dots
// and blanks kept), the wide forms for names the code page cannot spell.
// Every missing folder of path ("C:\\a\\b" makes C:\\a and C:\\a\\b).
bool MakeFolders(const std::string &path);
bool MakeFoldersW(const std::wstring &path);
// The whole file, its folders made as needed; replace=false fails on an existing file.
bool WriteWholeFile(const std::string &path, const std::string &text, bool replace);
bool WriteWholeFileW(const std::wstring &path, const std::string &text, bool replace);
// "\\?\" before the path, one backslash between components, none at the end.
std::wstring LongPathW(const std::wstring &path);
// The whole file, or "" when it cannot be read.
std::string ReadWholeFile(const std::string &path);
// A string of the code page as UTF-16.
std::wstring Wide(const std::string &s);
// UTF-16 in the code page, each character it lacks as "?" (no best fit: a
// look-alike would name another file), as the snapshots name entries.
std::string Narrow(const std::wstring &w);

// Paths of the code page in whole characters. In a double-byte code page the
// second byte of a character may be 0x5C, the byte of a backslash (0x95 0x5C
// is one character in code page 932): a byte scan for '\\' cuts it.
// The bytes of the character that starts at offset at: 1, or 2 for a lead byte.
size_t CharBytes(const std::string &s, size_t at);
// The first separator at or after from, or npos.
size_t FindSeparator(const std::string &path, size_t from = 0);
// The last separator, or npos.
size_t FindLastSeparator(const std::string &path);
// The path without the separators it ends in; "C:\\" keeps its own.
std::string TrimSeparators(const std::string &path);
// The letters A to Z lowered, second bytes of double-byte characters left alone.
std::string LowerAscii(const std::string &s);

// A program to start: exe, quoted, then args, as its command line (or a
// whole wide command line without an application name, for a Unix program
// Wine starts); in currentDir ("" the caller's). With stdHandles its
// standard handles are the three given (NULL: none), which it inherits.
struct ProcessStart {
    std::string exe;
    std::string args;
    std::wstring wideCommandLine;
    std::string currentDir;
    std::wstring wideCurrentDir; // overrides currentDir: a name the code page cannot spell
    bool stdHandles = false;
    HANDLE stdInput = NULL, stdOutput = NULL, stdError = NULL;
    bool inheritHandles = false;
    DWORD flags = 0;
    HANDLE token = NULL; // started with this primary token (CreateProcessAsUserW), else the caller's
};

struct Process {
    bool started;
    PROCESS_INFORMATION pi;
};

Process StartProcess(const ProcessStart &start);
// Waits up to timeoutMs for its end, ends it (exit code 0xDEAD) when it does
// not end, closes its handles and gives its exit code. Whether it ended by
// itself; false when it never started.
bool FinishProcess(Process &p, DWORD timeoutMs, DWORD *exitCode = nullptr);

// What to do once the uninstall dialog is visible.
enum Action {
    kPressOk,     // click OK
    kPressCancel, // click Cancel
    kPressEsc,    // the Esc key
    kSystemClose, // the Close command of the system menu (also the caption's close button)
    kEnterOnList, // Tab to the list box, then Enter
    kLeaveOpen,   // read the dialog, then end the process from outside
};

struct DialogView {
    bool seen;
    std::string caption;
    std::string installDir; // text of the installation-directory field
    bool installDirEnabled;
    std::vector<std::string> items; // list entries in displayed order
    bool ownedByMainWindow;
};

struct BoxView {
    bool seen;
    std::string caption; // in the code page, as the tests compare most texts
    std::string text;
    std::wstring captionW; // as the window holds them
    std::wstring textW;
    bool ownedByMainWindow;
    bool hasIcon;
    std::vector<std::string> buttons;
};

struct Outcome {
    bool started;
    bool ended;      // ended by itself, before the time-out
    DWORD exitCode;  // -1 reads as 0xFFFFFFFF
    std::string out; // standard output, as written
    bool mainWindowSeen;
    std::string mainTitle;
    DialogView dialog;
    BoxView box;           // a message box, answered with its OK button
    std::string problem;   // what went wrong in driving, if anything
    double dialogShownMs;  // from the start to the dialog seen visible
    double actionToExitMs; // from the button or key to the process's end
    bool held;             // held in a write as RunExtras asked, whileHeld run
};

// What else a run may need.
struct RunExtras {
    std::wstring startDir;          // the start directory in its wide form, for names
                                    // the ANSI code page cannot spell; overrides startDir
    std::string endWhenOutputHolds; // end the program from outside as soon as its
                                    // standard output holds this text (a run cut short)
    // Standard output a pipe of one byte, read as the program writes. Once
    // holdAfterLines whole lines are read (0: none), reading stops: the
    // program is then held inside its next write. whileHeld runs as soon as
    // that write has begun; then, with endWhileHeld, the program is ended
    // there, else reading goes on. -1: standard output is a file.
    int holdAfterLines = -1;
    void (*whileHeld)(void *pContext) = nullptr;
    void *heldContext = nullptr;
    bool endWhileHeld = false;
    // Runs once on the driver's thread right after the button or key, while
    // the program goes on; the driver waits for the end when it returns.
    void (*afterAction)(HWND hDialog, HANDLE hProcess, void *pContext) = nullptr;
    void *actionContext = nullptr;
    // Standard output and error a pipe whose read end is closed before the
    // start: every write fails.
    bool closedStdout = false;
};

// Starts exe with args in startDir, acts on what it shows and waits for its
// end. Standard output goes to a file unless noStdout, in which case the
// program is started with no standard handles at all.
Outcome RunUninstaller(const std::string &exe, const std::string &startDir, const std::string &args, Action action,
                       DWORD timeoutMs = 120000, bool noStdout = false, const RunExtras &extras = RunExtras());

struct LayoutOptions {
    std::string installDir;            // becomes "ZLV Path"
    std::vector<std::string> skipKeys; // component keys left out: those components are not installed
    bool filesOfSkipped;               // lay out the files of left-out components all the same
    bool traceFile;                    // create zlvtrace.trc in the installation directory
};

// A file entry of the setup information, as the layout found it.
struct FileEntry {
    std::string component; // its name
    bool installed;        // its component's key was created
    std::string directory; // destination keyword as written
    std::string name;
    std::string path;      // where the layout put it ("" for a protected library)
    bool created;          // the layout created the file (not a file of the system's)
    bool protectedLibrary; // a shared system library the layout never touches
};

// A control or library entry (relative to the installation directory).
struct RegistrationEntry {
    std::string component;
    bool installed;
    bool library; // a Library entry, else a Control entry
    std::string relPath;
    std::string path;
};

struct Installation {
    bool ok;
    std::string problem;
    std::string productKey;                       // registry path below HKEY_LOCAL_MACHINE
    std::vector<std::string> files;               // every file created, in walk order
    std::vector<std::string> keys;                // every key created, product key first
    std::vector<std::string> components;          // "name - description" of installed components
    std::vector<FileEntry> fileEntries;           // every file entry, in walk order
    std::vector<RegistrationEntry> registrations; // every control and library entry
};

// Loads infPath through rdsetup.dll and creates what it describes. Files
// named in the Windows or system directory are created only where no file
// of that name exists, so a real system file is never overwritten; the
// protected shared libraries are never created there.
Installation LayOutInstallation(const std::string &infPath, const LayoutOptions &options);

// Removes what LayOutInstallation created that is still there.
void RemoveInstallation(const Installation &inst);

// The registry through the native calls, whose names are counted: a NUL in
// a name is part of it. The Win32 calls end a name at its first NUL, and so
// name another key, or the parent itself again (RegDeleteTree then recurses
// until the stack overflows). Each key is opened as itself: a registry link
// is the link, never its target.
// name below parent opened (create: made when missing); 0 or the NTSTATUS.
LONG OpenCountedKey(HKEY parent, const std::wstring &name, bool create, HKEY *h);
// The names of h's subkeys in the registry's order.
std::vector<std::wstring> CountedSubkeyNames(HKEY h);
// Deletes the key at path below root and everything below it; a link goes
// as itself, what it points to stays.
void WipeKeyTree(const std::string &path, HKEY root = HKEY_LOCAL_MACHINE);

} // namespace zlvharness

#endif
