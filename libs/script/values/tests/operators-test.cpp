// Operators with their type promotion, null rule and errors.
#include "value-test-helpers.h"

using Op = OVSL_Operation;

struct OperatorCase
{
   // Operands are written as a type word and its content, such as "i32 7" or "array 1,2", and
   // turned into values by MakeValue.
   const char *left;
   Op operation;
   const char *right;
   const char *expected; // type and string form of the result, or "error N"
};

// Runs one row and returns the outcome as text. The operands are described before and after the
// operation, so an operator that converts one of them in place fails the row even if its result is
// right.
static std::string Apply(OVSL_ValueManager *vm, const OperatorCase &c)
{
   OVSL_Value *left = MakeValue(vm, c.left);
   OVSL_Value *right = MakeValue(vm, c.right);
   std::string leftBefore = Describe(left), rightBefore = Describe(right);
   // Starts as nullptr because it is released below after an error as well, when the operation may
   // have left it unset.
   OVSL_Value *result = nullptr;
   int rc = OVSLBinaryOperation(vm, c.operation, left, right, &result);
   std::string outcome = (rc == OVSL_ERR_SUCCESS) ? Describe(result) : "error " + std::to_string(rc);
   // EXPECT and not ASSERT, so a mismatch still lets the three values be released.
   EXPECT_EQ(Describe(left), leftBefore) << "operands stay as they were";
   EXPECT_EQ(Describe(right), rightBefore) << "operands stay as they were";
   vm->releaseValue(result);
   vm->releaseValue(left);
   vm->releaseValue(right);
   return outcome;
}

// Joins the VM fixture with a table row, so each row below runs as a test of its own with its own
// VM.
class Operator : public ValueTest, public ::testing::WithParamInterface<OperatorCase>
{
};

TEST_P(Operator, GivesTheDocumentedResult)
{
   EXPECT_EQ(Apply(&m_vm, GetParam()), GetParam().expected);
}

// Integers widen to int64, to uint64 if one side is u64, and to real if one side is real. DIV
// gives a real even for integers (7 / 2 = 3.5, 5 / 0 = inf), while IDIV cuts toward zero and REM
// takes the sign of the left side: -7 gives -3 and -1. Overflow wraps, so u64 0 minus 1 is 2^64 -
// 1. 9007199254740993 is 2^53 + 1, which a double cannot hold, hence error 13 instead of a rounded
// result. The smallest int64 divided by -1 has no int64 quotient and wraps to itself.
INSTANTIATE_TEST_SUITE_P(
    Promotion, Operator,
    ::testing::Values(OperatorCase{"i32 1", Op::ADD, "i32 2", "int64:3"}, OperatorCase{"u32 1", Op::ADD, "i32 2", "int64:3"},
                      OperatorCase{"u64 1", Op::ADD, "i32 2", "uint64:3"}, OperatorCase{"i32 1", Op::ADD, "real 0.5", "real:1.5"},
                      OperatorCase{"i32 7", Op::DIV, "i32 2", "real:3.5"}, OperatorCase{"i32 5", Op::DIV, "i32 0", "real:inf"},
                      OperatorCase{"i32 7", Op::IDIV, "i32 2", "int64:3"}, OperatorCase{"real 7.9", Op::IDIV, "i32 2", "int64:3"},
                      OperatorCase{"i32 -7", Op::IDIV, "i32 2", "int64:-3"}, OperatorCase{"i32 -7", Op::REM, "i32 2", "int64:-1"},
                      OperatorCase{"i32 7", Op::REM, "i32 -2", "int64:1"}, OperatorCase{"u64 7", Op::REM, "u64 4", "uint64:3"},
                      OperatorCase{"str 007", Op::ADD, "i32 1", "int64:8"},
                      OperatorCase{"i64 9223372036854775807", Op::ADD, "i32 1", "int64:-9223372036854775808"},
                      OperatorCase{"u64 0", Op::SUB, "i32 1", "uint64:18446744073709551615"},
                      OperatorCase{"i32 3", Op::MUL, "real 0.5", "real:1.5"},
                      OperatorCase{"i64 9007199254740993", Op::ADD, "real 1", "error 13"},
                      OperatorCase{"u64 9007199254740993", Op::DIV, "i32 1", "error 13"},
                      OperatorCase{"i64 -9223372036854775808", Op::IDIV, "i32 -1", "int64:-9223372036854775808"},
                      OperatorCase{"i64 -9223372036854775808", Op::REM, "i32 -1", "int64:0"}));

