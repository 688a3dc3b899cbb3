/*
 * checker: zlvcheck.exe, which checks a zlsetup.inf with the library's own
 * loader and shows the removal's decisions on this machine.
 *
 *   zlvcheck.cpp  the orchestration: the argument, the load, the start-up
 *                 limits and the dry run's flow, and the exit status
 *   report.cpp    the printing: standard output, to a console in UTF-16;
 *                 values shown with their control characters escaped, the
 *                 load's report, the model, the notes, and the dry run's
 *                 lines (declared here)
 */
#ifndef ZLV_CHECKER_REPORT_H
#define ZLV_CHECKER_REPORT_H

#include <windows.h>

#include <string>
#include <vector>

#include "decisions.h"
#include "infmodel.h"

/* printf to standard output: to a console in UTF-16 (WriteConsoleW), so
 * every character reads as it is whatever the console's code page; to a
 * file or a pipe as the ANSI code page's bytes. */
void Print(const char *pszFormat, ...) __attribute__((format(gnu_printf, 1, 2)));

/* The value as printed: every control character written in a form no path
 * can hold (<ESC>, <DEL>, <U+0081>, <U+200F>), "<" itself as <U+003C>, the
 * rest in the code page as it came. */
std::string Shown(const char *psz);
/* A wide name as the library spells values: "?" for what the code page lacks. */
std::string ShownWide(const WCHAR *psz);

/* Why the file at pszPath is not loadable: the rule, where, and its counts. */
void PrintLoadError(const WCHAR *pszPath, const InfLoadError *pErr);
/* A loaded file as the library holds it. */
void PrintModel(const InfModel *pModel);
/* The warnings on what may read otherwise on another machine. */
void PrintNotes(const std::vector<InfNote> &notes);
/* Where the uninstaller would stop, and the box it would show. */
void PrintStop(const char *pszWhy, const char *pszBox);

/* The dry run's lines, as the decisions' walks report them. */
void PassOver(const char *pszWhat, PATH_VERDICT verdict, const char *pszDetail);
/* Counts the installed components in *(size_t *)pContext. */
void ReportComponent(void *pContext, BOOL fInstalled);
void ReportUnregistration(void *pContext, const PLAN_REGISTRATION *pEntry, PATH_VERDICT verdict,
                          const ENTRY_TARGET *pTarget, const char *pszToolPath, const char *pszCommandLine);
void ReportDeletion(void *pContext, const PLAN_FILE *pEntry, PATH_VERDICT verdict, ENTRY_TARGET *pTarget);

#endif
