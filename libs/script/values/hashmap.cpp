// Hash maps: a string map whose values are script values released to the
// map's value manager.
#include "ovsl-hashmap.h"
#include "container-cycles.h"
#include "hashmap-values.h"
#include "ovsl-value-manager.h"

OVSL_HashMap::OVSL_HashMap(OVSL_ValueManager *vm, const StringMap *source)
    : m_vm(vm), m_handleCount(0), m_nested(false), m_values(new OVSL_ValueMap(vm))
{
   if (source == nullptr)
      return;
   for (auto entry : *source)
      m_values->setObject(const_cast<wchar_t *>(entry.key), m_vm->createValue(entry.value), false);
}

OVSL_HashMap::OVSL_HashMap(const OVSL_HashMap &src)
    : m_vm(src.m_vm), m_handleCount(0), m_nested(src.m_nested), m_values(new OVSL_ValueMap(src.m_vm))
{
   for (auto entry : *src.m_values)
      m_values->setObject(const_cast<wchar_t *>(entry.key), m_vm->createValue(static_cast<const OVSL_Value *>(entry.value)), false);
}

OVSL_HashMap::~OVSL_HashMap()
{
   delete m_values;
}

int OVSL_HashMap::size() const
{
   return m_values->size();
}

bool OVSL_HashMap::isEmpty() const
{
   return m_values->isEmpty();
}

bool OVSL_HashMap::contains(const wchar_t *key) const
{
   return m_values->contains(key);
}

OVSL_Value *OVSL_HashMap::get(const wchar_t *key) const
{
   return static_cast<OVSL_Value *>(m_values->getObject(key));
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
   m_values->setObject(const_cast<wchar_t *>(key), value, false);
   value->onVariableSet();
}

void OVSL_HashMap::remove(const wchar_t *key)
{
   m_values->remove(key);
}

void OVSL_HashMap::forEach(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const
{
   for (auto entry : *m_values)
   {
      if (callback(entry.key, entry.value, context) == EnumerationCallbackResult::STOP)
         break;
   }
}
