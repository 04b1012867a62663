// The script functions "GetSyslogRuleCheckCount" and "GetSyslogRuleMatchCount":
// how often a rule of the syslog parser was tried and how often it matched.
// The parser counts per rule, so the object a script names selects no
// counter of its own; it is still checked, so scripts written for
// per-object counts fail the same way on a bad argument.
#include "ovcore-comm-script-functions.h"
#include "syslog-service.h"

#include <ovcore-script-env-functions.h>
#include <ovcore-script-objects-netobj.h>

#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <cstdint>

static bool IsMonitoredObject(OVSL_Value *value)
{
   return value->isObject() && value->getValueAsObject()->getClass()->isInstanceOf(g_ovslNetObjClass.getName());
}

// The parser's counters run past what an int32 holds on a busy server; a
// count that no longer fits goes out whole as int64 rather than wrapping
// into a negative that reads as "no such rule".
static int RuleCounter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool matches)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (argc == 2 && !argv[1]->isInteger() && !IsMonitoredObject(argv[1]))
      return OVSL_ERR_NOT_INTEGER;
   int64_t count = GetSyslogRuleCounter(argv[0]->getValueAsCString(), matches);
   *result = (count <= INT32_MAX) ? vm->createValue(static_cast<int32_t>(count)) : vm->createValue(count);
   return 0;
}

int F_GetSyslogRuleCheckCount(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return RuleCounter(argc, argv, result, vm, false);
}

int F_GetSyslogRuleMatchCount(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return RuleCounter(argc, argv, result, vm, true);
}
