// Element instructions on arrays and hash maps: read, peek, store, step,
// append and hash-map construction. Containers change only through their own
// set/append, which keep a container from ever holding itself.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "vm-element-replace.h"

int OVSL_VM::checkElementKey(const OVSL_Value *container, const OVSL_Value *key)
{
   switch (container->getDataType())
   {
   case OVSL_VALUE_ARRAY:
      return key->isInteger() ? OVSL_ERR_SUCCESS : OVSL_ERR_INDEX_NOT_INTEGER;
   case OVSL_VALUE_HASHMAP:
      return key->isString() ? OVSL_ERR_SUCCESS : OVSL_ERR_HASHMAP_KEY_NOT_STRING;
   default:
      return OVSL_ERR_NOT_CONTAINER;
   }
}

// A reference of the caller's own to the element, a new null value when
// there is none. Inline into every element read: a script reads elements in
// its tightest loops.
[[gnu::always_inline]] static inline OVSL_Value *TakeElement(OVSL_VM *vm, OVSL_Value *container, OVSL_Value *key)
{
   const OVSL_ArraySlot *slot = container->isArray() ? container->getValueAsArray()->getSlot(key->getValueAsInt32())
                                                      : container->getValueAsHashMap()->getSlot(key);
   return (slot != nullptr) ? OVSLTakeSlotValue(vm, *slot) : vm->createValue();
}

// The element's own cell, which the container keeps; null when absent.
static OVSL_Value *FindElement(OVSL_Value *container, OVSL_Value *key)
{
   if (container->isArray())
      return container->getValueAsArray()->get(key->getValueAsInt32());
   return container->getValueAsHashMap()->get(key);
}

// A shared container is stored as a copy with a handle of its own, so the
// element does not change with the value it came from.
static OVSL_Value *StorableValue(OVSL_VM *vm, OVSL_Value *value)
{
   if ((value->isArray() || value->isHashMap()) && value->isShared())
   {
      OVSL_Value *copy = vm->createValue(static_cast<const OVSL_Value *>(value));
      vm->releaseValue(value);
      copy->onVariableSet();
      return copy;
   }
   return value;
}

static void StoreElement(OVSL_VM *vm, OVSL_Value *container, OVSL_Value *key, OVSL_Value *value)
{
   if (OVSLReplaceElement(container, key, value))
      return;
   container->copyOnWrite();
   value = StorableValue(vm, value);
   if (container->isArray())
      container->getValueAsArray()->set(key->getValueAsInt32(), value);
   else
      container->getValueAsHashMap()->set(key->getValueAsCString(), value);
}

bool OVSL_VM::getElement(bool peek)
{
   if (!hasValues(2))
      return false;
   OVSL_Value *key = m_dataStack.pick(0);
   OVSL_Value *container = m_dataStack.pick(1);
   int rc = checkElementKey(container, key);
   if (rc == OVSL_ERR_SUCCESS)
   {
      OVSL_Value *element = TakeElement(this, container, key);
      if (!peek)
      {
         m_dataStack.drop(2);
         releaseValue(key);
         releaseValue(container);
      }
      m_dataStack.push(element);
      return true;
   }
   if (!peek)
   {
      m_dataStack.drop(2);
      releaseValue(key);
      releaseValue(container);
   }
   error(rc);
   return false;
}

// The operands stay on the stack until the store is done: when memory runs
// out on the way, the run's clean-up releases them with the rest of the stack.
bool OVSL_VM::setElement(int16_t keepFlag)
{
   if (!hasValues(3))
      return false;
   OVSL_Value *value = m_dataStack.pick(0);
   OVSL_Value *key = m_dataStack.pick(1);
   OVSL_Value *container = m_dataStack.pick(2);
   int rc = checkElementKey(container, key);
   if (rc == OVSL_ERR_SUCCESS)
   {
      value->incRefCount();
      StoreElement(this, container, key, value);
   }
   m_dataStack.drop(3);
   if (rc == OVSL_ERR_SUCCESS && keepFlag == 0)
      m_dataStack.push(value);
   else
      releaseValue(value);
   releaseValue(key);
   releaseValue(container);
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   return rc == OVSL_ERR_SUCCESS;
}

