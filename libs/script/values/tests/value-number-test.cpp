// Printed form of reals and recognition of numbers in texts.
#include "value-test-helpers.h"
#include <cmath>
#include <limits>

// Checks how reals turn into text and how text turns into numbers. Two table-driven suites take
// one case at a time, build a value from it and compare a description of that value with the
// expected string; recognised numbers also have their payload compared. Separate tests cover the
// largest real, a text with a zero character inside and a null text with a length. Each test hands
// the value it made back through release.
struct RealCase
{
   double value;
   const char *text;
};

class RealPrinting : public ValueTest, public ::testing::WithParamInterface<RealCase>
{
};

// The text is rounded to six decimals, then stripped of trailing zeros down to one decimal: 2.0 /
// 3.0 gives 0.666667 and 5.0 keeps its ".0". Rounding can leave nothing but the sign, so
// -0.0000001 prints as "-0.0".
TEST_P(RealPrinting, SixDecimalsWithoutTrailingZeros)
{
   OVSL_Value *value = m_vm.createValue(GetParam().value);
   EXPECT_STREQ(value->getValueAsMBString(), GetParam().text);
   release(value);
}

INSTANTIATE_TEST_SUITE_P(Reals, RealPrinting,
                         ::testing::Values(RealCase{1.5, "1.5"}, RealCase{5.0, "5.0"}, RealCase{0.0, "0.0"}, RealCase{-0.25, "-0.25"},
                                           RealCase{3.5, "3.5"}, RealCase{0.1, "0.1"}, RealCase{1.0 / 3.0, "0.333333"},
                                           RealCase{2.0 / 3.0, "0.666667"}, RealCase{0.0000004, "0.0"}, RealCase{0.0000006, "0.000001"},
                                           RealCase{-0.0000001, "-0.0"}, RealCase{123456789.125, "123456789.125"},
                                           RealCase{1e20, "100000000000000000000.0"}, RealCase{3e10, "30000000000.0"},
                                           RealCase{std::numeric_limits<double>::infinity(), "inf"},
                                           RealCase{-std::numeric_limits<double>::infinity(), "-inf"}, RealCase{std::nan(""), "nan"}));

// The largest double is about 1.797e308, so plain notation needs 309 integer digits. Exponent
// notation or a short fixed buffer would fail the size check.
TEST_F(ValueTest, LargestRealPrintsInFull)
{
   OVSL_Value *value = m_vm.createValue(std::numeric_limits<double>::max());
   std::string text = value->getValueAsMBString();
   EXPECT_EQ(text.size(), 311u); // 309 digits, the point and one decimal
   EXPECT_EQ(text.substr(0, 6), "179769");
   EXPECT_EQ(text.substr(text.size() - 2), ".0");
   release(value);
}

struct RecognitionCase
{
   const char *text;
   const char *expected; // type and string form
   // Compared only if the value reports itself numeric; cases that stay strings put 0 here as
   // filler.
   double number;        // the numeric payload when the text is a number
};

class NumberRecognition : public ValueTest, public ::testing::WithParamInterface<RecognitionCase>
{
};

TEST_P(NumberRecognition, WholeTextDecidesTheType)
{
   OVSL_Value *value = make(std::string("str ") + GetParam().text);
   EXPECT_EQ(Describe(value), GetParam().expected);
   if (value->isNumeric())
   {
      EXPECT_EQ(value->getValueAsReal(), GetParam().number);
   }
   release(value);
}

// Leading blanks, a sign and lowercase 0x are accepted, while a trailing blank or a second point
// leaves a string. An exponent counts only after a point: "1.5e3" is 1500, "1e5" is a string.
// Integers beyond int32 become int64, and those beyond int64 stop at its maximum. Hexadecimal
// fractions work too: 0x1.f is 1 + 15/16 = 1.9375. The written text is kept in every case, so 007
// still prints as 007.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberRecognition,
    ::testing::Values(
        RecognitionCase{"12", "int32:12", 12}, RecognitionCase{"007", "int32:007", 7}, RecognitionCase{"-5", "int32:-5", -5},
        RecognitionCase{"+5", "int32:+5", 5}, RecognitionCase{" 42", "int32: 42", 42}, RecognitionCase{"0x1F", "int32:0x1F", 31},
        RecognitionCase{"-0x10", "int32:-0x10", -16}, RecognitionCase{"2147483647", "int32:2147483647", 2147483647.0},
        RecognitionCase{"2147483648", "int64:2147483648", 2147483648.0}, RecognitionCase{"-2147483648", "int32:-2147483648", -2147483648.0},
        RecognitionCase{"-2147483649", "int64:-2147483649", -2147483649.0}, RecognitionCase{"0xFFFFFFFF", "int64:0xFFFFFFFF", 4294967295.0},
        RecognitionCase{"99999999999999999999", "int64:99999999999999999999", 9223372036854775807.0}, RecognitionCase{".5", "real:.5", 0.5},
        RecognitionCase{"5.", "real:5.", 5.0}, RecognitionCase{"1.25", "real:1.25", 1.25}, RecognitionCase{"1.5e3", "real:1.5e3", 1500.0},
        RecognitionCase{"0X1F", "string:0X1F", 0}, RecognitionCase{"1e5", "string:1e5", 0}, RecognitionCase{"-.5", "string:-.5", 0},
        RecognitionCase{" ", "string: ", 0}, RecognitionCase{"", "string:", 0}, RecognitionCase{"12 ", "string:12 ", 0},
        RecognitionCase{"1.2.3", "string:1.2.3", 0}, RecognitionCase{".", "string:.", 0}, RecognitionCase{"abc", "string:abc", 0},
        RecognitionCase{"0x", "string:0x", 0}, RecognitionCase{"nan", "string:nan", 0},
        RecognitionCase{"0x1.f", "real:0x1.f", 1.9375}, RecognitionCase{"\t7", "int32:\t7", 7}, RecognitionCase{"k12", "string:k12", 0},
        RecognitionCase{"12,", "string:12,", 0}, RecognitionCase{"3", "int32:3", 3}, RecognitionCase{"-0", "int32:-0", 0},
        RecognitionCase{"999999999", "int32:999999999", 999999999}, RecognitionCase{"-999999999", "int32:-999999999", -999999999},
        RecognitionCase{"1234567890", "int32:1234567890", 1234567890}, RecognitionCase{"-", "string:-", 0},
        RecognitionCase{"1-2", "string:1-2", 0}));

TEST_F(ValueTest, EmbeddedZeroKeepsTextAString)
{
   // The octal escape ends after three digits, so the literal holds '1', '2', a zero character and
   // '3'. The explicit length 4 keeps what follows the zero, and the text must not be taken for
   // the number 12.
   OVSL_Value *value = m_vm.createValue(L"12\0003", 4);
   EXPECT_TRUE(value->isStringType());
   uint32_t length;
   value->getValueAsString(&length);
   EXPECT_EQ(length, 4u);
   release(value);
}

TEST_F(ValueTest, NullTextOfGivenLengthIsZeroCharacters)
{
   // With a null pointer the length still counts: the value reports three characters, the first of
   // them zero, and stays a string.
   OVSL_Value *value = m_vm.createValue(static_cast<const wchar_t *>(nullptr), 3);
   uint32_t length;
   const wchar_t *text = value->getValueAsString(&length);
   EXPECT_EQ(length, 3u);
   EXPECT_EQ(text[0], 0);
   EXPECT_TRUE(value->isStringType());
   release(value);
}
