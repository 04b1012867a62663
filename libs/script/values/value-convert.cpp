// Reading values as other types, truth, in-place conversion and the strict
// equality used to merge constants.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-object.h"
#include "ovsl-value.h"
#include "value-numbers.h"
#include <utility>
#include <vector>

// Reads a value according to its type tag. The number readers leave the value alone and give 0 for
// a type that holds no number, while convert uses the same readers to rewrite type and payload in
// place. Integer reads go through the int64 form or, for reals, through the range-checked
// conversions of value-numbers.h. convert relies on the order of the type codes: those from
// OVSL_VALUE_BOOLEAN upward count as numeric. equals converts nothing, so two values of different
// types are unequal whatever they hold.
bool OVSL_Value::isTrue() const
{
   switch (m_type)
   {
   case OVSL_VALUE_NULL:
      return false;
   case OVSL_VALUE_BOOLEAN:
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_UINT32:
      return m_value.int32 != 0;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      return m_value.int64 != 0;
   case OVSL_VALUE_REAL:
      return m_value.real != 0.0; // NaN counts as true
   default:
      return true;
   }
}

double OVSL_Value::getValueAsReal() const
{
   switch (m_type)
   {
   case OVSL_VALUE_BOOLEAN:
   case OVSL_VALUE_INT32:
      return m_value.int32;
   case OVSL_VALUE_UINT32:
      return m_value.uint32;
   case OVSL_VALUE_INT64:
      return static_cast<double>(m_value.int64);
   case OVSL_VALUE_UINT64:
      return static_cast<double>(m_value.uint64);
   case OVSL_VALUE_REAL:
      return m_value.real;
   default:
      return 0.0;
   }
}

int64_t OVSL_Value::getValueAsInt64() const
{
   switch (m_type)
   {
   case OVSL_VALUE_BOOLEAN:
   case OVSL_VALUE_INT32:
      return m_value.int32;
   case OVSL_VALUE_UINT32:
      return m_value.uint32;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      // A uint64 from 2^63 upward comes out negative here. Its bits survive, and getValueAsUInt64
      // gets the number back by casting them to unsigned.
      return m_value.int64;
   case OVSL_VALUE_REAL:
      return RealToInt64(m_value.real);
   default:
      return 0;
   }
}

int32_t OVSL_Value::getValueAsInt32() const
{
   // Reals skip the 64-bit step so that one out of range gives INT32_MIN: real 3000000000.0 gives
   // -2147483648, while int64 3000000000 keeps its low 32 bits and gives -1294967296.
   return (m_type == OVSL_VALUE_REAL) ? RealToInt32(m_value.real) : static_cast<int32_t>(getValueAsInt64());
}

uint32_t OVSL_Value::getValueAsUInt32() const
{
   return static_cast<uint32_t>(getValueAsInt64());
}

uint64_t OVSL_Value::getValueAsUInt64() const
{
   return (m_type == OVSL_VALUE_REAL) ? RealToUInt64(m_value.real) : static_cast<uint64_t>(getValueAsInt64());
}

uuid OVSL_Value::getValueAsGuid() const
{
   return (m_type == OVSL_VALUE_GUID) ? uuid(m_value.guid) : uuid();
}

// A 64-bit integer fits a real exactly only up to 2^53.
static bool FitsReal(const OVSL_Value *value)
{
   if (value->getDataType() == OVSL_VALUE_INT64)
      return value->int64Value() >= -OVSL_MAX_EXACT_REAL_INTEGER && value->int64Value() <= OVSL_MAX_EXACT_REAL_INTEGER;
   if (value->getDataType() == OVSL_VALUE_UINT64)
      return value->uint64Value() <= static_cast<uint64_t>(OVSL_MAX_EXACT_REAL_INTEGER);
   return true;
}

// The payload bits of the conversion of a boolean or number to an integer type.
static uint64_t IntegerConversion(const OVSL_Value *value, int type)
{
   switch (type)
   {
   case OVSL_VALUE_INT32:
      return static_cast<uint32_t>(value->getValueAsInt32());
   case OVSL_VALUE_UINT32:
      return value->getValueAsUInt32();
   case OVSL_VALUE_INT64:
      return static_cast<uint64_t>(value->getValueAsInt64());
   default:
      return value->getValueAsUInt64();
   }
}

