// The VM-private storage behind "#name": named deep copies held in the
// VM's own pools.
#include "value-copy.h"
#include <ovsl-vm.h>
#include <ovstrmap.h>

// The map hands its values back to the VM's pool when entries go.
class OVSL_LocalStorageMap : public StringMapBase
{
   OVSL_VM *m_vm;

   static void releaseEntry(void *value, StringMapBase *map)
   {
      static_cast<OVSL_LocalStorageMap *>(map)->m_vm->releaseValue(static_cast<OVSL_Value *>(value));
   }

 public:
   explicit OVSL_LocalStorageMap(OVSL_VM *vm) : StringMapBase(Ownership::True, releaseEntry), m_vm(vm) {}
   ~OVSL_LocalStorageMap() override { clear(); }
};

OVSL_LocalStorage::OVSL_LocalStorage(OVSL_VM *vm) : m_vm(vm), m_values(new OVSL_LocalStorageMap(vm)) {}

OVSL_LocalStorage::~OVSL_LocalStorage()
{
   delete m_values;
}

// Stored containers share nothing with the script, so a change on either
// side stays there.
void OVSL_LocalStorage::write(const wchar_t *name, OVSL_Value *value)
{
   if (value == nullptr || value->isNull())
      m_values->remove(name);
   else
      m_values->setObject(const_cast<wchar_t *>(name), OVSLDetachedCopy(m_vm, value), false);
}

OVSL_Value *OVSL_LocalStorage::read(const wchar_t *name, OVSL_ValueManager *vm)
{
   auto stored = static_cast<OVSL_Value *>(m_values->getObject(name));
   return (stored != nullptr) ? OVSLDetachedCopy(vm, stored) : vm->createValue();
}
