// RunToolToItsEnd: one start of the registration tool, in a job of its own.
#include "removal.h"

// A job that ends whatever is left in it when it is closed, even when the
// program itself is ended, and that reports on *phPort when it is empty.
static HANDLE CreateToolJob(HANDLE *phPort)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT port;

    *phPort = NULL;
    HANDLE hJob = CreateJobObjectW(NULL, NULL);
    if (!hJob)
        return NULL;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    HANDLE hPort = CreateIoCompletionPort(INVALID_HANDLE_VALUE, NULL, 0, 1);
    port.CompletionKey = hJob;
    port.CompletionPort = hPort;
    if (!hPort || !SetInformationJobObject(hJob, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !SetInformationJobObject(hJob, JobObjectAssociateCompletionPortInformation, &port, sizeof port)) {
        if (hPort)
            CloseHandle(hPort);
        CloseHandle(hJob);
        return NULL;
    }
    *phPort = hPort;
    return hJob;
}

// Until the job reports that no process of it is left, at most dwMilliseconds.
static void WaitUntilJobIsEmpty(HANDLE hPort, DWORD dwMilliseconds)
{
    DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD dwSpent = GetTickCount() - dwStart;
        DWORD dwMessage;
        ULONG_PTR key;
        LPOVERLAPPED pOverlapped;
        if (dwSpent >= dwMilliseconds)
            return;
        if (!GetQueuedCompletionStatus(hPort, &dwMessage, &key, &pOverlapped, dwMilliseconds - dwSpent))
            return;
        if (dwMessage == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO)
            return;
    }
}

BOOL RunToolToItsEnd(const char *pszToolPath, char *pszCommandLine, STARTUPINFOA *pStartup,
                     PROCESS_INFORMATION *pProcess)
{
    HANDLE hPort;
    HANDLE hJob = CreateToolJob(&hPort);
    const DWORD dwFlags = CREATE_DEFAULT_ERROR_MODE | CREATE_SUSPENDED;

    // The application name is the tool path, so no other regsvr32 is
    // searched for. Started suspended, it starts nothing before it is in
    // its job; out of the program's own job where that one allows it.
    BOOL fStarted = hJob && CreateProcessA(pszToolPath, pszCommandLine, NULL, NULL, FALSE,
                                           dwFlags | CREATE_BREAKAWAY_FROM_JOB, NULL, NULL, pStartup, pProcess);
    if (!fStarted)
        fStarted =
            CreateProcessA(pszToolPath, pszCommandLine, NULL, NULL, FALSE, dwFlags, NULL, NULL, pStartup, pProcess);
    if (fStarted) {
        // Where no job can be had (a program's job that takes no other on
        // older Windows), the tool still runs, alone.
        BOOL fInJob = hJob && AssignProcessToJobObject(hJob, pProcess->hProcess);
        ResumeThread(pProcess->hThread);
        // One that does not finish is ended: left running it would outlive
        // the program and hold its control open, so the file could not be
        // deleted.
        if (WaitForSingleObject(pProcess->hProcess, TOOL_WAIT_MS) != WAIT_OBJECT_0 &&
            (fInJob ? TerminateJobObject(hJob, ERROR_TIMEOUT) : TerminateProcess(pProcess->hProcess, ERROR_TIMEOUT)))
            WaitForSingleObject(pProcess->hProcess, TOOL_END_WAIT_MS);
        // And so is whatever it started that still runs.
        if (fInJob && TerminateJobObject(hJob, ERROR_TIMEOUT))
            WaitUntilJobIsEmpty(hPort, TOOL_END_WAIT_MS);
        CloseHandle(pProcess->hThread);
        CloseHandle(pProcess->hProcess);
    }
    if (hJob) {
        CloseHandle(hJob);
        CloseHandle(hPort);
    }
    return fStarted;
}
