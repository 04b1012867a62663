// One named script value.
#include <ovsl-vm.h>

// A variable holds its container alone: a container another holder still
// sees is copied, and the stored value gets a handle of its own so that a
// later change copies the shared container first.
static OVSL_Value *TakeForVariable(OVSL_VM *vm, OVSL_Value *value)
{
   if (value->isArray() || value->isHashMap())
   {
      if (value->isShared())
      {
         OVSL_Value *copy = vm->createValue(value);
         vm->releaseValue(value);
         value = copy;
      }
      value->onVariableSet();
   }
   return value;
}

OVSL_Variable::OVSL_Variable(OVSL_VM *vm, const OVSL_Identifier &name, uint32_t hash)
    : m_vm(vm), m_name(name), m_value(vm->createValue()), m_hash(hash), m_constant(false)
{
}

OVSL_Variable::OVSL_Variable(OVSL_VM *vm, const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value, bool constant)
    : m_vm(vm), m_name(name), m_value((value != nullptr) ? TakeForVariable(vm, value) : vm->createValue()), m_hash(hash),
      m_constant(constant)
{
}

OVSL_Variable::~OVSL_Variable()
{
   if (m_value != nullptr)
      m_vm->releaseValue(m_value);
}

// The cell a fused step would have made for the integer.
void OVSL_Variable::boxInteger() const
{
   m_value = m_vm->createValue(m_integer);
   m_boxedCell = m_value;
}

void OVSL_Variable::setValueSlow(OVSL_Value *value)
{
   OVSL_Value *old = m_value;
   m_value = (value != nullptr) ? TakeForVariable(m_vm, value) : m_vm->createValue();
   if (old != nullptr)
      m_vm->releaseValue(old);
}

void OVSL_Variable::destroyValue(OVSL_Value *value)
{
   m_vm->destroyValue(value);
}

void OVSL_Variable::reuseSlow(OVSL_Value *value)
{
   m_value = (value != nullptr) ? TakeForVariable(m_vm, value) : m_vm->createValue();
}
