// Script classes and objects sharing native data through a counted handle.
#include "ovsl-object.h"
#include "ovsl-errors.h"
#include <jansson.h>
#include <ovstring.h>
#include <ovtext.h>

OVSL_Class::OVSL_Class() : m_attributes(nullptr), m_iterable(false)
{
   wcscpy(m_name, L"Object");
   m_classNames.add(L"Object");
}

OVSL_Class::~OVSL_Class() = default;

OVSL_Value *OVSL_Class::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return nullptr;
}

bool OVSL_Class::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   return false;
}

int OVSL_Class::callMethod(const OVSL_Identifier &name, OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return OVSL_ERR_NO_SUCH_METHOD;
}

json_t *OVSL_Class::toJson(OVSL_Object *object, int depth)
{
   return json_object();
}

OVSL_Value *OVSL_Class::getNext(OVSL_Object *object, OVSL_Value *current)
{
   return nullptr;
}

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

bool OVSL_Class::isInstanceOf(const wchar_t *name) const
{
   return m_classNames.contains(name);
}

OVSL_Object::OVSL_Object(OVSL_VM *vm, OVSL_Class *objectClass, const void *data, bool keep)
    : m_vm(vm), m_class(objectClass), m_handle(new OVSL_ObjectDataHandle{const_cast<void *>(data), 1, keep})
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
