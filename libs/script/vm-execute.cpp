// The instruction loop: one dispatch over the opcode of the instruction at
// the current position. The position stays the current instruction's while
// it runs (errors read its line); a step that raised an error leaves it at
// -1, every other step moves it on.
#include "ovsl-vm.h"
#include "ovsl-operators.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-iterator.h"

// Moves to the next instruction unless the step failed.
#define NEXT_IF(ok) \
   if (ok)          \
      m_cp++;       \
   break

// Runs one instruction. It does not check the position itself, so runLoop must have found it
// within the program.
[[gnu::always_inline]] inline void OVSL_VM::execute()
{
   OVSL_Instruction *instruction = m_instructions.getBuffer() + m_cp;
   // Traced before it runs, so an instruction that fails still appears in the trace.
   if (m_traceStream != nullptr)
      OVSLDumpInstruction(m_traceStream, static_cast<uint32_t>(m_cp), *instruction);

   switch (instruction->m_opCode)
   {
   case OPCODE_PUSH_VARREF:
   {
      OVSL_Value *value = instruction->m_operand.m_variable->getValue();
      // The stack shares the variable's own cell and needs a reference for it; code that changes a
      // stack value goes through makePrivate or checks the count first.
      value->incRefCount();
      m_dataStack.push(value);
      // With a second operand set, the following instruction is stepped over as well.
      m_cp += (instruction->m_secondOperand == OVSL_NO_SECOND_OPERAND) ? 1 : 2;
      break;
   }
   case OPCODE_SET_VARREF:
      // NEXT_IF carries its own break, which is why no break follows it here or in the cases
      // below.
      NEXT_IF(assignVariable(instruction->m_operand.m_variable, instruction->m_stackItems));
   case OPCODE_PUSH_CONSTANT:
      // The constant belongs to the program and is pushed without a copy; this reference stops a
      // later release from freeing it.
      instruction->m_operand.m_constant->incRefCount();
      m_dataStack.push(instruction->m_operand.m_constant);
      m_cp++;
      break;
   case OPCODE_PUSH_INT32:
      m_dataStack.push(createValue(instruction->m_operand.m_valueInt32));
      m_cp++;
      break;
   case OPCODE_PUSH_UINT32:
      m_dataStack.push(createValue(instruction->m_operand.m_valueUInt32));
      m_cp++;
      break;
   case OPCODE_PUSH_INT64:
      m_dataStack.push(createValue(instruction->m_operand.m_valueInt64));
      m_cp++;
      break;
   case OPCODE_PUSH_UINT64:
      m_dataStack.push(createValue(instruction->m_operand.m_valueUInt64));
      m_cp++;
      break;
   case OPCODE_PUSH_TRUE:
   case OPCODE_PUSH_FALSE:
      // The comparison gives a bool, so the boolean form of createValue is chosen rather than an
      // integer one.
      m_dataStack.push(createValue(instruction->m_opCode == OPCODE_PUSH_TRUE));
      m_cp++;
      break;
   case OPCODE_PUSH_NULL:
      m_dataStack.push(createValue());
      m_cp++;
      break;
   case OPCODE_PUSH_VARIABLE:
      NEXT_IF(pushVariable(instruction));
   case OPCODE_PUSH_CONSTREF:
      NEXT_IF(pushNamedConstant(instruction));
   case OPCODE_SET:
      NEXT_IF(setVariable(instruction));
   case OPCODE_INC:
   case OPCODE_DEC:
   case OPCODE_INCP:
   case OPCODE_DECP:
      NEXT_IF(stepVariable(instruction));
   case OPCODE_INC_VARREF:
   case OPCODE_DEC_VARREF:
   case OPCODE_INCP_VARREF:
   case OPCODE_DECP_VARREF:
      NEXT_IF(stepVariableValue(instruction->m_operand.m_variable, instruction->m_opCode));
   case OPCODE_CONCAT_ASSIGN:
      NEXT_IF(concatAssign(instruction));
   case OPCODE_CONCAT_ASSIGN_VARREF:
      NEXT_IF(concatAssignValue(instruction->m_operand.m_variable, instruction->m_stackItems));
   case OPCODE_BIND:
      NEXT_IF(bindArgument(*instruction->m_operand.m_identifier));
   case OPCODE_LOCAL:
      NEXT_IF(declareLocal(*instruction->m_operand.m_identifier, instruction->m_stackItems > 0));
   case OPCODE_GLOBAL:
      NEXT_IF(declareGlobal(*instruction->m_operand.m_identifier, instruction->m_stackItems > 0));
   case OPCODE_ARRAY:
      NEXT_IF(declareArray(*instruction->m_operand.m_identifier, false));
   case OPCODE_GARRAY:
      NEXT_IF(declareArray(*instruction->m_operand.m_identifier, true));

   case OPCODE_NOP:
      m_cp++;
      break;
   case OPCODE_JMP:
      m_cp = static_cast<int32_t>(instruction->m_operand.m_addr);
      break;
   case OPCODE_JZ:
   case OPCODE_JNZ:
   {
      // On an empty stack popValue has already raised the error, so the position must be left
      // alone.
      OVSL_Value *value = popValue();
      if (value == nullptr)
         break;
      // One test serves both opcodes: a false value under JZ compares false with false and jumps,
      // and under JNZ it compares false with true and falls through.
      bool jump = value->isTrue() == (instruction->m_opCode == OPCODE_JNZ);
      releaseValue(value);
      m_cp = jump ? static_cast<int32_t>(instruction->m_operand.m_addr) : m_cp + 1;
      break;
   }
   case OPCODE_JZP:
   case OPCODE_JNZP:
      // Unlike JZ and JNZ, these two only peek, so the tested value stays on the stack whether or
      // not the jump is taken.
      if (!hasValues(1))
         break;
      m_cp = (m_dataStack.peek()->isTrue() == (instruction->m_opCode == OPCODE_JNZP)) ? static_cast<int32_t>(instruction->m_operand.m_addr)
                                                                                       : m_cp + 1;
      break;
   case OPCODE_POP:
   {
      // Limited to what the stack holds: a request for 5 with 3 present drops 3 and raises no
      // error.
      int count = std::min(static_cast<int>(instruction->m_stackItems), m_dataStack.size());
      for (int i = 0; i < count; i++)
         releaseValue(m_dataStack.pop());
      m_cp++;
      break;
   }
   case OPCODE_EXIT:
      // The program ends with its result still on the stack; without one the underflow error is
      // raised instead.
      if (hasValues(1))
         endProgram();
      break;
   case OPCODE_NRET:
      // A return without a value supplies null, then takes the same way out as RET.
      m_dataStack.push(createValue());
      returnFromCall();
      break;
   case OPCODE_RET:
      returnFromCall();
      break;

   case OPCODE_CALL:
      // Control moves to another address here, so the position is not advanced in this case.
      callScriptFunction(instruction->m_operand.m_addr, argumentCount(*instruction));
      break;
   case OPCODE_CALL_BY_NAME:
      callByName(instruction);
      break;
   case OPCODE_CALL_EXTERNAL:
      // A true result ends the program. Otherwise the position is checked, because the call
      // reports an error only by leaving it at -1, and adding 1 would turn that into instruction
      // 0.
      if (callExternalFunction(instruction->m_operand.m_function, argumentCount(*instruction)))
         endProgram();
      else if (m_cp != -1)
         m_cp++;
      break;
   case OPCODE_CALL_METHOD:
   case OPCODE_CALLS:
      // Same protocol as the external call; the last argument marks the CALLS form.
      if (callMethod(*instruction->m_operand.m_identifier, argumentCount(*instruction), instruction->m_opCode == OPCODE_CALLS))
         endProgram();
      else if (m_cp != -1)
         m_cp++;
      break;
   case OPCODE_CALL_INDIRECT:
      callIndirect(argumentCount(*instruction));
      break;
   case OPCODE_ARGV:
      NEXT_IF(openArgumentCounter());
   case OPCODE_SPREAD:
      NEXT_IF(spreadArray());
   case OPCODE_NAME:
   {
      if (!hasValues(1))
         break;
      // The name goes on a private copy, as the cell on the stack may be a constant or a
      // variable's own value.
      makePrivate(&m_dataStack.peek())->setName(instruction->m_operand.m_identifier->value);
      m_cp++;
      break;
   }
   case OPCODE_SELECT:
   {
      // The selector returns the address to go on from, which counts only if no error was raised
      // meanwhile.
      uint32_t next = callSelector(*instruction->m_operand.m_identifier, instruction->m_stackItems);
      if (m_cp != -1)
         m_cp = static_cast<int32_t>(next);
      break;
   }
   case OPCODE_PUSHCP:
      // Pushes a position relative to this instruction: at position 10 with a stack item count of
      // 3 it pushes 13.
      m_dataStack.push(createValue(static_cast<int32_t>(m_cp + instruction->m_stackItems)));
      m_cp++;
      break;

   case OPCODE_ADD:
   case OPCODE_SUB:
   case OPCODE_MUL:
   case OPCODE_DIV:
   case OPCODE_IDIV:
   case OPCODE_REM:
   case OPCODE_EQ:
   case OPCODE_NE:
   case OPCODE_LT:
   case OPCODE_LE:
   case OPCODE_GT:
   case OPCODE_GE:
   case OPCODE_BITAND:
   case OPCODE_BITOR:
   case OPCODE_BITXOR:
   case OPCODE_AND:
   case OPCODE_OR:
   case OPCODE_LSHIFT:
   case OPCODE_RSHIFT:
   case OPCODE_CONCAT:
   case OPCODE_LIKE:
   case OPCODE_ILIKE:
   case OPCODE_IN:
   case OPCODE_HASBITS:
      // The operators return nothing, so success is read from the position before moving on.
      doBinaryOperation(instruction->m_opCode);
      if (m_cp != -1)
         m_cp++;
      break;
   case OPCODE_MATCH:
   case OPCODE_IMATCH:
      NEXT_IF(matchOperation(instruction->m_opCode == OPCODE_IMATCH));
   case OPCODE_NEG:
   case OPCODE_NOT:
   case OPCODE_BITNOT:
      doUnaryOperation(instruction->m_opCode);
      if (m_cp != -1)
         m_cp++;
      break;
   case OPCODE_CAST:
      // For this opcode the stack item field holds the target type, not a count.
      NEXT_IF(castValue(instruction->m_stackItems));
   case OPCODE_CASE:
   case OPCODE_CASELT:
   case OPCODE_CASEGT:
      NEXT_IF(caseTest(instruction->m_operand.m_constant, instruction->m_opCode));
   case OPCODE_CASE_CONSTREF:
   case OPCODE_CASELT_CONSTREF:
   case OPCODE_CASEGT_CONSTREF:
      NEXT_IF(caseTestNamed(*instruction->m_operand.m_identifier, instruction->m_opCode));

   case OPCODE_NEWARR:
      // The new value takes its own handle on the array, so the two are freed together when the
      // value is released unshared.
      m_dataStack.push(createValue(new OVSL_Array(this)));
      m_cp++;
      break;
   case OPCODE_NEWHM:
      m_dataStack.push(createValue(new OVSL_HashMap(this)));
      m_cp++;
      break;
   case OPCODE_EGET:
      NEXT_IF(getElement(false));
   case OPCODE_EPEEK:
      NEXT_IF(getElement(true));
   case OPCODE_ESET:
      NEXT_IF(setElement(instruction->m_stackItems));
   case OPCODE_EINC:
   case OPCODE_EDEC:
   case OPCODE_EINCP:
   case OPCODE_EDECP:
      NEXT_IF(stepElement(instruction->m_opCode));
   case OPCODE_APPEND:
      NEXT_IF(appendElement());
   case OPCODE_APPEND_ALL:
      NEXT_IF(appendAll());
   case OPCODE_SETHM:
      NEXT_IF(setHashMapEntry());
   case OPCODE_RANGE:
      NEXT_IF(getSlice());
   case OPCODE_AGET:
   case OPCODE_AGETS:
      // One method serves both opcodes; AGETS asks for the form that yields null in place of some
      // errors.
      NEXT_IF(getAttribute(*instruction->m_operand.m_identifier, instruction->m_opCode == OPCODE_AGETS));
   case OPCODE_ASET:
      NEXT_IF(setAttribute(*instruction->m_operand.m_identifier));
   case OPCODE_FOREACH:
   {
      // The iterator works on the data stack directly and returns a code rather than raising the
      // error itself.
      int rc = OVSL_Iterator::createIterator(this, &m_dataStack);
      if (rc != OVSL_ERR_SUCCESS)
         error(rc);
      else
         m_cp++;
      break;
   }
   case OPCODE_NEXT:
      NEXT_IF(nextElement());

   case OPCODE_SREAD:
      NEXT_IF(storageRead(instruction->m_stackItems));
   case OPCODE_SWRITE:
      NEXT_IF(storageWrite());
   case OPCODE_SINC:
   case OPCODE_SINCP:
   case OPCODE_SDEC:
   case OPCODE_SDECP:
      NEXT_IF(storageStep(instruction->m_opCode));

   case OPCODE_CATCH:
      // Remembers the handler's address and the present depths of data stack, calls and argument
      // counters, so that these can be brought back to where the protected block began.
      m_tryFrames.push(OVSL_TryFrame{static_cast<int32_t>(instruction->m_operand.m_addr), m_dataStack.size(), m_callDepth, m_argvDepth});
      m_cp++;
      break;
   case OPCODE_CPOP:
      // An empty frame stack is tolerated, and the instruction then has no effect.
      if (!m_tryFrames.isEmpty())
         m_tryFrames.pop();
      m_cp++;
      break;
   case OPCODE_ABORT:
      abortExecution();
      break;

   case OPCODE_PUSH_EXPRVAR:
      // Gets the whole instruction and sets the position itself, as UPDATE below does too, so
      // neither is followed by an advance here.
      pushExpressionVariable(instruction);
      break;
   case OPCODE_SET_EXPRVAR:
      NEXT_IF(setExpressionVariable(*instruction->m_operand.m_identifier, instruction->m_stackItems));
   case OPCODE_UPDATE:
      updateExpressionVariable(instruction);
      break;
   case OPCODE_CLREXPR:
      clearExpressionVariables();
      m_cp++;
      break;

   case OPCODE_PUSH_PROPERTY:
      NEXT_IF(pushProperty(*instruction->m_operand.m_identifier));
   case OPCODE_FSTR:
      NEXT_IF(buildString(instruction->m_stackItems));

   // Opcodes without a case are passed over like NOP.
   default:
      m_cp++;
      break;
   }
}

