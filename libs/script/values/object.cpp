// Script objects: a class and a counted handle on shared native data, both
// from the owning VM's pools (the heap for objects made without a VM).
#include "ovsl-object.h"
#include "ovsl-vm.h"

OVSL_Object::OVSL_Object(OVSL_VM *vm, OVSL_Class *objectClass, const void *data, bool keep) : m_vm(vm), m_class(objectClass)
{
   m_handle = (vm != nullptr) ? vm->m_objectHandles.create() : new OVSL_ObjectDataHandle();
   m_handle->data = const_cast<void *>(data);
   m_handle->count = 1;
   m_handle->keep = keep;
   m_class->onObjectCreate(this);
}

OVSL_Object::OVSL_Object(const OVSL_Object *other) : m_vm(other->m_vm), m_class(other->m_class), m_handle(other->m_handle)
{
   m_handle->count++;
}

OVSL_Object::~OVSL_Object()
{
   if (--m_handle->count > 0)
      return;
   if (!m_handle->keep)
      m_class->onObjectDelete(this);
   if (m_vm != nullptr)
      m_vm->m_objectHandles.destroy(m_handle);
   else
      delete m_handle;
}

OVSL_Object *OVSL_Object::copy() const
{
   return (m_vm != nullptr) ? m_vm->m_objects.create(this) : new OVSL_Object(this);
}

void OVSL_Object::destroy(OVSL_Object *object)
{
   if (object->m_vm != nullptr)
      object->m_vm->m_objects.destroy(object);
   else
      delete object;
}
