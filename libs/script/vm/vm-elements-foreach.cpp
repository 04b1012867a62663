// The step of a foreach loop: the next element into the loop variable.
#include "vm-foreach-step.h"

// The loop variable takes the number of a slot, in a new cell where its own
// cannot take it.
static void AssignSlotNumber(OVSL_VM *vm, OVSL_Variable *variable, const OVSL_ArraySlot &slot)
{
   if (!SetLoopNumber(variable, slot))
      variable->setValue(OVSLNewSlotValue(vm, slot));
}

// The iterator is the stack top and stays there. 1 when an element went into
// the loop variable, 0 at the end (the variable is null then), -1 after an
// error.
int OVSL_VM::advanceIterator()
{
   if (!hasValues(1))
      return -1;
   OVSL_Iterator *iterator = m_dataStack.peek()->getValueAsIterator();
   if (iterator == nullptr)
   {
      error(OVSL_ERR_NOT_ITERATOR);
      return -1;
   }
   OVSL_VariableSystem *scope = (m_locals != nullptr) ? m_locals : m_globals;
   OVSL_Variable *variable = iterator->variableIn(scope);
   if (variable == nullptr)
   {
      variable = findOrCreateLocalVariable(iterator->getVariableName());
      if (variable->isConstant())
      {
         error(OVSL_ERR_ASSIGNMENT_TO_CONSTANT);
         return -1;
      }
      iterator->rememberVariable(scope, variable);
   }
   if (iterator->isOverArray())
      return takeSlot(iterator, variable, iterator->nextSlot());
   return takeElement(variable, iterator->next());
}

// The hash map cell at the position, null where there is none.
static const OVSL_Value *HashMapCellAt(const OVSL_Array *array, int32_t position)
{
   const OVSL_ArraySlot *slot = array->getSlotByPosition(position);
   return (slot != nullptr && slot->holdsCell() && slot->payload.cell->isHashMap()) ? slot->payload.cell : nullptr;
}

// A loop over hash maps reads for each one its cell, the cell's handle, the
// map and its entries, one after the other: the maps ahead are requested
// from memory a level further the closer they are, each level from what
// the step before requested (the array asks for the cells).
static void PrefetchMapsAhead(const OVSL_Iterator *iterator)
{
   const OVSL_Array *array = iterator->array();
   int32_t position = iterator->position();
   if (const OVSL_Value *cell = HashMapCellAt(array, position + 3))
      __builtin_prefetch(cell->hashMapHandle());
   if (const OVSL_Value *cell = HashMapCellAt(array, position + 2))
      __builtin_prefetch(cell->getValueAsHashMap());
   if (const OVSL_Value *cell = HashMapCellAt(array, position + 1))
      cell->getValueAsHashMap()->prefetchEntries();
}

// The array's next slot (the iterator's current one), null at the end, into
// the loop variable.
int OVSL_VM::takeSlot(const OVSL_Iterator *iterator, OVSL_Variable *variable, const OVSL_ArraySlot *slot)
{
   if (slot == nullptr)
      return takeElement(variable, nullptr);
   if (!slot->holdsCell())
   {
      AssignSlotNumber(this, variable, *slot);
      return 1;
   }
   if (slot->payload.cell->isHashMap())
      PrefetchMapsAhead(iterator);
   return takeElement(variable, slot->payload.cell);
}

// The next element's cell, null at the end, into the loop variable.
int OVSL_VM::takeElement(OVSL_Variable *variable, OVSL_Value *element)
{
   if (element == nullptr)
   {
      variable->setValue(createValue());
      return 0;
   }
   OVSL_Value *cell = variable->cellOrNull();
   if (cell == nullptr || !cell->takeContainerOf(element))
   {
      element->incRefCount();
      variable->setValue(element);
   }
   return 1;
}

// Pushes whether there was an element.
bool OVSL_VM::nextElement()
{
   int advanced = advanceIterator();
   if (advanced < 0)
      return false;
   m_dataStack.push(createValue(advanced != 0));
   return true;
}
