// The cases of the path rules, one table per rule, shared by every layer of
// tests: the unit tests of the checks (paths_test.cpp) take every row, the
// stages' in-process tests the rows marked kInProcess (one per stage, to show
// the wiring), and the whole runs of tests/safety the rows marked kEndToEnd
// (what only a whole run can show). A new case is added here once.
//
// Paths are written with tokens each layer fills in, as the hostile rows'
// tokens (tests/safety/hostile.h) mean them:
//   {R} the case's own folder, which holds the installation directory
//   {I} the installation directory
//   {S} the start directory (in a whole run the program's current directory)
//   {W} the Windows directory           {Y} the system directory
//   {y} the system directory's name below the Windows directory ("system32")
//   {L} a link to the system directory that the layer makes
#ifndef ZLV_RULES_H
#define ZLV_RULES_H

#include "removal.h"

#include <string>
#include <vector>

namespace zlvrules {

// Layers beyond the unit layer, which takes every row.
enum { kInProcess = 1, kEndToEnd = 2 };

// A file entry that names something outside its directory, or nothing a
// removal may act on. As a control or library entry the same path
// (directory, a backslash, file name) is refused alike, unless the directory
// is one of the keywords WINDIR and WINSYSDIR, which only file entries know.
struct EscapeRow {
    const char *name;
    std::string directory;
    std::string file;
    PATH_VERDICT verdict;
    std::string decoy; // where the entry would land if it were acted on; it must stay
    unsigned layers;
    const char *wine; // where Wine differs from Windows
};
const std::vector<EscapeRow> &EscapeRows();

// A file entry that may name a protected library: the name as the check
// sees it (protectedName), and the verdict of the file removal, which keeps
// the protected libraries in the system directory whatever route an entry
// takes there. installDir is the installation directory's token.
struct ProtectedRow {
    std::string directory;
    std::string file;
    bool protectedName;
    PATH_VERDICT verdict;
    std::string installDir;
    unsigned layers;
};
const std::vector<ProtectedRow> &ProtectedRows();

// A control path that may be the excluded control, compared byte for byte.
// verdict: the registration's, as a library entry (no exclusion there) and
// as a control that is not the excluded one.
struct ExcludedRow {
    std::string control;
    bool excluded;
    PATH_VERDICT verdict;
    unsigned layers;
};
const std::vector<ExcludedRow> &ExcludedRows();

// The control or library path of an entry of EscapeRows: "" for WINDIR and WINSYSDIR.
std::string RegistrationPathOf(const EscapeRow &row);

// What the tokens stand for in one layer; PlacesFor reads the Windows and
// system directories and names the link {R}\syslink.
struct Places {
    std::string installDir, root, startDir, windowsDir, systemDir, systemLink;
};
Places PlacesFor(const std::string &installDir, const std::string &root, const std::string &startDir);
std::string Fill(const std::string &text, const Places &places);

} // namespace zlvrules

#endif
