// Control functions of the core function set: early exit, assertions,
// tracing and a sleep that a stop request cuts short.
#include "native-core.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>

int F_exit(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   *result = (argc > 0) ? vm->createValue(argv[0]) : vm->createValue(static_cast<int32_t>(0));
   return -1;
}

int F_assert(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (argc > 1 && !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!argv[0]->isFalse())
      return OVSL_ERR_SUCCESS;
   if (argc > 1)
      vm->setAssertMessage(argv[1]->getValueAsCString());
   return OVSL_ERR_ASSERTION_FAILED;
}

int F_trace(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   vm->trace(argv[0]->getValueAsInt32(), argv[1]->isNull() ? L"" : argv[1]->getValueAsCString());
   return OVSL_ERR_SUCCESS;
}

// A negative time returns at once: read as an unsigned count it would be a
// wait of weeks, or none at all for -1, holding the script's thread for good.
int F_sleep(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (vm->isStopRequested())
      return OVSL_ERR_EXECUTION_ABORTED;
   int32_t milliseconds = argv[0]->getValueAsInt32();
   if (milliseconds <= 0)
      return OVSL_ERR_SUCCESS;
   uint32_t timeout = static_cast<uint32_t>(milliseconds);
   if (vm->waitForStop(timeout) || vm->isStopRequested())
      return OVSL_ERR_EXECUTION_ABORTED;
   return OVSL_ERR_SUCCESS;
}