// Runs until the position leaves the program, an error occurs or a stop is requested. The stop
// flag is read before each instruction, so one already under way is finished first.
void OVSL_VM::runLoop()
{
   // The unsigned comparison covers both ends at once: -1 becomes 4294967295, which is beyond any
   // program, so the position left by an error ends the loop.
   while (static_cast<uint32_t>(m_cp) < static_cast<uint32_t>(m_instructions.size()) && !m_stopFlag.load(std::memory_order_relaxed))
      execute();
}

// Raises the underflow error itself, so a caller that gets false just leaves without reporting
// again.
bool OVSL_VM::hasValues(int count)
{
   if (m_dataStack.size() >= count)
      return true;
   error(OVSL_ERR_DATA_STACK_UNDERFLOW);
   return false;
}

// Hands the stack's reference to the caller, who must release the value or push it again. Null
// means the error has already been raised.
OVSL_Value *OVSL_VM::popValue()
{
   if (m_dataStack.isEmpty())
   {
      error(OVSL_ERR_DATA_STACK_UNDERFLOW);
      return nullptr;
   }
   return m_dataStack.pop();
}

// Makes the cell in this stack slot fit to be changed. A shared cell is copied and the slot
// redirected; a cell held only here is returned as it is.
OVSL_Value *OVSL_VM::makePrivate(OVSL_Value **slot)
{
   OVSL_Value *value = *slot;
   if (value->isShared())
   {
      // The cast selects the createValue that copies a value.
      OVSL_Value *copy = createValue(static_cast<const OVSL_Value *>(value));
      // A plain decrement is enough, because a shared cell has another holder and cannot reach
      // zero here.
      value->decRefCount();
      *slot = copy;
      return copy;
   }
   return value;
}