// The container and, when someone else holds it, the element itself are
// made private before the element changes.
bool OVSL_VM::stepElement(int opcode)
{
   if (!hasValues(2))
      return false;
   OVSL_Value *key = m_dataStack.pop();
   OVSL_Value *container = m_dataStack.pop();
   int rc = checkElementKey(container, key);
   OVSL_Value *element = nullptr;
   if (rc == OVSL_ERR_SUCCESS)
   {
      container->copyOnWrite();
      element = FindElement(container, key);
      if (element == nullptr)
         rc = container->isArray() ? OVSL_ERR_BAD_ARITHMETIC_CONVERSION : OVSL_ERR_NULL_VALUE;
      else if (!element->isNumeric())
         rc = OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   }
   if (rc == OVSL_ERR_SUCCESS)
   {
      bool prefix = (opcode == OPCODE_EINCP || opcode == OPCODE_EDECP);
      if (!prefix)
         m_dataStack.push(createValue(static_cast<const OVSL_Value *>(element)));
      if (element->isShared())
      {
         element = createValue(static_cast<const OVSL_Value *>(element));
         element->incRefCount();
         StoreElement(this, container, key, element);
         element->decRefCount();
      }
      if (opcode == OPCODE_EINC || opcode == OPCODE_EINCP)
         element->increment();
      else
         element->decrement();
      if (prefix)
         m_dataStack.push(createValue(static_cast<const OVSL_Value *>(element)));
   }
   releaseValue(key);
   releaseValue(container);
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   return rc == OVSL_ERR_SUCCESS;
}

bool OVSL_VM::appendElement()
{
   if (!hasValues(2))
      return false;
   OVSL_Value *value = m_dataStack.pop();
   OVSL_Value *container = m_dataStack.peek();
   if (!container->isArray())
   {
      releaseValue(value);
      error(OVSL_ERR_NOT_ARRAY);
      return false;
   }
   container->copyOnWrite();
   if (container->getValueAsArray()->append(StorableValue(this, value)))
      return true;
   error(OVSL_ERR_INDEX_OUT_OF_RANGE);
   return false;
}

bool OVSL_VM::appendAll()
{
   if (!hasValues(2))
      return false;
   OVSL_Value *source = m_dataStack.pop();
   OVSL_Value *container = m_dataStack.peek();
   int rc = (!source->isArray() || !container->isArray()) ? OVSL_ERR_NOT_ARRAY
            : container->getValueAsArray()->canAppend(source->getValueAsArray()->size()) ? OVSL_ERR_SUCCESS
                                                                                          : OVSL_ERR_INDEX_OUT_OF_RANGE;
   if (rc != OVSL_ERR_SUCCESS)
   {
      releaseValue(source);
      error(rc);
      return false;
   }
   container->copyOnWrite();
   OVSL_Array *target = container->getValueAsArray();
   OVSL_Array *elements = source->getValueAsArray();
   int count = elements->size(); // the source may be the target itself
   for (int i = 0; i < count; i++)
   {
      const OVSL_ArraySlot &slot = *elements->getSlotByPosition(i);
      target->append(OVSLCopySlotValue(this, slot));
   }
   releaseValue(source);
   return true;
}

bool OVSL_VM::setHashMapEntry()
{
   if (!hasValues(3))
      return false;
   OVSL_Value *value = m_dataStack.pop();
   OVSL_Value *key = m_dataStack.pop();
   OVSL_Value *container = m_dataStack.peek();
   int rc = !key->isString() ? OVSL_ERR_HASHMAP_KEY_NOT_STRING : (!container->isHashMap() ? OVSL_ERR_NOT_HASHMAP : OVSL_ERR_SUCCESS);
   if (rc == OVSL_ERR_SUCCESS)
   {
      container->copyOnWrite();
      container->getValueAsHashMap()->set(key->getValueAsCString(), StorableValue(this, value));
   }
   else
   {
      releaseValue(value);
   }
   releaseValue(key);
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   return rc == OVSL_ERR_SUCCESS;
}
