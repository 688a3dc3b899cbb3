// What the start and the dialog record for the stages.
#include "removal.h"

char g_szStartDir[CB_START_DIR];
char g_szInstallDir[CB_INSTALL_DIR];
