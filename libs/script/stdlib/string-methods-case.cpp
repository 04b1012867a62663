// Case mapping and trimming of the string form, and the core functions that
// share these handlers and the padding ones with the methods.
#include "string-methods.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>

namespace
{

// Only space and tab: scripts rely on other white space (a no-break space)
// surviving a trim.
bool IsBlank(wchar_t ch)
{
   return ch == L' ' || ch == L'\t';
}

// A number keeps its type and value, so arithmetic on the result goes on as
// before; its digits have no case anyway.
OVSL_Value *MapCase(OVSL_Value *value, OVSL_VM *vm, bool upper)
{
   if (value->isNumeric())
      return vm->createValue(value);
   uint32_t length;
   const wchar_t *text = value->getValueAsString(&length);
   String source(text, length);
   String mapped = upper ? source.toUppercase() : source.toLowercase();
   return vm->createValue(mapped.cstr(), mapped.length());
}

OVSL_Value *Trim(OVSL_Value *value, OVSL_VM *vm, bool leading, bool trailing)
{
   uint32_t length;
   const wchar_t *text = value->getValueAsString(&length);
   if (length == 0)
      return vm->createValue(value);
   uint32_t first = 0, end = length;
   while (leading && first < end && IsBlank(text[first]))
      first++;
   while (trailing && end > first && IsBlank(text[end - 1]))
      end--;
   return vm->createValue(text + first, static_cast<size_t>(end - first));
}

// A core function that is a string method of its first argument: the count
// and the text are checked here, the rest is the method's.
int CallAsStringMethod(OVSL_StringMethodHandler method, int minCount, int maxCount, int argc, OVSL_Value **argv, OVSL_Value **result,
                       OVSL_VM *vm)
{
   if (argc < minCount || argc > maxCount)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   return method(argv[0], argc - 1, argv + 1, result, vm);
}

}

int SM_toLowerCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = MapCase(receiver, vm, false);
   return OVSL_ERR_SUCCESS;
}

int SM_toUpperCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = MapCase(receiver, vm, true);
   return OVSL_ERR_SUCCESS;
}

int SM_trim(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = Trim(receiver, vm, true, true);
   return OVSL_ERR_SUCCESS;
}

int SM_trimLeft(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = Trim(receiver, vm, true, false);
   return OVSL_ERR_SUCCESS;
}

int SM_trimRight(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = Trim(receiver, vm, false, true);
   return OVSL_ERR_SUCCESS;
}

int F_left(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_left, 2, 3, argc, argv, result, vm);
}

int F_right(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_right, 2, 3, argc, argv, result, vm);
}

int F_lower(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_toLowerCase, 1, 1, argc, argv, result, vm);
}

int F_upper(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_toUpperCase, 1, 1, argc, argv, result, vm);
}

int F_trim(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_trim, 1, 1, argc, argv, result, vm);
}

int F_ltrim(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_trimLeft, 1, 1, argc, argv, result, vm);
}

int F_rtrim(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_trimRight, 1, 1, argc, argv, result, vm);
}

int F_SplitString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CallAsStringMethod(SM_split, 2, 2, argc, argv, result, vm);
}
