#include "harness.h"

namespace zlvharness {

std::wstring Wide(const std::string &s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, NULL, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    return w;
}

std::string Narrow(const std::wstring &w)
{
    if (w.empty())
        return "";
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), (int)w.size(), NULL, 0, NULL, NULL);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), (int)w.size(), &s[0], n, NULL, NULL);
    return s;
}

size_t CharBytes(const std::string &s, size_t at)
{
    return at + 1 < s.size() && IsDBCSLeadByte((BYTE)s[at]) ? 2 : 1;
}

size_t FindSeparator(const std::string &path, size_t from)
{
    // From the start: only there is it known where characters begin.
    for (size_t i = 0; i < path.size(); i += CharBytes(path, i))
        if (i >= from && path[i] == '\\')
            return i;
    return std::string::npos;
}

size_t FindLastSeparator(const std::string &path)
{
    size_t last = std::string::npos;
    for (size_t at = FindSeparator(path); at != std::string::npos; at = FindSeparator(path, at + 1))
        last = at;
    return last;
}

std::string TrimSeparators(const std::string &path)
{
    std::string p = path;
    size_t last;
    while (p.size() > 3 && (last = FindLastSeparator(p)) == p.size() - 1)
        p.erase(last);
    return p;
}

std::string LowerAscii(const std::string &s)
{
    std::string l = s;
    for (size_t i = 0; i < l.size(); i += CharBytes(l, i))
        if (l[i] >= 'A' && l[i] <= 'Z')
            l[i] = (char)(l[i] - 'A' + 'a');
    return l;
}

bool MakeFolders(const std::string &path)
{
    // From the first folder below the drive's root ("C:\x") onwards: every
    // separator past it ends a folder, and so does the path's end.
    for (size_t cut = FindSeparator(path, 3);; cut = FindSeparator(path, cut + 1)) {
        std::string part = path.substr(0, cut);
        DWORD a = GetFileAttributesA(part.c_str());
        // Another process may make the same folder meanwhile.
        if ((a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) && !CreateDirectoryA(part.c_str(), NULL) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (cut == std::string::npos)
            return true;
    }
}

bool WriteWholeFile(const std::string &path, const std::string &text, bool replace)
{
    size_t cut = FindLastSeparator(path);
    if (cut != std::string::npos && cut > 2 && !MakeFolders(path.substr(0, cut)))
        return false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, replace ? CREATE_ALWAYS : CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, NULL);
    CloseHandle(h);
    return ok && written == text.size();
}

std::string ReadWholeFile(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    std::string s;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, NULL) && got)
        s.append(buf, got);
    CloseHandle(h);
    return s;
}

} // namespace zlvharness
