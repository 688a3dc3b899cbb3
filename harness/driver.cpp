// RunUninstaller: the program run as a user runs it, its dialog or box read
// from the window manager and answered by a button or key.
#include "harness.h"

#include <cstring>

namespace zlvharness {

namespace {

// These ids tell the program's windows apart and find the fields to read, so they must match the
// ids its dialog uses.
const int kIdInstallDir = 1001;
const int kIdComponentList = 1000;
const int kIdBoxText = 0xFFFF;
// The step of both waiting loops; their time limits are counted in it.
const DWORD kPollMs = 20;
const UINT kSendTimeoutMs = 5000;

// Length -1 converts the terminator too, so buf ends properly. 1023 characters of two bytes each
// and the terminator take 2047 bytes, which fits; a failed conversion gives "".
std::string Narrow(const WCHAR *w)
{
    char buf[2048];
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, buf, sizeof buf, NULL, NULL);
    return n > 0 ? std::string(buf) : std::string();
}

// Text of another process's window: WM_GETTEXT is marshalled across processes.
std::wstring WindowTextW(HWND h)
{
    WCHAR w[1024] = {0};
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXT, 1024, (LPARAM)w, SMTO_ABORTIFHUNG, kSendTimeoutMs, &got))
        return L"";
    return w;
}

std::string WindowText(HWND h)
{
    return Narrow(WindowTextW(h).c_str());
}

std::string ClassOf(HWND h)
{
    char c[64] = {0};
    GetClassNameA(h, c, sizeof c);
    return c;
}

// pid is what CollectTopLevel looks for; it fills in the other three, which stay NULL for windows
// not found.
struct Windows {
    DWORD pid;
    HWND main;
    HWND dialog;
    HWND box;
};

BOOL CALLBACK CollectTopLevel(HWND h, LPARAM lp)
{
    Windows *w = (Windows *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // Other programs have dialogs of class #32770 too, so the process id is compared before
    // anything else.
    if (pid != w->pid)
        return TRUE;
    std::string cls = ClassOf(h);
    if (cls == "Main")
        w->main = h;
    else if (cls == "#32770" && IsWindowVisible(h)) {
        // The list is asked for first, since static texts in an ordinary dialog often carry the
        // same id as the text of a message box. The visibility test above keeps a dialog from
        // being read before it is shown.
        if (GetDlgItem(h, kIdComponentList))
            w->dialog = h;
        else if (GetDlgItem(h, kIdBoxText))
            w->box = h;
    }
    return TRUE;
}

struct BoxChildren {
    BoxView *view;
};

BOOL CALLBACK CollectBoxChild(HWND h, LPARAM lp)
{
    BoxView *v = (BoxView *)lp;
    if (!IsWindowVisible(h))
        return TRUE;
    std::string cls = ClassOf(h);
    LONG style = GetWindowLongA(h, GWL_STYLE);
    // Button texts are kept as the window gives them, with the ampersand of a mnemonic included.
    if (_stricmp(cls.c_str(), "Button") == 0)
        v->buttons.push_back(WindowText(h));
    else if (_stricmp(cls.c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(h, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &icon);
        if (icon)
            v->hasIcon = true;
    }
    return TRUE;
}

// Only reads, and runs before Act, so the view shows the dialog as it was before any answer.
void ReadDialog(HWND dlg, HWND main, DialogView *v)
{
    v->seen = true;
    v->caption = WindowText(dlg);
    HWND edit = GetDlgItem(dlg, kIdInstallDir);
    v->installDir = WindowText(edit);
    v->installDirEnabled = IsWindowEnabled(edit) != 0;
    v->ownedByMainWindow = main && GetWindow(dlg, GW_OWNER) == main;
    HWND list = GetDlgItem(dlg, kIdComponentList);
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &count);
    // LB_GETCOUNT reports an error as -1, which is huge as an unsigned count; the signed test
    // keeps the loop from running on it. If the message times out, count stays 0.
    for (DWORD_PTR i = 0; i < count && (LONG_PTR)count > 0; ++i) {
        // The wide form: Wine marshals list-box text across processes only for it.
        WCHAR w[1024] = {0};
        DWORD_PTR len = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len);
        // The buffer holds 1023 characters and a terminator, so a length of 1024 is already too
        // long. The placeholder keeps the positions in items equal to those in the list.
        if ((LONG_PTR)len < 0 || len >= 1024) {
            v->items.push_back("<unreadable>");
            continue;
        }
        DWORD_PTR got = 0;
        SendMessageTimeoutW(list, LB_GETTEXT, i, (LPARAM)w, SMTO_ABORTIFHUNG, kSendTimeoutMs, &got);
        v->items.push_back(Narrow(w));
    }
}

