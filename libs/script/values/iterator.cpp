// The cursor behind "foreach" loops, and the loop start that creates it.
#include "ovsl-iterator.h"
#include "ovsl-array.h"
#include "ovsl-object.h"
#include "ovsl-vm.h"

// Holds the state of one foreach loop over an array or an iterable object, and starts such loops
// from the data stack. createIterator() pops the value and then the variable name, lets
// IteratorFor() choose the form, and pushes the iterator or returns an error. An array is held by
// a handle count and an object by a value reference; the destructor gives both back.
OVSL_Iterator::OVSL_Iterator(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Array *array)
    : m_vm(vm), m_refCount(0), m_variable(variable), m_array(array), m_position(-1), m_object(nullptr), m_current(nullptr),
      m_variableScope(nullptr), m_variableRecord(nullptr)
{
   if (m_array != nullptr)
      m_array->incHandleCount();
}

OVSL_Iterator::OVSL_Iterator(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Value *object)
    : m_vm(vm), m_refCount(0), m_variable(variable), m_array(nullptr), m_position(-1), m_object(object), m_current(nullptr),
      m_variableScope(nullptr), m_variableRecord(nullptr)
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

OVSL_Value *OVSL_Iterator::nextOfObject()
{
   if (m_object == nullptr)
      return nullptr;
   OVSL_Object *object = m_object->getValueAsObject();
   OVSL_Value *element = object->getClass()->getNext(object, m_current);
   // getNext() needs the current element to find its successor, so the element is released only
   // afterwards.
   m_vm->releaseValue(m_current);
   m_current = element;
   return element;
}

// The iterator for the value, or null when it cannot be iterated over. An
// object value is taken over by the iterator.
static OVSL_Iterator *IteratorFor(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Value *value)
{
   // Null and false make a loop of no rounds over a new empty array, not an error.
   if (value->isNull() || (value->isBoolean() && value->isFalse()))
      return new OVSL_Iterator(vm, variable, new OVSL_Array(vm));
   if (value->isArray())
      return new OVSL_Iterator(vm, variable, value->getValueAsArray());
   OVSL_Object *object = value->getValueAsObject();
   if (object != nullptr && object->getClass()->isIterable())
   {
      // createIterator() releases the popped value at its end, so the iterator needs a reference
      // of its own.
      value->incRefCount();
      return new OVSL_Iterator(vm, variable, value);
   }
   return nullptr;
}

int OVSL_Iterator::createIterator(OVSL_VM *vm, OVSL_Stack<OVSL_Value *> *dataStack)
{
   // Checked before the first pop, so a short stack stays as it was.
   if (dataStack->size() < 2)
      return OVSL_ERR_DATA_STACK_UNDERFLOW;
   OVSL_Value *value = dataStack->pop();
   OVSL_Value *name = dataStack->pop();
   int rcc = OVSL_ERR_SUCCESS;
   if (name->isString())
   {
      OVSL_Iterator *iterator = IteratorFor(vm, OVSL_Identifier(name->getValueAsMBString()), value);
      if (iterator != nullptr)
         dataStack->push(vm->createValue(iterator));
      else
         rcc = OVSL_ERR_NOT_ITERABLE;
   }
   else
   {
      rcc = OVSL_ERR_NOT_STRING;
   }
   vm->releaseValue(value);
   vm->releaseValue(name);
   return rcc;
}
