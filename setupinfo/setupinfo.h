/*
 * setupinfo: the interface of the setup-information library rdsetup.dll.
 *
 * One model of zlsetup.inf and one cursor over it; no operation takes a
 * handle. Getters receive only the caller's buffer: each writes at most the
 * size named beside it, terminating zero included, and always leaves a
 * terminated string (empty when there is no current item).
 *
 * Shared by the program and the library so the two cannot drift. The program
 * imports every operation by ordinal only (rdsetup.def).
 */
#ifndef ZLV_SETUPINFO_H
#define ZLV_SETUPINFO_H

#ifdef RDSETUP_BUILDING
#define RDSETUP_API __declspec(dllexport)
#else
#define RDSETUP_API __declspec(dllimport)
#endif

/* Buffer sizes the callers hand to the getters, terminator included. */
#define INF_CB_PATH          256 /* InfOpen's path */
#define INF_CB_PRODUCT_KEY   256
#define INF_CB_COMPONENT_KEY 256
#define INF_CB_NAME          128
#define INF_CB_DESCRIPTION   128
#define INF_CB_CONTROL_PATH  260
#define INF_CB_LIBRARY_PATH  260
#define INF_CB_FILE_DIR      260
#define INF_CB_FILE_NAME     64

/* InfOpen's result for a file that cannot be loaded. */
#define INF_OPEN_FAILED (-1)

#ifdef __cplusplus
extern "C" {
#endif

RDSETUP_API int InfOpen(const char *pszPath);               /*  3 */
RDSETUP_API void InfRewind(void);                           /*  4 */
RDSETUP_API int InfNextGroup(void);                         /*  5 */
RDSETUP_API void InfGetComponentName(char *pszName);        /*  6: INF_CB_NAME */
RDSETUP_API void InfGetProductKey(char *pszKey);            /*  8: INF_CB_PRODUCT_KEY */
RDSETUP_API int InfNextComponent(void);                     /* 13 */
RDSETUP_API void InfGetComponentDescription(char *pszDesc); /* 15: INF_CB_DESCRIPTION */
RDSETUP_API int InfNextControl(void);                       /* 26 */
RDSETUP_API void InfGetControlPath(char *pszPath);          /* 27: INF_CB_CONTROL_PATH */
RDSETUP_API int InfNextLibrary(void);                       /* 28 */
RDSETUP_API void InfGetLibraryPath(char *pszPath);          /* 29: INF_CB_LIBRARY_PATH */
RDSETUP_API int InfNextFile(void);                          /* 36 */
RDSETUP_API void InfGetFileDirectory(char *pszDir);         /* 38: INF_CB_FILE_DIR */
RDSETUP_API void InfGetFileName(char *pszName);             /* 39: INF_CB_FILE_NAME */
RDSETUP_API void InfGetComponentKey(char *pszKey);          /* 48: INF_CB_COMPONENT_KEY */
RDSETUP_API void InfSetComponentMark(int nMark);            /* 53 */
RDSETUP_API int InfGetComponentMark(void);                  /* 54 */

#ifdef __cplusplus
}
#endif

#endif
