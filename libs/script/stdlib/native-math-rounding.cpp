// Abs and Round: the two Math functions whose result depends on more than
// the argument's value as a double.
#include "native-math.h"
#include <algorithm>
#include <cmath>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

// Integers keep their own type so a script's counter stays a counter; only
// the signed types can be negative.
static OVSL_Value *AbsoluteInteger(OVSL_Value *argument, OVSL_VM *vm)
{
   switch (argument->getDataType())
   {
   case OVSL_VALUE_INT32:
   {
      int32_t value = argument->getValueAsInt32();
      return vm->createValue(static_cast<int32_t>(value < 0 ? -static_cast<uint32_t>(value) : value));
   }
   case OVSL_VALUE_INT64:
   {
      int64_t value = argument->getValueAsInt64();
      return vm->createValue(static_cast<int64_t>(value < 0 ? -static_cast<uint64_t>(value) : value));
   }
   default:
      return vm->createValue(static_cast<const OVSL_Value *>(argument));
   }
}

int M_Abs(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   if (argv[0]->isInteger())
      *result = AbsoluteInteger(argv[0], vm);
   else
      *result = vm->createValue(std::fabs(argv[0]->getValueAsReal()));
   return OVSL_ERR_SUCCESS;
}

// Halves go away from zero, the rounding people do on paper.
static double RoundHalfAwayFromZero(double x)
{
   return (x > 0) ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

int M_Round(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc != 1 && argc != 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   double x = argv[0]->getValueAsReal();
   if (argc == 1)
   {
      *result = vm->createValue(RoundHalfAwayFromZero(x));
      return OVSL_ERR_SUCCESS;
   }
   if (!argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   int32_t precision = std::max(argv[1]->getValueAsInt32(), 0);
   double scale = std::pow(10.0, precision);
   *result = vm->createValue(RoundHalfAwayFromZero(x * scale) / scale);
   return OVSL_ERR_SUCCESS;
}