// Error 9 is an integer division by zero, which DIV does not report. Error 10 is a real given to
// an operator that needs integers, REM included. Error 4 is an operand that is no number: strings
// have no order, so "abc" LT "abd" fails too. Null gives error 5, except in CASELT and CASEGT,
// where it gives 4. LIKE and ILIKE answer 17 for an array or guid.
INSTANTIATE_TEST_SUITE_P(
    Errors, Operator,
    ::testing::Values(OperatorCase{"i32 5", Op::REM, "i32 0", "error 9"}, OperatorCase{"i32 5", Op::IDIV, "u64 0", "error 9"},
                      OperatorCase{"real 2.5", Op::BITAND, "i32 1", "error 10"}, OperatorCase{"i32 1", Op::REM, "real 2", "error 10"},
                      OperatorCase{"real 1", Op::LSHIFT, "i32 1", "error 10"}, OperatorCase{"real 7", Op::HASBITS, "i32 1", "error 10"},
                      OperatorCase{"true", Op::ADD, "i32 1", "error 4"}, OperatorCase{"str abc", Op::ADD, "i32 1", "error 4"},
                      OperatorCase{"str abc", Op::LT, "str abd", "error 4"}, OperatorCase{"array", Op::BITOR, "i32 1", "error 4"},
                      OperatorCase{"null", Op::ADD, "i32 1", "error 5"}, OperatorCase{"i32 1", Op::LT, "null", "error 5"},
                      OperatorCase{"null", Op::LIKE, "str a", "error 5"}, OperatorCase{"null", Op::CASELT, "i32 1", "error 4"},
                      OperatorCase{"i32 1", Op::CASEGT, "null", "error 4"}, OperatorCase{"str a", Op::HASBITS, "str b", "error 6"},
                      OperatorCase{"array", Op::LIKE, "str *", "error 17"}, OperatorCase{"str a", Op::ILIKE, "guid", "error 17"}));

// EQ and NE accept null, which equals just null. Strings that read as numbers compare as numbers,
// so 007 equals 7, and an array is compared with a string by its text. A boolean equals its own
// text but not the number 1. With NaN only NE is true. When one side is u64, a negative number is
// taken as unsigned: -1 becomes 2^64 - 1 and so is greater than 5, while -1 against a signed 0 is
// still less.
INSTANTIATE_TEST_SUITE_P(
    Comparison, Operator,
    ::testing::Values(
        OperatorCase{"null", Op::EQ, "null", "boolean:true"}, OperatorCase{"null", Op::EQ, "str ", "boolean:false"},
        OperatorCase{"null", Op::NE, "i32 0", "boolean:true"}, OperatorCase{"str 007", Op::EQ, "str 7", "boolean:true"},
        OperatorCase{"str abc", Op::EQ, "str ABC", "boolean:false"}, OperatorCase{"true", Op::EQ, "i32 1", "boolean:false"},
        OperatorCase{"true", Op::EQ, "str true", "boolean:true"}, OperatorCase{"i32 1", Op::EQ, "real 1", "boolean:true"},
        OperatorCase{"real nan", Op::EQ, "real nan", "boolean:false"}, OperatorCase{"real nan", Op::NE, "real nan", "boolean:true"},
        OperatorCase{"real nan", Op::LT, "i32 1", "boolean:false"}, OperatorCase{"real nan", Op::GE, "i32 1", "boolean:false"},
        OperatorCase{"i64 -1", Op::GT, "u64 5", "boolean:true"}, OperatorCase{"u64 5", Op::LT, "i32 -1", "boolean:true"},
        OperatorCase{"i32 -1", Op::LT, "i32 0", "boolean:true"}, OperatorCase{"i32 2", Op::LE, "real 2", "boolean:true"},
        OperatorCase{"i32 2", Op::CASE, "str 2", "boolean:true"}, OperatorCase{"i32 1", Op::CASELT, "i32 2", "boolean:true"},
        OperatorCase{"i32 3", Op::CASEGT, "i32 2", "boolean:true"}, OperatorCase{"i32 2", Op::CASEGT, "i32 2", "boolean:false"},
        OperatorCase{"array 1", Op::EQ, "str [1]", "boolean:true"}));

