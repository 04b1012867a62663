// Copies of numbers with their types inside fused steps: "v = a[i];",
// "a[i] = b[j];" and "a[i] = v;" go from slot to cell or slot without a
// cell in between.
#include "vm-fused-elements.h"

// The null, boolean or number, with its exact type, that an element read
// (the pushes of a variable container and of a key at the address) or a
// variable's push at the address gives, as an array slot holds it; false
// where the value has a cell of its own to copy, or the instructions must
// run themselves.
bool OVSL_VM::copiedNumber(const OVSL_Instruction *code, int32_t address, bool fromElement, uint8_t *type, uint64_t *bits)
{
   const OVSL_Variable *variable = pushedVariable(code, address);
   if (variable == nullptr)
      return false;
   const OVSL_Value *value = variable->getValue();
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

// "v = a[i];": the element's number goes into the variable's own cell
// where nothing else holds the cell and it has nothing beside its number
// that an assignment would drop, as a fused assignment does.
bool OVSL_VM::copyToVariable(const OVSL_Instruction *code, int32_t address)
{
   uint8_t type;
   uint64_t bits;
   if (!copiedNumber(code, address, true, &type, &bits))
      return false;
   OVSL_Variable *variable = assignedVariable(code, address + 3);
   if (variable == nullptr)
      return false;
   OVSL_Value *cell = variable->getValue();
   return IsPrivateNumber(cell) && OVSLSetCellNumber(cell, type, bits);
}

// "a[i] = b[j];" and "a[i] = v;": the number goes from slot to slot.
bool OVSL_VM::copyToElement(const OVSL_Instruction *code, int32_t address, bool fromElement)
{
   uint8_t type;
   uint64_t bits;
   return copiedNumber(code, address + 2, fromElement, &type, &bits) && storeElementNumber(code, address, type, bits);
}

// "a[j + 1] = b[j];" and "a[j + 1] = v;": the same with the index a step
// computed, the value's pushes at the source address.
bool OVSL_VM::copyToComputedElement(const OVSL_Instruction *code, int32_t address, const ShortValue &key, int32_t source, bool fromElement)
{
   uint8_t type;
   uint64_t bits;
   return key.kind == ShortResult::INTEGER && copiedNumber(code, source, fromElement, &type, &bits) &&
          storeArrayNumber(code, address, static_cast<int32_t>(key.number.integer), type, bits);
}
