// The step of a foreach loop: the next element into the loop variable.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-iterator.h"

// The loop variable takes the number of a slot: in its own cell where
// nothing else holds that cell and it holds nothing but a number, for the
// numbers scripts loop over most, so such a loop makes no cell per element.
static void AssignSlotNumber(OVSL_VM *vm, OVSL_Variable *variable, const OVSL_ArraySlot &slot)
{
   OVSL_Value *cell = variable->getValue();
   if (cell->getRefCount() == 1 && cell->isPayloadOnly() && OVSLSetCellNumber(cell, slot.type, slot.payload.bits))
      return;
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
      return takeSlot(variable, iterator->nextSlot());
   return takeElement(variable, iterator->next());
}

// The array's next slot, null at the end, into the loop variable.
int OVSL_VM::takeSlot(OVSL_Variable *variable, const OVSL_ArraySlot *slot)
{
   if (slot != nullptr && !slot->holdsCell())
   {
      AssignSlotNumber(this, variable, *slot);
      return 1;
   }
   return takeElement(variable, (slot != nullptr) ? slot->payload.cell : nullptr);
}

// The next element's cell, null at the end, into the loop variable.
int OVSL_VM::takeElement(OVSL_Variable *variable, OVSL_Value *element)
{
   if (element == nullptr)
   {
      variable->setValue(createValue());
      return 0;
   }
   if (!variable->getValue()->takeContainerOf(element))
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
