// The step of a foreach loop over an array of numbers, inline for the
// instruction loop: the next slot's number goes into the loop variable's own
// cell. Everything else takes the step out of line (vm-elements-foreach.cpp).
#pragma once

#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-iterator.h"

// The number of a slot into the loop variable's own cell where nothing else
// holds that cell and it holds nothing but a number, or an int64 into the
// record that holds one, for the numbers scripts loop over most, so such a
// loop makes no cell per element; false, nothing changed, where not.
[[gnu::always_inline]] inline bool SetLoopNumber(OVSL_Variable *variable, const OVSL_ArraySlot &slot)
{
   OVSL_Value *cell = variable->cellOrNull();
   if (cell == nullptr)
   {
      if (slot.type != OVSL_VALUE_INT64)
         return false;
      variable->storeInteger(static_cast<int64_t>(slot.payload.bits));
      return true;
   }
   return cell->getRefCount() == 1 && cell->isPayloadOnly() && OVSLSetCellNumber(cell, slot.type, slot.payload.bits);
}

// As advanceIterator.
[[gnu::always_inline]] inline int OVSL_VM::advanceLoop()
{
   OVSL_Iterator *iterator = m_dataStack.isEmpty() ? nullptr : m_dataStack.peek()->getValueAsIterator();
   if (iterator == nullptr || !iterator->isOverArray())
      return advanceIterator();
   OVSL_Variable *variable = iterator->variableIn((m_locals != nullptr) ? m_locals : m_globals);
   if (variable == nullptr)
      return advanceIterator();
   const OVSL_ArraySlot *slot = iterator->nextSlot();
   if (slot != nullptr && !slot->holdsCell() && SetLoopNumber(variable, *slot))
      return 1;
   return takeSlot(iterator, variable, slot);
}