bool OVSL_Value::convert(int type)
{
   if (type == m_type)
      return true;
   switch (type)
   {
   case OVSL_VALUE_STRING:
      // The type stays numeric in this case: converting int32 5 returns true and leaves m_type at
      // OVSL_VALUE_INT32.
      if (m_type >= OVSL_VALUE_BOOLEAN)
         return true; // their text is always at hand
      // Called for its effect, not its result: the text has to exist before releaseContent drops
      // what it is made from.
      getValueAsCString();
      releaseContent();
      m_type = OVSL_VALUE_STRING;
      return true;
   case OVSL_VALUE_BOOLEAN:
   {
      bool value = (m_type <= OVSL_VALUE_STRING) ? (m_type != OVSL_VALUE_NULL) : isTrue();
      set(value);
      return true;
   }
   case OVSL_VALUE_REAL:
   {
      // The refusal comes before any change, so a failed conversion leaves the value as it was:
      // int64 9007199254740992 converts, 9007199254740993 does not.
      if (!FitsReal(this))
         return false;
      double value = getValueAsReal();
      releaseContent();
      invalidateText();
      m_type = OVSL_VALUE_REAL;
      m_value.real = value;
      return true;
   }
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT32:
   case OVSL_VALUE_UINT64:
   {
      bool numeric = (m_type >= OVSL_VALUE_BOOLEAN);
      uint64_t value = 0;
      // The number is read before type and payload are overwritten, because the readers pick the
      // payload member by m_type. Non-numeric types become 0.
      if (numeric)
         value = IntegerConversion(this, type);
      releaseContent();
      invalidateText();
      m_type = static_cast<uint8_t>(type);
      // Clears all 64 bits first, since the 32-bit store below would leave the upper half as it
      // was.
      m_value.uint64 = 0;
      if (type == OVSL_VALUE_INT32 || type == OVSL_VALUE_UINT32)
         m_value.uint32 = static_cast<uint32_t>(value);
      else
         m_value.uint64 = value;
      return true;
   }
   default:
      return false;
   }
}

// Nested arrays are compared pair by pair from a list, not by recursion:
// nesting of any depth costs heap, not thread stack.
static bool ArraysEqual(const OVSL_Array *a, const OVSL_Array *b)
{
   std::vector<std::pair<const OVSL_Array *, const OVSL_Array *>> pending{{a, b}};
   while (!pending.empty())
   {
      auto [left, right] = pending.back();
      pending.pop_back();
      if (left == right)
         continue;
      if (left->size() != right->size())
         return false;
      for (int i = 0; i < left->size(); i++)
      {
         // Indexes count as well as elements: the same two elements at indexes 0 and 5 and at 0
         // and 6 make different arrays.
         if (left->getIndexByPosition(i) != right->getIndexByPosition(i))
            return false;
         const OVSL_Value *leftElement = left->getByPosition(i);
         const OVSL_Value *rightElement = right->getByPosition(i);
         // Only a pair of two arrays is queued. Otherwise at least one side is no array, so equals
         // cannot come back into ArraysEqual and the call depth stays fixed.
         if (leftElement->isArray() && rightElement->isArray())
            pending.emplace_back(leftElement->getValueAsArray(), rightElement->getValueAsArray());
         else if (!leftElement->equals(rightElement))
            return false;
      }
   }
   return true;
}

// Two handles are equal when they share the same data pointer and their classes have the same
// name; the data itself is not compared.
static bool ObjectsEqual(const OVSL_Object *a, const OVSL_Object *b)
{
   return a->getData() == b->getData() && !wcscmp(a->getClass()->getName(), b->getClass()->getName());
}

bool OVSL_Value::equals(const OVSL_Value *other) const
{
   if (other == this)
      return true;
   // The type has to match exactly, so int32 1, int64 1 and real 1.0 are three different
   // constants.
   if (other == nullptr || other->m_type != m_type)
      return false;
   switch (m_type)
   {
   case OVSL_VALUE_NULL:
      return true;
   case OVSL_VALUE_OBJECT:
      return ObjectsEqual(m_value.object, other->m_value.object);
   case OVSL_VALUE_ARRAY:
      return ArraysEqual(m_value.arrayHandle->object, other->m_value.arrayHandle->object);
   case OVSL_VALUE_HASHMAP:
      // Entries are not compared: two separate maps are equal only when both are empty.
      return m_value.hashMapHandle->object == other->m_value.hashMapHandle->object ||
             (m_value.hashMapHandle->object->isEmpty() && other->m_value.hashMapHandle->object->isEmpty());
   case OVSL_VALUE_ITERATOR:
      return false;
   case OVSL_VALUE_GUID:
      return !memcmp(m_value.guid, other->m_value.guid, sizeof(m_value.guid));
   case OVSL_VALUE_STRING:
      return m_length == other->m_length && !wmemcmp(textBuffer(), other->textBuffer(), m_length);
   case OVSL_VALUE_BOOLEAN:
      return (m_value.int32 != 0) == (other->m_value.int32 != 0);
   case OVSL_VALUE_REAL:
      return m_value.real == other->m_value.real;
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_UINT32:
      return m_value.int32 == other->m_value.int32;
   default:
      return m_value.int64 == other->m_value.int64;
   }
}
