// The instruction loop: one dispatch over the opcode of the instruction at
// the current position. The loop keeps the position in a register and
// stores it at each dispatch, so it stays the current instruction's while
// that runs (errors and what the steps call read it); a step that called
// out reads it back, since a call, a return or an error moves it. A step
// that raised an error leaves it at -1, every other step moves it on.
#include "ovsl-vm.h"
#include "ovsl-operators.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-iterator.h"
#include "vm-short-operators.h"
#include "vm-element-replace.h"

// Every handler ends with its own jump to the next one, so the processor
// predicts each transition separately (one shared jump would mispredict at
// nearly every instruction). Linking is over before a run: the code does
// not grow while it runs. A traced run dispatches through a table whose
// every entry lists the instruction first, so an untraced one pays nothing
// for tracing.
#define DISPATCH()                                                                                                                         \
   do                                                                                                                                      \
   {                                                                                                                                       \
      m_cp = cp;                                                                                                                           \
      if (static_cast<uint32_t>(cp) >= size)                                                                                               \
         return;                                                                                                                           \
      instruction = code + cp;                                                                                                             \
      uint16_t opcode = static_cast<uint16_t>(instruction->m_opCode);                                                                      \
      goto *handlers[(opcode < OVSL_OPCODE_COUNT) ? opcode : OVSL_OPCODE_COUNT];                                                           \
   } while (0)

// A stop request is honoured where control moves (jumps, calls, returns)
// and after native code ran: every loop and every recursion passes there,
// and straight-line code between two such points is short.
#define DISPATCH_CHECKED()                                                                                                                 \
   do                                                                                                                                      \
   {                                                                                                                                       \
      if (m_stopFlag.load(std::memory_order_relaxed))                                                                                      \
      {                                                                                                                                    \
         m_cp = cp;                                                                                                                        \
         return;                                                                                                                           \
      }                                                                                                                                    \
      DISPATCH();                                                                                                                          \
   } while (0)

// Moves to the next instruction unless the step failed.
#define NEXT_IF(ok)                                                                                                                        \
   {                                                                                                                                       \
      bool succeeded = (ok);                                                                                                               \
      READ_POSITION_BACK();                                                                                                                \
      if (succeeded)                                                                                                                       \
         cp++;                                                                                                                             \
   }                                                                                                                                       \
   DISPATCH()

// After a step that called out: the position is read back.
#define READ_POSITION_BACK() cp = m_cp

#define CALLED_OUT(statement)                                                                                                              \
   statement;                                                                                                                              \
   READ_POSITION_BACK()

// The operators with a short path have a handler each: the opcode is a
// constant there, so the short path's choice of operation folds away and
// the jump after each operator is predicted on its own.
// A result that an assignment to a variable reference takes next is
// assigned at once (not while tracing).
#define ARITHMETIC_STEP(operation)                                                                                                         \
   if (!ShortBinaryOperation(this, &m_dataStack, operation))                                                                               \
   {                                                                                                                                       \
      CALLED_OUT(doBinaryOperation(operation));                                                                                            \
   }                                                                                                                                       \
   if (cp != -1)                                                                                                                           \
      cp = assignIfNext(code, size, cp + 1);                                                                                               \
   DISPATCH()

// A comparison, or "and" and "or", that a conditional jump consumes at once
// branches without making the boolean (not while tracing).
#define COMPARISON_STEP(operation)                                                                                                         \
   if (m_traceStream == nullptr && static_cast<uint32_t>(cp + 1) < size && IsConditionalJump(instruction[1].m_opCode))                     \
      FUSED_STEP(compareAndBranch(operation, code, cp, size));                                                                             \
   ARITHMETIC_STEP(operation)

// A push that an operator consumes at once is fused with it (not while
// tracing): see operateOnPushed.
#define FUSED_PUSH_STEP(operation)                                                                                                         \
   if (m_traceStream == nullptr && static_cast<uint32_t>(cp + 1) < size && IsShortOperator(instruction[1].m_opCode))                       \
   FUSED_STEP(operation)

// A variable's push that an operator consumes at once, alone or after one
// more push, or a container's push that an element read after its key's
// push consumes (not while tracing): see operateOnPushed, operateOnVariable
// and readElementInPlace.
#define FUSED_VARIABLE_PUSH_STEP(value)                                                                                                    \
   if (m_traceStream == nullptr)                                                                                                           \
   {                                                                                                                                       \
      FUSED_PUSH_STEP(operateOnPushed(code, cp, value, size));                                                                             \
      if (static_cast<uint32_t>(cp + 2) < size && IsShortOperator(instruction[2].m_opCode))                                                \
         FUSED_STEP(operateOnVariable(code, cp, value, size));                                                                             \
      if (static_cast<uint32_t>(cp + 2) < size && instruction[2].m_opCode == OPCODE_EGET)                                                  \
         FUSED_STEP(readElementInPlace(code, cp, value, size));                                                                            \
   }

