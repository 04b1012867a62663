// Element reads fused with the pushes of their container and key: "data[i]"
// in a loop is read where the array and the index lie, with nothing pushed
// and no reference moved for them, and a number the array holds in its slot
// goes into the operator after it without a cell.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "vm-short-operators.h"

// The slot of the element that the key's push and an element read would
// find, or null where the read is left to the instructions: an array read by
// an integer of the instruction or of a variable, or a hash map read by a
// constant string (its element is put in the slot given). An absent
// element, which the read makes a null value for, is left to them too.
[[gnu::always_inline]] static inline const OVSL_ArraySlot *SlotOfPushedKey(const OVSL_Value *container, const OVSL_Instruction &key,
                                                                           OVSL_ArraySlot *entry)
{
   if (container->isArray())
   {
      int64_t index;
      if (key.m_opCode == OPCODE_PUSH_INT32)
      {
         index = key.m_operand.m_valueInt32;
      }
      else if (key.m_opCode == OPCODE_PUSH_VARREF && key.m_secondOperand == OVSL_NO_SECOND_OPERAND &&
               key.m_operand.m_variable->getValue()->isInteger())
      {
         index = SignedInteger(key.m_operand.m_variable->getValue());
      }
      else
      {
         return nullptr;
      }
      return container->getValueAsArray()->getSlot(static_cast<int32_t>(index));
   }
   if (!container->isHashMap() || key.m_opCode != OPCODE_PUSH_CONSTANT || !key.m_operand.m_constant->isString())
      return nullptr;
   entry->type = OVSL_ArraySlot::CELL;
   entry->payload.cell = container->getValueAsHashMap()->get(key.m_operand.m_constant);
   return (entry->payload.cell != nullptr) ? entry : nullptr;
}

// The container's push is at the position, the key's push after it, then
// the read. An operator that takes the element next takes it as it takes a
// pushed operand (see operateOnPushed and operateOnVariable); where that has
// no short path, the element is pushed and the operator runs on its own.
int32_t OVSL_VM::readElementInPlace(const OVSL_Instruction *code, int32_t position, const OVSL_Value *container, uint32_t codeSize)
{
   OVSL_ArraySlot entry;
   const OVSL_ArraySlot *slot = SlotOfPushedKey(container, code[position + 1], &entry);
   if (slot == nullptr)
      return STEP_NOT_FUSED;
   int32_t read = position + 2;
   auto operate = [&](OVSL_Value *element)
   {
      if (static_cast<uint32_t>(read + 1) < codeSize && IsShortOperator(code[read + 1].m_opCode))
         return operateOnPushed(code, read, element, codeSize);
      if (static_cast<uint32_t>(read + 2) < codeSize && IsShortOperator(code[read + 2].m_opCode))
         return operateOnVariable(code, read, element, codeSize);
      return STEP_NOT_FUSED;
   };
   int32_t taken;
   switch (slot->type)
   {
   case OVSL_ArraySlot::CELL:
      taken = operate(slot->payload.cell);
      break;
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT32:
      m_slotOperand.setInt64(static_cast<int64_t>(slot->payload.bits));
      taken = operate(&m_slotOperand);
      break;
   case OVSL_VALUE_REAL:
      m_slotOperand.setReal(std::bit_cast<double>(slot->payload.bits));
      taken = operate(&m_slotOperand);
      break;
   default:
      taken = OVSLReadSlot(*slot, operate);
      break;
   }
   if (taken != STEP_NOT_FUSED)
      return taken;
   m_dataStack.push(OVSLTakeSlotValue(this, *slot));
   return read + 1;
}
