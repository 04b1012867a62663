// Math::Random: a whole number between two script-given bounds.
#include "native-math.h"
#include <ovrandom.h>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

// Requires integer arguments, reads both as int32 and hands them to GenerateRandomNumber in the
// script's order, without comparing or swapping them.
int M_Random(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger() || !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *result = vm->createValue(GenerateRandomNumber(argv[0]->getValueAsInt32(), argv[1]->getValueAsInt32()));
   return OVSL_ERR_SUCCESS;
}
