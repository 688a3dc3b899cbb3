// The built binaries' manifests and version information, read back the way
// Windows reads them: the loader's activation context for the manifest,
// GetFileVersionInfoA and VerQueryValueA for the version. Wine cannot show
// elevation itself (every process has a full administrator token there), so
// what is checked is what the binaries declare; every test that runs the
// program runs it with this manifest.
#include "testlib.h"
#include "zlvversion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace zlvtest;

namespace {

std::string Path(const char *file)
{
    return BinDir() + "\\" + file;
}

// The bytes of a resource, or "" when there is none.
std::string ResourceBytes(const std::string &file, LPCSTR type, LPCSTR name)
{
    // Mapping the file as data runs none of its code and resolves no imports, so reading a
    // resource does not start the program. A file that cannot be opened gives the same "" as a
    // missing resource.
    HMODULE m = LoadLibraryExA(file.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!m)
        return "";
    std::string bytes;
    HRSRC r = FindResourceA(m, name, type);
    if (r) {
        const char *p = (const char *)LockResource(LoadResource(m, r));
        // The pointer leads into the mapped file, so the bytes are copied before FreeLibrary takes
        // the mapping away.
        if (p)
            bytes.assign(p, SizeofResource(m, r));
    }
    FreeLibrary(m);
    return bytes;
}

// EnumResourceNamesA calls this once per resource name. The last argument is the address of the
// caller's int, and returning TRUE keeps the enumeration going, so a second name is counted too.
BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR, LONG_PTR lp)
{
    ++*(int *)lp;
    return TRUE;
}

// The element names of an XML text in document order, comments and the
// declaration left out.
std::vector<std::string> Elements(const std::string &xml)
{
    std::vector<std::string> names;
    // Closing tags are skipped, so an element counts once, at its opening tag: "<a><b/></a>" gives
    // "a" (ended by '>') and "b" (ended by '/').
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        char next = at + 1 < xml.size() ? xml[at + 1] : '\0';
        if (next == '?' || next == '!' || next == '/')
            continue;
        // With no delimiter left, end is npos and the count becomes huge; substr then cuts it to
        // the rest of the text.
        size_t end = xml.find_first_of(" \t\r\n/>", at + 1);
        names.push_back(xml.substr(at + 1, end - at - 1));
    }
    return names;
}

// A program in BinDir and the run level that the activation context built from its manifest must
// report.
struct ManifestCase {
    const char *file;
    DWORD runLevel;
};

const ManifestCase kManifests[] = {
    {"zlvuninst.exe", ACTCTX_RUN_LEVEL_REQUIRE_ADMIN},
    {"zlvcheck.exe", ACTCTX_RUN_LEVEL_AS_INVOKER},
};

