// zlvcheck: checks a zlsetup.inf before it ships, and shows what the
// uninstaller would do with it on this machine without changing anything.
//
//   zlvcheck PATH-TO-zlsetup.inf
//
// A file that is not loadable is reported with the rule it breaks and where
// (exit status 1). A loadable one is printed as the library holds it,
// followed by a dry run: the components installed here and every path OK
// would unregister, delete or pass over, with the reason for each one passed
// over. The decisions come from the removal's own functions.
#include "infmodel.h"
#include "removal.h"
#include "shell.h"

#include <stdio.h>
#include <string.h>

static void PrintLoadError(const char *pszPath, const InfLoadError *pErr)
{
    printf("%s: not loadable: %s", pszPath, InfLoadRuleText(pErr->rule));
    if (pErr->szItem[0])
        printf(" (%s)", pErr->szItem);
    if (pErr->szSection[0])
        printf(", in [%s]", pErr->szSection);
    if (pErr->lineKind == INF_LINE_SECTION)
        printf(", line %u of the section", pErr->nLine);
    else if (pErr->lineKind == INF_LINE_FILE)
        printf(", line %u of the file", pErr->nLine);
    if (pErr->nField)
        printf(", field %u", pErr->nField);
    if (pErr->dwError)
        printf(", Windows error %lu", (unsigned long)pErr->dwError);
    printf("\n");
}

static void PrintModel(const InfModel *pModel)
{
    printf("product key  %s\n", pModel->szProductKey);
    for (const InfGroup &g : pModel->groups) {
        printf("group [%s]\n", g.szSection);
        for (const InfComponent &c : g.components) {
            printf("  component [%s]  key \"%s\"  name \"%s\"  description \"%s\"\n", c.szSection, c.szKey, c.szName,
                   c.szDescription);
            for (const InfPathEntry &e : c.controls)
                printf("    control  %s\n", e.szPath);
            for (const InfPathEntry &e : c.libraries)
                printf("    library  %s\n", e.szPath);
            for (const InfFileEntry &e : c.files)
                printf("    file     %s, %s\n", e.szDirectory, e.szName);
        }
    }
}

static void PassOver(const char *pszWhat, ENTRY_VERDICT verdict)
{
    printf("  pass over   %s  (%s)\n", pszWhat, DescribeVerdict(verdict));
}

static void Unregistration(const char *pszStartDir, const char *pszInstallDir, const char *pszEntry, BOOL fControl)
{
    char szFull[CB_FILE_PATH], szTool[CB_TOOL_PATH], szCommand[CB_COMMAND_LINE];
    ENTRY_VERDICT v = FormRegistrationPath(pszInstallDir, pszEntry, fControl, szFull);
    if (v == ENTRY_ACT)
        v = FormUnregisterCommand(pszStartDir, szFull, UNREGISTER_OPTIONS, szTool, szCommand);
    if (v != ENTRY_ACT) {
        PassOver(pszEntry, v);
        return;
    }
    printf("  unregister  %s\n              %s\n", szFull, szCommand);
}

