// The file and text helpers the tests share: wide and narrow forms, whole
// characters of a path, folders and whole files by long paths.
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

std::wstring LongPathW(const std::wstring &path)
{
    // Full, with one backslash between components and none at the end (a
    // root's aside): "\\?\" takes the name as written, trailing dots and
    // blanks included, and lifts the length limit.
    std::wstring full = path;
    bool absolute = (path.size() > 2 && path[1] == L':' && path[2] == L'\\') || path.compare(0, 4, L"\\\\?\\") == 0;
    if (!absolute) {
        // Relative: made full first (which strips what "\\?\" would keep).
        WCHAR buf[32768];
        DWORD n = GetFullPathNameW(path.c_str(), 32768, buf, NULL);
        if (n > 0 && n < 32768)
            full = buf;
    }
    const bool prefixed = full.compare(0, 4, L"\\\\?\\") == 0;
    if (prefixed)
        full.erase(0, 4);
    // "." and ".." go as Windows resolves them; every other name stays as
    // written, empty ones (doubled separators) aside.
    std::vector<std::wstring> parts;
    for (size_t start = 0; start <= full.size();) {
        size_t cut = full.find(L'\\', start);
        std::wstring part = full.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start);
        if (part == L"..") {
            if (parts.size() > 1)
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        if (cut == std::wstring::npos)
            break;
        start = cut + 1;
    }
    std::wstring p = L"\\\\?\\";
    for (size_t i = 0; i < parts.size(); ++i)
        p += (i ? L"\\" : L"") + parts[i];
    if (parts.size() == 1)
        p += L"\\";
    return p;
}

bool MakeFoldersW(const std::wstring &path)
{
    std::wstring w = LongPathW(path);
    // From the first folder below the drive's root ("\\?\C:\x") onwards:
    // every separator past it ends a folder, and so does the path's end.
    for (size_t i = 7; i <= w.size(); ++i) {
        if (i < w.size() && w[i] != L'\\')
            continue;
        std::wstring part = w.substr(0, i);
        DWORD a = GetFileAttributesW(part.c_str());
        // Another process may make the same folder meanwhile.
        if ((a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) &&
            !CreateDirectoryW(part.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

bool MakeFolders(const std::string &path)
{
    return MakeFoldersW(Wide(path));
}

bool WriteWholeFileW(const std::wstring &path, const std::string &text, bool replace)
{
    std::wstring w = LongPathW(path);
    size_t cut = w.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 6 && !MakeFoldersW(w.substr(0, cut)))
        return false;
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, 0, NULL, replace ? CREATE_ALWAYS : CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &written, NULL);
    CloseHandle(h);
    return ok && written == text.size();
}

bool WriteWholeFile(const std::string &path, const std::string &text, bool replace)
{
    return WriteWholeFileW(Wide(path), text, replace);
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
