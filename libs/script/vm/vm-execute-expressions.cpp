// "with" blocks: expression variables computed at most once per block by a
// code block called like a function that keeps the caller's locals.
#include "ovsl-vm.h"

// Keeps expression variables in a set of their own, created when the first one is assigned. A push
// that finds its variable takes the stored value; otherwise it enters the block named by the
// second operand. clearExpressionVariables ends the set, by deleting it or by handing it over.
bool OVSL_VM::pushExpressionVariable(OVSL_Instruction *instruction)
{
   OVSL_Variable *variable =
       (m_expressionVariables != nullptr) ? m_expressionVariables->find(*instruction->m_operand.m_identifier) : nullptr;
   if (variable == nullptr)
      return enterBlock(static_cast<uint32_t>(instruction->m_secondOperand));
   OVSL_Value *value = variable->getValue();
   value->incRefCount();
   m_dataStack.push(value);
   // The rewriting records its restore point under m_cp, so it has to come before m_cp moves on.
   rewriteToReference(instruction, m_expressionVariables, variable, OPCODE_PUSH_VARREF);
   m_cp += 2;
   return true;
}

bool OVSL_VM::setExpressionVariable(const OVSL_Identifier &name, int16_t popFlag)
{
   if (!hasValues(1))
      return false;
   if (m_expressionVariables == nullptr)
      m_expressionVariables = new OVSL_VariableSystem(this, VS_TYPE_EXPRESSION);
   OVSL_Variable *variable = m_expressionVariables->find(name);
   if (variable == nullptr)
      variable = m_expressionVariables->create(name, createValue());
   return assignVariable(variable, popFlag);
}

bool OVSL_VM::updateExpressionVariable(OVSL_Instruction *instruction)
{
   bool present = (m_expressionVariables != nullptr) && (m_expressionVariables->find(*instruction->m_operand.m_identifier) != nullptr);
   // A missing variable is computed here only when the set will be handed out through
   // m_expressionVariablesOut.
   if (m_expressionVariablesOut != nullptr && !present)
      return enterBlock(static_cast<uint32_t>(instruction->m_secondOperand));
   m_cp += 2;
   return true;
}

void OVSL_VM::clearExpressionVariables()
{
   if (m_expressionVariables == nullptr)
      return;
   // Rewritten instructions point straight at variables of this set. They must name them again
   // before it goes, or the next block would use the old variables.
   m_expressionVariables->restoreVariableReferences(m_instructions.getBuffer());
   if (m_expressionVariablesOut != nullptr)
   {
      // The receiver holds one set at a time, so an earlier one is deleted before it is replaced.
      delete *m_expressionVariablesOut;
      *m_expressionVariablesOut = m_expressionVariables;
   }
   else
   {
      delete m_expressionVariables;
   }
   m_expressionVariables = nullptr;
}
