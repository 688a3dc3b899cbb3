#include "removal.h"

char g_szStartDir[256];
char g_szInstallDir[255];
