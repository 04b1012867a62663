// Search of an array for the first element matching a key.
#include "ovsl-array.h"

// Integers compare as 64-bit numbers, each widened by its own signedness.
static bool IntegerMatches(OVSL_Value *element, OVSL_Value *key)
{
   // The text cases are settled before this is called, so a null element fails both tests and
   // matches nothing.
   if (element->isInteger())
      return element->getValueAsInt64() == key->getValueAsInt64();
   if (element->isReal())
      return element->realValue() == key->getValueAsReal();
   return false;
}

static bool TextMatches(OVSL_Value *element, OVSL_Value *key)
{
   uint32_t elementLength, keyLength;
   const wchar_t *elementText = element->getValueAsString(&elementLength);
   const wchar_t *keyText = key->getValueAsString(&keyLength);
   // Comparing lengths first keeps wmemcmp inside both texts.
   return elementLength == keyLength && !wmemcmp(elementText, keyText, keyLength);
}

static bool IsTextKind(const OVSL_Value *value)
{
   return value->getDataType() == OVSL_VALUE_STRING || value->isBoolean();
}

static bool ElementMatches(OVSL_Value *element, OVSL_Value *key)
{
   if (key->isNull())
      return element->isNull();
   if (!key->isString())
      return false;
   // Two numbers of one type need no conversion, so this common case is decided first.
   if (element->getDataType() == key->getDataType() && key->isNumeric())
      return key->isReal() ? element->realValue() == key->realValue() : element->getValueAsInt64() == key->getValueAsInt64();
   // A text or boolean on either side makes the comparison textual: the string "01" does not match
   // the integer 1, although both read as one.
   if (IsTextKind(key))
      return element->isString() && TextMatches(element, key);
   if (IsTextKind(element))
      return TextMatches(element, key);
   if (key->isReal())
      return element->isNumeric() && element->getValueAsReal() == key->realValue();
   return IntegerMatches(element, key);
}

int OVSL_Array::positionOf(OVSL_Value *key) const
{
   // The result is a position, not an index: with elements at indexes 10 and 20, a match on the
   // second returns 1.
   for (int i = 0; i < m_size; i++)
   {
      if (OVSLReadSlot(m_slots[i], [key](OVSL_Value *element) { return ElementMatches(element, key); }))
         return i;
   }
   return -1;
}