// HASBITS needs all bits of the right side in the left one: 7 has 5, but 5 & 7 is 5 and not 7. A
// zero mask gives false. Operands widen before a shift, so 1 << 40 fits, and the count is taken
// modulo 64, so 1 << 64 is 1. RSHIFT copies the sign of -16 but fills 2^64 - 16 with zeros:
// shifted by 60 it leaves 15. For AND and OR null is false and 0.5 is true.
INSTANTIATE_TEST_SUITE_P(
    BitsAndLogic, Operator,
    ::testing::Values(OperatorCase{"i32 1", Op::HASBITS, "i32 0", "boolean:false"},
                      OperatorCase{"i32 7", Op::HASBITS, "i32 5", "boolean:true"},
                      OperatorCase{"i32 5", Op::HASBITS, "i32 7", "boolean:false"}, OperatorCase{"i32 12", Op::BITAND, "i32 10", "int64:8"},
                      OperatorCase{"i32 12", Op::BITOR, "u64 3", "uint64:15"}, OperatorCase{"i32 12", Op::BITXOR, "i32 10", "int64:6"},
                      OperatorCase{"i32 1", Op::LSHIFT, "i32 40", "int64:1099511627776"},
                      OperatorCase{"i32 1", Op::LSHIFT, "i32 64", "int64:1"}, OperatorCase{"i32 -16", Op::RSHIFT, "i32 2", "int64:-4"},
                      OperatorCase{"u64 18446744073709551600", Op::RSHIFT, "i32 60", "uint64:15"},
                      OperatorCase{"null", Op::AND, "true", "boolean:false"}, OperatorCase{"null", Op::OR, "str ", "boolean:true"},
                      OperatorCase{"i32 0", Op::OR, "real 0", "boolean:false"},
                      OperatorCase{"i32 2", Op::AND, "real 0.5", "boolean:true"}));

// Null joins as empty text. A joined text that reads as a number becomes that number, so "1" and
// "2" give int32 12, and "1.5" with "0" gives a real that keeps its text 1.50. In patterns *
// stands for any run of characters and ? for one; ILIKE ignores case. A number is matched by its
// text, so 123 fits 1*.
INSTANTIATE_TEST_SUITE_P(Texts, Operator,
                         ::testing::Values(OperatorCase{"null", Op::CONCAT, "str x", "string:x"},
                                           OperatorCase{"str x", Op::CONCAT, "null", "string:x"},
                                           OperatorCase{"str 1", Op::CONCAT, "str 2", "int32:12"},
                                           OperatorCase{"real 1.5", Op::CONCAT, "str 0", "real:1.50"},
                                           OperatorCase{"true", Op::CONCAT, "i32 1", "string:true1"},
                                           OperatorCase{"array 1,2", Op::CONCAT, "str !", "string:[1, 2]!"},
                                           OperatorCase{"str abc", Op::LIKE, "str a*", "boolean:true"},
                                           OperatorCase{"str abc", Op::LIKE, "str A*", "boolean:false"},
                                           OperatorCase{"str abc", Op::ILIKE, "str A?C", "boolean:true"},
                                           OperatorCase{"i32 123", Op::LIKE, "str 1*", "boolean:true"}));

// With text or a number on the right, IN looks for a substring, so 2 is in 123. In an array it
// compares elements by value across number types, so real 2 finds the integer 2. Null on either
// side gives false as long as no array holds a null. A right side that cannot contain anything is
// error 34, and an array or guid on the left is error 17 where text is needed.
INSTANTIATE_TEST_SUITE_P(
    Membership, Operator,
    ::testing::Values(OperatorCase{"str b", Op::IN, "str abc", "boolean:true"}, OperatorCase{"str d", Op::IN, "str abc", "boolean:false"},
                      OperatorCase{"i32 2", Op::IN, "i32 123", "boolean:true"}, OperatorCase{"str ", Op::IN, "str abc", "boolean:true"},
                      OperatorCase{"null", Op::IN, "str abc", "boolean:false"}, OperatorCase{"null", Op::IN, "hashmap", "boolean:false"},
                      OperatorCase{"null", Op::IN, "array 1", "boolean:false"}, OperatorCase{"i32 2", Op::IN, "array 1,2", "boolean:true"},
                      OperatorCase{"str 2", Op::IN, "array 1,2", "boolean:true"},
                      OperatorCase{"real 2", Op::IN, "array 1,2", "boolean:true"},
                      OperatorCase{"i64 3", Op::IN, "array 1,2", "boolean:false"}, OperatorCase{"str x", Op::IN, "null", "boolean:false"},
                      OperatorCase{"str x", Op::IN, "object", "error 34"}, OperatorCase{"str x", Op::IN, "iterator", "error 34"},
                      OperatorCase{"str x", Op::IN, "guid", "error 34"}, OperatorCase{"array", Op::IN, "str abc", "error 17"},
                      OperatorCase{"guid", Op::IN, "hashmap", "error 17"}));

