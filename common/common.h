/*
 * common: text in fixed buffers, the same rules for every part of the
 * program, its library and its checker. No window, no global state.
 *
 *   join.cpp      JoinStrings: the one bounded join (and copy)
 *   spelling.cpp  a string in the ANSI code page and back, whole characters only
 *   ordinal.cpp   names compared as the file system and the registry compare them
 *
 * Paths, names and keys arrive and leave in the ANSI code page, whose double-
 * byte characters may end in the byte of a backslash (0x95 0x5C in code page
 * 932). Every decision on them is made on their UTF-16 form, which these
 * functions give without guessing: bytes that are no whole characters, and
 * characters the code page lacks, are reported, never replaced by look-alikes.
 */
#ifndef ZLV_COMMON_H
#define ZLV_COMMON_H

#include <windows.h>
#include <stddef.h>

/* join.cpp */
/* Joins the strings up to the terminating NULL into pszDest. Returns FALSE
 * and leaves pszDest empty when the result does not fit into cbDest bytes:
 * a path is never cut into another path. With one piece it is a copy. */
BOOL JoinStrings(char *pszDest, size_t cbDest, ...);

/* spelling.cpp
 *
 * The ANSI calls convert with a "best fit": a character the code page lacks
 * becomes a look-alike (U+FF3C a backslash, U+0101 an "a"), which names
 * another file, folder or key. None of these does. */
/* pszAnsi as UTF-16 in pszWide (cchWide characters with the terminator).
 * FALSE, and pszWide empty, when its bytes are not whole characters of the
 * code page (a lone lead byte at the end, an invalid sequence) or the result
 * does not fit. */
BOOL WideFromAnsi(const char *pszAnsi, WCHAR *pszWide, size_t cchWide);
/* The same for a text written in codePage, whatever the ANSI code page is:
 * the program's own texts, written in one code page, shown in any. */
BOOL WideFromCodePage(UINT codePage, const char *pszText, WCHAR *pszWide, size_t cchWide);
/* pszWide in the ANSI code page: FALSE, and pszAnsi empty, when a character
 * has no exact spelling there or the result does not fit cbAnsi bytes. */
BOOL ExactAnsi(const WCHAR *pszWide, char *pszAnsi, size_t cbAnsi);
/* pszWide in the ANSI code page, each character it lacks as "?": for showing
 * a name, never for naming it. FALSE, and pszAnsi empty, when the result
 * does not fit cbAnsi bytes. */
BOOL SpellAnsi(const WCHAR *pszWide, char *pszAnsi, size_t cbAnsi);
/* pszAnsi is the exact spelling of pszWide. */
BOOL IsExactSpelling(const WCHAR *pszWide, const char *pszAnsi);
/* The bytes of pszAnsi's first character: two for a double-byte character,
 * 0 for "". Bytes that begin no whole character count one each. */
size_t FirstCharacterBytes(const char *pszAnsi);

/* ordinal.cpp */
/* The first cchA characters of pszA and the first cchB of pszB are the same
 * name for the file system and the registry: character by character, letter
 * case folded by the system's upper-case table, nothing ignored (a soft
 * hyphen is a character). -1 for a terminated string. */
BOOL SameName(const WCHAR *pszA, int cchA, const WCHAR *pszB, int cchB);
/* The two terminated strings are the same name. */
BOOL SameNameZ(const WCHAR *pszA, const WCHAR *pszB);

#endif
