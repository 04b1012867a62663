// Hash maps: construction, copies and the element operations over the
// table of hashmap-table.cpp.
#include "ovsl-hashmap.h"
#include "container-cycles.h"
#include "container-release.h"
#include "hashmap-entry.h"
#include "ovsl-value-manager.h"
#include <ovstrmap.h>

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
   int32_t capacity = 1;
   while (capacity < src.m_size)
      capacity *= 2;
   reserve(capacity);
   src.forEachEntry([this](const OVSL_HashMapEntry &entry) {
      append(entry.key, entry.length, entry.hash, m_vm->createValue(static_cast<const OVSL_Value *>(entry.value)));
   });
}

OVSL_HashMap::~OVSL_HashMap()
{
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

OVSL_Value *OVSL_HashMap::get(const wchar_t *key) const
{
   int32_t position = find(key);
   return (position >= 0) ? m_entries[position].value : nullptr;
}

OVSL_Value *OVSL_HashMap::get(OVSL_Value *key) const
{
   uint32_t length, hash, slot;
   const wchar_t *text = OVSLHashMapKeyOf(key, &length, &hash);
   int32_t position = findPosition(text, length, hash, &slot);
   return (position >= 0) ? m_entries[position].value : nullptr;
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
   value = withoutCycle(value);
   store(key, value);
   value->onVariableSet();
}

void OVSL_HashMap::remove(const wchar_t *key)
{
   OVSL_Value *value = unlink(key);
   if (value != nullptr)
      OVSLReleaseContainedValue(m_vm, value);
}

void OVSL_HashMap::forEach(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const
{
   for (int32_t i = 0; i < m_used; i++)
   {
      const OVSL_HashMapEntry &entry = m_entries[i];
      if (entry.key != nullptr && callback(entry.key, entry.value, context) == EnumerationCallbackResult::STOP)
         break;
   }
}
