// DecideStartUp: the checks of the start, in the order the program makes
// them, one function for the program and the checker alike.
#include "decisions.h"

#include <string.h>

STARTUP_RESULT DecideStartUp(const WCHAR *pszStartDir, PFN_LOAD_SETUP_INFO pfnLoad, void *pContext,
                             STARTUP *pStartUp)
{
    char szRawKey[INF_CB_PRODUCT_KEY];

    ZeroMemory(pStartUp, sizeof *pStartUp);
    pStartUp->lookup = INSTALL_NO_KEY;
    // A directory that does not fit is reported, never used cut; one the code
    // page spells as another folder would load that folder's setup
    // information and start its regsvr32.exe.
    if (!ExactAnsi(pszStartDir, pStartUp->szStartDir, sizeof pStartUp->szStartDir)) {
        int cb = WideCharToMultiByte(CP_ACP, 0, pszStartDir, -1, NULL, 0, NULL, NULL);
        return cb > CB_START_DIR ? STARTUP_START_DIR_TOO_LONG : STARTUP_START_DIR_UNSPELLABLE;
    }
    if (!FormSetupInfoPath(pStartUp->szStartDir, pStartUp->szSetupInfoPath))
        return STARTUP_SETUP_INFO_PATH_TOO_LONG;
    szRawKey[0] = '\0';
    if (!pfnLoad(pContext, pStartUp->szSetupInfoPath, szRawKey))
        return STARTUP_NOT_LOADABLE;
    // The product key starts with a separator that the registry path must not
    // have. Its first character goes whole: one byte of a double-byte
    // character would leave the other, which may read as "S" or "\".
    JoinStrings(pStartUp->szProductKey, sizeof pStartUp->szProductKey, szRawKey + FirstCharacterBytes(szRawKey), NULL);
    // Another product's setup information would have OK delete this
    // product's tree under its files.
    if (IsAnotherProduct(pStartUp->szProductKey))
        return STARTUP_ANOTHER_PRODUCT;
    pStartUp->lookup = LookUpInstallation(pStartUp->szProductKey, pStartUp->szInstallDir);
    return pStartUp->lookup == INSTALL_FOUND ? STARTUP_OK : STARTUP_NO_INSTALLATION;
}

const char *StartUpBox(STARTUP_RESULT result)
{
    switch (result) {
    case STARTUP_OK:
        return NULL;
    case STARTUP_ANOTHER_PRODUCT:
    case STARTUP_NO_INSTALLATION:
        return BOX_INSTALLATION;
    default:
        return BOX_SETUP_INFO;
    }
}
