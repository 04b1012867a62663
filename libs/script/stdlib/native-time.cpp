// The time functions of the core function set: clocks, "DateTime" objects
// for a time, and the older broken-down-time calls.
#include "native-time.h"
#include <ovsl-datetime.h>
#include <ovsl-vm.h>
#include <ovtime.h>

// Booleans, reals (truncated) and integers give a time; anything else the
// epoch.
static int64_t TimeOfArgument(const OVSL_Value *value)
{
   return (value->isBoolean() || value->isNumeric()) ? value->getValueAsInt64() : 0;
}

int F_new_DateTime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   int64_t t = (argc > 0) ? TimeOfArgument(argv[0]) : static_cast<int64_t>(::time(nullptr));
   bool utc = (argc > 1) && argv[1]->isTrue();
   *result = OVSL_DateTimeClass::createValue(vm, t, utc);
   return OVSL_ERR_SUCCESS;
}

int F_time(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(static_cast<int64_t>(::time(nullptr)));
   return OVSL_ERR_SUCCESS;
}

int F_GetCurrentTimeMs(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(GetCurrentTimeMs());
   return OVSL_ERR_SUCCESS;
}

int F_GetMonotonicClockTime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(GetMonotonicClockTime());
   return OVSL_ERR_SUCCESS;
}

// The time is read as an unsigned 32-bit count, as these calls always have.
static int BrokenDownTime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool utc)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (argc > 0 && !argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   int64_t t = (argc > 0) ? static_cast<int64_t>(argv[0]->getValueAsUInt32()) : static_cast<int64_t>(::time(nullptr));
   *result = OVSL_DateTimeClass::createValue(vm, t, utc);
   return OVSL_ERR_SUCCESS;
}

int F_localtime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return BrokenDownTime(argc, argv, result, vm, false);
}

int F_gmtime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return BrokenDownTime(argc, argv, result, vm, true);
}

// Works on a copy: the object's own fields stay as the script left them.
int F_mktime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   OVSL_Object *object = argv[0]->getValueAsObject();
   if (!object->getClass()->isInstanceOf(g_ovslDateTimeClass.getName()))
      return OVSL_ERR_BAD_CLASS;
   struct tm fields = static_cast<OVSL_DateTime *>(object->getData())->fields;
   *result = vm->createValue(static_cast<int64_t>(mktime(&fields)));
   return OVSL_ERR_SUCCESS;
}

int F_strftime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (argc > 1 && !argv[1]->isNull() && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   time_t t = (argc > 1 && !argv[1]->isNull()) ? static_cast<time_t>(argv[1]->getValueAsInt64()) : ::time(nullptr);
   bool utc = (argc > 2) && !argv[2]->isTrue();
   struct tm fields;
   if ((utc ? gmtime_r(&t, &fields) : localtime_r(&t, &fields)) == nullptr)
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   String text;
   if (!FormatTimeFields(argv[0]->getValueAsCString(), fields, &text))
      return OVSL_ERR_TIME_TEXT_TOO_LONG;
   *result = vm->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}
