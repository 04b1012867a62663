// Type inspection and the character and hexadecimal conversions of the core
// function set.
#include "native-core.h"
#include <ovsl-object.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

#include <algorithm>
#include <cwchar>

int F_typeof(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(argv[0]->getTypeName());
   return OVSL_ERR_SUCCESS;
}

int F_classof(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   *result = vm->createValue(argv[0]->getValueAsObject()->getClass()->getName());
   return OVSL_ERR_SUCCESS;
}

// Characters stand for UTF-16 units, so only the low 16 bits of the code count.
int F_chr(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   wchar_t unit = static_cast<wchar_t>(static_cast<uint16_t>(argv[0]->getValueAsInt32()));
   *result = vm->createValue(&unit, (unit != 0) ? 1 : 0);
   return OVSL_ERR_SUCCESS;
}

int F_ord(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(static_cast<int32_t>(argv[0]->getValueAsCString()[0]));
   return OVSL_ERR_SUCCESS;
}

// Small results stay uint32 so that they mix with int32 arithmetic without
// widening every expression to 64 bits.
int F_x2d(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   uint64_t number = wcstoull(argv[0]->getValueAsCString(), nullptr, 16);
   *result = (number <= INT32_MAX) ? vm->createValue(static_cast<uint32_t>(number)) : vm->createValue(number);
   return OVSL_ERR_SUCCESS;
}

// Padded by hand rather than through a built format: a width in the
// millions must not make printf produce text that is cut away anyway.
// A negative width left-aligns with spaces, as printf does with "%0-*X".
static void PadHexText(wchar_t *text, size_t capacity, int64_t width)
{
   size_t length = wcslen(text);
   size_t target = std::min(static_cast<size_t>((width < 0) ? -width : width), capacity - 1);
   if (target <= length)
      return;
   if (width < 0)
   {
      wmemset(text + length, L' ', target - length);
   }
   else
   {
      wmemmove(text + target - length, text, length);
      wmemset(text, L'0', target - length);
   }
   text[target] = 0;
}

int F_d2x(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger() || (argc > 1 && !argv[1]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   wchar_t text[128];
   swprintf(text, 128, L"%X", static_cast<uint32_t>(argv[0]->getValueAsInt32()));
   if (argc > 1)
      PadHexText(text, 128, argv[1]->getValueAsInt32());
   *result = vm->createValue(text);
   return OVSL_ERR_SUCCESS;
}