TEST_F(ValueTest, NullIsFoundOnlyInAnArrayHoldingNull)
{
   OVSL_Value *array = make("array 1");
   OVSL_Value *null = make("null");
   OVSL_Value *result;
   // The new value passes to the array, so it has no release of its own. This stored null is what
   // makes the answer true; the same question about "array 1" alone gives false.
   array->getValueAsArray()->set(5, make("null"));
   // ASSERT, since result has no starting value and must not be read after a failure.
   ASSERT_EQ(OVSLBinaryOperation(&m_vm, Op::IN, null, array, &result), OVSL_ERR_SUCCESS);
   EXPECT_TRUE(result->isTrue());
   release(result);
   release(null);
   release(array);
}

TEST_F(ValueTest, KeyMembershipInHashMap)
{
   OVSL_Value *map = make("hashmap");
   map->getValueAsHashMap()->set(L"12", make("i32 1"));
   // The number 12 finds the key by its text. "1" does not, as keys must match as a whole, unlike
   // the substring search in a text.
   for (auto [key, expected] : {std::pair{"i32 12", true}, std::pair{"str 12", true}, std::pair{"str 1", false}})
   {
      OVSL_Value *left = make(key);
      OVSL_Value *result;
      ASSERT_EQ(OVSLBinaryOperation(&m_vm, Op::IN, left, map, &result), OVSL_ERR_SUCCESS);
      EXPECT_EQ(result->isTrue(), expected) << key;
      release(result);
      release(left);
   }
   release(map);
}

struct UnaryCase
{
   const char *value;
   // Changes the value it is given and returns an error code, where the binary operators put a new
   // value in an out parameter.
   int (*operation)(OVSL_Value *);
   const char *expected;
};

class UnaryOperator : public ValueTest, public ::testing::WithParamInterface<UnaryCase>
{
};

TEST_P(UnaryOperator, ChangesTheValueInPlace)
{
   OVSL_Value *value = make(GetParam().value);
   int rc = GetParam().operation(value);
   // After an error just the code is compared; the content of the value is not checked.
   EXPECT_EQ((rc == OVSL_ERR_SUCCESS) ? Describe(value) : "error " + std::to_string(rc), GetParam().expected);
   release(value);
}

// Signed and 32-bit integers widen to int64 first, so negating i32 -2147483648 gives 2147483648
// and BitNot of u32 0 gives -1 instead of 4294967295. A u64 stays unsigned and wraps, so
// decrementing 0 gives 2^64 - 1, except under negation, where u64 1 becomes int64 -1. At the ends
// of int64 the result wraps as well. Numeric strings take part as numbers: 41 becomes 42.
INSTANTIATE_TEST_SUITE_P(
    Values, UnaryOperator,
    ::testing::Values(UnaryCase{"real 1.5", OVSLNegate, "real:-1.5"}, UnaryCase{"i32 5", OVSLNegate, "int64:-5"},
                      UnaryCase{"i32 -2147483648", OVSLNegate, "int64:2147483648"},
                      UnaryCase{"u32 4294967295", OVSLNegate, "int64:-4294967295"}, UnaryCase{"u64 1", OVSLNegate, "int64:-1"},
                      UnaryCase{"i64 -9223372036854775808", OVSLNegate, "int64:-9223372036854775808"},
                      UnaryCase{"str abc", OVSLNegate, "error 4"}, UnaryCase{"true", OVSLNegate, "error 4"},
                      UnaryCase{"str 007", OVSLNegate, "int64:-7"}, UnaryCase{"i32 0", OVSLBitNot, "int64:-1"},
                      UnaryCase{"u32 0", OVSLBitNot, "int64:-1"}, UnaryCase{"u32 4294967295", OVSLBitNot, "int64:-4294967296"},
                      UnaryCase{"u64 0", OVSLBitNot, "uint64:18446744073709551615"}, UnaryCase{"real 1", OVSLBitNot, "error 10"},
                      UnaryCase{"null", OVSLBitNot, "error 4"}, UnaryCase{"real 1.5", OVSLIncrement, "real:2.5"},
                      UnaryCase{"i32 2147483647", OVSLIncrement, "int64:2147483648"}, UnaryCase{"u32 0", OVSLDecrement, "int64:-1"},
                      UnaryCase{"u64 0", OVSLDecrement, "uint64:18446744073709551615"},
                      UnaryCase{"i64 9223372036854775807", OVSLIncrement, "int64:-9223372036854775808"},
                      UnaryCase{"str 41", OVSLIncrement, "int64:42"}, UnaryCase{"array", OVSLIncrement, "error 4"}));

