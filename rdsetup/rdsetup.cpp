// rdsetup.cpp: rdsetup.dll's seventeen operations (setupinfo.h, by ordinal
// only): one model loaded by InfLoadModel, and one cursor over its groups,
// components and entries.
#include "infmodel.h"

#include <string.h>

static InfModel g_Model;

/* The cursor: at each level the number of items passed. The current item is
 * the last one passed; there is none at 0 (before the first) nor at
 * count + 1 (after the last). Moving a level resets the levels below it. */
static size_t g_nGroup;
static size_t g_nComponent;
static size_t g_nControl;
static size_t g_nLibrary;
static size_t g_nFile;

static int Advance(size_t *pnPassed, size_t nCount)
{
    if (*pnPassed <= nCount)
        ++*pnPassed;
    return *pnPassed <= nCount;
}

template <typename T> static T *Current(std::vector<T> &items, size_t nPassed)
{
    return nPassed >= 1 && nPassed <= items.size() ? &items[nPassed - 1] : NULL;
}

static InfGroup *CurrentGroup(void)
{
    return Current(g_Model.groups, g_nGroup);
}

static InfComponent *CurrentComponent(void)
{
    InfGroup *pGroup = CurrentGroup();
    return pGroup ? Current(pGroup->components, g_nComponent) : NULL;
}

static void ResetEntryCursors(void)
{
    g_nControl = 0;
    g_nLibrary = 0;
    g_nFile = 0;
}

/* The getters copy with JoinStrings, which leaves "" for what does not fit:
 * model values are held in buffers of the getters' sizes, so they always fit
 * and reach the caller whole; "" stands for no current item. */
extern "C" {

int InfOpen(const char *pszPath)
{
    // A file that is not loadable leaves the model empty, not the previous one.
    BOOL fLoaded = InfLoadModel(pszPath, &g_Model, NULL);
    InfRewind();
    return fLoaded ? 0 : INF_OPEN_FAILED;
}

void InfRewind(void)
{
    g_nGroup = 0;
    g_nComponent = 0;
    ResetEntryCursors();
}

int InfNextGroup(void)
{
    int fMoved = Advance(&g_nGroup, g_Model.groups.size());
    g_nComponent = 0;
    ResetEntryCursors();
    return fMoved;
}

int InfNextComponent(void)
{
    InfGroup *pGroup = CurrentGroup();
    int fMoved = pGroup ? Advance(&g_nComponent, pGroup->components.size()) : 0;
    ResetEntryCursors();
    return fMoved;
}

int InfNextControl(void)
{
    InfComponent *pComponent = CurrentComponent();
    return pComponent ? Advance(&g_nControl, pComponent->controls.size()) : 0;
}

int InfNextLibrary(void)
{
    InfComponent *pComponent = CurrentComponent();
    return pComponent ? Advance(&g_nLibrary, pComponent->libraries.size()) : 0;
}

int InfNextFile(void)
{
    InfComponent *pComponent = CurrentComponent();
    return pComponent ? Advance(&g_nFile, pComponent->files.size()) : 0;
}

void InfGetProductKey(char *pszKey)
{
    JoinStrings(pszKey, INF_CB_PRODUCT_KEY, g_Model.szProductKey, NULL);
}

void InfGetComponentKey(char *pszKey)
{
    InfComponent *pComponent = CurrentComponent();
    JoinStrings(pszKey, INF_CB_COMPONENT_KEY, pComponent ? pComponent->szKey : "", NULL);
}

void InfGetComponentName(char *pszName)
{
    InfComponent *pComponent = CurrentComponent();
    JoinStrings(pszName, INF_CB_NAME, pComponent ? pComponent->szName : "", NULL);
}

void InfGetComponentDescription(char *pszDesc)
{
    InfComponent *pComponent = CurrentComponent();
    JoinStrings(pszDesc, INF_CB_DESCRIPTION, pComponent ? pComponent->szDescription : "", NULL);
}

void InfGetControlPath(char *pszPath)
{
    InfComponent *pComponent = CurrentComponent();
    InfPathEntry *pEntry = pComponent ? Current(pComponent->controls, g_nControl) : NULL;
    JoinStrings(pszPath, INF_CB_CONTROL_PATH, pEntry ? pEntry->szPath : "", NULL);
}

void InfGetLibraryPath(char *pszPath)
{
    InfComponent *pComponent = CurrentComponent();
    InfPathEntry *pEntry = pComponent ? Current(pComponent->libraries, g_nLibrary) : NULL;
    JoinStrings(pszPath, INF_CB_LIBRARY_PATH, pEntry ? pEntry->szPath : "", NULL);
}

void InfGetFileDirectory(char *pszDir)
{
    InfComponent *pComponent = CurrentComponent();
    InfFileEntry *pEntry = pComponent ? Current(pComponent->files, g_nFile) : NULL;
    JoinStrings(pszDir, INF_CB_FILE_DIR, pEntry ? pEntry->szDirectory : "", NULL);
}

void InfGetFileName(char *pszName)
{
    InfComponent *pComponent = CurrentComponent();
    InfFileEntry *pEntry = pComponent ? Current(pComponent->files, g_nFile) : NULL;
    JoinStrings(pszName, INF_CB_FILE_NAME, pEntry ? pEntry->szName : "", NULL);
}

void InfSetComponentMark(int nMark)
{
    InfComponent *pComponent = CurrentComponent();
    if (pComponent)
        pComponent->nMark = nMark;
}

int InfGetComponentMark(void)
{
    InfComponent *pComponent = CurrentComponent();
    return pComponent ? pComponent->nMark : 0;
}

} // extern "C"
