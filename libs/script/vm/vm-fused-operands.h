// The operands that fused steps (fused-code.h) read where the instructions
// that name them lie: inline, for the instruction loop and the element reads.
#pragma once

#include "ovsl-vm.h"
#include "vm-short-operators.h"

// A reference always names its variable; saying so lets the callers' tests
// for none fall away on the path of references, which loops take.
[[gnu::always_inline]] inline OVSL_Variable *NamedByReference(const OVSL_Instruction &instruction)
{
   OVSL_Variable *variable = instruction.m_operand.m_variable;
   if (variable == nullptr)
      __builtin_unreachable();
   return variable;
}

// The variable that a push of a fused step names, where the push would find
// it without looking its name up: through its reference, or as the local
// this activation found before. Null where the push has to run itself (its
// first run in a scope, a name the environment may define as a constant, a
// variable of an outer scope). The frame key is the push's, without the
// loop mark. Loops run their pushes as references, laid out as the path
// that falls through.
[[gnu::always_inline]] inline const OVSL_Variable *OVSL_VM::pushedVariable(const OVSL_Instruction &push, uint32_t frameKey)
{
   if (push.m_opCode == OPCODE_PUSH_VARREF) [[likely]]
      return NamedByReference(push);
   if (push.m_opCode == OPCODE_PUSH_VARIABLE && push.m_stackItems == NOT_AN_ENVIRONMENT_CONSTANT)
      return m_locals->frameVariable(frameKey);
   return nullptr;
}

[[gnu::always_inline]] inline const OVSL_Variable *OVSL_VM::pushedVariable(const OVSL_Instruction *code, int32_t address)
{
   return pushedVariable(code[address], code[address].m_frameKey);
}

// The same for the assignment or the step that ends a fused step, whose
// instruction is in its by-name form or rewritten into its reference form
// (SET or SET_VARREF, INC or INC_VARREF...).
[[gnu::always_inline]] inline OVSL_Variable *OVSL_VM::changedVariable(const OVSL_Instruction &instruction, uint32_t frameKey,
                                                                      int referenceForm, int namedForm)
{
   int opcode = instruction.m_opCode;
   if (opcode == referenceForm)
      return NamedByReference(instruction);
   if (opcode == namedForm)
      return m_locals->frameVariable(frameKey);
   return nullptr;
}

[[gnu::always_inline]] inline OVSL_Variable *OVSL_VM::assignedVariable(const OVSL_Instruction &instruction, uint32_t frameKey)
{
   return changedVariable(instruction, frameKey, OPCODE_SET_VARREF, OPCODE_SET);
}

[[gnu::always_inline]] inline OVSL_Variable *OVSL_VM::assignedVariable(const OVSL_Instruction *code, int32_t address)
{
   return assignedVariable(code[address], code[address].m_frameKey);
}

// A variable's value as the short path takes it: loop counters and sums
// are int64 cells mostly.
[[gnu::always_inline]] inline ShortValue VariableValue(const OVSL_Value *cell)
{
   if (cell->getDataType() == OVSL_VALUE_INT64)
   {
      ShortValue value{ShortResult::INTEGER, {0}};
      value.number.integer = cell->int64Value();
      return value;
   }
   return ShortValueOf(cell);
}

// The same for a variable, whose record may hold an int64 itself.
[[gnu::always_inline]] inline ShortValue VariableValue(const OVSL_Variable *variable)
{
   const OVSL_Value *cell = variable->cellOrNull();
   if (cell != nullptr)
      return VariableValue(cell);
   ShortValue value{ShortResult::INTEGER, {0}};
   value.number.integer = variable->heldInteger();
   return value;
}

// The value of the variable the push at the address names, where the short
// path takes it; of kind NONE where not.
[[gnu::always_inline]] inline ShortValue OVSL_VM::pushedValue(const OVSL_Instruction &push, uint32_t frameKey)
{
   const OVSL_Variable *variable = pushedVariable(push, frameKey);
   if (variable == nullptr)
      return ShortValue{ShortResult::NONE, {0}};
   return VariableValue(variable);
}

// Assigns a step's result: into the variable's own cell where nothing else
// holds it and the cell has nothing beside its number that an assignment
// would drop, but for an integer only where the record made that cell for
// a caller (so a variable that is pushed every turn of a loop keeps it);
// other integers into the record itself, which lets its cell go; anything
// else into a new cell.
[[gnu::always_inline]] inline void OVSL_VM::assignResult(OVSL_Variable *variable, const ShortValue &result)
{
   OVSL_Value *cell = variable->cellOrNull();
   if (cell == nullptr)
   {
      if (result.kind == ShortResult::INTEGER)
         variable->storeInteger(result.number.integer);
      else
         variable->setValue(NewResultCell(this, result.kind, result.number));
   }
   else if (IsPrivateNumber(cell) && (result.kind != ShortResult::INTEGER || variable->madeCell(cell)))
      StoreResult(cell, result.kind, result.number);
   else if (result.kind == ShortResult::INTEGER)
      variable->setInteger(result.number.integer);
   else
      variable->setValue(NewResultCell(this, result.kind, result.number));
}
