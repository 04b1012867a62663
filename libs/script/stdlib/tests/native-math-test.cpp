// Result types of the Math functions: what a script's later arithmetic and
// comparisons see, which printed text alone does not show.
#include "vm-test-helpers.h"

namespace
{
struct TypeCase
{
   const char *source;
   int type;
   const char *text;
};

TEST(NativeMath, ResultsKeepOrTakeTheirSpecifiedType)
{
   static const TypeCase cases[] = {
       // Random is the plain way to get a negative int32: negation widens.
       {"return Math::Abs(Math::Random(-5, -5));", OVSL_VALUE_INT32, "5"},
       {"return Math::Abs(-5L);", OVSL_VALUE_INT64, "5"},
       {"return Math::Abs(7U);", OVSL_VALUE_UINT32, "7"},
       {"return Math::Abs(7UL);", OVSL_VALUE_UINT64, "7"},
       {"return Math::Abs(-2.5);", OVSL_VALUE_REAL, "2.5"},
       // The one int32 without a positive counterpart wraps instead of widening.
       {"return Math::Abs(Math::Random(-2147483648, -2147483648));", OVSL_VALUE_INT32, "-2147483648"},
       {"return Math::Floor(3);", OVSL_VALUE_REAL, "3.0"},
       {"return Math::Pow10(2);", OVSL_VALUE_REAL, "100.0"},
       {"return Math::Random(9U, 9U);", OVSL_VALUE_INT32, "9"},
       {"return Math::Max(1, 3.5, [7U, 2]);", OVSL_VALUE_UINT32, "7"},
       {"return Math::Min(2, 2.0);", OVSL_VALUE_INT32, "2"},
       {"return Math::Max(2.0, 2);", OVSL_VALUE_REAL, "2.0"},
       {"return Math::Max([], []);", OVSL_VALUE_NULL, ""},
       {"return Math::Sum(1, 2);", OVSL_VALUE_REAL, "3.0"},
       {"return Math::StandardDeviation();", OVSL_VALUE_INT32, "0"},
       {"return Math::MeanAbsoluteDeviation([]);", OVSL_VALUE_INT32, "0"},
   };
   for (const TypeCase &c : cases)
   {
      std::string source = std::string("import Math;\n") + c.source;
      OVSL_VM *vm = CompileVM(source.c_str());
      ASSERT_NE(vm, nullptr) << c.source;
      ASSERT_TRUE(vm->run(0, nullptr, nullptr)) << c.source << ": " << Outcome(vm, false);
      OVSL_Value *result = vm->getResult();
      int type = (result != nullptr) ? result->getDataType() : OVSL_VALUE_NULL;
      EXPECT_EQ(type, c.type) << c.source;
      if (result != nullptr && !result->isNull())
      {
         EXPECT_EQ(Outcome(vm, true), c.text) << c.source;
      }
      delete vm;
   }
}
} // namespace
