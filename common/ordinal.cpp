// SameName: names compared ordinally, as NTFS and the registry compare them.
#include "common.h"

BOOL SameName(const WCHAR *pszA, int cchA, const WCHAR *pszB, int cchB)
{
    // Ordinal: NTFS and the registry fold letter case by the upper-case
    // table and ignore nothing; a linguistic comparison (lstrcmpi) ignores
    // soft hyphens and the like, and so takes another name for this one.
    return CompareStringOrdinal(pszA, cchA, pszB, cchB, TRUE) == CSTR_EQUAL;
}

BOOL SameNameZ(const WCHAR *pszA, const WCHAR *pszB)
{
    return SameName(pszA, -1, pszB, -1);
}
