// A store that only replaces an element: what a store into a filled array
// does in a loop, kept free of the general store's checks and calls.
#pragma once

#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "vm-short-operators.h"

// A value that is no container, stored by an integer key at an index the
// array has, in an array that no other handle sees, takes the old element's
// place at once (the array takes over the caller's reference). False, with
// nothing done, for anything else.
[[gnu::always_inline]] inline bool OVSLReplaceElement(OVSL_Value *container, const OVSL_Value *key, OVSL_Value *value)
{
   if (!container->isArray() || !key->isInteger() || value->isArray() || value->isHashMap())
      return false;
   OVSL_Array *array = container->getValueAsArray();
   return !array->isShared() && array->replace(static_cast<int32_t>(SignedInteger(key)), value);
}

// A store whose result is dropped, with the container, the key and the value
// on the stack: done and its operands gone where it only replaces an element.
// Out of line: inlined, it shifts the instruction loop's code, whose
// dispatch jumps then predict worse for programs without arrays.
[[gnu::noinline]] inline bool OVSL_VM::replaceElementOnStack()
{
   if (m_dataStack.size() < 3)
      return false;
   OVSL_Value *key = m_dataStack.pick(1);
   OVSL_Value *container = m_dataStack.pick(2);
   if (!OVSLReplaceElement(container, key, m_dataStack.pick(0)))
      return false;
   m_dataStack.drop(3);
   releaseValue(key);
   releaseValue(container);
   return true;
}
