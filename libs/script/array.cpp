// Sparse arrays: sorted {index, element} pairs, element search and text form.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-value-manager.h"
#include <ovstring.h>
#include <algorithm>
#include <new>

// Capacity grows in steps of this many pairs.
static const int32_t GROWTH_STEP = 64;

// Pairs in m_data[0..m_size) stay in ascending index order with no index twice; the binary search
// in findPosition() depends on both. No memory is taken until the first set().
OVSL_Array::OVSL_Array(OVSL_ValueManager *vm) : m_vm(vm), m_handleCount(0), m_size(0), m_allocated(0), m_data(nullptr) {}

OVSL_Array::OVSL_Array(const OVSL_Array &src)
    : m_vm(src.m_vm), m_handleCount(0), m_size(src.m_size), m_allocated(src.m_size), m_data(nullptr)
{
   if (m_size == 0)
      return;
   // The copy gets exactly the source's size, not its spare room: a source with 3 pairs in a
   // capacity of 64 gives a capacity of 3, and the next new index grows it to 67.
   m_data = MemAllocArray<OVSL_ArrayElement>(m_allocated);
   if (m_data == nullptr)
      throw std::bad_alloc();
   for (int i = 0; i < m_size; i++)
   {
      m_data[i].index = src.m_data[i].index;
      // Each element gets a value of its own, because both arrays release their elements when they
      // are destroyed.
      m_data[i].value = m_vm->createValue(static_cast<const OVSL_Value *>(src.m_data[i].value));
   }
}

OVSL_Array::~OVSL_Array()
{
   for (int i = 0; i < m_size; i++)
      m_vm->releaseValue(m_data[i].value);
   MemFree(m_data);
}

// Position of the index, or -1.
int OVSL_Array::findPosition(int index) const
{
   // With indexes 2, 5, 9 and a search for 7: the middle 5 is too small, so low becomes 2; then 9
   // is too large, so high becomes 1, the range is empty and the result is -1.
   int low = 0, high = m_size - 1;
   while (low <= high)
   {
      int middle = low + (high - low) / 2;
      if (m_data[middle].index == index)
         return middle;
      if (m_data[middle].index < index)
         low = middle + 1;
      else
         high = middle - 1;
   }
   return -1;
}

void OVSL_Array::sort()
{
   // Indexes are unique, so it does not matter that std::sort may reorder equal elements.
   std::sort(m_data, m_data + m_size, [](const OVSL_ArrayElement &a, const OVSL_ArrayElement &b) { return a.index < b.index; });
}

// The array keeps ownership of the returned value. nullptr means that the index is absent, which
// differs from an element holding a script null.
OVSL_Value *OVSL_Array::get(int index) const
{
   int position = findPosition(index);
   return (position >= 0) ? m_data[position].value : nullptr;
}

// Counts stored pairs, not script indexes: with indexes 10 and 20, position 1 gives the value at
// 20 and position 2 gives nullptr.
OVSL_Value *OVSL_Array::getByPosition(int position) const
{
   return (position >= 0 && position < m_size) ? m_data[position].value : nullptr;
}

// Takes ownership of the value, which is released when it is replaced or the array is destroyed.
// If growing fails, the exception leaves before the value is stored.
void OVSL_Array::set(int index, OVSL_Value *value)
{
   int position = findPosition(index);
   if (position >= 0)
   {
      m_vm->releaseValue(m_data[position].value);
      m_data[position].value = value;
   }
   else
   {
      if (m_size == m_allocated)
      {
         OVSL_ArrayElement *data = MemReallocArray(m_data, m_allocated + GROWTH_STEP);
         if (data == nullptr)
            throw std::bad_alloc();
         // Replaced only after the null test, so a failed growth leaves the old pointer and
         // capacity in place.
         m_data = data;
         m_allocated += GROWTH_STEP;
      }
      // Must be worked out before the pair is added, while the last pair still has the largest
      // index. With indexes 1 and 4, adding 9 needs no sort, but adding 2 does.
      bool sorted = (m_size == 0) || (index > m_data[m_size - 1].index);
      m_data[m_size].index = index;
      m_data[m_size].value = value;
      m_size++;
      if (!sorted)
         sort();
   }
   value->onVariableSet();
}

void OVSL_Array::append(OVSL_Value *value)
{
   set((m_size > 0) ? getMaxIndex() + 1 : 0, value);
}

// Integers compare as 64-bit numbers, each widened by its own signedness.
static bool IntegerMatches(OVSL_Value *element, OVSL_Value *key)
{
   if (element->isInteger())
      return element->getValueAsInt64() == key->getValueAsInt64();
   // A real element is compared in floating point, so the integer key 3 matches 3.0 but not 3.5.
   if (element->isReal())
      return element->realValue() == key->getValueAsReal();
   return false;
}

static bool TextMatches(OVSL_Value *element, OVSL_Value *key)
{
   uint32_t elementLength, keyLength;
   const wchar_t *elementText = element->getValueAsString(&elementLength);
   const wchar_t *keyText = key->getValueAsString(&keyLength);
   // Comparing lengths first keeps wmemcmp within both texts, and zero characters inside a text
   // are compared like any other.
   return elementLength == keyLength && !wmemcmp(elementText, keyText, keyLength);
}

static bool IsTextKind(const OVSL_Value *value)
{
   return value->getDataType() == OVSL_VALUE_STRING || value->isBoolean();
}

// The order of the tests matters: null matches only null, equal numeric types compare directly,
// then text on either side forces a text comparison, and only mixed numeric types reach the end.
// Numbers must pass isString() too, so it rejects just keys without a text form.
static bool ElementMatches(OVSL_Value *element, OVSL_Value *key)
{
   if (key->isNull())
      return element->isNull();
   if (!key->isString())
      return false;
   if (element->getDataType() == key->getDataType() && key->isNumeric())
      return key->isReal() ? element->realValue() == key->realValue() : element->getValueAsInt64() == key->getValueAsInt64();
   if (IsTextKind(key))
      return element->isString() && TextMatches(element, key);
   // The key is a number here, so its text form is compared: key 5 matches the element "5" but not
   // "05".
   if (IsTextKind(element))
      return TextMatches(element, key);
   if (key->isReal())
      return element->isNumeric() && element->getValueAsReal() == key->realValue();
   return IntegerMatches(element, key);
}

// Scans in index order, so the match with the lowest index wins. The pointer leads into m_data and
// must not be kept across set(), which may move or reorder the pairs.
const OVSL_ArrayElement *OVSL_Array::find(OVSL_Value *key) const
{
   for (int i = 0; i < m_size; i++)
   {
      if (ElementMatches(m_data[i].value, key))
         return &m_data[i];
   }
   return nullptr;
}

void OVSL_Array::toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const
{
   if (brackets)
      buffer->append(L'[');
   for (int i = 0; i < m_size; i++)
   {
      if (i > 0)
         buffer->append(separator);
      OVSL_Value *element = m_data[i].value;
      if (element->isArray())
      {
         // Nested containers get the same separator and brackets, so without brackets the nesting
         // disappears: 1 and the array 2, 3 with separator "," give "1,2,3".
         element->getValueAsArray()->toString(buffer, separator, brackets);
      }
      else if (element->isHashMap())
      {
         element->getValueAsHashMap()->toString(buffer, separator, brackets);
      }
      else
      {
         uint32_t length;
         const wchar_t *text = element->getValueAsString(&length);
         buffer->append(text, length);
      }
   }
   if (brackets)
      buffer->append(L']');
}
