// The addresses that code reaches other than from the instruction before.
#include <ovsl-program.h>

std::vector<bool> OVSLFindJumpTargets(const StructArray<OVSL_Instruction> &code, const StructArray<OVSL_Function> &functions)
{
   int size = code.size();
   std::vector<bool> targets(static_cast<size_t>(size) + 1, false);
   auto mark = [&](int64_t addr)
   {
      if ((addr >= 0) && (addr <= size))
         targets[static_cast<size_t>(addr)] = true;
   };
   for (int i = 0; i < size; i++)
   {
      const OVSL_Instruction &instruction = *code.get(i);
      if (OVSLGetOperandKind(instruction.m_opCode) == OPERAND_ADDRESS)
         mark(instruction.m_operand.m_addr);
      if (instruction.m_secondOperand >= 0)
         mark(instruction.m_secondOperand);
      if (instruction.m_opCode == OPCODE_PUSHCP)
         mark(static_cast<int64_t>(i) + instruction.m_stackItems);
   }
   for (const OVSL_Function &function : functions)
      mark(function.m_addr);
   return targets;
}
