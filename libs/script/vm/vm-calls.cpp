// Calls of script functions and expression blocks, returns, argument
// counters and the unwinding of calls to a try frame.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "vm-argument-names.h"
#include "vm-call.h"
#include "vm-return.h"

bool OVSL_VM::tooManyArgumentCounters()
{
   error(OVSL_ERR_TOO_MANY_NESTED_CALLS);
   return false;
}

bool OVSL_VM::spreadArray()
{
   OVSL_Value *value = popValue();
   if (value == nullptr)
      return false;
   OVSL_Array *array = value->getValueAsArray();
   if (array == nullptr)
   {
      releaseValue(value);
      error(OVSL_ERR_NOT_ARRAY);
      return false;
   }
   int count = array->size();
   for (int i = 0; i < count; i++)
   {
      OVSL_Value *element = array->getByPosition(i);
      element->incRefCount();
      m_dataStack.push(element);
   }
   if (m_argvDepth >= 0)
      m_argvCounters[m_argvDepth] += count - 1;
   releaseValue(value);
   return true;
}

void OVSL_VM::dropArguments(int argc)
{
   int count = std::min(argc, m_dataStack.size());
   for (int i = 0; i < count; i++)
      releaseValue(m_dataStack.pop());
}

// The callee's scopes are new, so every instruction that points into the
// caller's locals must get its by-name form back first: the callee may run
// the same code. The return puts the caller's back (not while tracing,
// which lists every rewriting).
void OVSL_VM::giveCallerReferencesBack()
{
   OVSL_Instruction *code = m_instructions.getBuffer();
   if (m_locals != nullptr && m_locals->hasRestorePoints())
   {
      if (m_traceStream == nullptr)
         m_locals->suspendVariableReferences(code);
      else
         m_locals->restoreVariableReferences(code);
   }
   if (m_expressionVariables != nullptr && m_expressionVariables->hasRestorePoints())
      m_expressionVariables->restoreVariableReferences(code);
}

// The calls that run out of line grow the control stack where it is full,
// and tell the inline ones how deep it now has room for.
void OVSL_VM::pushCallFrame(const OVSL_CallFrame &frame)
{
   m_controlStack.push(frame);
   m_callDepth++;
   m_callRoom = std::min(OVSL_MAX_CALL_DEPTH, m_controlStack.capacity());
}

void OVSL_VM::callFunction(uint32_t address, int argc)
{
   if (m_callDepth >= OVSL_MAX_CALL_DEPTH)
   {
      error(OVSL_ERR_CONTROL_STACK_OVERFLOW);
      return;
   }
   if (m_dataStack.size() < argc)
   {
      error(OVSL_ERR_DATA_STACK_UNDERFLOW);
      return;
   }
   if ((m_locals != nullptr && m_locals->hasRestorePoints()) || (m_expressionVariables != nullptr && m_expressionVariables->hasRestorePoints()))
      giveCallerReferencesBack();
   pushCallFrame(OVSL_CallFrame{static_cast<uint32_t>(m_cp + 1), m_locals, m_expressionVariables});
   m_locals = acquireLocalScope();
   m_expressionVariables = nullptr;
   m_bindCounter = 1;

   if (m_locals->holdArguments(m_dataStack.top(argc), argc))
   {
      m_dataStack.drop(argc);
      m_cp = static_cast<int32_t>((m_traceStream == nullptr) ? bindHeldArguments(address) : address);
      return;
   }
   createArgumentVariables(argc);
   m_cp = static_cast<int32_t>(address);
}

void OVSL_VM::rememberParameters(uint32_t address, int count, bool keep)
{
   OVSL_VariableSystem *locals = m_locals;
   locals->forgetFrameSlotsBut(0);
   uint32_t slots = 0;
   for (int i = 0; i < count; i++)
   {
      uint32_t parameter = address + static_cast<uint32_t>(i);
      rememberParameter(parameter, locals->m_variables[i]);
      slots |= 1u << (m_frameKeys[parameter] & (OVSL_FRAME_SLOTS - 1));
   }
   locals->m_parameterSlots = slots;
   locals->m_keptFrameSlots = (keep && m_constants == nullptr) ? slots : 0;
}

// Arguments that cannot be held become the variables "$argc" down to "$1"
// at once, a named one also "$name".
void OVSL_VM::createArgumentVariables(int argc)
{
   for (int i = argc; i > 0; i--)
   {
      OVSL_Value *value = m_dataStack.pop();
      const char *name = value->getName();
      if (name != nullptr)
      {
         char local[OVSL_MAX_IDENTIFIER_LENGTH + 2];
         snprintf(local, sizeof(local), "$%s", name);
         OVSL_Identifier named(local);
         if (m_locals->find(named) == nullptr)
         {
            value->incRefCount();
            m_locals->create(named, value);
         }
      }
      OVSLArgumentName argument(i);
      m_locals->create(argument.name(), argument.hash(), value);
   }
}

bool OVSL_VM::enterBlock(uint32_t address)
{
   if (m_callDepth >= OVSL_MAX_CALL_DEPTH)
   {
      error(OVSL_ERR_CONTROL_STACK_OVERFLOW);
      return false;
   }
   pushCallFrame(OVSL_CallFrame{static_cast<uint32_t>(m_cp + 1), nullptr, m_expressionVariables});
   m_expressionVariables = nullptr;
   m_cp = static_cast<int32_t>(address);
   return true;
}

// Out of line: the return inlined into the instruction loop meets them
// only after a with-block.
void OVSL_VM::dropExpressionVariables()
{
   m_expressionVariables->restoreVariableReferences(m_instructions.getBuffer());
   delete m_expressionVariables;
}

bool OVSL_VM::unwind()
{
   if (m_tryFrames.isEmpty())
      return false;
   OVSL_TryFrame frame = m_tryFrames.pop();
   while (m_callDepth > frame.callDepth && !m_controlStack.isEmpty())
      leaveCall(m_controlStack.pop());
   while (m_dataStack.size() > frame.dataStackDepth)
      releaseValue(m_dataStack.pop());
   // Calls whose arguments were being built when the error came never close
   // their counters; without this a caught error inside a loop would use up
   // the counters.
   m_argvDepth = frame.argvDepth;
   m_cp = frame.catchAddress;
   return true;
}
