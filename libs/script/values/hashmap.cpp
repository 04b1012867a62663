// Hash maps: construction, copies and the element operations over the
// table of hashmap-table.cpp.
#include "ovsl-hashmap.h"
#include "container-cycles.h"
#include "container-release.h"
#include "hashmap-entry.h"
#include "ovsl-value-manager.h"
#include <ovstrmap.h>

// Builds, copies and destroys maps and gives access to elements by key on top of the entry table.
// Reads turn a key into a position with find() and a position into a cell with cellAt(), which may
// rewrite the slot even in a const map. Writes pass withoutCycle() before store(), which takes
// over the value; removals pass unlink(), after which the slot is the caller's to release.
OVSL_HashMap::OVSL_HashMap(OVSL_ValueManager *vm, const StringMap *source)
    : m_vm(vm), m_handleCount(0), m_nested(false), m_entries(nullptr), m_used(0), m_size(0), m_capacity(0), m_indexMask(0),
      m_index(nullptr)
{
   if (source == nullptr)
      return;
   for (auto entry : *source)
      store(entry.key, m_vm->createValue(entry.value));
}

OVSL_HashMap::OVSL_HashMap(const OVSL_HashMap &src)
    : m_vm(src.m_vm), m_handleCount(0), m_nested(src.m_nested), m_entries(nullptr), m_used(0), m_size(0), m_capacity(0),
      m_indexMask(0), m_index(nullptr)
{
   if (src.m_size == 0)
      return;
   // The index mask is derived from the capacity, so it must be a power of two: 5 entries reserve
   // 8, 9 reserve 16. With all the room made here, no append below has to grow the table.
   int32_t capacity = 1;
   while (capacity < src.m_size)
      capacity *= 2;
   reserve(capacity);
   src.forEachEntry([this](const OVSL_HashMapEntry &entry) {
      OVSL_ArraySlot value = entry.value;
      // A number is already copied with its slot, but a cell needs a value for this map.
      if (value.holdsCell())
         value.payload.cell = m_vm->createValue(static_cast<const OVSL_Value *>(value.payload.cell));
      append(entry.text(), entry.length, entry.hash, value);
   });
}

OVSL_HashMap::~OVSL_HashMap()
{
   // Keys and cells are reached through the entry block, so they must go before it is freed.
   releaseAll();
   MemFree(m_entries);
   MemFree(m_index);
}

int OVSL_HashMap::size() const
{
   return m_size;
}

bool OVSL_HashMap::isEmpty() const
{
   return m_size == 0;
}

bool OVSL_HashMap::contains(const wchar_t *key) const
{
   return find(key) >= 0;
}

// The entry's cell, made from the number in its slot when it holds one;
// it stays the entry's until the entry changes.
OVSL_Value *OVSL_HashMap::cellAt(int32_t position) const
{
   OVSL_ArraySlot &slot = m_entries[position].value;
   if (!slot.holdsCell())
   {
      // The type changes only once the cell exists, so a throw here leaves the number intact.
      slot.payload.cell = OVSLNewSlotValue(m_vm, slot);
      slot.type = OVSL_ArraySlot::CELL;
   }
   return slot.payload.cell;
}

OVSL_Value *OVSL_HashMap::get(const wchar_t *key) const
{
   int32_t position = find(key);
   return (position >= 0) ? cellAt(position) : nullptr;
}

OVSL_Value *OVSL_HashMap::get(OVSL_Value *key) const
{
   int32_t position = find(key);
   return (position >= 0) ? cellAt(position) : nullptr;
}

// Makes no cell. The pointer leads into the entry block and goes stale when the table grows or is
// compacted.
const OVSL_ArraySlot *OVSL_HashMap::getSlot(OVSL_Value *key) const
{
   int32_t position = find(key);
   return (position >= 0) ? &m_entries[position].value : nullptr;
}

// The stored value must not reach this map (see container-cycles.h).
OVSL_Value *OVSL_HashMap::withoutCycle(OVSL_Value *value)
{
   if (!value->isArray() && !value->isHashMap())
      return value;
   m_handleCount++; // the caller's value may hold the last handle on this map
   value = OVSLPrepareContainerStore(m_vm, value, this, m_nested);
   m_handleCount--;
   return value;
}

void OVSL_HashMap::set(const wchar_t *key, OVSL_Value *value)
{
   store(key, withoutCycle(value));
}

void OVSL_HashMap::remove(const wchar_t *key)
{
   OVSL_ArraySlot value;
   if (unlink(key, &value))
      releaseSlot(value);
}

void OVSL_HashMap::forEach(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const
{
   for (int32_t i = 0; i < m_used; i++)
   {
      if (!m_entries[i].isRemoved() && callback(m_entries[i].text(), cellAt(i), context) == EnumerationCallbackResult::STOP)
         break;
   }
}

// Unlike forEach(), this makes no cells: numbers still held in their slots are passed over.
void OVSL_HashMap::forEachCell(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const
{
   for (int32_t i = 0; i < m_used; i++)
   {
      const OVSL_HashMapEntry &entry = m_entries[i];
      if (!entry.isRemoved() && entry.value.holdsCell() && callback(entry.text(), entry.value.payload.cell, context) == EnumerationCallbackResult::STOP)
         break;
   }
}
