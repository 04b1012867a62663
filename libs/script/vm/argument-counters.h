// Argument counters that their calls do not keep: an ARGV whose CALL is
// reached only through pushes and operators, so the call knows its count.
#pragma once

#include "ovsl-instruction.h"
#include "vm-short-operators.h"
#include <vector>

// What may stand between an ARGV and its CALL without touching the
// argument counter: pushes and operators, which call nothing that counts.
inline bool LeavesArgumentCounter(int16_t opcode)
{
   switch (opcode)
   {
   case OPCODE_PUSH_CONSTANT:
   case OPCODE_PUSH_VARIABLE:
   case OPCODE_PUSH_VARREF:
   case OPCODE_PUSH_CONSTREF:
   case OPCODE_PUSH_INT32:
   case OPCODE_PUSH_UINT32:
   case OPCODE_PUSH_INT64:
   case OPCODE_PUSH_UINT64:
   case OPCODE_PUSH_TRUE:
   case OPCODE_PUSH_FALSE:
   case OPCODE_PUSH_NULL:
   case OPCODE_NEG:
   case OPCODE_NOT:
   case OPCODE_BITNOT:
      return true;
   default:
      return IsShortOperator(opcode);
   }
}

// The CALL of script code that closes the counter the ARGV at the address
// opens, reached only through the instructions in between, which all leave
// the counter at zero; -1 where there is none.
inline int32_t PlainArgumentsCall(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   int32_t size = code.size();
   for (int32_t next = address + 1; next < size && !targets[static_cast<size_t>(next)]; next++)
   {
      const OVSL_Instruction *instruction = code.get(next);
      if (instruction->m_opCode == OPCODE_CALL)
         return (instruction->m_stackItems > 0) ? next : -1;
      if (!LeavesArgumentCounter(instruction->m_opCode))
         return -1;
   }
   return -1;
}

// The CALL at the address closes the counter of an ARGV that PlainArgumentsCall
// gives it for: the counter it closes is not kept.
inline bool ClosesPlainArguments(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t call)
{
   int32_t opener = call - 1;
   while (opener >= 0 && LeavesArgumentCounter(code.get(opener)->m_opCode))
      opener--;
   return opener >= 0 && code.get(opener)->m_opCode == OPCODE_ARGV && PlainArgumentsCall(code, targets, opener) == call;
}
