// The product's tree goes with "Installation" last: the key the next run
// needs to find the product. Uses the product's fixed registry key.
#include <gtest/gtest.h>

#include "removal.h"
#include "removal_fixture.h"
#include "testlib.h"

using namespace zlvtest;

namespace {

const std::string kProduct = PRODUCT_REGISTRY_KEY;

class LastKeyTest : public ::testing::Test {
  protected:
    void SetUp() override { DeleteKeyTree(kProduct); }
    void TearDown() override { DeleteKeyTree(kProduct); }
    static int Delete(std::vector<std::string> *lines)
    {
        StdoutCapture capture;
        int result = DeleteRegistryTree(kProduct.c_str(), "");
        EXPECT_TRUE(SplitLines(capture.Finish(), lines));
        return result;
    }
};

TEST_F(LastKeyTest, InstallationIsTracedAndDeletedAfterEveryOtherKey)
{
    for (const char *k : {"\\Components\\Engine", "\\Installation\\Sub", "\\Zed\\Deep"})
        ASSERT_TRUE(CreateKey(kProduct + k));
    ASSERT_TRUE(SetStringValue(kProduct + "\\Installation", "ZLV Path", "C:\\Zelvane"));
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(&lines));
    const std::vector<std::string> want = {kProduct + "\\Components\\Engine", kProduct + "\\Components",
                                           kProduct + "\\Zed\\Deep",          kProduct + "\\Zed",
                                           kProduct + "\\Installation\\Sub",  kProduct + "\\Installation"};
    EXPECT_EQ(want, lines);
    EXPECT_FALSE(KeyExists(kProduct));
}

// Registry names have no letter case; the trace names the key as it is.
TEST_F(LastKeyTest, InstallationInOtherLetterCase)
{
    ASSERT_TRUE(CreateKey(kProduct + "\\INSTALLATION"));
    ASSERT_TRUE(CreateKey(kProduct + "\\Zed"));
    std::vector<std::string> lines;
    EXPECT_EQ(1, Delete(&lines));
    EXPECT_EQ(std::vector<std::string>({kProduct + "\\Zed", kProduct + "\\INSTALLATION"}), lines);
}

// A key that stays (here one whose path does not fit, stepped over with
// every key above it) keeps Installation with it: the next run still finds
// the product.
TEST_F(LastKeyTest, InstallationStaysWhileAnotherKeyStays)
{
    const std::string a = "\\Long\\" + std::string(200, 'a'), b = a + "\\" + std::string(200, 'b');
    const std::string tooLong = b + "\\" + std::string(120, 'c'); // over 511 characters with the product key
    ASSERT_TRUE(SetStringValue(kProduct + "\\Installation", "ZLV Path", "C:\\Zelvane"));
    ASSERT_TRUE(CreateKey(kProduct + "\\Components\\Engine"));
    ASSERT_TRUE(CreateKey(kProduct + tooLong));
    std::vector<std::string> lines;
    EXPECT_EQ(0, Delete(&lines));
    EXPECT_EQ(std::vector<std::string>({kProduct + "\\Components\\Engine", kProduct + "\\Components", kProduct + b,
                                        kProduct + a, kProduct + "\\Long", kProduct + "\\Installation"}),
              lines);
    EXPECT_TRUE(KeyExists(kProduct + "\\Installation"));
    EXPECT_FALSE(KeyExists(kProduct + "\\Components"));
}

// Only the product's tree keeps a key for last; any other goes in its order.
TEST_F(LastKeyTest, OtherTreesHaveNoLastKey)
{
    const std::string tree = "Software\\ZelvaneTests\\Removal\\LastKeyOther";
    DeleteKeyTree(tree);
    ASSERT_TRUE(CreateKey(tree + "\\Installation"));
    ASSERT_TRUE(CreateKey(tree + "\\Zed"));
    StdoutCapture capture;
    EXPECT_EQ(1, DeleteRegistryTree(tree.c_str(), ""));
    std::vector<std::string> lines;
    EXPECT_TRUE(SplitLines(capture.Finish(), &lines));
    EXPECT_EQ(std::vector<std::string>({tree + "\\Installation", tree + "\\Zed"}), lines);
    DeleteKeyTree(tree);
}

} // namespace