void ReadBox(HWND box, HWND main, BoxView *v)
{
    v->seen = true;
    v->captionW = WindowTextW(box);
    v->textW = WindowTextW(GetDlgItem(box, kIdBoxText));
    v->caption = Narrow(v->captionW.c_str());
    v->text = Narrow(v->textW.c_str());
    v->ownedByMainWindow = main && GetWindow(box, GW_OWNER) == main;
    EnumChildWindows(box, CollectBoxChild, (LPARAM)v);
}

// GetFocus sees only the caller's own input queue, so the other process's thread is asked through
// GetGUIThreadInfo. NULL means that the call failed or that no window there has the focus.
HWND FocusOf(HWND w)
{
    GUITHREADINFO gti;
    memset(&gti, 0, sizeof gti);
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, NULL), &gti))
        return NULL;
    return gti.hwndFocus;
}

// Tests once more after the last sleep, so a change during that sleep still counts. 5000 ms makes
// 250 sleeps of 20 ms.
bool WaitFor(bool (*cond)(HWND, HWND), HWND a, HWND b, DWORD ms)
{
    for (DWORD t = 0; t < ms; t += kPollMs) {
        if (cond(a, b))
            return true;
        Sleep(kPollMs);
    }
    return cond(a, b);
}

bool FocusIs(HWND dlg, HWND want)
{
    return FocusOf(dlg) == want;
}

// Posted, so that the keys pass through the program's message loop, where dialog keys such as Tab
// and Esc are handled; a sent message would go straight to the window procedure. The release
// carries repeat count 1 and the two top bits that mark a key going up.
void Key(HWND target, WPARAM vk)
{
    PostMessageA(target, WM_KEYDOWN, vk, 1);
    PostMessageA(target, WM_KEYUP, vk, (LPARAM)0xC0000001);
}

// Returns a problem, or "" when the action was delivered.
std::string Act(HWND dlg, Action action)
{
    HWND ok = GetDlgItem(dlg, IDOK);
    HWND list = GetDlgItem(dlg, kIdComponentList);
    switch (action) {
    case kPressOk:
        // Posting returns at once. A sent click would hold the driver until the program had
        // handled it, and the driver has to watch the program meanwhile.
        PostMessageA(ok, BM_CLICK, 0, 0);
        return "";
    case kPressCancel:
        PostMessageA(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
        return "";
    case kPressEsc: {
        HWND focus = FocusOf(dlg);
        // Falls back on the OK button when no focus window is known, so the key still reaches the
        // dialog.
        Key(focus ? focus : ok, VK_ESCAPE);
        return "";
    }
    case kSystemClose:
        PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        return "";
    case kEnterOnList:
        // OK has the focus first; Tab passes Cancel, skips the disabled edit and the static.
        if (!WaitFor(FocusIs, dlg, ok, 5000))
            return "OK button did not have the focus first";
        Key(ok, VK_TAB);
        Key(ok, VK_TAB);
        // Enter must wait until the list really has the focus, otherwise it would act on another
        // control.
        if (!WaitFor(FocusIs, dlg, list, 5000))
            return "the list box did not get the focus by Tab";
        Key(list, VK_RETURN);
        return "";
    case kLeaveOpen:
        return "";
    }
    return "unknown action";
}

// Standard output through a pipe of one byte, read byte by byte on a thread
// of its own so the program is never slowed by the reader, and held still
// after a chosen number of lines.
struct PipeReader {
    HANDLE pipe;
    int holdAfterLines;
    HANDLE holding;   // set: the reader has stopped where it was asked to
    HANDLE resume;    // set: it may read on
    std::string text; // read once the reader has ended
};

DWORD WINAPI ReadPipe(LPVOID pv)
{
    PipeReader *r = (PipeReader *)pv;
    int lines = 0;
    bool heldOnce = false;
    for (;;) {
        // Tested before each read, so 0 holds before the first byte and 2 holds right after the
        // second line feed. heldOnce is needed because lines keeps the same value until the next
        // line feed, and the reader would stop again at once.
        if (!heldOnce && lines == r->holdAfterLines) {
            heldOnce = true;
            SetEvent(r->holding);
            WaitForSingleObject(r->resume, INFINITE);
        }
        char ch;
        DWORD got = 0;
        // The read fails once the last write end is closed, which is how the thread learns that
        // the output is over.
        if (!ReadFile(r->pipe, &ch, 1, &got, NULL) || got == 0)
            break;
        r->text += ch;
        if (ch == '\n')
            ++lines;
    }
    return 0;
}

// The program has begun a write the reader does not take: its first byte
// fills the pipe, the rest of the write waits.
bool WriteBegun(HANDLE pipe)
{
    DWORD avail = 0;
    // Peeking leaves the byte in the pipe, so the reader still gets it later.
    return PeekNamedPipe(pipe, NULL, 0, NULL, &avail, NULL) && avail > 0;
}

} // namespace

