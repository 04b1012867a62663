// Methods that cut, pad, replace and split the string form.
#include "string-methods.h"
#include <ovsl-array.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

namespace
{

// Far beyond any padded field a script formats, yet small enough that a
// mistaken count fails at once instead of taking the process's memory.
constexpr int32_t MAX_PADDED_LENGTH = 16 * 1024 * 1024;

// Checks (count [, pad]); a count of 0 or less leaves *count at 0, and a
// count above the limit is refused as no usable whole number.
int ReadPaddingArguments(int argc, OVSL_Value **argv, int32_t *count, wchar_t *pad)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (argc > 1 && !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   *count = std::max(argv[0]->getValueAsInt32(), 0);
   if (*count > MAX_PADDED_LENGTH)
      return OVSL_ERR_NOT_INTEGER;
   *pad = L' ';
   if (argc > 1)
   {
      const wchar_t *padText = argv[1]->getValueAsCString();
      if (padText[0] != 0)
         *pad = padText[0];
   }
   return OVSL_ERR_SUCCESS;
}

int Pad(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool fromLeft)
{
   int32_t count;
   wchar_t pad;
   int rc = ReadPaddingArguments(argc, argv, &count, &pad);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   uint32_t length;
   const wchar_t *text = receiver->getValueAsString(&length);
   uint32_t taken = std::min(static_cast<uint32_t>(count), length);
   wchar_t *buffer = MemAllocArrayNoInit<wchar_t>(static_cast<size_t>(count) + 1);
   if (fromLeft)
   {
      memcpy(buffer, text, taken * sizeof(wchar_t));
      wmemset(buffer + taken, pad, count - taken);
   }
   else
   {
      wmemset(buffer, pad, count - taken);
      memcpy(buffer + (count - taken), text + (length - taken), taken * sizeof(wchar_t));
   }
   buffer[count] = 0;
   *result = vm->createValue(buffer, static_cast<size_t>(count));
   MemFree(buffer);
   return OVSL_ERR_SUCCESS;
}

}

int SM_left(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Pad(receiver, argc, argv, result, vm, true);
}

int SM_right(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Pad(receiver, argc, argv, result, vm, false);
}

int SM_substring(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isNull() && !argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (argc > 1 && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   uint32_t length;
   const wchar_t *text = receiver->getValueAsString(&length);
   uint32_t start = argv[0]->isNull() ? 0 : static_cast<uint32_t>(std::max(argv[0]->getValueAsInt32(), 0));
   if (start >= length)
   {
      *result = vm->createValue(L"");
      return OVSL_ERR_SUCCESS;
   }
   uint32_t count = length - start;
   if (argc > 1)
      count = std::min(count, static_cast<uint32_t>(std::max(argv[1]->getValueAsInt32(), 0)));
   *result = vm->createValue(text + start, static_cast<size_t>(count));
   return OVSL_ERR_SUCCESS;
}

int SM_replace(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   uint32_t length;
   const wchar_t *text = receiver->getValueAsString(&length);
   StringBuffer buffer(String(text, length));
   String what(argv[0]->getValueAsCString());
   buffer.replace(what, argv[1]->getValueAsCString());
   *result = vm->createValue(buffer.cstr(), buffer.length());
   return OVSL_ERR_SUCCESS;
}

int SM_split(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   bool trim = (argc > 1) && argv[1]->isTrue();
   uint32_t length;
   const wchar_t *text = receiver->getValueAsString(&length);
   StringList pieces = String(text, length).split(argv[0]->getValueAsCString(), trim);
   *result = vm->createValue(new OVSL_Array(vm, pieces));
   return OVSL_ERR_SUCCESS;
}
