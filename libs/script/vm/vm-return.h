// The return from a script function or an expression block: inline, so
// that the instruction loop returns without a call. The call stays out of
// line: inlined, its rarer paths would cost the loop registers everywhere.
#pragma once

#include "ovsl-vm.h"

[[gnu::always_inline]] inline void OVSL_VM::leaveCall(const OVSL_CallFrame &frame)
{
   m_callDepth--;
   if (m_expressionVariables != nullptr)
      dropExpressionVariables();
   m_expressionVariables = frame.expressionVariables;
   if (frame.locals != nullptr)
   {
      releaseLocalScope(m_locals);
      m_locals = frame.locals;
      if (m_locals->hasSuspendedReferences())
         m_locals->resumeVariableReferences(m_instructions.getBuffer());
   }
}

[[gnu::always_inline]] inline void OVSL_VM::returnFromCall()
{
   if (m_callDepth == 0)
   {
      endProgram();
      return;
   }
   // Every call pushes its frame with the depth it counts, so a depth above
   // 0 has one to return to. Read where it lies: nothing a return runs
   // pushes a frame.
   const OVSL_CallFrame &frame = m_controlStack.peek();
   m_cp = static_cast<int32_t>(frame.returnAddress);
   leaveCall(frame);
   m_controlStack.drop(1);
}
