// The cursor behind "foreach" loops.
#include "ovsl-iterator.h"
#include "ovsl-array.h"
#include "ovsl-vm.h"

OVSL_Iterator::OVSL_Iterator(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Array *array)
    : m_vm(vm), m_refCount(0), m_variable(variable), m_array(array), m_position(-1), m_object(nullptr), m_current(nullptr)
{
   if (m_array != nullptr)
      m_array->incHandleCount();
}

OVSL_Iterator::OVSL_Iterator(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Value *object)
    : m_vm(vm), m_refCount(0), m_variable(variable), m_array(nullptr), m_position(-1), m_object(object), m_current(nullptr)
{
}

OVSL_Iterator::~OVSL_Iterator()
{
   if (m_array != nullptr && m_array->decHandleCount() == 0)
      delete m_array;
   if (m_vm != nullptr)
   {
      m_vm->releaseValue(m_object);
      m_vm->releaseValue(m_current);
   }
}

OVSL_Value *OVSL_Iterator::next()
{
   if (m_array == nullptr || m_position + 1 >= m_array->size())
      return nullptr;
   return m_array->getByPosition(++m_position);
}
