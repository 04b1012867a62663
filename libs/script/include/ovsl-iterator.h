// OVSL_Iterator: the cursor behind a "foreach" loop, over an array (as it was
// when the loop began: the iterator holds a handle count on it, so changes
// made by the loop body copy the array first) or over an object of an
// iterable class (through the class's getNext).
//
// Reference-counted: each iterator value holds one reference; the value
// holding the last one deletes the iterator, which releases what it holds.
// Not thread-safe: an iterator belongs to its VM's thread.
#pragma once

#include "ovsl-array.h"
#include "ovsl-identifier.h"
#include "ovsl-stack.h"
#include <ovtypes.h>

class OVSL_Value;
class OVSL_Variable;
class OVSL_VariableSystem;
class OVSL_VM;

class OVSL_Iterator
{
   OVSL_VM *m_vm;
   int32_t m_refCount;
   OVSL_Identifier m_variable;
   OVSL_Array *m_array;
   int32_t m_position;
   OVSL_Value *m_object;
   OVSL_Value *m_current;
   // The loop variable once found by name, and the scope that holds it: a
   // scope keeps its records for as long as its activation runs the loop.
   OVSL_VariableSystem *m_variableScope;
   OVSL_Variable *m_variableRecord;

   OVSL_Value *nextOfObject();

 public:
   // Loops over the array (one handle count is taken on it).
   OVSL_Iterator(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Array *array);
   // Loops over an object value of an iterable class (the value is taken over).
   OVSL_Iterator(OVSL_VM *vm, const OVSL_Identifier &variable, OVSL_Value *object);
   OVSL_Iterator(const OVSL_Iterator &) = delete;
   OVSL_Iterator &operator=(const OVSL_Iterator &) = delete;
   ~OVSL_Iterator();

   void incRefCount() { m_refCount++; }
   // Returns the count left; the holder deletes the iterator at zero.
   int32_t decRefCount() { return --m_refCount; }

   const OVSL_Identifier &getVariableName() const { return m_variable; }
   // The loop variable remembered for this scope, or null.
   OVSL_Variable *variableIn(const OVSL_VariableSystem *scope) const { return (scope == m_variableScope) ? m_variableRecord : nullptr; }
   void rememberVariable(OVSL_VariableSystem *scope, OVSL_Variable *variable)
   {
      m_variableScope = scope;
      m_variableRecord = variable;
   }
   bool isOverArray() const { return m_array != nullptr; }
   // The array of an array loop and the position of its current element.
   const OVSL_Array *array() const { return m_array; }
   int32_t position() const { return m_position; }
   // The slot of the next element of an array loop, or null at the end.
   // Inline: a loop takes one step per element.
   [[gnu::always_inline]] const OVSL_ArraySlot *nextSlot()
   {
      if (m_position + 1 >= m_array->size())
         return nullptr;
      m_array->prefetchNeighbours(++m_position);
      return m_array->getSlotByPosition(m_position);
   }
   // The next element (the array or the iterator keeps it), or null at the
   // end.
   OVSL_Value *next()
   {
      if (m_array == nullptr)
         return nextOfObject();
      const OVSL_ArraySlot *slot = nextSlot();
      return (slot != nullptr) ? m_array->getByPosition(m_position) : nullptr;
   }
   // The loop start: pops the value to iterate and, below it, the loop
   // variable's name; pushes an iterator value. 0 or an error code.
   static int createIterator(OVSL_VM *vm, OVSL_Stack<OVSL_Value *> *dataStack);
};