// Starts the program, then polls: each round looks for its end, its windows, a held write and the
// text that should cut it short. The dialog is read and answered once, and so is a message box.
// After the loop FinishProcess ends whatever still runs, and only then is the output collected.
Outcome RunUninstaller(const std::string &exe, const std::string &startDir, const std::string &args, Action action,
                       DWORD timeoutMs, bool noStdout, const RunExtras &extras)
{
    Outcome o;
    o.started = false;
    o.ended = false;
    o.exitCode = 0;
    o.mainWindowSeen = false;
    o.dialog.seen = false;
    o.dialog.installDirEnabled = false;
    o.dialog.ownedByMainWindow = false;
    o.box.seen = false;
    o.box.ownedByMainWindow = false;
    o.box.hasIcon = false;
    o.dialogShownMs = -1;
    o.actionToExitMs = -1;
    o.held = false;
    LARGE_INTEGER freq, t0, tAct, tEnd;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    tAct = t0;

    char tempDir[MAX_PATH];
    char outName[MAX_PATH];
    GetTempPathA(sizeof tempDir, tempDir);
    // With 0 as its number this call also creates the file, so each way out deletes it, even in
    // runs that send the output elsewhere.
    GetTempFileNameA(tempDir, "zlo", 0, outName);

    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE;
    PipeReader reader;
    reader.pipe = NULL;
    HANDLE readerThread = NULL;
    const bool piped = extras.holdAfterLines >= 0 && !noStdout;
    if (piped) {
        // The read end is kept from the child: a copy there would keep the pipe from breaking when
        // the driver closes its own.
        if (!CreatePipe(&reader.pipe, &out, &sa, 1) || !SetHandleInformation(reader.pipe, HANDLE_FLAG_INHERIT, 0)) {
            o.problem = "no pipe";
            DeleteFileA(outName);
            return o;
        }
        reader.holdAfterLines = extras.holdAfterLines;
        // Both events are manual-reset and stay set. A later round can still see holding, and a
        // resume given before the reader waits is not lost.
        reader.holding = CreateEventA(NULL, TRUE, FALSE, NULL);
        reader.resume = CreateEventA(NULL, TRUE, FALSE, NULL);
    } else if (extras.closedStdout) {
        // A pipe nobody reads any more: every write fails.
        HANDLE readEnd;
        if (!CreatePipe(&readEnd, &out, &sa, 0)) {
            o.problem = "no pipe";
            DeleteFileA(outName);
            return o;
        }
        CloseHandle(readEnd);
    } else if (!noStdout) {
        // Sharing for reading lets the loop look into the file while the program still writes to
        // it.
        out = CreateFileA(outName, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
    }
    ProcessStart start;
    start.exe = exe;
    start.args = args;
    start.currentDir = startDir;
    start.wideCurrentDir = extras.startDir;
    start.stdHandles = true;
    start.stdOutput = out == INVALID_HANDLE_VALUE ? NULL : out;
    start.stdError = extras.closedStdout ? start.stdOutput : NULL;
    Process process = StartProcess(start);
    const PROCESS_INFORMATION &pi = process.pi;
    o.started = process.started;
    // The driver's copy of the write end has to go, or the reader would never see the end of the
    // pipe.
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (piped && o.started)
        readerThread = CreateThread(NULL, 0, ReadPipe, &reader, 0, NULL);
    if (!o.started) {
        o.problem = "could not start " + exe;
        DeleteFileA(outName);
        if (piped) {
            CloseHandle(reader.pipe);
            CloseHandle(reader.holding);
            CloseHandle(reader.resume);
        }
        return o;
    }

    bool acted = false;
    bool boxAnswered = false;
    DWORD waited = 0;
    for (;;) {
        // This wait is also the pause between rounds. With the default limit of 120000 ms the loop
        // gives up after 6000 waits of 20 ms.
        if (WaitForSingleObject(pi.hProcess, kPollMs) == WAIT_OBJECT_0) {
            o.ended = true;
            QueryPerformanceCounter(&tEnd);
            if (acted)
                o.actionToExitMs = (tEnd.QuadPart - tAct.QuadPart) * 1000.0 / freq.QuadPart;
            break;
        }
        waited += kPollMs;
        if (waited >= timeoutMs)
            break;
        Windows w = {pi.dwProcessId, NULL, NULL, NULL};
        EnumWindows(CollectTopLevel, (LPARAM)&w);
        if (w.main && !o.mainWindowSeen) {
            o.mainWindowSeen = true;
            o.mainTitle = WindowText(w.main);
        }
        if (w.box && !boxAnswered) {
            ReadBox(w.box, w.main, &o.box);
            PostMessageA(GetDlgItem(w.box, IDOK), BM_CLICK, 0, 0);
            boxAnswered = true;
        }
        // Both signs are needed: the reader has stopped, and a byte lies in the pipe, so the
        // program is inside a write. whileHeld then runs on this thread while that write is still
        // blocked.
        if (piped && !o.held && WaitForSingleObject(reader.holding, 0) == WAIT_OBJECT_0 && WriteBegun(reader.pipe)) {
            o.held = true;
            if (extras.whileHeld)
                extras.whileHeld(extras.heldContext);
            if (extras.endWhileHeld) {
                // Ended inside its write, as a kill or a power loss would.
                TerminateProcess(pi.hProcess, 0xDEAD);
                WaitForSingleObject(pi.hProcess, 10000);
                // The reader is still waiting and must be let go so that it can drain the pipe and
                // end.
                SetEvent(reader.resume);
                break;
            }
            SetEvent(reader.resume);
        }
        if (acted && !extras.endWhenOutputHolds.empty() &&
            ReadWholeFile(outName).find(extras.endWhenOutputHolds) != std::string::npos) {
            // Cut short, as a kill or a power loss would.
            TerminateProcess(pi.hProcess, 0xDEAD);
            WaitForSingleObject(pi.hProcess, 10000);
            break;
        }
        if (w.dialog && !acted) {
            QueryPerformanceCounter(&tAct);
            o.dialogShownMs = (tAct.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart;
            ReadDialog(w.dialog, w.main, &o.dialog);
            acted = true;
            // Taken a second time because reading the dialog costs time that must not count in
            // actionToExitMs.
            QueryPerformanceCounter(&tAct);
            // Leaves the loop with ended still false; FinishProcess below then ends the process.
            if (action == kLeaveOpen)
                break;
            std::string problem = Act(w.dialog, action);
            if (!problem.empty()) {
                o.problem = problem;
                break;
            }
            if (extras.afterAction)
                extras.afterAction(w.dialog, pi.hProcess, extras.actionContext);
        }
    }
    // A run that was meant to be cut short or left open is not a problem, and an earlier problem
    // is kept.
    if (!o.ended && o.problem.empty() && action != kLeaveOpen && extras.endWhenOutputHolds.empty() &&
        !(o.held && extras.endWhileHeld))
        o.problem = "the program did not end in time";
    // The waiting is already done, so the limit is 0 and a process still running is ended with
    // 0xDEAD. This also closes the handles, so pi must not be used after it.
    FinishProcess(process, 0, &o.exitCode);

    if (piped) {
        // The loop may have ended while the reader was held, or before it got there; without this
        // it would wait for ever.
        SetEvent(reader.resume);
        // Whatever else holds the pipe's write end (Wine hands it on to the
        // program's own children) must not keep the reader for ever.
        if (WaitForSingleObject(readerThread, 10000) != WAIT_OBJECT_0) {
            o.problem = "standard output stayed open after the program ended";
            TerminateThread(readerThread, 1);
        }
        CloseHandle(readerThread);
        CloseHandle(reader.pipe);
        CloseHandle(reader.holding);
        CloseHandle(reader.resume);
        // Taken only after the wait for the thread, since the reader appends to text without a
        // lock.
        o.out = reader.text;
    } else {
        o.out = ReadWholeFile(outName);
    }
    DeleteFileA(outName);
    return o;
}

} // namespace zlvharness
