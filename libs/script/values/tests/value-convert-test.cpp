// Conversions between types, truth, readers and strict equality.
#include "value-test-helpers.h"

struct ConversionCase
{
   const char *source;
   // One of the OVSL_VALUE_ type codes, passed to convert as it is.
   int target;
   const char *expected; // type and string form after the conversion, or "fails"
};

class Conversion : public ValueTest, public ::testing::WithParamInterface<ConversionCase>
{
};

TEST_P(Conversion, GivesTheDocumentedResult)
{
   OVSL_Value *value = make(GetParam().source);
   // Taken before the call, because convert works on the value itself and a refused conversion has
   // to leave both type and text as they were.
   std::string before = Describe(value);
   bool converted = value->convert(GetParam().target);
   // Wrapped in a std::string to compare the characters; comparing the two pointers would say
   // nothing about the text.
   if (std::string(GetParam().expected) == "fails")
   {
      EXPECT_FALSE(converted);
      EXPECT_EQ(Describe(value), before) << "a failed conversion leaves the value unchanged";
   }
   else
   {
      EXPECT_TRUE(converted);
      EXPECT_EQ(Describe(value), GetParam().expected);
   }
   release(value);
}

// Containers, objects and guids are not built from other types, so even a well-formed guid text is
// refused, and so is a conversion to null. Converting a value to the type it already has succeeds
// and changes nothing.
INSTANTIATE_TEST_SUITE_P(ToContainersAndGuid, Conversion,
                         ::testing::Values(ConversionCase{"i32 1", OVSL_VALUE_NULL, "fails"},
                                           ConversionCase{"str x", OVSL_VALUE_OBJECT, "fails"},
                                           ConversionCase{"null", OVSL_VALUE_ARRAY, "fails"},
                                           ConversionCase{"array", OVSL_VALUE_ITERATOR, "fails"},
                                           ConversionCase{"array 1", OVSL_VALUE_HASHMAP, "fails"},
                                           ConversionCase{"str 0123abcd-4567-89ab-cdef-0123456789ab", OVSL_VALUE_GUID, "fails"},
                                           ConversionCase{"array 1,2", OVSL_VALUE_ARRAY, "array:[1, 2]"},
                                           ConversionCase{"guid", OVSL_VALUE_GUID, "guid:0123abcd-4567-89ab-cdef-0123456789ab"}));

// Numbers and booleans already count as strings, so the conversion succeeds but they keep their
// type: int32 5 stays int32. Null becomes an empty string, and arrays, maps and guids are replaced
// by their text.
INSTANTIATE_TEST_SUITE_P(ToString, Conversion,
                         ::testing::Values(ConversionCase{"i32 5", OVSL_VALUE_STRING, "int32:5"},
                                           ConversionCase{"real 2.5", OVSL_VALUE_STRING, "real:2.5"},
                                           ConversionCase{"true", OVSL_VALUE_STRING, "boolean:true"},
                                           ConversionCase{"null", OVSL_VALUE_STRING, "string:"},
                                           ConversionCase{"array 1,2", OVSL_VALUE_STRING, "string:[1, 2]"},
                                           ConversionCase{"hashmap", OVSL_VALUE_STRING, "string:{}"},
                                           ConversionCase{"guid", OVSL_VALUE_STRING, "string:0123abcd-4567-89ab-cdef-0123456789ab"}));

// Follows the same rule as isTrue. A real is compared with zero and not cut to an integer first,
// so 0.1 is true, and empty strings and containers are true as well.
INSTANTIATE_TEST_SUITE_P(
    ToBoolean, Conversion,
    ::testing::Values(
        ConversionCase{"null", OVSL_VALUE_BOOLEAN, "boolean:false"}, ConversionCase{"str ", OVSL_VALUE_BOOLEAN, "boolean:true"},
        ConversionCase{"str abc", OVSL_VALUE_BOOLEAN, "boolean:true"}, ConversionCase{"array", OVSL_VALUE_BOOLEAN, "boolean:true"},
        ConversionCase{"hashmap", OVSL_VALUE_BOOLEAN, "boolean:true"}, ConversionCase{"guid", OVSL_VALUE_BOOLEAN, "boolean:true"},
        ConversionCase{"object", OVSL_VALUE_BOOLEAN, "boolean:true"}, ConversionCase{"iterator", OVSL_VALUE_BOOLEAN, "boolean:true"},
        ConversionCase{"i32 0", OVSL_VALUE_BOOLEAN, "boolean:false"}, ConversionCase{"u64 7", OVSL_VALUE_BOOLEAN, "boolean:true"},
        ConversionCase{"real 0", OVSL_VALUE_BOOLEAN, "boolean:false"}, ConversionCase{"real 0.1", OVSL_VALUE_BOOLEAN, "boolean:true"}));

