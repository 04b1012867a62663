// Arrays: dense and sparse element storage, search by index.
#include "ovsl-array.h"
#include "container-cycles.h"
#include "container-release.h"
#include "ovsl-value-manager.h"
#include <algorithm>
#include <new>

// Capacity doubles from one element: a million one-element arrays must
// not reserve room for millions more.
static const int64_t FIRST_CAPACITY = 1;

OVSL_Array::OVSL_Array(OVSL_ValueManager *vm)
    : m_vm(vm), m_handleCount(0), m_nested(false), m_sparse(false), m_size(0), m_allocated(0), m_firstIndex(0), m_elements(nullptr)
{
}

OVSL_Array::OVSL_Array(const OVSL_Array &src)
    : m_vm(src.m_vm), m_handleCount(0), m_nested(src.m_nested), m_sparse(src.m_sparse), m_size(src.m_size), m_allocated(src.m_size),
      m_firstIndex(src.m_firstIndex), m_elements(nullptr)
{
   if (m_size == 0)
      return;
   bool allocated = m_sparse ? (m_pairs = MemAllocArray<OVSL_ArrayElement>(m_allocated)) != nullptr
                             : (m_elements = MemAllocArray<OVSL_Value *>(m_allocated)) != nullptr;
   if (!allocated)
      throw std::bad_alloc();
   for (int i = 0; i < m_size; i++)
   {
      if (m_sparse)
         m_pairs[i].index = src.m_pairs[i].index;
      slotAt(i) = m_vm->createValue(static_cast<const OVSL_Value *>(src.slotAt(i)));
   }
}

OVSL_Array::~OVSL_Array()
{
   for (int i = 0; i < m_size; i++)
      OVSLReleaseContainedValue(m_vm, slotAt(i));
   MemFree(m_elements);
}

int OVSL_Array::searchPosition(int index) const
{
   int position = lowerBound(index);
   return (position < m_size && m_pairs[position].index == index) ? position : -1;
}

// Position of the first element whose index is at or above the given one.
int OVSL_Array::lowerBound(int index) const
{
   if (!m_sparse)
      return static_cast<int>(std::clamp<int64_t>(offsetOf(index), 0, m_size));
   int low = 0, high = m_size;
   while (low < high)
   {
      int middle = low + (high - low) / 2;
      if (m_pairs[middle].index < index)
         low = middle + 1;
      else
         high = middle;
   }
   return low;
}

template <typename T> static bool Grow(T **data, int32_t capacity)
{
   T *grown = MemReallocArray(*data, capacity);
   if (grown == nullptr)
      return false;
   *data = grown;
   return true;
}

// Room for one more element; when there is none to be had, the value that
// was to be stored is released before the failure goes up.
void OVSL_Array::reserve(OVSL_Value *value)
{
   if (m_size < m_allocated)
      return;
   int32_t capacity = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(FIRST_CAPACITY, 2 * static_cast<int64_t>(m_allocated)), INT32_MAX));
   if (!(m_sparse ? Grow(&m_pairs, capacity) : Grow(&m_elements, capacity)))
   {
      OVSLReleaseContainedValue(m_vm, value);
      throw std::bad_alloc();
   }
   m_allocated = capacity;
}

// The elements become {index, element} pairs, with room for one more.
void OVSL_Array::makeSparse(OVSL_Value *value)
{
   OVSL_ArrayElement *pairs = MemAllocArray<OVSL_ArrayElement>(m_size + 1);
   if (pairs == nullptr)
   {
      OVSLReleaseContainedValue(m_vm, value);
      throw std::bad_alloc();
   }
   for (int i = 0; i < m_size; i++)
   {
      pairs[i].index = m_firstIndex + i;
      pairs[i].value = m_elements[i];
   }
   MemFree(m_elements);
   m_pairs = pairs;
   m_allocated = m_size + 1;
   m_sparse = true;
}