// Goes on where a fused step took the position, if it took it.
#define FUSED_STEP(step)                                                                                                                   \
   {                                                                                                                                       \
      int32_t next = (step);                                                                                                               \
      if (next != STEP_NOT_FUSED)                                                                                                          \
      {                                                                                                                                    \
         cp = next;                                                                                                                        \
         DISPATCH_CHECKED();                                                                                                               \
      }                                                                                                                                    \
   }

// Booleans, what comparisons leave, are tested without a call.
[[gnu::always_inline]] static inline bool IsTrue(const OVSL_Value *value)
{
   return value->isBoolean() ? (value->int32Value() != 0) : value->isTrue();
}

[[gnu::always_inline]] static inline bool IsConditionalJump(int opcode)
{
   return opcode == OPCODE_JZ || opcode == OPCODE_JNZ;
}

// Where a step that moves on to the address continues: a plain jump there is
// taken at once (a loop test falls through to such a jump into the body,
// a loop step to one back to the test). Not while tracing.
[[gnu::always_inline]] static inline int32_t PastPlainJump(const OVSL_Instruction *code, uint32_t size, int32_t address)
{
   return (static_cast<uint32_t>(address) < size && code[address].m_opCode == OPCODE_JMP) ? static_cast<int32_t>(code[address].m_operand.m_addr)
                                                                                           : address;
}

// The address after the conditional jump at the address for a comparison's
// outcome.
[[gnu::always_inline]] static inline int32_t BranchTarget(const OVSL_Instruction *code, uint32_t size, int32_t address, bool outcome)
{
   const OVSL_Instruction &branch = code[address];
   if (outcome == (branch.m_opCode == OPCODE_JNZ))
      return static_cast<int32_t>(branch.m_operand.m_addr);
   return PastPlainJump(code, size, address + 1);
}

// Operands with a short path only; anything else goes the general way (false).
// Always inline: every loop test runs it, with the opcode a constant.
[[gnu::always_inline]] inline int32_t OVSL_VM::compareAndBranch(int opcode, const OVSL_Instruction *code, int32_t position, uint32_t codeSize)
{
   if (m_dataStack.size() < 2)
      return STEP_NOT_FUSED;
   OVSL_Value *right = m_dataStack.pick(0);
   OVSL_Value *left = m_dataStack.pick(1);
   ShortNumber outcome;
   ShortResult kind = ShortOperation(opcode, left, right, &outcome);
   if (kind != ShortResult::BOOLEAN)
      return STEP_NOT_FUSED;
   m_dataStack.drop(2);
   releaseValue(right);
   releaseValue(left);
   return BranchTarget(code, codeSize, position + 1, outcome.integer != 0);
}

// Where a step that left a result on the stack continues: past an
// assignment to a variable reference that follows, which takes the result
// at once (it cannot fail: the result is there).
[[gnu::always_inline]] inline int32_t OVSL_VM::assignIfNext(const OVSL_Instruction *code, uint32_t codeSize, int32_t address)
{
   if (m_traceStream != nullptr || static_cast<uint32_t>(address) >= codeSize || code[address].m_opCode != OPCODE_SET_VARREF)
      return address;
   assignVariable(code[address].m_operand.m_variable, code[address].m_stackItems);
   return address + 1;
}

// The short path of an operator known only when it runs, with each
// operator's choice of operation folded away.
template <typename Left, typename Right>
[[gnu::always_inline]] static inline ShortResult ApplyShortOperator(int opcode, Left left, Right right, ShortNumber *number)
{
   switch (opcode)
   {
#define APPLY_SHORT_OPERATOR(operation)                                                                                                    \
   case operation:                                                                                                                         \
      return ShortOperation(operation, left, right, number);
      SHORT_OPERATORS(APPLY_SHORT_OPERATOR)
#undef APPLY_SHORT_OPERATOR
   default:
      return ShortResult::NONE;
   }
}

[[gnu::always_inline]] static inline bool IsOperandPush(const OVSL_Instruction &instruction)
{
   return instruction.m_opCode == OPCODE_PUSH_INT32 || instruction.m_opCode == OPCODE_PUSH_INT64 || instruction.m_opCode == OPCODE_PUSH_CONSTANT ||
          (instruction.m_opCode == OPCODE_PUSH_VARREF && instruction.m_secondOperand == OVSL_NO_SECOND_OPERAND);
}