// Doubles hold every integer up to 2^53 = 9007199254740992. One more, in either direction, would
// be rounded, so the conversion fails and does not lose a digit. Values that are not numbers give
// 0.0 instead of failing, and an array does so even if its element is a number.
INSTANTIATE_TEST_SUITE_P(
    ToReal, Conversion,
    ::testing::Values(ConversionCase{"true", OVSL_VALUE_REAL, "real:1.0"}, ConversionCase{"false", OVSL_VALUE_REAL, "real:0.0"},
                      ConversionCase{"i32 -7", OVSL_VALUE_REAL, "real:-7.0"},
                      ConversionCase{"u32 4294967295", OVSL_VALUE_REAL, "real:4294967295.0"},
                      ConversionCase{"i64 9007199254740992", OVSL_VALUE_REAL, "real:9007199254740992.0"},
                      ConversionCase{"i64 -9007199254740992", OVSL_VALUE_REAL, "real:-9007199254740992.0"},
                      ConversionCase{"i64 9007199254740993", OVSL_VALUE_REAL, "fails"},
                      ConversionCase{"i64 -9007199254740993", OVSL_VALUE_REAL, "fails"},
                      ConversionCase{"u64 9007199254740992", OVSL_VALUE_REAL, "real:9007199254740992.0"},
                      ConversionCase{"u64 9007199254740993", OVSL_VALUE_REAL, "fails"}, ConversionCase{"null", OVSL_VALUE_REAL, "real:0.0"},
                      ConversionCase{"str abc", OVSL_VALUE_REAL, "real:0.0"}, ConversionCase{"array 5", OVSL_VALUE_REAL, "real:0.0"},
                      ConversionCase{"str 1.25", OVSL_VALUE_REAL, "real:1.25"}, ConversionCase{"str 12", OVSL_VALUE_REAL, "real:12.0"}));

// Reals are cut toward zero, and those out of range give the smallest int32, as does NaN,
// whichever sign they have. Integers keep their low 32 bits: 4294967297 is 2^32 + 1 and becomes 1.
// "007" already counts as an int32, so nothing is converted and its text stays 007.
INSTANTIATE_TEST_SUITE_P(ToInt32, Conversion,
                         ::testing::Values(ConversionCase{"true", OVSL_VALUE_INT32, "int32:1"},
                                           ConversionCase{"real 3.9", OVSL_VALUE_INT32, "int32:3"},
                                           ConversionCase{"real -3.9", OVSL_VALUE_INT32, "int32:-3"},
                                           ConversionCase{"real 3e10", OVSL_VALUE_INT32, "int32:-2147483648"},
                                           ConversionCase{"real -3e10", OVSL_VALUE_INT32, "int32:-2147483648"},
                                           ConversionCase{"real nan", OVSL_VALUE_INT32, "int32:-2147483648"},
                                           ConversionCase{"i64 4294967297", OVSL_VALUE_INT32, "int32:1"},
                                           ConversionCase{"u32 4294967295", OVSL_VALUE_INT32, "int32:-1"},
                                           ConversionCase{"u64 18446744073709551615", OVSL_VALUE_INT32, "int32:-1"},
                                           ConversionCase{"str abc", OVSL_VALUE_INT32, "int32:0"},
                                           ConversionCase{"guid", OVSL_VALUE_INT32, "int32:0"},
                                           ConversionCase{"str 007", OVSL_VALUE_INT32, "int32:007"}));

