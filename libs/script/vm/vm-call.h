// The call of a script function as nearly every call goes: inline in the
// instruction loop, which keeps its registers saved once for the whole run
// instead of once per call. Anything less common goes to callFunction.
#pragma once

#include "ovsl-vm.h"

// The parameters the callee binds first take their held arguments with the
// call, as its BIND instructions would, and the callee goes on past those.
// The first one that needs more (a missing argument, a name its last
// activation did not park there) is left to its instruction with the rest.
// A scope whose last activation was one of the same function's with every
// parameter bound here holds their records in order: they take the
// arguments without a name compare, and the frame slots it kept for them
// still point at them.
[[gnu::always_inline]] inline uint32_t OVSL_VM::bindHeldArguments(uint32_t address)
{
   OVSL_VariableSystem *locals = m_locals;
   // The scope knows how many parameters the same function bound last: the
   // call facts need not be read again.
   if (locals->m_boundEntry == address && locals->m_boundCount <= locals->m_heldCount)
   {
      int count = locals->m_boundCount;
      locals->bindKnownParameters(count);
      if (locals->m_keptFrameSlots != locals->m_parameterSlots || m_constants != nullptr)
         rememberParameters(address, count, true);
      m_bindCounter = count + 1;
      return address + static_cast<uint32_t>(count);
   }
   // The code's size during a run: a call past its end ends the program.
   int count = (address < static_cast<uint32_t>(m_frameKeyCount)) ? (m_callFacts[address] & OVSL_CALL_LEADING_BINDS) : 0;
   const OVSL_Instruction *code = m_instructions.getBuffer();
   int bound = 0;
   while (bound < count && locals->bindHeldArgument(*code[address + static_cast<uint32_t>(bound)].m_operand.m_identifier) != nullptr)
      bound++;
   bool complete = (bound == count && count > 0);
   locals->m_boundEntry = complete ? address : OVSL_NO_BOUND_ENTRY;
   locals->m_boundCount = bound;
   rememberParameters(address, bound, complete);
   m_bindCounter = bound + 1;
   return address + static_cast<uint32_t>(bound);
}

// The callee's first position, or -1 with nothing changed where the call
// needs more than this: a caller with rewritten references or expression
// variables, a traced run, no recycled scope, arguments that cannot be held,
// a control stack without room for the frame, or an error to raise. A run
// always has a local scope.
[[gnu::always_inline]] inline int32_t OVSL_VM::enterHeldCall(uint32_t address, int argc, int32_t returnAddress)
{
   OVSL_VariableSystem *scope = m_freeScopes;
   if (scope == nullptr || m_callDepth >= m_callRoom || m_dataStack.size() < argc || m_expressionVariables != nullptr ||
       m_traceStream != nullptr || m_locals->hasRestorePoints()) [[unlikely]]
      return -1;
   if (!scope->holdArguments(m_dataStack.top(argc), argc)) [[unlikely]]
      return -1;
   m_dataStack.drop(argc);
   m_controlStack.pushWithinRoom(OVSL_CallFrame{static_cast<uint32_t>(returnAddress), m_locals, nullptr});
   m_callDepth++;
   m_freeScopes = scope->m_nextFree;
   m_locals = scope;
   return static_cast<int32_t>(bindHeldArguments(address));
}

// The same for a call whose one argument is an int64 that a fused step
// computed, where a recycled scope's last activation was one of the same
// function with its one parameter bound from it: the argument binds
// without a cell. -1, with nothing changed, where not. Decoding makes this
// call only for a callee that starts with one BIND, so a scope whose bound
// entry is the callee's bound that one parameter.
[[gnu::always_inline]] inline int32_t OVSL_VM::enterIntegerCall(uint32_t address, int64_t argument, int32_t returnAddress)
{
   OVSL_VariableSystem *scope = m_freeScopes;
   if (scope == nullptr || scope->m_boundEntry != address || m_callDepth >= m_callRoom || m_expressionVariables != nullptr ||
       m_locals->hasRestorePoints()) [[unlikely]]
      return -1;
   m_controlStack.pushWithinRoom(OVSL_CallFrame{static_cast<uint32_t>(returnAddress), m_locals, nullptr});
   m_callDepth++;
   m_freeScopes = scope->m_nextFree;
   m_locals = scope;
   scope->bindIntegerArgument(argument);
   if (scope->m_keptFrameSlots != scope->m_parameterSlots || m_constants != nullptr)
      rememberParameters(address, 1, true);
   m_bindCounter = 2;
   return static_cast<int32_t>(address) + 1;
}