// Hands the operand of a push that IsOperandPush accepts to the visit, as the
// short path takes it: an integer of the instruction itself, or a value.
template <typename Visit> [[gnu::always_inline]] static inline auto WithPushedOperand(const OVSL_Instruction &push, Visit visit)
{
   switch (push.m_opCode)
   {
   case OPCODE_PUSH_INT32:
      return visit(ShortInteger{push.m_operand.m_valueInt32});
   case OPCODE_PUSH_INT64:
      return visit(ShortInteger{push.m_operand.m_valueInt64});
   case OPCODE_PUSH_CONSTANT:
      return visit(static_cast<const OVSL_Value *>(push.m_operand.m_constant));
   default:
      return visit(static_cast<const OVSL_Value *>(push.m_operand.m_variable->getValue()));
   }
}

// An integer result that the push and operator after it take at once, and
// so on while the result stays an integer ("i * 7 + 3", "(i & 15) == 0"):
// no cell for what is in between. A push of an integer, a constant or a
// variable only, and only where the short path has a result: the step
// stops before anything else, which then runs instruction by instruction.
// The address after the last operator taken.
[[gnu::noinline]] static int32_t ContinueWithInteger(const OVSL_Instruction *code, uint32_t codeSize, int32_t next, ShortResult *kind,
                                                     ShortNumber *number)
{
   while (*kind == ShortResult::INTEGER && static_cast<uint32_t>(next + 1) < codeSize && IsOperandPush(code[next]) &&
          IsShortOperator(code[next + 1].m_opCode))
   {
      int opcode = code[next + 1].m_opCode;
      ShortInteger left{number->integer};
      ShortNumber result;
      ShortResult resultKind =
          WithPushedOperand(code[next], [&](auto right) { return ApplyShortOperator(opcode, left, right, &result); });
      if (resultKind == ShortResult::NONE || resultKind == ShortResult::DIVIDE_BY_ZERO)
         break;
      *kind = resultKind;
      *number = result;
      next += 2;
   }
   return next;
}

// The variable's own cell when an assignment to the variable that follows
// takes the result and nothing but the variable and the stack holds the
// cell: the result goes there at once ("sum += i * 7").
[[gnu::always_inline]] static inline bool AssignsInPlace(const OVSL_Instruction &next, const OVSL_Value *left)
{
   return next.m_opCode == OPCODE_SET_VARREF && next.m_stackItems != 0 && next.m_operand.m_variable->getValue() == left &&
          left->getRefCount() == 2 && left->isNumeric() && left->getName() == nullptr;
}

// Where a result goes whose left operand is the stack top: a comparison that
// a conditional jump consumes next branches at once; anything else takes
// the operand's place, in its cell where the stack holds it alone or where
// an assignment that follows gives it to the variable that holds it (see
// AssignsInPlace), else in a new cell.
[[gnu::always_inline]] inline int32_t OVSL_VM::replaceStackTop(const OVSL_Instruction *code, uint32_t codeSize, int32_t next, OVSL_Value *left,
                                                               ShortResult kind, const ShortNumber &number)
{
   if (kind == ShortResult::BOOLEAN && static_cast<uint32_t>(next) < codeSize && IsConditionalJump(code[next].m_opCode))
   {
      m_dataStack.drop(1);
      releaseValue(left);
      return BranchTarget(code, codeSize, next, number.integer != 0);
   }
   if (static_cast<uint32_t>(next) < codeSize && AssignsInPlace(code[next], left))
   {
      StoreResult(left, kind, number);
      m_dataStack.drop(1);
      left->decRefCount();
      return next + 1;
   }
   if (left->getRefCount() == 1 && left->isNumeric())
   {
      StoreResult(left, kind, number);
   }
   else
   {
      OVSL_Value *result = NewResultCell(this, kind, number);
      releaseValue(left);
      m_dataStack.peek() = result;
   }
   return assignIfNext(code, codeSize, next);
}

