// Objects of a VM come from its object pool.
#include "ovsl-vm.h"

OVSL_Object *OVSL_VM::createObject(OVSL_Class *objectClass, const void *data, bool keep)
{
   return m_objects.create(this, objectClass, data, keep);
}
