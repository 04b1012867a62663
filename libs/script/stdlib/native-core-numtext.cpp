// Human-readable number texts of the core function set: metric prefixes
// and uptime.
#include "native-core.h"
#include <ovnumtext.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

#include <algorithm>

int F_FormatMetricPrefix(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   if (argc > 2 && !argv[2]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   bool binary = (argc > 1) && argv[1]->isTrue();
   int precision = (argc > 2) ? std::clamp(argv[2]->getValueAsInt32(), -20, 20) : 2;
   String text = FormatNumber(argv[0]->getValueAsReal(), binary, 0, precision, nullptr);
   *result = vm->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}

// A real is truncated (the value's own conversion keeps out-of-range reals
// defined); a negative int32 becomes a huge unsigned count, not an error.
int F_SecondsToUptime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   String text = SecondsToUptime(argv[0]->getValueAsUInt64(), false);
   *result = vm->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}
