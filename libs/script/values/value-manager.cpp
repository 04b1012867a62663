// Value and identifier pools of a virtual machine or compiled program.
#include "ovsl-value-manager.h"
#include "value-copy.h"

// Owns the pools for values and identifiers and gives instructions operands of their own. Copying
// makes a constant or identifier in this manager, and releasing returns it here, so each copied
// operand needs one release by the same manager.
OVSL_ValueManager::OVSL_ValueManager(size_t valueBlockSize, size_t identifierBlockSize)
    : m_values(valueBlockSize), m_identifiers(identifierBlockSize), m_liveValues(0)
{
}

OVSL_ValueManager::~OVSL_ValueManager() = default;

uint64_t OVSL_ValueManager::getMemoryUsage() const
{
   return m_values.getMemoryUsage() + m_identifiers.getMemoryUsage();
}

// The operand kind comes from the source's opcode, and the opcode itself is not copied. The target
// must carry the same opcode by the time releaseInstructionOperand reads it.
void OVSL_ValueManager::copyInstructionOperand(OVSL_Instruction *instruction, const OVSL_Instruction &source)
{
   switch (OVSLGetOperandKind(source.m_opCode))
   {
   case OPERAND_CONSTANT:
      instruction->m_operand.m_constant = OVSLCopyValueInto(this, source.m_operand.m_constant);
      break;
   case OPERAND_IDENTIFIER:
      instruction->m_operand.m_identifier = createIdentifier(*source.m_operand.m_identifier);
      break;
   default:
      break;
   }
}

void OVSL_ValueManager::releaseInstructionOperand(const OVSL_Instruction &instruction)
{
   switch (OVSLGetOperandKind(instruction.m_opCode))
   {
   case OPERAND_CONSTANT:
      releaseValue(instruction.m_operand.m_constant);
      break;
   case OPERAND_IDENTIFIER:
      destroyIdentifier(instruction.m_operand.m_identifier);
      break;
   default:
      break;
   }
}