// Pushes whose values the operator that follows them consumes at once: the
// operator takes its operands where they lie (no cell made, no reference
// moved for them), an integer result goes on through the operators that
// take it next (see ContinueWithInteger), and a comparison that a
// conditional jump consumes next branches at once. The left operand is
// either on the stack already or the variable of the first push (leftOnStack
// false); length counts the instructions up to the operator. Only where the
// short path has a result: anything else, errors included, goes instruction
// by instruction (STEP_NOT_FUSED), so an error still comes from the
// operator's own instruction.
template <typename Operand>
[[gnu::always_inline]] inline int32_t OVSL_VM::applyToPushed(int opcode, const OVSL_Instruction *code, int32_t position, int length,
                                                             OVSL_Value *left, bool leftOnStack, Operand right, uint32_t codeSize)
{
   ShortNumber number;
   ShortResult kind = ShortOperation(opcode, left, right, &number);
   if (kind == ShortResult::NONE || kind == ShortResult::DIVIDE_BY_ZERO)
      return STEP_NOT_FUSED;
   int32_t next = position + length;
   if (kind == ShortResult::INTEGER && static_cast<uint32_t>(next + 1) < codeSize && IsOperandPush(code[next]) &&
       IsShortOperator(code[next + 1].m_opCode))
      next = ContinueWithInteger(code, codeSize, next, &kind, &number);
   if (leftOnStack)
      return replaceStackTop(code, codeSize, next, left, kind, number);
   if (kind == ShortResult::BOOLEAN && static_cast<uint32_t>(next) < codeSize && IsConditionalJump(code[next].m_opCode))
      return BranchTarget(code, codeSize, next, number.integer != 0);
   if (kind == ShortResult::INTEGER && static_cast<uint32_t>(next) < codeSize && IsShortOperator(code[next].m_opCode))
   {
      int32_t taken = operateOnStackTopWith(code, next, number.integer, codeSize);
      if (taken != STEP_NOT_FUSED)
         return taken;
   }
   m_dataStack.push(NewResultCell(this, kind, number));
   return assignIfNext(code, codeSize, next);
}

// Out of the instruction loop, which stays small enough for the compiler to
// inline what its handlers call; each operator gets its own copy of the
// short path with its choice of operation folded away, and everything those
// copies call is inlined into them (flatten: the copies together outgrow
// what the compiler inlines on its own).
#define APPLY_TO_STACK_TOP(operation)                                                                                                      \
   case operation:                                                                                                                         \
      return applyToPushed(operation, code, position, 2, m_dataStack.peek(), true, right, codeSize);

[[gnu::flatten]] int32_t OVSL_VM::operateOnPushed(const OVSL_Instruction *code, int32_t position, const OVSL_Value *right, uint32_t codeSize)
{
   if (m_dataStack.isEmpty())
      return STEP_NOT_FUSED;
   switch (code[position + 1].m_opCode)
   {
      SHORT_OPERATORS(APPLY_TO_STACK_TOP)
   default:
      return STEP_NOT_FUSED;
   }
}

[[gnu::flatten]] int32_t OVSL_VM::operateOnPushedInteger(const OVSL_Instruction *code, int32_t position, int64_t pushed, uint32_t codeSize)
{
   if (m_dataStack.isEmpty())
      return STEP_NOT_FUSED;
   ShortInteger right{pushed};
   switch (code[position + 1].m_opCode)
   {
      SHORT_OPERATORS(APPLY_TO_STACK_TOP)
   default:
      return STEP_NOT_FUSED;
   }
}

#undef APPLY_TO_STACK_TOP

#define APPLY_TO_VARIABLE(operation)                                                                                                       \
   case operation:                                                                                                                         \
      return applyToPushed(operation, code, position, 3, left, false, right, codeSize);

template <typename Operand>
[[gnu::flatten]] int32_t OVSL_VM::operateOnVariableWith(const OVSL_Instruction *code, int32_t position, OVSL_Value *left, Operand right,
                                                        uint32_t codeSize)
{
   switch (code[position + 2].m_opCode)
   {
      SHORT_OPERATORS(APPLY_TO_VARIABLE)
   default:
      return STEP_NOT_FUSED;
   }
}

#undef APPLY_TO_VARIABLE

// An integer result that the operator after it takes at once as its right
// operand, its left one on the stack ("sum + (i * 7 + 3) % 1013"). The
// result goes where applyToPushed puts one, or into the cell of a variable
// it is assigned to (see AssignsInPlace).
[[gnu::flatten]] int32_t OVSL_VM::operateOnStackTopWith(const OVSL_Instruction *code, int32_t position, int64_t right, uint32_t codeSize)
{
   if (m_dataStack.isEmpty())
      return STEP_NOT_FUSED;
   OVSL_Value *left = m_dataStack.peek();
   ShortNumber number;
   ShortResult kind = ApplyShortOperator(code[position].m_opCode, left, ShortInteger{right}, &number);
   if (kind == ShortResult::NONE || kind == ShortResult::DIVIDE_BY_ZERO)
      return STEP_NOT_FUSED;
   return replaceStackTop(code, codeSize, position + 1, left, kind, number);
}

// A variable's push, a push of an integer, a constant or another variable,
// and an operator (a loop test, "i * 2", "lo + hi").
int32_t OVSL_VM::operateOnVariable(const OVSL_Instruction *code, int32_t position, OVSL_Value *left, uint32_t codeSize)
{
   const OVSL_Instruction &operand = code[position + 1];
   if (!IsOperandPush(operand))
      return STEP_NOT_FUSED;
   return WithPushedOperand(operand, [&](auto right) { return operateOnVariableWith(code, position, left, right, codeSize); });
}

