// Element reads and stores inside fused steps: "data[i] < pivot" in a loop
// reads the element where the array and the index lie, with nothing pushed
// and no reference moved, and a number the array holds in its slot goes
// into the operator without a cell; "a[i] = i * 2" stores the result into
// the slot; "v = a[i];", "a[i] = b[j];" and "a[i] = v;" copy a number with
// its type from slot to cell or slot. Inline: the instruction loop runs them
// for every element.
#pragma once

#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "hashmap-entry.h"
#include "vm-fused-operands.h"
#include "fused-code.h"

[[gnu::always_inline]] inline ShortValue ShortValueOfSlot(const OVSL_ArraySlot &slot)
{
   if (slot.holdsCell())
      return ShortValueOf(slot.payload.cell);
   ShortValue value{ShortResult::NONE, {0}};
   switch (slot.type)
   {
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT32:
      value.kind = ShortResult::INTEGER;
      value.number.integer = static_cast<int64_t>(slot.payload.bits);
      break;
   case OVSL_VALUE_REAL:
      value.kind = ShortResult::REAL;
      value.number.integer = static_cast<int64_t>(slot.payload.bits);
      break;
   case OVSL_VALUE_BOOLEAN:
      value.kind = ShortResult::BOOLEAN;
      value.number.integer = (slot.payload.bits != 0);
      break;
   default:
      break;
   }
   return value;
}

// The array that a variable holds, or null (also where its record holds
// an int64 itself).
[[gnu::always_inline]] inline OVSL_Array *HeldArray(const OVSL_Variable *variable)
{
   OVSL_Value *cell = variable->cellOrNull();
   return (cell != nullptr && cell->isArray()) ? cell->getValueAsArray() : nullptr;
}

// The array index that the push at the address gives (an integer of the
// code, or a variable's integer), as an element read or store takes it;
// false where the push must run itself. A constant key leaves the read or
// the store to say what is wrong with it.
[[gnu::always_inline]] inline bool OVSL_VM::pushedIndex(const OVSL_Instruction *code, int32_t address, int32_t *index)
{
   return pushedIndex(code[address], code[address].m_frameKey, index);
}

// The same with the push and its frame key given, as an element read keeps them.
[[gnu::always_inline]] inline bool OVSL_VM::pushedIndex(const OVSL_Instruction &key, uint32_t frameKey, int32_t *index)
{
   if (key.m_opCode == OPCODE_PUSH_INT32)
   {
      *index = key.m_operand.m_valueInt32;
      return true;
   }
   const OVSL_Variable *indexVariable = pushedVariable(key, frameKey);
   if (indexVariable == nullptr)
      return false;
   const OVSL_Value *cell = indexVariable->cellOrNull();
   if (cell == nullptr)
   {
      *index = static_cast<int32_t>(indexVariable->heldInteger());
      return true;
   }
   if (!cell->isInteger())
      return false;
   *index = static_cast<int32_t>(SignedInteger(cell));
   return true;
}

// The value of the element that the container's push at the address, the
// key's push after it and the read after that would give, where the short
// path takes it; of kind NONE where the instructions must run themselves
// (a variable not resolved yet, a key or container of another kind, an
// absent element, which the read makes a null value for). The element read
// keeps where its pushes lie and their frame keys.
[[gnu::always_inline]] inline ShortValue OVSL_VM::elementValue(const OVSL_Instruction *code, const OVSL_FusedElement *element)
{
   ShortValue none{ShortResult::NONE, {0}};
   const OVSL_Instruction &push = ElementInstruction(code, element);
   const OVSL_Variable *containerVariable = pushedVariable(push, element->frameKey);
   if (containerVariable == nullptr)
      return none;
   const OVSL_Value *container = containerVariable->cellOrNull();
   if (container == nullptr)
      return none;
   const OVSL_Instruction &key = (&push)[1];
   if (container->isArray())
   {
      int32_t index;
      if (!pushedIndex(key, element->operand.keyFrameKey, &index))
         return none;
      const OVSL_ArraySlot *slot = container->getValueAsArray()->getSlot(index);
      return (slot != nullptr) ? ShortValueOfSlot(*slot) : none;
   }
   if (!container->isHashMap() || key.m_opCode != OPCODE_PUSH_CONSTANT || !key.m_operand.m_constant->isString())
      return none;
   const OVSL_ArraySlot *slot = container->getValueAsHashMap()->getSlotNear(key.m_operand.m_constant, m_fusedCode->keyPosition(element->address));
   return (slot != nullptr) ? ShortValueOfSlot(*slot) : none;
}

