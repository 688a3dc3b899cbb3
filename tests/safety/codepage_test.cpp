// The rows of the double-byte code pages: names whose last byte in the code
// page is 0x5C, the byte of a backslash.
#include "hostile.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace hostile;
using namespace zlvtest;

namespace {

// The run is in the code page its registration meant (ZLV_CODEPAGE): a locale
// that did not take leaves Wine in 1252, where every row below passes for
// the wrong reason.
TEST(CodePageTest, TheRunHasTheCodePageItWasMeantToHave)
{
    const char *meant = getenv("ZLV_CODEPAGE");
    if (!meant)
        GTEST_SKIP() << "the run in the machine's own locale: code page " << GetACP();
    ASSERT_EQ((UINT)atoi(meant), GetACP()) << "the locale of the run did not take";
}

} // namespace