static void DryRun(const InfModel *pModel, const char *pszStartDir)
{
    char szProductKey[INF_CB_PRODUCT_KEY];
    char szInstallDir[255];

    printf("\nOn this machine (a dry run: nothing is changed)\n");
    // The product key's first character is a separator the registry path does not have.
    JoinStrings(szProductKey, sizeof szProductKey, pModel->szProductKey[0] ? pModel->szProductKey + 1 : "", NULL);
    if (!FindInstallation(szProductKey, szInstallDir)) {
        printf("installation  not found under HKEY_LOCAL_MACHINE\\%s\\Installation: the uninstaller would stop "
               "with \"Can\xB4t find installationinformation.\"\n",
               szProductKey);
        return;
    }
    printf("installation  %s\n", szInstallDir);
    printf("start directory (regsvr32.exe looked for here)  %s\n", pszStartDir);

    size_t installed = 0;
    for (const InfGroup &g : pModel->groups)
        for (const InfComponent &c : g.components) {
            BOOL fInstalled = IsComponentInstalled(szProductKey, c.szKey);
            installed += fInstalled ? 1 : 0;
            printf("  %-13s %s - %s\n", fInstalled ? "installed" : "not installed", c.szName, c.szDescription);
        }

    printf("\nUnregistration, in order\n");
    for (const InfGroup &g : pModel->groups)
        for (const InfComponent &c : g.components) {
            if (!IsComponentInstalled(szProductKey, c.szKey))
                continue;
            for (const InfPathEntry &e : c.controls)
                Unregistration(pszStartDir, szInstallDir, e.szPath, TRUE);
            for (const InfPathEntry &e : c.libraries)
                Unregistration(pszStartDir, szInstallDir, e.szPath, FALSE);
        }

    printf("\nFile deletion, in order (each deleted path is also a trace line)\n");
    for (const InfGroup &g : pModel->groups)
        for (const InfComponent &c : g.components) {
            if (!IsComponentInstalled(szProductKey, c.szKey))
                continue;
            for (const InfFileEntry &e : c.files) {
                char szPath[CB_FILE_PATH];
                ENTRY_VERDICT v = FormFileDestination(szInstallDir, e.szDirectory, e.szName, szPath);
                if (v == ENTRY_ACT) {
                    printf("  delete      %s%s\n", szPath,
                           GetFileAttributesA(szPath) == INVALID_FILE_ATTRIBUTES ? "  (not there)" : "");
                } else {
                    char szWhat[CB_FILE_PATH + INF_CB_FILE_NAME + 4];
                    snprintf(szWhat, sizeof szWhat, "%s, %s", e.szDirectory, e.szName);
                    PassOver(szWhat, v);
                }
            }
        }
    char szTrace[CB_FILE_PATH];
    if (JoinStrings(szTrace, sizeof szTrace, szInstallDir, TRACE_FILE_NAME, NULL))
        printf("  delete      %s  (the trace file, not traced)\n", szTrace);

    printf("\nThen\n");
    ENTRY_VERDICT sweep = CheckSweepRoot(szInstallDir);
    if (sweep == ENTRY_ACT)
        printf("  remove every subdirectory of %s left without files\n", szInstallDir);
    else
        PassOver("the removal of empty subdirectories", sweep);
    printf("  delete the registry tree HKEY_LOCAL_MACHINE\\%s%s\n", PRODUCT_REGISTRY_KEY,
           IsComponentInstalled(PRODUCT_REGISTRY_KEY, "") ? "" : "  (not there)");
    printf("  remove %s if it is empty by then\n", szInstallDir);
    printf("\n%u of the components installed\n", (unsigned)installed);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: zlvcheck PATH-TO-zlsetup.inf\n");
        return 2;
    }
    InfModel model;
    InfLoadError err;
    if (!InfLoadModel(argv[1], &model, &err)) {
        PrintLoadError(argv[1], &err);
        return 1;
    }
    char szFull[MAX_PATH], *pszName = NULL;
    DWORD cch = GetFullPathNameA(argv[1], sizeof szFull, szFull, &pszName);
    printf("%s: loadable\n", cch && cch < sizeof szFull ? szFull : argv[1]);
    PrintModel(&model);

    // The uninstaller starts in the folder that holds zlsetup.inf, named as
    // the current directory is: a drive's root keeps its backslash.
    char szStartDir[256] = "";
    if (pszName && pszName > szFull) {
        size_t n = (size_t)(pszName - szFull);
        if (n > 3)
            --n;
        if (n < sizeof szStartDir) {
            memcpy(szStartDir, szFull, n);
            szStartDir[n] = '\0';
        }
    }
    DryRun(&model, szStartDir[0] ? szStartDir : ".");
    InfClearModel(&model);
    return 0;
}
