// The floor of the start-to-dialog time: open the setup information with
// SetupAPI, walk its groups and components, and open each component's key.
#include <windows.h>
#include <setupapi.h>

#include <cstdio>
#include <string>

// Index 1 is the first value after the key, since SetupAPI numbers the key itself 0. A failed
// call, and a value too long for the 512-byte buffer, both come back as an empty string.
static std::string Field(INFCONTEXT *ctx, DWORD index)
{
    char buf[512];
    DWORD need = 0;
    if (!SetupGetStringFieldA(ctx, index, buf, sizeof buf, &need))
        return "";
    return buf;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: zlvinffloor <inf>\n");
        return 2;
    }
    HINF inf = SetupOpenInfFileA(argv[1], NULL, INF_STYLE_WIN4, NULL);
    if (inf == INVALID_HANDLE_VALUE)
        return 3;
    INFCONTEXT ctx;
    if (!SetupFindFirstLineA(inf, "Setup", "ProductKey", &ctx))
        return 3;
    std::string product = Field(&ctx, 1).substr(1);
    int opened = 0;
    INFCONTEXT group;
    // Two levels of names: each Group line names a section whose Component lines name further
    // sections, all looked up in the same open file.
    for (BOOL g = SetupFindFirstLineA(inf, "Groups", "Group", &group); g;
         g = SetupFindNextMatchLineA(&group, "Group", &group)) {
        INFCONTEXT comp;
        std::string groupSection = Field(&group, 1);
        for (BOOL c = SetupFindFirstLineA(inf, groupSection.c_str(), "Component", &comp); c;
             c = SetupFindNextMatchLineA(&comp, "Component", &comp)) {
            INFCONTEXT key;
            std::string section = Field(&comp, 1);
            // A component without a Key line is skipped and not counted.
            if (!SetupFindFirstLineA(inf, section.c_str(), "Key", &key))
                continue;
            // Joined without a separator, so the backslash between the two parts has to come from
            // one of the values.
            std::string path = product + Field(&key, 1);
            HKEY h;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
                RegCloseKey(h);
                ++opened;
            }
        }
    }
    SetupCloseInfFile(inf);
    printf("%d\n", opened);
    return 0;
}