// 1e19 lies above the int64 maximum of about 9.22e18 and gives the smallest value. The largest u64
// keeps its bits and reads as -1. Here "007" does change type, from int32 to int64, and so loses
// its zeros and becomes 7.
INSTANTIATE_TEST_SUITE_P(ToInt64, Conversion,
                         ::testing::Values(ConversionCase{"false", OVSL_VALUE_INT64, "int64:0"},
                                           ConversionCase{"real -2.5", OVSL_VALUE_INT64, "int64:-2"},
                                           ConversionCase{"real 1e19", OVSL_VALUE_INT64, "int64:-9223372036854775808"},
                                           ConversionCase{"i32 -1", OVSL_VALUE_INT64, "int64:-1"},
                                           ConversionCase{"u32 4294967295", OVSL_VALUE_INT64, "int64:4294967295"},
                                           ConversionCase{"u64 18446744073709551615", OVSL_VALUE_INT64, "int64:-1"},
                                           ConversionCase{"null", OVSL_VALUE_INT64, "int64:0"},
                                           ConversionCase{"str 007", OVSL_VALUE_INT64, "int64:7"}));

INSTANTIATE_TEST_SUITE_P(ToUInt32, Conversion,
                         ::testing::Values(ConversionCase{"true", OVSL_VALUE_UINT32, "uint32:1"},
                                           ConversionCase{"real -1", OVSL_VALUE_UINT32, "uint32:4294967295"},
                                           ConversionCase{"real 4294967297.5", OVSL_VALUE_UINT32, "uint32:1"},
                                           ConversionCase{"i32 -2", OVSL_VALUE_UINT32, "uint32:4294967294"},
                                           ConversionCase{"i64 4294967298", OVSL_VALUE_UINT32, "uint32:2"},
                                           ConversionCase{"array 1", OVSL_VALUE_UINT32, "uint32:0"}));

// 1e19 is too large for int64 but below 2^64, so it must not pass through a signed integer on the
// way. Negative integers wrap: -2 becomes 2^64 - 2.
INSTANTIATE_TEST_SUITE_P(ToUInt64, Conversion,
                         ::testing::Values(ConversionCase{"true", OVSL_VALUE_UINT64, "uint64:1"},
                                           ConversionCase{"real 1e19", OVSL_VALUE_UINT64, "uint64:10000000000000000000"},
                                           ConversionCase{"real 12.7", OVSL_VALUE_UINT64, "uint64:12"},
                                           ConversionCase{"i32 -1", OVSL_VALUE_UINT64, "uint64:18446744073709551615"},
                                           ConversionCase{"u32 4294967295", OVSL_VALUE_UINT64, "uint64:4294967295"},
                                           ConversionCase{"i64 -2", OVSL_VALUE_UINT64, "uint64:18446744073709551614"},
                                           ConversionCase{"hashmap", OVSL_VALUE_UINT64, "uint64:0"}));

struct TruthCase
{
   const char *value;
   bool isTrue;
};

class Truth : public ValueTest, public ::testing::WithParamInterface<TruthCase>
{
};

TEST_P(Truth, OnlyNullAndNumericZeroAreFalse)
{
   OVSL_Value *value = make(GetParam().value);
   EXPECT_EQ(value->isTrue(), GetParam().isTrue);
   // Both readers are checked, so that isTrue and isFalse cannot give the same answer for one
   // value.
   EXPECT_EQ(value->isFalse(), !GetParam().isTrue);
   release(value);
}

// NaN is true because it is not equal to zero. The string, array and map without content are true
// too, so a script cannot use truth to test for emptiness.
INSTANTIATE_TEST_SUITE_P(Values, Truth,
                         ::testing::Values(TruthCase{"null", false}, TruthCase{"false", false}, TruthCase{"i32 0", false},
                                           TruthCase{"u64 0", false}, TruthCase{"real 0", false}, TruthCase{"true", true},
                                           TruthCase{"i64 -1", true}, TruthCase{"real nan", true}, TruthCase{"str ", true},
                                           TruthCase{"str abc", true}, TruthCase{"array", true}, TruthCase{"hashmap", true},
                                           TruthCase{"guid", true}, TruthCase{"object", true}, TruthCase{"iterator", true}));

