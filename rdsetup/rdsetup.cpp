// Placeholder exports until the library lands.
#include <string.h>
#include "setupinfo.h"
extern "C" {
int InfOpen(const char *) { return INF_OPEN_FAILED; }
void InfRewind(void) {}
int InfNextGroup(void) { return 0; }
void InfGetComponentName(char *p) { *p = 0; }
void InfGetProductKey(char *p) { *p = 0; }
int InfNextComponent(void) { return 0; }
void InfGetComponentDescription(char *p) { *p = 0; }
int InfNextControl(void) { return 0; }
void InfGetControlPath(char *p) { *p = 0; }
int InfNextLibrary(void) { return 0; }
void InfGetLibraryPath(char *p) { *p = 0; }
int InfNextFile(void) { return 0; }
void InfGetFileDirectory(char *p) { *p = 0; }
void InfGetFileName(char *p) { *p = 0; }
void InfGetComponentKey(char *p) { *p = 0; }
void InfSetComponentMark(int) {}
int InfGetComponentMark(void) { return 0; }
}
