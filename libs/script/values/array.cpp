// Sparse arrays: sorted {index, element} pairs, element storage and search.
#include "ovsl-array.h"
#include "container-cycles.h"
#include "container-release.h"
#include "ovsl-value-manager.h"
#include <new>

// Capacity steps: appends through set are frequent, inserts rarer.
static const int32_t SET_GROWTH_STEP = 64;
static const int32_t INSERT_GROWTH_STEP = 32;

OVSL_Array::OVSL_Array(OVSL_ValueManager *vm) : m_vm(vm), m_handleCount(0), m_nested(false), m_size(0), m_allocated(0), m_data(nullptr) {}

OVSL_Array::OVSL_Array(const OVSL_Array &src)
    : m_vm(src.m_vm), m_handleCount(0), m_nested(src.m_nested), m_size(src.m_size), m_allocated(src.m_size), m_data(nullptr)
{
   if (m_size == 0)
      return;
   m_data = MemAllocArray<OVSL_ArrayElement>(m_allocated);
   if (m_data == nullptr)
      throw std::bad_alloc();
   for (int i = 0; i < m_size; i++)
   {
      m_data[i].index = src.m_data[i].index;
      m_data[i].value = m_vm->createValue(static_cast<const OVSL_Value *>(src.m_data[i].value));
   }
}

OVSL_Array::~OVSL_Array()
{
   for (int i = 0; i < m_size; i++)
      OVSLReleaseContainedValue(m_vm, m_data[i].value);
   MemFree(m_data);
}

int OVSL_Array::searchPosition(int index) const
{
   int position = lowerBound(index);
   return (position < m_size && m_data[position].index == index) ? position : -1;
}

// Position of the first pair whose index is at or above the given one.
int OVSL_Array::lowerBound(int index) const
{
   int low = 0, high = m_size;
   while (low < high)
   {
      int middle = low + (high - low) / 2;
      if (m_data[middle].index < index)
         low = middle + 1;
      else
         high = middle;
   }
   return low;
}

// Room for one more pair; when there is none to be had, the value that was
// to be stored is released before the failure goes up.
void OVSL_Array::reserve(int32_t step, OVSL_Value *value)
{
   if (m_size < m_allocated)
      return;
   OVSL_ArrayElement *data = MemReallocArray(m_data, m_allocated + step);
   if (data == nullptr)
   {
      OVSLReleaseContainedValue(m_vm, value);
      throw std::bad_alloc();
   }
   m_data = data;
   m_allocated += step;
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
   bool above = (m_size == 0) || (index > m_data[m_size - 1].index);
   int position = above ? -1 : findPosition(index);
   if (position >= 0)
   {
      prefetchNeighbours(position);
      OVSLReleaseContainedValue(m_vm, m_data[position].value);
      m_data[position].value = value;
   }
   else
   {
      reserve(SET_GROWTH_STEP, value);
      // Below the last index the pair goes to its sorted place directly.
      position = above ? m_size : lowerBound(index);
      memmove(&m_data[position + 1], &m_data[position], (m_size - position) * sizeof(OVSL_ArrayElement));
      m_data[position].index = index;
      m_data[position].value = value;
      m_size++;
   }
   value->onVariableSet();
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
   reserve(INSERT_GROWTH_STEP, value);
   int position = lowerBound(index);
   for (int i = position; i < m_size; i++)
      m_data[i].index++;
   memmove(&m_data[position + 1], &m_data[position], (m_size - position) * sizeof(OVSL_ArrayElement));
   m_data[position].index = index;
   m_data[position].value = value;
   m_size++;
   value->onVariableSet();
   return true;
}

void OVSL_Array::remove(int index)
{
   int position = lowerBound(index);
   if (position < m_size && m_data[position].index == index)
   {
      OVSLReleaseContainedValue(m_vm, m_data[position].value);
      m_size--;
      memmove(&m_data[position], &m_data[position + 1], (m_size - position) * sizeof(OVSL_ArrayElement));
   }
   for (int i = position; i < m_size; i++)
      m_data[i].index--;
}