// The slot of the element of the array that the container's push at the
// address names, at an index a step computed; null where the instructions
// must run themselves (see elementValue).
[[gnu::always_inline]] inline const OVSL_ArraySlot *OVSL_VM::computedSlot(const OVSL_Instruction *code, int32_t address, const ShortValue &index)
{
   const OVSL_Variable *containerVariable = pushedVariable(code, address);
   if (index.kind != ShortResult::INTEGER || containerVariable == nullptr)
      return nullptr;
   const OVSL_Array *array = HeldArray(containerVariable);
   // As the plain read takes an index: its low 32 bits.
   return (array != nullptr) ? array->getSlot(static_cast<int32_t>(index.number.integer)) : nullptr;
}

[[gnu::always_inline]] inline ShortValue OVSL_VM::computedElementValue(const OVSL_Instruction *code, int32_t address, const ShortValue &index)
{
   const OVSL_ArraySlot *slot = computedSlot(code, address, index);
   return (slot != nullptr) ? ShortValueOfSlot(*slot) : ShortValue{ShortResult::NONE, {0}};
}

// Stores a null, boolean or number given as an array slot holds it where
// the store of the container's push at the address and the key's push after
// it would put it: into a slot of an array that no other handle sees
// (OVSL_Array::storeNumber). False, with nothing done, where the store must
// run itself.
[[gnu::always_inline]] inline bool OVSL_VM::storeElementNumber(const OVSL_Instruction *code, int32_t address, uint8_t type, uint64_t bits)
{
   int32_t index;
   return pushedIndex(code, address + 1, &index) && storeArrayNumber(code, address, index, type, bits);
}

// The same with the index given, the container's push at the address.
[[gnu::always_inline]] inline bool OVSL_VM::storeArrayNumber(const OVSL_Instruction *code, int32_t address, int32_t index, uint8_t type, uint64_t bits)
{
   const OVSL_Variable *containerVariable = pushedVariable(code, address);
   if (containerVariable == nullptr)
      return false;
   OVSL_Array *array = HeldArray(containerVariable);
   return array != nullptr && !array->isShared() && array->storeNumber(index, type, bits);
}

// Stores a step's result where "a[i] = ..." would put it.
[[gnu::always_inline]] inline bool OVSL_VM::storeElementValue(const OVSL_Instruction *code, int32_t address, const ShortValue &value)
{
   switch (value.kind)
   {
   case ShortResult::INTEGER:
      return storeElementNumber(code, address, OVSL_VALUE_INT64, static_cast<uint64_t>(value.number.integer));
   case ShortResult::REAL:
      return storeElementNumber(code, address, OVSL_VALUE_REAL, std::bit_cast<uint64_t>(value.number.real));
   default:
      return storeElementNumber(code, address, OVSL_VALUE_BOOLEAN, value.number.integer != 0);
   }
}