struct InPlaceCase
{
   const char *left;
   // A member function without a return value, so these operations have no way to report an error
   // and the table has no error rows.
   void (OVSL_Value::*operation)(const OVSL_Value *);
   const char *right;
   const char *expected;
};

class InPlaceArithmetic : public ValueTest, public ::testing::WithParamInterface<InPlaceCase>
{
};

TEST_P(InPlaceArithmetic, KeepsTheOperandsTypeAndWraps)
{
   OVSL_Value *left = make(GetParam().left);
   OVSL_Value *right = make(GetParam().right);
   (left->*GetParam().operation)(right);
   EXPECT_EQ(Describe(left), GetParam().expected);
   release(left);
   release(right);
}

// Nothing widens here, in contrast to the operators: 2147483647 + 1 stays int32 and wraps to
// -2147483648. Dividing integers stays an integer division, so -7 / 2 is -3 and not -3.5. The
// smallest value divided by -1 overflows in plain C++; here it wraps to itself with remainder 0.
// "007" counts as an int32, so adding 1 gives int32 8 and drops the leading zeros.
INSTANTIATE_TEST_SUITE_P(SameTypes, InPlaceArithmetic,
                         ::testing::Values(InPlaceCase{"i32 2147483647", &OVSL_Value::add, "i32 1", "int32:-2147483648"},
                                           InPlaceCase{"u32 0", &OVSL_Value::sub, "u32 1", "uint32:4294967295"},
                                           InPlaceCase{"i64 3", &OVSL_Value::mul, "i64 -4", "int64:-12"},
                                           InPlaceCase{"real 1", &OVSL_Value::div, "real 4", "real:0.25"},
                                           InPlaceCase{"i32 -7", &OVSL_Value::div, "i32 2", "int32:-3"},
                                           InPlaceCase{"i32 -7", &OVSL_Value::rem, "i32 2", "int32:-1"},
                                           InPlaceCase{"i32 -2147483648", &OVSL_Value::div, "i32 -1", "int32:-2147483648"},
                                           InPlaceCase{"i32 -2147483648", &OVSL_Value::rem, "i32 -1", "int32:0"},
                                           InPlaceCase{"i64 -9223372036854775808", &OVSL_Value::div, "i64 -1", "int64:-9223372036854775808"},
                                           InPlaceCase{"i64 -9223372036854775808", &OVSL_Value::rem, "i64 -1", "int64:0"},
                                           InPlaceCase{"u64 18446744073709551615", &OVSL_Value::div, "u64 2", "uint64:9223372036854775807"},
                                           InPlaceCase{"u32 12", &OVSL_Value::bitAnd, "u32 10", "uint32:8"},
                                           InPlaceCase{"i64 12", &OVSL_Value::bitXor, "i64 10", "int64:6"},
                                           InPlaceCase{"str 007", &OVSL_Value::add, "i32 1", "int32:8"}));

TEST_F(ValueTest, InPlaceShiftsFollowTheSignedness)
{
   OVSL_Value *signedValue = make("i32 -16");
   // The sign bit is copied in, so -16 becomes -4.
   signedValue->rshift(2);
   EXPECT_EQ(Describe(signedValue), "int32:-4");
   // 4294967280 has the same 32 bits as -16, but zeros are shifted in, giving 1073741820.
   OVSL_Value *unsignedValue = make("u32 4294967280");
   unsignedValue->rshift(2);
   EXPECT_EQ(Describe(unsignedValue), "uint32:1073741820");
   OVSL_Value *wide = make("i64 1");
   // The count wraps at the width of the type: 65 modulo 64 is 1, and 1 << 1 is 2.
   wide->lshift(65);
   EXPECT_EQ(Describe(wide), "int64:2");
   for (OVSL_Value *v : {signedValue, unsignedValue, wide})
      release(v);
}
