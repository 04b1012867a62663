// Base32 against the RFC 4648 test vectors (padding dropped), and the texts no encoder writes.
#include <gtest/gtest.h>
#include <ovbase32.h>
#include <string>

namespace
{
struct Base32Vector
{
   std::string bytes;
   const char *text;
};

class Base32VectorTest : public testing::TestWithParam<Base32Vector>
{
};

TEST_P(Base32VectorTest, EncodesAndDecodesBack)
{
   const Base32Vector &v = GetParam();
   EXPECT_EQ(Base32Encode(reinterpret_cast<const BYTE *>(v.bytes.data()), v.bytes.size()), v.text);
   std::vector<uint8_t> bytes;
   ASSERT_TRUE(Base32Decode(v.text, &bytes)) << v.text;
   EXPECT_EQ(std::string(bytes.begin(), bytes.end()), v.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base32VectorTest,
                         testing::Values(Base32Vector{"", ""}, Base32Vector{"f", "MY"}, Base32Vector{"fo", "MZXQ"},
                                         Base32Vector{"foo", "MZXW6"}, Base32Vector{"foob", "MZXW6YQ"},
                                         Base32Vector{"fooba", "MZXW6YTB"}, Base32Vector{"foobar", "MZXW6YTBOI"},
                                         Base32Vector{std::string("\0\xff", 2), "AD7Q"}));

class Base32RefusalTest : public testing::TestWithParam<const char *>
{
};

TEST_P(Base32RefusalTest, RefusesAndEmptiesTheOutput)
{
   std::vector<uint8_t> bytes = {0xFF};
   EXPECT_FALSE(Base32Decode(GetParam(), &bytes)) << GetParam();
   EXPECT_TRUE(bytes.empty());
}

// Lower case, digits 0, 1, 8 and 9, padding, impossible lengths, and bits left over after the last byte.
INSTANTIATE_TEST_SUITE_P(Texts, Base32RefusalTest, testing::Values("mzxw6", "MZXW0", "MZXW1", "MZXW8", "MY======", "M", "MZX", "MZXW6Y",
                                                                 "MZ", "MZXR"));
} // namespace
