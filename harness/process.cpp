// StartProcess and FinishProcess: the one way the tests, the demo and the
// harness start a program, wait for it and end it.
#include "harness.h"

#include <cstring>

namespace zlvharness {

Process StartProcess(const ProcessStart &start)
{
    Process p;
    p.started = false;
    memset(&p.pi, 0, sizeof p.pi);
    // Wide throughout: the ANSI call would spell a folder or argument the
    // code page cannot with a best fit, which names another one.
    std::wstring exe = Wide(start.exe);
    std::wstring cmd = start.wideCommandLine.empty()
                           ? L"\"" + exe + L"\"" + (start.args.empty() ? L"" : L" " + Wide(start.args))
                           : start.wideCommandLine;
    std::vector<WCHAR> line(cmd.begin(), cmd.end());
    line.push_back(L'\0');
    std::wstring dir = !start.wideCurrentDir.empty() ? start.wideCurrentDir : Wide(start.currentDir);
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (start.stdHandles) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = start.stdInput;
        si.hStdOutput = start.stdOutput;
        si.hStdError = start.stdError;
    }
    const WCHAR *pszExe = start.wideCommandLine.empty() ? exe.c_str() : NULL;
    BOOL fInherit = start.stdHandles || start.inheritHandles;
    const WCHAR *pszDir = dir.empty() ? NULL : dir.c_str();
    p.started = (start.token ? CreateProcessAsUserW(start.token, pszExe, line.data(), NULL, NULL, fInherit, start.flags,
                                                    NULL, pszDir, &si, &p.pi)
                             : CreateProcessW(pszExe, line.data(), NULL, NULL, fInherit, start.flags, NULL, pszDir, &si,
                                              &p.pi)) != 0;
    return p;
}

bool FinishProcess(Process &p, DWORD timeoutMs, DWORD *exitCode)
{
    if (exitCode)
        *exitCode = 0;
    if (!p.started)
        return false;
    bool ended = WaitForSingleObject(p.pi.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(p.pi.hProcess, 0xDEAD);
        WaitForSingleObject(p.pi.hProcess, 10000);
    }
    if (exitCode)
        GetExitCodeProcess(p.pi.hProcess, exitCode);
    CloseHandle(p.pi.hThread);
    CloseHandle(p.pi.hProcess);
    p.started = false;
    return ended;
}

} // namespace zlvharness
