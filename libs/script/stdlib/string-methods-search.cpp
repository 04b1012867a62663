// indexOf and lastIndexOf: positions of a search text in the string form,
// 0-based, -1 when absent.
#include "string-methods.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>

namespace
{

// Checks the arguments; start is -1 when absent or negative.
int ReadSearchArguments(int argc, OVSL_Value **argv, int32_t *start)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *start = -1;
   if (argc > 1)
   {
      if (!argv[1]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
      *start = std::max(argv[1]->getValueAsInt32(), -1);
   }
   return OVSL_ERR_SUCCESS;
}

bool MatchesAt(const wchar_t *text, int64_t position, const wchar_t *search, uint32_t length)
{
   return memcmp(text + position, search, length * sizeof(wchar_t)) == 0;
}

int Search(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool backward)
{
   int32_t start;
   int rc = ReadSearchArguments(argc, argv, &start);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   uint32_t textLength, searchLength;
   const wchar_t *text = receiver->getValueAsString(&textLength);
   const wchar_t *search = argv[0]->getValueAsString(&searchLength);
   int64_t found = -1;
   if (searchLength > 0 && searchLength <= textLength)
   {
      int64_t last = static_cast<int64_t>(textLength) - searchLength;
      if (backward)
      {
         for (int64_t i = (start < 0) ? last : std::min<int64_t>(start, last); i >= 0 && found < 0; i--)
            if (MatchesAt(text, i, search, searchLength))
               found = i;
      }
      else
      {
         for (int64_t i = std::max(start, 0); i <= last && found < 0; i++)
            if (MatchesAt(text, i, search, searchLength))
               found = i;
      }
   }
   *result = vm->createValue(static_cast<int32_t>(found));
   return OVSL_ERR_SUCCESS;
}

}

int SM_indexOf(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Search(receiver, argc, argv, result, vm, false);
}

int SM_lastIndexOf(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Search(receiver, argc, argv, result, vm, true);
}
