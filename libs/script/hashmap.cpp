// Hash maps: a string map whose values are script values released to the
// map's value manager.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-value-manager.h"
#include <ovstrmap.h>

// Keeps script values under string keys and hands each one back to the value manager when the map
// drops it. OVSL_HashMap forwards its operations to a private OVSL_ValueMap, whose release
// callback finds the manager through the map it is given. The manager must therefore outlive every
// map created with it.
class OVSL_ValueMap : public StringMapBase
{
   OVSL_ValueManager *m_vm;

   // The downcast holds because only this class's constructor installs the callback, so the map
   // passed in is an OVSL_ValueMap.
   static void releaseValue(void *value, StringMapBase *map)
   {
      static_cast<OVSL_ValueMap *>(map)->m_vm->releaseValue(static_cast<OVSL_Value *>(value));
   }

 public:
   explicit OVSL_ValueMap(OVSL_ValueManager *vm) : StringMapBase(Ownership::True, releaseValue), m_vm(vm) {}
   // The values go while this is still a value map: the base destructor
   // would call back into a half-destroyed object.
   ~OVSL_ValueMap() override { clear(); }

   Iterator<OVSL_Value> begin() const { return Iterator<OVSL_Value>(firstEntry()); }
   // A null entry marks the end, which is what lets the range loops below walk the map.
   Iterator<OVSL_Value> end() const { return Iterator<OVSL_Value>(nullptr); }
};

OVSL_HashMap::OVSL_HashMap(OVSL_ValueManager *vm) : m_vm(vm), m_handleCount(0), m_values(new OVSL_ValueMap(vm)) {}

// The copy starts with no handles, whatever the source's count, and uses the same manager.
OVSL_HashMap::OVSL_HashMap(const OVSL_HashMap &src) : m_vm(src.m_vm), m_handleCount(0), m_values(new OVSL_ValueMap(src.m_vm))
{
   // Each element gets a value cell of its own, so replacing an entry in one map leaves the
   // other's entry alone.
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

// The map keeps ownership: a caller that needs the value beyond the entry's life must take its own
// reference.
OVSL_Value *OVSL_HashMap::get(const wchar_t *key) const
{
   return static_cast<OVSL_Value *>(m_values->getObject(key));
}

// The map takes over the caller's reference, so the caller must not release the value afterwards.
void OVSL_HashMap::set(const wchar_t *key, OVSL_Value *value)
{
   m_values->setObject(const_cast<wchar_t *>(key), value, false);
   value->onVariableSet();
}

void OVSL_HashMap::remove(const wchar_t *key)
{
   m_values->remove(key);
}

// STOP ends the walk after the current entry. The callback sees the map's own values, not copies.
void OVSL_HashMap::forEach(EnumerationCallbackResult (*callback)(const wchar_t *key, OVSL_Value *value, void *context), void *context) const
{
   for (auto entry : *m_values)
   {
      if (callback(entry.key, entry.value, context) == EnumerationCallbackResult::STOP)
         break;
   }
}

// An empty map gives {} with brackets and nothing without them.
void OVSL_HashMap::toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const
{
   if (brackets)
      buffer->append(L'{');
   bool first = true;
   for (auto entry : *m_values)
   {
      // The separator goes before every entry but the first, so none trails the last.
      if (!first)
         buffer->append(separator);
      first = false;
      buffer->append(entry.key);
      buffer->append(L'=');
      OVSL_Value *value = entry.value;
      if (value->isArray())
      {
         value->getValueAsArray()->toString(buffer, separator, brackets);
      }
      else if (value->isHashMap())
      {
         value->getValueAsHashMap()->toString(buffer, separator, brackets);
      }
      else
      {
         // The length goes along with the text, so the append doesn't depend on a terminator.
         uint32_t length;
         const wchar_t *text = value->getValueAsString(&length);
         buffer->append(text, length);
      }
   }
   if (brackets)
      buffer->append(L'}');
}
