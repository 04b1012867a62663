// The call of a script function as nearly every call goes: inline in the
// instruction loop, which keeps its registers saved once for the whole run
// instead of once per call. Anything less common goes to callFunction.
#pragma once

#include "ovsl-vm.h"

// The parameters the callee binds first take their held arguments with the
// call, as its BIND instructions would, and the callee goes on past those.
// The first one that needs more (a missing argument, a name its last
// activation did not park there) is left to its instruction with the rest.
[[gnu::always_inline]] inline uint32_t OVSL_VM::bindHeldArguments(uint32_t address)
{
   const OVSL_Instruction *code = m_instructions.getBuffer();
   uint32_t size = static_cast<uint32_t>(m_frameKeyCount); // the code's, during a run
   for (; address < size && code[address].m_opCode == OPCODE_BIND; address++)
   {
      OVSL_Variable *parameter = m_locals->bindHeldArgument(*code[address].m_operand.m_identifier);
      if (parameter == nullptr)
         break;
      rememberParameter(address, parameter);
   }
   m_bindCounter = m_locals->size() + 1;
   return address;
}

// The callee's first position, or -1 with nothing changed where the call
// needs more than this: a caller with rewritten references or expression
// variables, a traced run, no recycled scope, arguments that cannot be held,
// or an error to raise.
[[gnu::always_inline]] inline int32_t OVSL_VM::enterHeldCall(uint32_t address, int argc, int32_t returnAddress)
{
   OVSL_VariableSystem *scope = m_freeScopes;
   if (scope == nullptr || m_callDepth >= OVSL_MAX_CALL_DEPTH || m_dataStack.size() < argc || m_expressionVariables != nullptr ||
       m_traceStream != nullptr || (m_locals != nullptr && m_locals->hasRestorePoints()))
      return -1;
   if (!scope->holdArguments(m_dataStack.top(argc), argc))
      return -1;
   m_dataStack.drop(argc);
   m_controlStack.push(OVSL_CallFrame{static_cast<uint32_t>(returnAddress), m_locals, nullptr});
   m_callDepth++;
   m_freeScopes = scope->m_nextFree;
   scope->m_nextFree = nullptr;
   m_locals = scope;
   return static_cast<int32_t>(bindHeldArguments(address));
}