// The null, boolean or number, with its exact type, that an element read
// (the pushes of a variable container and of a key at the address) or a
// variable's push at the address gives, as an array slot holds it; false
// where the value has a cell of its own to copy, or the instructions must
// run themselves.
[[gnu::always_inline]] inline bool OVSL_VM::copiedNumber(const OVSL_Instruction *code, int32_t address, bool fromElement, uint8_t *type, uint64_t *bits)
{
   const OVSL_Variable *variable = pushedVariable(code, address);
   if (variable == nullptr)
      return false;
   if (!fromElement && variable->cellOrNull() == nullptr)
   {
      *type = OVSL_VALUE_INT64;
      *bits = static_cast<uint64_t>(variable->heldInteger());
      return true;
   }
   const OVSL_Value *value = variable->cellOrNull();
   if (value == nullptr)
      return false;
   if (!fromElement)
   {
      if (!value->isPayloadOnly())
         return false;
      *type = static_cast<uint8_t>(value->getDataType());
      *bits = OVSL_ArraySlot::numberBits(value);
      return true;
   }
   int32_t index;
   if (!value->isArray() || !pushedIndex(code, address + 1, &index))
      return false;
   const OVSL_ArraySlot *slot = value->getValueAsArray()->getSlot(index);
   if (slot == nullptr || slot->holdsCell())
      return false;
   *type = slot->type;
   *bits = slot->payload.bits;
   return true;
}

// "v = a[i];": the element's number goes where a fused assignment puts a
// result (assignResult), but with its exact type: only an int64 goes into
// the record itself.
[[gnu::always_inline]] inline bool OVSL_VM::copyToVariable(const OVSL_Instruction *code, int32_t address)
{
   uint8_t type;
   uint64_t bits;
   return copiedNumber(code, address, true, &type, &bits) && assignNumber(code, address + 3, type, bits);
}

// A number with its type into the own cell of the variable that the
// assignment at the address names, as above.
[[gnu::always_inline]] inline bool OVSL_VM::assignNumber(const OVSL_Instruction *code, int32_t address, uint8_t type, uint64_t bits)
{
   OVSL_Variable *variable = assignedVariable(code, address);
   // A new local's cell holds null: only an int64 goes in without one.
   if (variable == nullptr && (type != OVSL_VALUE_INT64 || (variable = createAssignedLocal(address)) == nullptr))
      return false;
   OVSL_Value *cell = variable->cellOrNull();
   if (cell != nullptr && IsPrivateNumber(cell))
      return OVSLSetCellNumber(cell, type, bits);
   if (type != OVSL_VALUE_INT64)
      return false;
   if (cell == nullptr)
      variable->storeInteger(static_cast<int64_t>(bits));
   else
      variable->setInteger(static_cast<int64_t>(bits));
   return true;
}

// "pivot = a[(lo + hi) \ 2];": the same with the index a step computed,
// the assignment at its own address.
[[gnu::always_inline]] inline bool OVSL_VM::copyComputedToVariable(const OVSL_Instruction *code, int32_t address, const ShortValue &index,
                                                                   int32_t assignment)
{
   const OVSL_ArraySlot *slot = computedSlot(code, address, index);
   return slot != nullptr && !slot->holdsCell() && assignNumber(code, assignment, slot->type, slot->payload.bits);
}

// "a[i] = b[j];" and "a[i] = v;": the number goes from slot to slot.
[[gnu::always_inline]] inline bool OVSL_VM::copyToElement(const OVSL_Instruction *code, int32_t address, bool fromElement)
{
   uint8_t type;
   uint64_t bits;
   return copiedNumber(code, address + 2, fromElement, &type, &bits) && storeElementNumber(code, address, type, bits);
}

// "a[j + 1] = b[j];" and "a[j + 1] = v;": the same with the index a step
// computed, the value's pushes at the source address.
[[gnu::always_inline]] inline bool OVSL_VM::copyToComputedElement(const OVSL_Instruction *code, int32_t address, const ShortValue &key, int32_t source, bool fromElement)
{
   uint8_t type;
   uint64_t bits;
   return key.kind == ShortResult::INTEGER && copiedNumber(code, source, fromElement, &type, &bits) &&
          storeArrayNumber(code, address, static_cast<int32_t>(key.number.integer), type, bits);
}