TEST_F(ValueTest, IntegerReadersNarrowAndWiden)
{
   OVSL_Value *real = make("real -7.9");
   EXPECT_EQ(real->getValueAsInt32(), -7);
   EXPECT_EQ(real->getValueAsInt64(), -7);
   // Cut to -7 first and then wrapped: 2^32 - 7 = 4294967289.
   EXPECT_EQ(real->getValueAsUInt32(), 4294967289u);
   OVSL_Value *big = make("u64 18446744073709551615");
   EXPECT_EQ(big->getValueAsInt32(), -1);
   EXPECT_EQ(big->getValueAsInt64(), -1);
   // The literal is itself rounded to the nearest double, 2^64. The reader accepts this rounding,
   // while convert refuses to turn large integers into a real if digits would be lost.
   EXPECT_EQ(big->getValueAsReal(), 18446744073709551615.0);
   OVSL_Value *negative = make("i32 -1");
   EXPECT_EQ(negative->getValueAsUInt32(), 4294967295u);
   EXPECT_EQ(negative->getValueAsInt64(), -1);
   OVSL_Value *text = make("str abc");
   // Readers have no way to fail: text that is no number reads as 0, and as a null guid below.
   EXPECT_EQ(text->getValueAsInt32(), 0);
   EXPECT_EQ(text->getValueAsReal(), 0.0);
   EXPECT_TRUE(text->getValueAsGuid().isNull());
   OVSL_Value *guid = make("guid");
   EXPECT_EQ(guid->getValueAsGuid(), uuid::parseA("0123abcd-4567-89ab-cdef-0123456789ab"));
   // A timestamp is stored as a plain int64, so it cannot be told from a number afterwards, and
   // negative ones keep their sign.
   OVSL_Value *timestamp = m_vm.createValue(OVSL_Timestamp{-5});
   EXPECT_EQ(Describe(timestamp), "int64:-5");
   for (OVSL_Value *v : {real, big, negative, text, guid, timestamp})
      release(v);
}

struct EqualityCase
{
   const char *left;
   const char *right;
   bool equal;
};

class StrictEquality : public ValueTest, public ::testing::WithParamInterface<EqualityCase>
{
};

TEST_P(StrictEquality, ComparesTypeAndPayload)
{
   OVSL_Value *left = make(GetParam().left);
   OVSL_Value *right = make(GetParam().right);
   // Asked in both directions, since the answer must not depend on which side is asked.
   EXPECT_EQ(left->equals(right), GetParam().equal);
   EXPECT_EQ(right->equals(left), GetParam().equal);
   // Holds for the NaN and iterator rows too, although two separate values of these kinds are
   // unequal. A value must therefore be recognised as itself before its content is compared.
   EXPECT_TRUE(left->equals(left));
   release(left);
   release(right);
}

// Unlike the EQ operator, equals does not bring numbers to a common type, so i32 1 and i64 1
// differ. "1" equals i32 1 because a numeric string is already an int32, and "007" equals "7"
// because the number counts and not its text. Arrays are compared by their elements, so a
// different value or a different length is enough to make them unequal.
INSTANTIATE_TEST_SUITE_P(Values, StrictEquality,
                         ::testing::Values(EqualityCase{"null", "null", true}, EqualityCase{"i32 1", "i64 1", false},
                                           EqualityCase{"i32 1", "str 1", true}, EqualityCase{"str 007", "str 7", true},
                                           EqualityCase{"str abc", "str abc", true}, EqualityCase{"str abc", "str ABC", false},
                                           EqualityCase{"true", "true", true}, EqualityCase{"true", "false", false},
                                           EqualityCase{"real 1.5", "real 1.5", true}, EqualityCase{"real nan", "real nan", false},
                                           EqualityCase{"u64 5", "u64 5", true}, EqualityCase{"guid", "guid", true},
                                           EqualityCase{"array 1,2", "array 1,2", true}, EqualityCase{"array 1,2", "array 1,3", false},
                                           EqualityCase{"array 1", "array 1,2", false}, EqualityCase{"hashmap", "hashmap", true},
                                           EqualityCase{"iterator", "iterator", false}, EqualityCase{"object", "object", true}));

TEST_F(ValueTest, ArraysWithDifferentIndexesAreUnequal)
{
   OVSL_Value *left = make("array");
   OVSL_Value *right = make("array");
   // Both arrays get the same single value, at index 0 here and at index 1 below. Comparing just
   // the elements in order would call them equal, so the indexes must be compared as well. The
   // arrays take over the values put in them.
   left->getValueAsArray()->set(0, make("i32 1"));
   right->getValueAsArray()->set(1, make("i32 1"));
   EXPECT_FALSE(left->equals(right));
   release(left);
   release(right);
}
