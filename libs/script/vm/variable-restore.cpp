// Restore points: the instructions rewritten to refer to a scope's
// variables directly, and the by-name form they get back.
#include <ovsl-vm.h>
#include <algorithm>

// The slow path of createVariableReferenceRestorePoint: refusal, or growth.
bool OVSL_VariableSystem::addRestorePoint(uint32_t address, OVSL_Identifier *name)
{
   if (m_type == VS_TYPE_CONTEXT || m_restorePointCount == OVSL_MAX_RESTORE_POINTS)
      return false;
   if (m_restorePointCount == m_restorePointCapacity)
   {
      int capacity = (m_restorePointCapacity > 0) ? std::min(m_restorePointCapacity * 4, OVSL_MAX_RESTORE_POINTS) : 8;
      m_restorePoints = MemReallocArray(m_restorePoints, static_cast<size_t>(capacity));
      if (m_restorePoints == nullptr)
         throw std::bad_alloc();
      m_restorePointCapacity = capacity;
   }
   m_restorePoints[m_restorePointCount++] = RestorePoint{address, name, 0, nullptr};
   return true;
}

// The by-name opcode of a reference form; a push by reference came from a
// with-variable push when it still carries its block address.
static int16_t ByNameOpcode(const OVSL_Instruction &instruction)
{
   switch (instruction.m_opCode)
   {
   case OPCODE_PUSH_VARREF:
      return (instruction.m_secondOperand == OVSL_NO_SECOND_OPERAND) ? OPCODE_PUSH_VARIABLE : OPCODE_PUSH_EXPRVAR;
   case OPCODE_SET_VARREF:
      return OPCODE_SET;
   case OPCODE_INC_VARREF:
      return OPCODE_INC;
   case OPCODE_DEC_VARREF:
      return OPCODE_DEC;
   case OPCODE_INCP_VARREF:
      return OPCODE_INCP;
   case OPCODE_DECP_VARREF:
      return OPCODE_DECP;
   case OPCODE_CONCAT_ASSIGN_VARREF:
      return OPCODE_CONCAT_ASSIGN;
   default:
      return instruction.m_opCode;
   }
}

// The by-name form of each recorded instruction; the points stay.
void OVSL_VariableSystem::giveNamesBack(OVSL_Instruction *code)
{
   for (int i = 0; i < m_restorePointCount; i++)
   {
      OVSL_Instruction &instruction = code[m_restorePoints[i].address];
      int16_t opcode = ByNameOpcode(instruction);
      if (opcode == instruction.m_opCode)
         continue;
      instruction.m_opCode = opcode;
      instruction.m_operand.m_identifier = m_restorePoints[i].name;
   }
}

void OVSL_VariableSystem::restoreVariableReferences(OVSL_Instruction *code)
{
   giveNamesBack(code);
   m_restorePointCount = 0;
   m_suspended = false;
}

// While the caller waits for a call, nothing changes its variables: on the
// return its instructions become what they were at the call at once,
// rather than each finding its name again.
void OVSL_VariableSystem::suspendVariableReferences(OVSL_Instruction *code)
{
   for (int i = 0; i < m_restorePointCount; i++)
   {
      RestorePoint &point = m_restorePoints[i];
      point.suspendedOpcode = code[point.address].m_opCode;
      point.suspendedVariable = code[point.address].m_operand.m_variable;
   }
   giveNamesBack(code);
   m_suspended = true;
}

void OVSL_VariableSystem::resumeVariableReferences(OVSL_Instruction *code)
{
   for (int i = 0; i < m_restorePointCount; i++)
   {
      OVSL_Instruction &instruction = code[m_restorePoints[i].address];
      instruction.m_opCode = m_restorePoints[i].suspendedOpcode;
      instruction.m_operand.m_variable = m_restorePoints[i].suspendedVariable;
   }
   m_suspended = false;
}