// Vista, 7, 8, 8.1, 10 and 11.
const char *const kSupportedOs[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

// As Wine and Windows 10 lay it out: mingw-w64's header lacks MaxVersionTested.
struct CompatibilityElement {
    GUID Id;
    DWORD Type;
    // The 8-byte integer aligns the struct to 8: 16 bytes of GUID, 4 of Type, 4 of padding and 8
    // here make 32 per element.
    ULONGLONG MaxVersionTested;
};
struct CompatibilityInformation {
    DWORD ElementCount;
    // Declared with one element, but ElementCount of them follow in the buffer. Their alignment
    // puts the first at offset 8, not 4.
    CompatibilityElement Elements[1];
};

std::string GuidText(const GUID &g)
{
    char b[64];
    // The hex digits are lower case and the braces are included because the result is compared as
    // text with kSupportedOs.
    snprintf(b, sizeof b, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", (unsigned long)g.Data1, g.Data2,
             g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return b;
}

TEST(ManifestTest, EachProgramDeclaresItsRunLevelAndWindowsVersionsAndNothingElse)
{
    for (const ManifestCase &m : kManifests) {
        SCOPED_TRACE(m.file);
        std::string file = Path(m.file);
        HMODULE module = LoadLibraryExA(file.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module != NULL);
        int manifests = 0;
        // Counting by type finds manifests under any name; the read of manifest 1 below would not
        // notice a second one.
        EnumResourceNamesA(module, (LPCSTR)RT_MANIFEST, CountName, (LONG_PTR)&manifests);
        FreeLibrary(module);
        EXPECT_EQ(1, manifests) << "one manifest, the one the loader reads";
        std::string xml = ResourceBytes(file, (LPCSTR)RT_MANIFEST, MAKEINTRESOURCEA(1));
        ASSERT_FALSE(xml.empty()) << "no manifest 1";

        // Nothing beside the run level and the Windows versions: no common
        // controls 6 dependency, no DPI awareness, no assembly identity.
        EXPECT_EQ((std::vector<std::string>{"assembly", "trustInfo", "security", "requestedPrivileges",
                                            "requestedExecutionLevel", "compatibility", "application", "supportedOS",
                                            "supportedOS", "supportedOS", "supportedOS", "supportedOS"}),
                  Elements(xml));

        // Wine's loader parses it as it would at the program's start: a
        // manifest it cannot read gives no activation context.
        ACTCTXA ctx;
        memset(&ctx, 0, sizeof ctx);
        ctx.cbSize = sizeof ctx;
        // Without this flag lpResourceName is ignored. With it, the manifest comes from resource 1
        // of the binary named in lpSource.
        ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        ctx.lpSource = file.c_str();
        ctx.lpResourceName = MAKEINTRESOURCEA(1);
        HANDLE h = CreateActCtxA(&ctx);
        // CreateActCtxA reports failure as INVALID_HANDLE_VALUE, not NULL, so a NULL check would
        // miss it.
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << "the manifest does not parse, error " << GetLastError();

        ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
        // Filled with a pattern so that a field the query leaves unwritten cannot pass for the
        // expected 0 in UiAccess.
        memset(&level, 0xbd, sizeof level);
        SIZE_T got = 0;
        ASSERT_TRUE(QueryActCtxW(0, h, NULL, RunlevelInformationInActivationContext, &level, sizeof level, &got));
        EXPECT_EQ((int)m.runLevel, (int)level.RunLevel);
        EXPECT_EQ(0u, level.UiAccess);

        BYTE buf[1024];
        memset(buf, 0xbd, sizeof buf);
        ASSERT_TRUE(QueryActCtxW(0, h, NULL, CompatibilityInformationInActivationContext, buf, sizeof buf, &got));
        const CompatibilityInformation *compat = (const CompatibilityInformation *)buf;
        // Checked before the elements are read: the header takes two DWORDs, the count and its
        // padding, so five elements need 8 + 5 * 32 = 168 bytes.
        ASSERT_LE(sizeof(DWORD) * 2 + compat->ElementCount * sizeof(CompatibilityElement), got);
        std::set<std::string> os;
        for (DWORD i = 0; i < compat->ElementCount; ++i) {
            EXPECT_EQ((DWORD)ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS, compat->Elements[i].Type);
            os.insert(GuidText(compat->Elements[i].Id));
        }
        // The set drops duplicates, so the count is checked as well: five elements and five
        // different ids mean that each id occurs once.
        EXPECT_EQ(5u, compat->ElementCount);
        EXPECT_EQ(std::set<std::string>(std::begin(kSupportedOs), std::end(kSupportedOs)), os);

        // The program's own assembly only: no dependency on another one.
        memset(buf, 0xbd, sizeof buf);
        ASSERT_TRUE(QueryActCtxW(0, h, NULL, ActivationContextDetailedInformation, buf, sizeof buf, &got))
            << "error " << GetLastError();
        EXPECT_EQ(1u, ((const ACTIVATION_CONTEXT_DETAILED_INFORMATION *)buf)->ulAssemblyCount);

        WCHAR setting[64];
        // The query fails when the manifest does not declare the setting, so failure is the wanted
        // result. The size 64 is in characters, not bytes.
        EXPECT_FALSE(QueryActCtxSettingsW(0, h, NULL, L"dpiAware", setting, 64, &got)) << "a DPI awareness";
        ReleaseActCtx(h);
    }
}

// A binary in BinDir with the description and file type its version information must hold. The
// file name doubles as the expected OriginalFilename.
struct VersionCase {
    const char *file;
    const char *description;
    DWORD fileType;
};

const VersionCase kVersions[] = {
    {"zlvuninst.exe", "Zelvane uninstaller", VFT_APP},
    {"rdsetup.dll", "Zelvane setup-information library", VFT_DLL},
    {"zlvcheck.exe", "Zelvane zlsetup.inf checker", VFT_APP},
};

std::string StringValue(const std::vector<BYTE> &block, const char *name)
{
    void *p = NULL;
    UINT cch = 0;
    // The table name joins language 0409 and code page 04B0, which is 1200 in decimal: the same
    // pair that the test expects in the Translation value.
    std::string sub = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), sub.c_str(), &p, &cch) || !p)
        return "<none>";
    // The length includes the terminating NUL when there is one: "Zelvane" comes back as 8 and is
    // cut to 7. Testing cch first keeps a zero length from indexing before the text.
    return std::string((const char *)p, cch && ((const char *)p)[cch - 1] == '\0' ? cch - 1 : cch);
}

