// infrules.cpp: the rules' texts, as the checker and the tests' reports show
// them. Exports InfLoadRuleText (infrules.h).
#include "infrules.h"

const char *InfLoadRuleText(InfLoadRule rule)
{
    switch (rule) {
    case INF_RULE_NONE:
        return "loaded";
    case INF_RULE_BAD_PATH:
        return "path has no usable full form";
    case INF_RULE_FILE_MISSING:
        return "file not found";
    case INF_RULE_OPEN_FAILED:
        return "SetupAPI cannot open the file";
    case INF_RULE_NO_PRODUCT_KEY:
        return "no ProductKey in [Setup]";
    case INF_RULE_NO_KEY:
        return "line without a key";
    case INF_RULE_UNKNOWN_KEY:
        return "unknown key";
    case INF_RULE_FIELD_COUNT:
        return "wrong number of fields";
    case INF_RULE_DUPLICATE_KEY:
        return "key given more than once";
    case INF_RULE_MISSING_SECTION:
        return "names a section that does not exist";
    case INF_RULE_TOO_LONG:
        return "value longer than its limit";
    case INF_RULE_UNREADABLE:
        return "SetupAPI cannot read the value";
    case INF_RULE_NO_MEMORY:
        return "out of memory";
    case INF_RULE_READ_FAILED:
        return "the file cannot be read";
    case INF_RULE_FIELD_CUT:
        return "field the parser would cut";
    case INF_RULE_LINE_CUT:
        return "line the parser may cut";
    case INF_RULE_MISREAD:
        return "SetupAPI reads the line otherwise";
    case INF_RULE_TOO_MANY_COMPONENTS:
        return "more components than the model holds";
    case INF_RULE_TOO_MANY_ENTRIES:
        return "more entries than the model holds";
    case INF_RULE_TOO_MANY_SECTIONS:
        return "more sections than the library reads";
    case INF_RULE_TOO_MANY_LOOKUPS:
        return "more string look-ups than allowed";
    case INF_RULE_FILE_TOO_LARGE:
        return "file larger than the library reads";
    case INF_RULE_TOO_MANY_GROUPS:
        return "more groups than the model holds";
    case INF_RULE_TOO_MANY_SECTION_CHARS:
        return "more section-name characters than allowed";
    case INF_RULE_TOO_MANY_LOOKUP_CHARS:
        return "more look-up characters than allowed";
    case INF_RULE_COUNT:
        break;
    }
    return "unknown rule";
}