void OVSL_VM::runLoop()
{
#define OVSL_HANDLER_ADDRESS(code, name, mnemonic, kind, stackItems) &&L_##name,
#define OVSL_TRACE_ADDRESS(code, name, mnemonic, kind, stackItems) &&L_TRACE,
   static const void *const s_handlers[OVSL_OPCODE_COUNT + 1] = {OVSL_OPCODES(OVSL_HANDLER_ADDRESS) && L_DEFAULT};
   static const void *const s_tracingHandlers[OVSL_OPCODE_COUNT + 1] = {OVSL_OPCODES(OVSL_TRACE_ADDRESS) && L_TRACE};
#undef OVSL_TRACE_ADDRESS
#undef OVSL_HANDLER_ADDRESS

   OVSL_Instruction *code = m_instructions.getBuffer();
   uint32_t size = static_cast<uint32_t>(m_instructions.size());
   const void *const *handlers = (m_traceStream != nullptr) ? s_tracingHandlers : s_handlers;
   OVSL_Instruction *instruction;
   int32_t cp = m_cp;
   DISPATCH_CHECKED();

L_TRACE:
{
   OVSLDumpInstruction(m_traceStream, static_cast<uint32_t>(cp), *instruction);
   uint16_t opcode = static_cast<uint16_t>(instruction->m_opCode);
   goto *s_handlers[(opcode < OVSL_OPCODE_COUNT) ? opcode : OVSL_OPCODE_COUNT];
}

L_OPCODE_PUSH_VARREF:
{
   OVSL_Value *value = instruction->m_operand.m_variable->getValue();
   if (instruction->m_secondOperand == OVSL_NO_SECOND_OPERAND)
      FUSED_VARIABLE_PUSH_STEP(value);
   value->incRefCount();
   m_dataStack.push(value);
   cp += (instruction->m_secondOperand == OVSL_NO_SECOND_OPERAND) ? 1 : 2;
   DISPATCH();
}
L_OPCODE_SET_VARREF:
   NEXT_IF(assignVariable(instruction->m_operand.m_variable, instruction->m_stackItems));
L_OPCODE_PUSH_CONSTANT:
   FUSED_PUSH_STEP(operateOnPushed(code, cp, instruction->m_operand.m_constant, size));
   instruction->m_operand.m_constant->incRefCount();
   m_dataStack.push(instruction->m_operand.m_constant);
   cp++;
   DISPATCH();
L_OPCODE_PUSH_INT32:
   FUSED_PUSH_STEP(operateOnPushedInteger(code, cp, instruction->m_operand.m_valueInt32, size));
   m_dataStack.push(m_literals.get(instruction->m_operand.m_valueInt32));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_UINT32:
   m_dataStack.push(createValue(instruction->m_operand.m_valueUInt32));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_INT64:
   FUSED_PUSH_STEP(operateOnPushedInteger(code, cp, instruction->m_operand.m_valueInt64, size));
   m_dataStack.push(createValue(instruction->m_operand.m_valueInt64));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_UINT64:
   m_dataStack.push(createValue(instruction->m_operand.m_valueUInt64));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_TRUE:
L_OPCODE_PUSH_FALSE:
   m_dataStack.push(createValue(instruction->m_opCode == OPCODE_PUSH_TRUE));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_NULL:
   m_dataStack.push(createValue());
   cp++;
   DISPATCH();
L_OPCODE_PUSH_VARIABLE:
{
   // A local this activation found before comes from its frame (in a loop
   // the instruction is rewritten into a reference instead), and takes part
   // in fused steps as a reference's push does.
   uint32_t key = m_frameKeys[cp];
   OVSL_Variable *local = (instruction->m_stackItems == NOT_AN_ENVIRONMENT_CONSTANT && (key & OVSL_FRAME_KEY_IN_LOOP) == 0)
                              ? m_locals->frameVariable(key)
                              : nullptr;
   if (local == nullptr)
   {
      NEXT_IF(pushVariable(instruction));
   }
   OVSL_Value *value = local->getValue();
   FUSED_VARIABLE_PUSH_STEP(value);
   value->incRefCount();
   m_dataStack.push(value);
   cp++;
   DISPATCH();
}
L_OPCODE_PUSH_CONSTREF:
   NEXT_IF(pushNamedConstant(instruction));
L_OPCODE_SET:
   NEXT_IF(setVariable(instruction));
L_OPCODE_INC:
L_OPCODE_DEC:
L_OPCODE_INCP:
L_OPCODE_DECP:
   NEXT_IF(stepVariable(instruction));
L_OPCODE_INC_VARREF:
L_OPCODE_DEC_VARREF:
   // "i++;" drops the old value at once: the variable changes in place
   // and the push and pop are saved (not while tracing, which lists both).
   // A loop counter, an int64 that only the variable holds, steps here.
   if (m_traceStream == nullptr && static_cast<uint32_t>(cp + 1) < size && instruction[1].m_opCode == OPCODE_POP &&
       instruction[1].m_stackItems == 1)
   {
      bool increment = (instruction->m_opCode == OPCODE_INC_VARREF);
      OVSL_Value *counter = instruction->m_operand.m_variable->getValue();
      if (counter->getDataType() == OVSL_VALUE_INT64 && !counter->isShared())
      {
         counter->setInt64(static_cast<int64_t>(static_cast<uint64_t>(counter->int64Value()) + (increment ? 1 : UINT64_MAX)));
      }
      else if (!stepVariableInPlace(instruction->m_operand.m_variable, increment))
      {
         READ_POSITION_BACK();
         DISPATCH_CHECKED();
      }
      cp = PastPlainJump(code, size, cp + 2);
      DISPATCH_CHECKED();
   }
   NEXT_IF(stepVariableValue(instruction->m_operand.m_variable, instruction->m_opCode));
L_OPCODE_INCP_VARREF:
L_OPCODE_DECP_VARREF:
   NEXT_IF(stepVariableValue(instruction->m_operand.m_variable, instruction->m_opCode));
L_OPCODE_CONCAT_ASSIGN:
   NEXT_IF(concatAssign(instruction));
L_OPCODE_CONCAT_ASSIGN_VARREF:
   NEXT_IF(concatAssignValue(instruction->m_operand.m_variable, instruction->m_stackItems));
L_OPCODE_BIND:
   NEXT_IF(bindArgument(instruction));
L_OPCODE_LOCAL:
   NEXT_IF(declareLocal(*instruction->m_operand.m_identifier, instruction->m_stackItems > 0));
L_OPCODE_GLOBAL:
   NEXT_IF(declareGlobal(*instruction->m_operand.m_identifier, instruction->m_stackItems > 0));
L_OPCODE_ARRAY:
   NEXT_IF(declareArray(*instruction->m_operand.m_identifier, false));
L_OPCODE_GARRAY:
   NEXT_IF(declareArray(*instruction->m_operand.m_identifier, true));

L_OPCODE_NOP:
   cp++;
   DISPATCH();
L_OPCODE_JMP:
   cp = static_cast<int32_t>(instruction->m_operand.m_addr);
   DISPATCH_CHECKED();
L_OPCODE_JZ:
L_OPCODE_JNZ:
{
   OVSL_Value *value = popValue();
   if (value == nullptr)
   {
      READ_POSITION_BACK();
      DISPATCH();
   }
   bool jump = IsTrue(value) == (instruction->m_opCode == OPCODE_JNZ);
   releaseValue(value);
   cp = jump ? static_cast<int32_t>(instruction->m_operand.m_addr) : cp + 1;
   DISPATCH_CHECKED();
}
L_OPCODE_JZP:
L_OPCODE_JNZP:
   if (!hasValues(1))
   {
      READ_POSITION_BACK();
      DISPATCH();
   }
   cp = (IsTrue(m_dataStack.peek()) == (instruction->m_opCode == OPCODE_JNZP)) ? static_cast<int32_t>(instruction->m_operand.m_addr) : cp + 1;
   DISPATCH_CHECKED();
L_OPCODE_POP:
{
   int count = std::min(static_cast<int>(instruction->m_stackItems), m_dataStack.size());
   for (int i = 0; i < count; i++)
      releaseValue(m_dataStack.pop());
   cp++;
   DISPATCH();
}
L_OPCODE_EXIT:
   if (hasValues(1))
      endProgram();
   READ_POSITION_BACK();
   DISPATCH();
L_OPCODE_NRET:
   m_dataStack.push(createValue());
   CALLED_OUT(returnFromCall());
   DISPATCH_CHECKED();
L_OPCODE_RET:
   CALLED_OUT(returnFromCall());
   DISPATCH_CHECKED();

L_OPCODE_CALL:
   CALLED_OUT(callScriptFunction(instruction->m_operand.m_addr, argumentCount(*instruction)));
   DISPATCH_CHECKED();
L_OPCODE_CALL_BY_NAME:
   CALLED_OUT(callByName(instruction));
   DISPATCH_CHECKED();
L_OPCODE_CALL_EXTERNAL:
   if (callExternalFunction(instruction->m_operand.m_function, argumentCount(*instruction)))
      endProgram();
   else if (m_cp != -1)
      m_cp++;
   READ_POSITION_BACK();
   DISPATCH_CHECKED();
L_OPCODE_CALL_METHOD:
L_OPCODE_CALLS:
   if (callMethod(*instruction->m_operand.m_identifier, argumentCount(*instruction), instruction->m_opCode == OPCODE_CALLS))
      endProgram();
   else if (m_cp != -1)
      m_cp++;
   READ_POSITION_BACK();
   DISPATCH_CHECKED();
L_OPCODE_CALL_INDIRECT:
   CALLED_OUT(callIndirect(argumentCount(*instruction)));
   DISPATCH_CHECKED();
L_OPCODE_ARGV:
   NEXT_IF(openArgumentCounter());
L_OPCODE_SPREAD:
   NEXT_IF(spreadArray());
L_OPCODE_NAME:
{
   if (!hasValues(1))
   {
      READ_POSITION_BACK();
      DISPATCH();
   }
   makePrivate(&m_dataStack.peek())->setName(instruction->m_operand.m_identifier->value);
   cp++;
   DISPATCH();
}
L_OPCODE_SELECT:
{
   uint32_t next = callSelector(*instruction->m_operand.m_identifier, instruction->m_stackItems);
   READ_POSITION_BACK();
   if (cp != -1)
      cp = static_cast<int32_t>(next);
   DISPATCH_CHECKED();
}
L_OPCODE_PUSHCP:
   m_dataStack.push(createValue(static_cast<int32_t>(cp + instruction->m_stackItems)));
   cp++;
   DISPATCH();

L_OPCODE_ADD:
   ARITHMETIC_STEP(OPCODE_ADD);
L_OPCODE_SUB:
   ARITHMETIC_STEP(OPCODE_SUB);
L_OPCODE_MUL:
   ARITHMETIC_STEP(OPCODE_MUL);
L_OPCODE_DIV:
   ARITHMETIC_STEP(OPCODE_DIV);
L_OPCODE_IDIV:
   ARITHMETIC_STEP(OPCODE_IDIV);
L_OPCODE_REM:
   ARITHMETIC_STEP(OPCODE_REM);
L_OPCODE_BITAND:
   ARITHMETIC_STEP(OPCODE_BITAND);
L_OPCODE_BITOR:
   ARITHMETIC_STEP(OPCODE_BITOR);
L_OPCODE_BITXOR:
   ARITHMETIC_STEP(OPCODE_BITXOR);
L_OPCODE_LSHIFT:
   ARITHMETIC_STEP(OPCODE_LSHIFT);
L_OPCODE_RSHIFT:
   ARITHMETIC_STEP(OPCODE_RSHIFT);
L_OPCODE_EQ:
   COMPARISON_STEP(OPCODE_EQ);
L_OPCODE_NE:
   COMPARISON_STEP(OPCODE_NE);
L_OPCODE_LT:
   COMPARISON_STEP(OPCODE_LT);
L_OPCODE_LE:
   COMPARISON_STEP(OPCODE_LE);
L_OPCODE_GT:
   COMPARISON_STEP(OPCODE_GT);
L_OPCODE_GE:
   COMPARISON_STEP(OPCODE_GE);
L_OPCODE_AND:
   COMPARISON_STEP(OPCODE_AND);
L_OPCODE_OR:
   COMPARISON_STEP(OPCODE_OR);
L_OPCODE_CONCAT:
L_OPCODE_LIKE:
L_OPCODE_ILIKE:
L_OPCODE_IN:
L_OPCODE_HASBITS:
   if (!ShortBinaryOperation(this, &m_dataStack, instruction->m_opCode))
   {
      CALLED_OUT(doBinaryOperation(instruction->m_opCode));
   }
   if (cp != -1)
      cp++;
   DISPATCH();
L_OPCODE_MATCH:
L_OPCODE_IMATCH:
   NEXT_IF(matchOperation(instruction->m_opCode == OPCODE_IMATCH));
L_OPCODE_NEG:
L_OPCODE_NOT:
L_OPCODE_BITNOT:
   CALLED_OUT(doUnaryOperation(instruction->m_opCode));
   if (cp != -1)
      cp++;
   DISPATCH();
L_OPCODE_CAST:
   NEXT_IF(castValue(instruction->m_stackItems));
L_OPCODE_CASE:
L_OPCODE_CASELT:
L_OPCODE_CASEGT:
   NEXT_IF(caseTest(instruction->m_operand.m_constant, instruction->m_opCode));
L_OPCODE_CASE_CONSTREF:
L_OPCODE_CASELT_CONSTREF:
L_OPCODE_CASEGT_CONSTREF:
   NEXT_IF(caseTestNamed(*instruction->m_operand.m_identifier, instruction->m_opCode));

L_OPCODE_NEWARR:
   m_dataStack.push(createValue(new OVSL_Array(this)));
   cp++;
   DISPATCH();
L_OPCODE_NEWHM:
   m_dataStack.push(createValue(new OVSL_HashMap(this)));
   cp++;
   DISPATCH();
L_OPCODE_EGET:
   NEXT_IF(getElement(false));
L_OPCODE_EPEEK:
   NEXT_IF(getElement(true));
L_OPCODE_ESET:
   if (instruction->m_stackItems != 0 && replaceElementOnStack())
   {
      cp++;
      DISPATCH();
   }
   NEXT_IF(setElement(instruction->m_stackItems));
L_OPCODE_EINC:
L_OPCODE_EDEC:
L_OPCODE_EINCP:
L_OPCODE_EDECP:
   NEXT_IF(stepElement(instruction->m_opCode));
L_OPCODE_APPEND:
   NEXT_IF(appendElement());
L_OPCODE_APPEND_ALL:
   NEXT_IF(appendAll());
L_OPCODE_SETHM:
   NEXT_IF(setHashMapEntry());
L_OPCODE_RANGE:
   NEXT_IF(getSlice());
L_OPCODE_AGET:
L_OPCODE_AGETS:
   NEXT_IF(getAttribute(*instruction->m_operand.m_identifier, instruction->m_opCode == OPCODE_AGETS));
L_OPCODE_ASET:
   NEXT_IF(setAttribute(*instruction->m_operand.m_identifier));
L_OPCODE_FOREACH:
{
   int rc = OVSL_Iterator::createIterator(this, &m_dataStack);
   if (rc != OVSL_ERR_SUCCESS)
   {
      CALLED_OUT(error(rc));
   }
   else
   {
      cp++;
   }
   DISPATCH();
}
L_OPCODE_NEXT:
   // The loop's test that follows branches at once, without the boolean
   // (not while tracing).
   if (m_traceStream == nullptr && static_cast<uint32_t>(cp + 1) < size && instruction[1].m_opCode == OPCODE_JZ)
   {
      int advanced = advanceIterator();
      READ_POSITION_BACK();
      if (advanced >= 0)
         cp = BranchTarget(code, size, cp + 1, advanced != 0);
      DISPATCH_CHECKED();
   }
   NEXT_IF(nextElement());

L_OPCODE_SREAD:
   NEXT_IF(storageRead(instruction->m_stackItems));
L_OPCODE_SWRITE:
   NEXT_IF(storageWrite());
L_OPCODE_SINC:
L_OPCODE_SINCP:
L_OPCODE_SDEC:
L_OPCODE_SDECP:
   NEXT_IF(storageStep(instruction->m_opCode));

L_OPCODE_CATCH:
   m_tryFrames.push(OVSL_TryFrame{static_cast<int32_t>(instruction->m_operand.m_addr), m_dataStack.size(), m_callDepth, m_argvDepth});
   cp++;
   DISPATCH();
L_OPCODE_CPOP:
   if (!m_tryFrames.isEmpty())
      m_tryFrames.pop();
   cp++;
   DISPATCH();
L_OPCODE_ABORT:
   CALLED_OUT(abortExecution());
   DISPATCH();

L_OPCODE_PUSH_EXPRVAR:
   CALLED_OUT(pushExpressionVariable(instruction));
   DISPATCH();
L_OPCODE_SET_EXPRVAR:
   NEXT_IF(setExpressionVariable(*instruction->m_operand.m_identifier, instruction->m_stackItems));
L_OPCODE_UPDATE:
   CALLED_OUT(updateExpressionVariable(instruction));
   DISPATCH();
L_OPCODE_CLREXPR:
   clearExpressionVariables();
   cp++;
   DISPATCH();

L_OPCODE_PUSH_PROPERTY:
   NEXT_IF(pushProperty(*instruction->m_operand.m_identifier));
L_OPCODE_FSTR:
   NEXT_IF(buildString(instruction->m_stackItems));

L_DEFAULT:
   cp++;
   DISPATCH();
}

bool OVSL_VM::hasValues(int count)
{
   if (m_dataStack.size() >= count)
      return true;
   error(OVSL_ERR_DATA_STACK_UNDERFLOW);
   return false;
}

OVSL_Value *OVSL_VM::popValue()
{
   if (m_dataStack.isEmpty())
   {
      error(OVSL_ERR_DATA_STACK_UNDERFLOW);
      return nullptr;
   }
   return m_dataStack.pop();
}

OVSL_Value *OVSL_VM::makePrivate(OVSL_Value **slot)
{
   OVSL_Value *value = *slot;
   if (value->isShared())
   {
      OVSL_Value *copy = createValue(static_cast<const OVSL_Value *>(value));
      value->decRefCount();
      *slot = copy;
      return copy;
   }
   return value;
}
