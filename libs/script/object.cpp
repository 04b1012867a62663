// Script classes and objects sharing native data through a counted handle.
#include "ovsl-object.h"
#include <ovstring.h>
#include <ovtext.h>

OVSL_Class::OVSL_Class()
{
   wcscpy(m_name, L"Object");
   m_classNames.add(L"Object");
}

OVSL_Class::~OVSL_Class() = default;

void OVSL_Class::onObjectCreate(OVSL_Object *object) {}

void OVSL_Class::onObjectDelete(OVSL_Object *object) {}

void OVSL_Class::toString(StringBuffer *buffer, OVSL_Object *object)
{
   buffer->appendFormattedString(L"%ls@%p", m_name, static_cast<void *>(object));
}

void OVSL_Class::setName(const wchar_t *name)
{
   wcslcpy(m_name, name, OVSL_MAX_CLASS_NAME);
   m_classNames.add(m_name);
}

bool OVSL_Class::instanceOf(const wchar_t *name) const
{
   return m_classNames.contains(name);
}

OVSL_Object::OVSL_Object(OVSL_VM *vm, OVSL_Class *objectClass, void *data, bool keep)
    : m_vm(vm), m_class(objectClass), m_handle(new OVSL_ObjectDataHandle{data, 1, keep})
{
   m_class->onObjectCreate(this);
}

OVSL_Object::OVSL_Object(const OVSL_Object *src) : m_vm(src->m_vm), m_class(src->m_class), m_handle(src->m_handle)
{
   m_handle->count++;
}

OVSL_Object::~OVSL_Object()
{
   if (--m_handle->count > 0)
      return;
   if (!m_handle->keep)
      m_class->onObjectDelete(this);
   delete m_handle;
}

OVSL_Object *OVSL_Object::copy() const
{
   return new OVSL_Object(this);
}

void OVSL_Object::destroy(OVSL_Object *object)
{
   delete object;
}
