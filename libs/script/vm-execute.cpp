// The instruction loop (a first cut running literals, variables, jumps and
// native calls; the full instruction set replaces it).
#include <ovsl-vm.h>

void OVSL_VM::runLoop()
{
   int32_t size = m_instructions.size();
   while (m_cp >= 0 && m_cp < size && !m_stopFlag.load(std::memory_order_relaxed))
      execute();
}

bool OVSL_VM::unwind()
{
   return false;
}

void OVSL_VM::execute()
{
   OVSL_Instruction &instruction = m_instructions.getBuffer()[m_cp];
   int32_t next = m_cp + 1;
   switch (instruction.m_opCode)
   {
   case OPCODE_NOP:
      break;
   case OPCODE_JMP:
      next = static_cast<int32_t>(instruction.m_operand.m_addr);
      break;
   case OPCODE_JZ:
   {
      OVSL_Value *value = m_dataStack.pop();
      if (value->isFalse())
         next = static_cast<int32_t>(instruction.m_operand.m_addr);
      releaseValue(value);
      break;
   }
   case OPCODE_PUSH_CONSTANT:
      instruction.m_operand.m_constant->incRefCount();
      m_dataStack.push(instruction.m_operand.m_constant);
      break;
   case OPCODE_PUSH_INT32:
      m_dataStack.push(createValue(instruction.m_operand.m_valueInt32));
      break;
   case OPCODE_PUSH_NULL:
      m_dataStack.push(createValue());
      break;
   case OPCODE_PUSH_TRUE:
      m_dataStack.push(createValue(true));
      break;
   case OPCODE_PUSH_VARIABLE:
   {
      OVSL_Variable *variable = findVariable(*instruction.m_operand.m_identifier);
      OVSL_Value *value = (variable != nullptr) ? variable->getValue() : nullptr;
      if (value != nullptr)
         value->incRefCount();
      m_dataStack.push((value != nullptr) ? value : createValue());
      break;
   }
   case OPCODE_SET:
   case OPCODE_GLOBAL:
   {
      if (m_dataStack.isEmpty())
      {
         error(OVSL_ERR_DATA_STACK_UNDERFLOW);
         return;
      }
      OVSL_Value *value = (instruction.m_opCode == OPCODE_SET && instruction.m_stackItems == 0) ? createValue(m_dataStack.peek()) : m_dataStack.pop();
      if (instruction.m_opCode == OPCODE_GLOBAL)
         setGlobalVariable(*instruction.m_operand.m_identifier, value);
      else
         findOrCreateVariable(*instruction.m_operand.m_identifier)->setValue(value);
      break;
   }
   case OPCODE_POP:
      for (int i = 0; i < instruction.m_stackItems && !m_dataStack.isEmpty(); i++)
         releaseValue(m_dataStack.pop());
      break;
   case OPCODE_ARGV:
      break;
   case OPCODE_CALL_BY_NAME:
   {
      const OVSL_ExtFunction *function = findExternalFunction(*instruction.m_operand.m_identifier);
      int argc = instruction.m_stackItems;
      if (function == nullptr)
      {
         error(OVSL_ERR_NO_FUNCTION);
         return;
      }
      OVSL_Value *result = nullptr;
      int rc = function->handler(argc, m_dataStack.top(argc), &result, this);
      if (rc != 0)
      {
         releaseValue(result);
         error(rc);
         return;
      }
      for (int i = 0; i < argc; i++)
         releaseValue(m_dataStack.pop());
      m_dataStack.push((result != nullptr) ? result : createValue());
      break;
   }
   case OPCODE_RET:
   case OPCODE_EXIT:
      next = m_instructions.size();
      break;
   case OPCODE_NRET:
      m_dataStack.push(createValue());
      next = m_instructions.size();
      break;
   default:
      error(OVSL_ERR_INTERNAL);
      return;
   }
   m_cp = next;
}
