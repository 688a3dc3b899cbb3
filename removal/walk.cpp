#include "removal.h"

#include "setupinfo.h"

void MarkInstalledComponents(const char *pszProductKey, void (*pfnComponent)(void *pContext, BOOL fInstalled),
                             void *pContext)
{
    char szComponentKey[INF_CB_COMPONENT_KEY];

    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent()) {
            InfGetComponentKey(szComponentKey);
            BOOL fInstalled = IsComponentInstalled(pszProductKey, szComponentKey);
            if (fInstalled)
                InfSetComponentMark(INSTALLED_MARK);
            if (pfnComponent)
                pfnComponent(pContext, fInstalled);
        }
    }
}

void WalkMarkedComponents(void (*pfnComponent)(void *pContext), void *pContext)
{
    InfRewind();
    while (InfNextGroup()) {
        while (InfNextComponent()) {
            if (InfGetComponentMark() == INSTALLED_MARK)
                pfnComponent(pContext);
        }
    }
}
