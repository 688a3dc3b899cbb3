// The fuzz run's oracle: what a zlsetup.inf loads to by the format
// (docs/zlsetup-inf.md), read through SetupAPI's own calls by the test
// itself. Where the library refuses by rules of its own (its reading of the
// lines, the limits, the caps), the oracle applies each documented rule
// itself. Nothing of the library's code is linked here, so a fault of the
// library cannot move both sides alike.
#ifndef ZLV_FUZZ_ORACLE_H
#define ZLV_FUZZ_ORACLE_H

#include <string>
#include <utility>
#include <vector>

namespace oracle {

// Values as the getters hand them out: in the ANSI code page.
struct Component {
    std::string key, name, description;
    std::vector<std::string> controls, libraries;
    std::vector<std::pair<std::string, std::string>> files; // destination keyword, file name
};

struct Model {
    std::string productKey;
    std::vector<std::vector<Component>> groups;
};

// Whether the file loads, by the format: *pModel is what it loads to, or
// *pWhy names the rule broken (the first one the oracle finds, which need not
// be the one the library reports first).
bool Load(const std::wstring &path, const std::string &bytes, Model *pModel, std::string *pWhy);

} // namespace oracle

#endif