TEST(VersionInfoTest, EveryBinaryNamesItsMakerProductAndTheOneVersion)
{
    // MAKELONG takes the low word first. A version 1.2.3 would give ms 0x00010002 and ls
    // 0x00030000, that is 1.2.3.0.
    const DWORD ms = MAKELONG(ZLV_VERSION_MINOR, ZLV_VERSION_MAJOR), ls = MAKELONG(0, ZLV_VERSION_PATCH);
    for (const VersionCase &v : kVersions) {
        SCOPED_TRACE(v.file);
        std::string file = Path(v.file);
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
        ASSERT_NE(0u, size) << "no version information, error " << GetLastError();
        // The 16 extra bytes are a guard zone; the first of them must still hold 0xbd after the
        // call, which is told only the real size.
        std::vector<BYTE> block(size + 16, 0xbd);
        ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
        EXPECT_EQ(0xbd, block[size]) << "written past the size it asked for";

        VS_FIXEDFILEINFO *fixed = NULL;
        UINT cb = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", (void **)&fixed, &cb));
        ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), cb);
        EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
        EXPECT_EQ(ms, fixed->dwFileVersionMS);
        EXPECT_EQ(ls, fixed->dwFileVersionLS);
        EXPECT_EQ(ms, fixed->dwProductVersionMS);
        EXPECT_EQ(ls, fixed->dwProductVersionLS);
        // The mask says which flag bits are valid, so bits outside it are not counted.
        EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask) << "no debug, pre-release or patched flag";
        EXPECT_EQ((DWORD)VOS_NT_WINDOWS32, fixed->dwFileOS);
        EXPECT_EQ(v.fileType, fixed->dwFileType);

        WORD *translation = NULL;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", (void **)&translation, &cb));
        // Four bytes are one pair of WORDs, language and code page, so a second translation would
        // fail here.
        ASSERT_EQ(4u, cb);
        EXPECT_EQ(0x0409, translation[0]);
        EXPECT_EQ(1200, translation[1]);

        EXPECT_EQ("Korvath", StringValue(block, "CompanyName"));
        EXPECT_EQ("Zelvane", StringValue(block, "ProductName"));
        EXPECT_EQ(v.description, StringValue(block, "FileDescription"));
        EXPECT_EQ(v.file, StringValue(block, "OriginalFilename"));
        EXPECT_EQ(ZLV_VERSION_STRING, StringValue(block, "FileVersion"));
        EXPECT_EQ(ZLV_VERSION_STRING, StringValue(block, "ProductVersion"));
    }
}

} // namespace
