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
    : m_vm(vm), m_handleCount(0), m_nested(false), m_sparse(false), m_size(0), m_allocated(0), m_firstIndex(0), m_slots(nullptr)
{
}

OVSL_Array::OVSL_Array(const OVSL_Array &src)
    : m_vm(src.m_vm), m_handleCount(0), m_nested(src.m_nested), m_sparse(src.m_sparse), m_size(src.m_size), m_allocated(src.m_size),
      m_firstIndex(src.m_firstIndex), m_slots(nullptr)
{
   if (m_size == 0)
      return;
   m_slots = MemAllocArray<OVSL_ArraySlot>(m_allocated);
   if (m_slots == nullptr)
      throw std::bad_alloc();
   memcpy(m_slots, src.m_slots, m_size * sizeof(OVSL_ArraySlot));
   for (int i = 0; i < m_size; i++)
   {
      if (m_slots[i].holdsCell())
         m_slots[i].payload.cell = m_vm->createValue(static_cast<const OVSL_Value *>(src.m_slots[i].payload.cell));
   }
}

OVSL_Array::~OVSL_Array()
{
   for (int i = 0; i < m_size; i++)
      releaseAt(i);
   MemFree(m_slots);
}

void OVSL_Array::releaseCell(OVSL_Value *cell)
{
   OVSLReleaseContainedValue(m_vm, cell);
}

OVSL_Value *OVSL_Array::boxAt(int position) const
{
   OVSL_ArraySlot &slot = m_slots[position];
   OVSL_Value *cell = OVSLNewSlotValue(m_vm, slot);
   slot.type = OVSL_ArraySlot::CELL;
   slot.payload.cell = cell;
   return cell;
}

int OVSL_Array::searchPosition(int index) const
{
   int position = lowerBound(index);
   return (position < m_size && m_slots[position].index == index) ? position : -1;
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
      if (m_slots[middle].index < index)
         low = middle + 1;
      else
         high = middle;
   }
   return low;
}

// Room for one more element; when there is none to be had, the value that
// was to be stored is released before the failure goes up.
void OVSL_Array::reserve(OVSL_Value *value)
{
   if (m_size < m_allocated)
      return;
   int32_t capacity = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(FIRST_CAPACITY, 2 * static_cast<int64_t>(m_allocated)), INT32_MAX));
   OVSL_ArraySlot *grown = MemReallocArray(m_slots, capacity);
   if (grown == nullptr)
   {
      OVSLReleaseContainedValue(m_vm, value);
      throw std::bad_alloc();
   }
   m_slots = grown;
   m_allocated = capacity;
}

// Every slot gets the index it had by position.
void OVSL_Array::makeSparse()
{
   for (int i = 0; i < m_size; i++)
      m_slots[i].index = m_firstIndex + i;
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
   if (replace(index, value))
      return;
   if (!m_sparse)
   {
      storeDense(index, value);
   }
   else
   {
      // Above the last index the pair goes to the end without a search.
      storePair((m_size == 0 || index > getMaxIndex()) ? m_size : lowerBound(index), index, value);
   }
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
      makeSparse();
      storePair((offset > 0) ? m_size : 0, index, value);
      return;
   }
   reserve(value);
   if (offset == -1)
   {
      memmove(&m_slots[1], &m_slots[0], m_size * sizeof(OVSL_ArraySlot));
      m_firstIndex = index;
   }
   fill(&m_slots[(offset == -1) ? 0 : m_size], value);
   m_size++;
}

void OVSL_Array::storePair(int position, int index, OVSL_Value *value)
{
   reserve(value);
   memmove(&m_slots[position + 1], &m_slots[position], (m_size - position) * sizeof(OVSL_ArraySlot));
   m_slots[position].index = index;
   fill(&m_slots[position], value);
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

bool OVSL_Array::appendCopy(const OVSL_Value *value)
{
   if (value->isPayloadOnly() && m_size > 0 && canAppend(1) &&
       storeNumber(getMaxIndex() + 1, static_cast<uint8_t>(value->getDataType()), OVSL_ArraySlot::numberBits(value)))
      return true;
   return append(m_vm->createValue(value));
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
      makeSparse();
   reserve(value);
   int position = lowerBound(index);
   if (m_sparse)
   {
      for (int i = position; i < m_size; i++)
         m_slots[i].index++;
      storePair(position, index, value);
   }
   else
   {
      memmove(&m_slots[position + 1], &m_slots[position], (m_size - position) * sizeof(OVSL_ArraySlot));
      fill(&m_slots[position], value);
      m_size++;
   }
   return true;
}

// In a dense array every shift keeps the indexes following each other.
void OVSL_Array::remove(int index)
{
   int position = lowerBound(index);
   if (position < m_size && getIndexByPosition(position) == index)
   {
      releaseAt(position);
      m_size--;
      memmove(&m_slots[position], &m_slots[position + 1], (m_size - position) * sizeof(OVSL_ArraySlot));
   }
   if (!m_sparse)
   {
      if (index < m_firstIndex)
         m_firstIndex--;
      return;
   }
   for (int i = position; i < m_size; i++)
      m_slots[i].index--;
}