// The stored value must not reach this array (see container-cycles.h).
OVSL_Value *OVSL_Array::withoutCycle(OVSL_Value *value)
{
   if (!value->isArray() && !value->isHashMap())
      return value;
   m_handleCount++; // the caller's value may hold the last handle on this array
   value = OVSLPrepareContainerStore(m_vm, value, this, m_nested);
   m_handleCount--;
   return value;
}

void OVSL_Array::set(int index, OVSL_Value *value)
{
   value = withoutCycle(value);
   int position = findPosition(index);
   if (position >= 0)
   {
      prefetchNeighbours(position);
      OVSLReleaseContainedValue(m_vm, slotAt(position));
      slotAt(position) = value;
   }
   else if (!m_sparse)
   {
      storeDense(index, value);
   }
   else
   {
      // Above the last index the pair goes to the end without a search.
      storePair((m_size == 0 || index > getMaxIndex()) ? m_size : lowerBound(index), index, value);
   }
   value->onVariableSet();
}

// A new index in a dense array: right after the last or right before the
// first keeps it dense, anything else leaves a gap.
void OVSL_Array::storeDense(int index, OVSL_Value *value)
{
   if (m_size == 0)
      m_firstIndex = index;
   int64_t offset = offsetOf(index);
   if (offset != m_size && offset != -1)
   {
      makeSparse(value);
      storePair((offset > 0) ? m_size : 0, index, value);
      return;
   }
   reserve(value);
   if (offset == -1)
   {
      memmove(&m_elements[1], &m_elements[0], m_size * sizeof(OVSL_Value *));
      m_firstIndex = index;
   }
   m_elements[(offset == -1) ? 0 : m_size] = value;
   m_size++;
}

void OVSL_Array::storePair(int position, int index, OVSL_Value *value)
{
   reserve(value);
   memmove(&m_pairs[position + 1], &m_pairs[position], (m_size - position) * sizeof(OVSL_ArrayElement));
   m_pairs[position].index = index;
   m_pairs[position].value = value;
   m_size++;
}

bool OVSL_Array::append(OVSL_Value *value)
{
   if (!canAppend(1))
   {
      m_vm->releaseValue(value);
      return false;
   }
   set((m_size > 0) ? getMaxIndex() + 1 : 0, value);
   return true;
}

bool OVSL_Array::insert(int index, OVSL_Value *value)
{
   if (!canInsert(index, 1))
   {
      m_vm->releaseValue(value);
      return false;
   }
   value = withoutCycle(value);
   if (m_size == 0)
      m_firstIndex = index;
   // Between the first index and the one after the last, the shift closes
   // the new element's gap; elsewhere it leaves one.
   if (!m_sparse && (offsetOf(index) < 0 || offsetOf(index) > m_size))
      makeSparse(value);
   reserve(value);
   int position = lowerBound(index);
   if (m_sparse)
   {
      for (int i = position; i < m_size; i++)
         m_pairs[i].index++;
      storePair(position, index, value);
   }
   else
   {
      memmove(&m_elements[position + 1], &m_elements[position], (m_size - position) * sizeof(OVSL_Value *));
      m_elements[position] = value;
      m_size++;
   }
   value->onVariableSet();
   return true;
}

// In a dense array every shift keeps the indexes following each other.
void OVSL_Array::remove(int index)
{
   int position = lowerBound(index);
   if (position < m_size && getIndexByPosition(position) == index)
   {
      OVSLReleaseContainedValue(m_vm, slotAt(position));
      m_size--;
      if (m_sparse)
         memmove(&m_pairs[position], &m_pairs[position + 1], (m_size - position) * sizeof(OVSL_ArrayElement));
      else
         memmove(&m_elements[position], &m_elements[position + 1], (m_size - position) * sizeof(OVSL_Value *));
   }
   if (!m_sparse)
   {
      if (index < m_firstIndex)
         m_firstIndex--;
      return;
   }
   for (int i = position; i < m_size; i++)
      m_pairs[i].index--;
}
