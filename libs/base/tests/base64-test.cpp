// Base64 decoding: padded and unpadded texts give their bytes, and a wrong length, stray
// padding or a character outside the alphabet is refused.
#include <gtest/gtest.h>
#include <ovbase64.h>
#include <string>

namespace
{
struct Base64Case
{
   const char *text;
   bool valid;
   std::string bytes;
};

class Base64DecodeTest : public testing::TestWithParam<Base64Case>
{
};

TEST_P(Base64DecodeTest, DecodesOrRefuses)
{
   const Base64Case &c = GetParam();
   std::vector<uint8_t> bytes = {0xFF};
   EXPECT_EQ(Base64Decode(c.text, &bytes), c.valid) << c.text;
   EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, Base64DecodeTest,
                         testing::Values(Base64Case{"", true, ""}, Base64Case{"Zg==", true, "f"}, Base64Case{"Zm8=", true, "fo"},
                                         Base64Case{"Zm9v", true, "foo"}, Base64Case{"AP8A", true, std::string("\0\xff\0", 3)},
                                         Base64Case{"Zm9", false, ""}, Base64Case{"Zm9v\n", false, ""}, Base64Case{"Zm=v", false, ""},
                                         Base64Case{"Z===", false, ""}, Base64Case{"Zm9*", false, ""}));
} // namespace
