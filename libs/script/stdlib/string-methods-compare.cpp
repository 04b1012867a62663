// Comparison and containment methods of strings. Exact comparisons look at
// code units only, so texts with embedded nulls compare whole.
#include "string-methods.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovtext.h>

namespace
{

struct Text
{
   const wchar_t *chars;
   uint32_t length;
};

Text TextOf(OVSL_Value *value)
{
   Text text;
   text.chars = value->getValueAsString(&text.length);
   return text;
}

int CompareUnits(const Text &a, const Text &b)
{
   uint32_t common = std::min(a.length, b.length);
   for (uint32_t i = 0; i < common; i++)
      if (a.chars[i] != b.chars[i])
         return (a.chars[i] < b.chars[i]) ? -1 : 1;
   if (a.length == b.length)
      return 0;
   return (a.length < b.length) ? -1 : 1;
}

bool SameUnitsAt(const Text &text, uint32_t offset, const Text &part)
{
   return memcmp(text.chars + offset, part.chars, part.length * sizeof(wchar_t)) == 0;
}

int FuzzyEquals(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool ignoreCase)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   double threshold = (argc > 1) ? argv[1]->getValueAsReal() : 0.2;
   const wchar_t *text = argv[0]->getValueAsCString();
   const wchar_t *self = receiver->getValueAsCString();
   bool match = ignoreCase ? FuzzyMatchStringsIgnoreCase(self, text, threshold) : FuzzyMatchStrings(self, text, threshold);
   *result = vm->createValue(match);
   return OVSL_ERR_SUCCESS;
}

}

int SM_compareTo(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(static_cast<int32_t>(CompareUnits(TextOf(receiver), TextOf(argv[0]))));
   return OVSL_ERR_SUCCESS;
}

int SM_compareToIgnoreCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const wchar_t *text = argv[0]->getValueAsCString();
   *result = vm->createValue(static_cast<int32_t>(ov_wcsicmp(receiver->getValueAsCString(), text)));
   return OVSL_ERR_SUCCESS;
}

int SM_contains(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   Text self = TextOf(receiver);
   Text part = TextOf(argv[0]);
   bool found = (part.length == 0);
   for (uint32_t i = 0; !found && i + part.length <= self.length; i++)
      found = SameUnitsAt(self, i, part);
   *result = vm->createValue(found);
   return OVSL_ERR_SUCCESS;
}

int SM_containsListElement(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   Text self = TextOf(receiver);
   String separator(argv[0]->getValueAsCString());
   String element(argv[1]->getValueAsCString());
   bool found = false;
   if (self.length > 0 && !separator.isEmpty() && !element.isEmpty())
   {
      StringList pieces = String(self.chars, self.length).split(separator, true);
      for (int i = 0; !found && i < pieces.size(); i++)
         found = (wcscmp(pieces.get(i), element) == 0);
   }
   *result = vm->createValue(found);
   return OVSL_ERR_SUCCESS;
}

int SM_endsWith(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   Text self = TextOf(receiver);
   Text part = TextOf(argv[0]);
   *result = vm->createValue(part.length <= self.length && SameUnitsAt(self, self.length - part.length, part));
   return OVSL_ERR_SUCCESS;
}

int SM_startsWith(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   Text self = TextOf(receiver);
   Text part = TextOf(argv[0]);
   *result = vm->createValue(part.length <= self.length && SameUnitsAt(self, 0, part));
   return OVSL_ERR_SUCCESS;
}

int SM_equals(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(CompareUnits(TextOf(receiver), TextOf(argv[0])) == 0);
   return OVSL_ERR_SUCCESS;
}

int SM_equalsIgnoreCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   Text self = TextOf(receiver);
   Text other = TextOf(argv[0]);
   *result = vm->createValue(self.length == other.length && ov_wcsicmp(self.chars, other.chars) == 0);
   return OVSL_ERR_SUCCESS;
}

int SM_fuzzyEquals(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FuzzyEquals(receiver, argc, argv, result, vm, false);
}

int SM_fuzzyEqualsIgnoreCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return FuzzyEquals(receiver, argc, argv, result, vm, true);
}
