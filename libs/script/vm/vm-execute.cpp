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
#include "vm-call.h"
#include "vm-return.h"
#include "vm-short-operators.h"
#include "fused-code.h"
#include "vm-fused-operands.h"
#include "vm-fused-elements.h"
#include "vm-element-replace.h"
#include "vm-foreach-step.h"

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
      if (isStopRequested())                                                                                                               \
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
#define ARITHMETIC_STEP(operation)                                                                                                         \
   if (!ShortBinaryOperation(this, &m_dataStack, operation))                                                                               \
   {                                                                                                                                       \
      CALLED_OUT(doBinaryOperation(operation));                                                                                            \
   }                                                                                                                                       \
   if (cp != -1)                                                                                                                           \
      cp++;                                                                                                                                \
   DISPATCH()

// The instructions a fused step may start with (see fused-code.h). Their
// handlers first look for a step at the position; each has a second label
// past that, where the instruction runs as itself: while tracing, and where
// the step found no short path.
#define FUSED_START_OPCODES(X)                                                                                                             \
   X(OPCODE_PUSH_VARIABLE)                                                                                                                 \
   X(OPCODE_PUSH_VARREF)                                                                                                                   \
   X(OPCODE_PUSH_CONSTANT)                                                                                                                 \
   X(OPCODE_PUSH_INT32)                                                                                                                    \
   X(OPCODE_PUSH_UINT32)                                                                                                                   \
   X(OPCODE_PUSH_INT64)                                                                                                                    \
   X(OPCODE_PUSH_TRUE)                                                                                                                     \
   X(OPCODE_PUSH_FALSE)                                                                                                                    \
   X(OPCODE_INC)                                                                                                                           \
   X(OPCODE_DEC)                                                                                                                           \
   X(OPCODE_INC_VARREF)                                                                                                                    \
   X(OPCODE_DEC_VARREF)                                                                                                                    \
   SHORT_OPERATORS(X)

#define FUSED_ENTRY()                                                                                                                      \
   if (fusedEntries[cp] != 0)                                                                                                              \
   goto L_FUSED

#define SHORT_OPERATOR_HANDLER(operation)                                                                                                  \
   L_##operation : FUSED_ENTRY();                                                                                                          \
   L_PLAIN_##operation : ARITHMETIC_STEP(operation);

// A fused step's current value into a spill slot, a field at a time: the
// value has just been written that way, and a copy of the whole would wait
// for those writes.
[[gnu::always_inline]] static inline void Spill(const ShortValue &value, ShortValue *slot)
{
   slot->kind = value.kind;
   slot->number.integer = value.number.integer;
}

// The values a fused step took from the data stack, released when it ends.
[[gnu::always_inline]] inline void OVSL_VM::dropTaken(int count)
{
   for (int i = 0; i < count; i++)
      releaseValue(m_dataStack.pop());
}

// A step's result replaces the values it took from the data stack: in the
// cell of the deepest where the stack held that alone (what a call returned,
// mostly), else in a new cell.
[[gnu::always_inline]] inline void OVSL_VM::pushInPlaceOfTaken(int count, const ShortValue &result)
{
   if (count > 0)
   {
      OVSL_Value *deepest = m_dataStack.pick(count - 1);
      if (IsPrivateNumber(deepest))
      {
         dropTaken(count - 1);
         StoreResult(deepest, result.kind, result.number);
         return;
      }
   }
   dropTaken(count);
   m_dataStack.push(NewResultCell(this, result.kind, result.number));
}

// The return goes back to a call whose result the step after it takes from
// the data stack. That step reads the value and drops it, or falls back to
// its instructions unchanged, which then get a cell of their own for it
// (replaceHeldReturnCell): the value needs no cell from the pool.
[[gnu::always_inline]] inline bool OVSL_VM::returnsIntoTakingStep()
{
   return m_callDepth != 0 && (m_callFacts[m_controlStack.peek().returnAddress - 1] & OVSL_CALL_RESULT_TAKEN) != 0 && !m_heldReturn.isShared();
}

[[gnu::always_inline]] inline OVSL_Value *OVSL_VM::heldReturnCell(const ShortValue &result)
{
   StoreResult(&m_heldReturn, result.kind, result.number);
   m_heldReturn.incRefCount();
   return &m_heldReturn;
}

// The taking step found no short path: its first instruction runs as
// itself, and may keep what it takes.
[[gnu::noinline]] void OVSL_VM::replaceHeldReturnCell()
{
   m_dataStack.peek() = createValue(static_cast<const OVSL_Value *>(&m_heldReturn));
   m_heldReturn.decRefCount();
}

// The elements of a fused step, each of which jumps to the next one's code
// itself, so that each transition is predicted on its own, and each
// operator has the short path of its own opcode. A step that finds no short
// path changed nothing: the loop runs its first instruction as itself.
#define NEXT_ELEMENT() goto *s_elementHandlers[(++element)->action]

#define FUSED_OPERATE(opcode, left, right)                                                                                                 \
   {                                                                                                                                       \
      ShortNumber number;                                                                                                                  \
      ShortResult kind = ShortOperation(opcode, left, right, &number);                                                                     \
      if (kind == ShortResult::NONE || kind == ShortResult::DIVIDE_BY_ZERO)                                                               \
         goto L_PLAIN;                                                                                                                     \
      value.kind = kind;                                                                                                                   \
      value.number = number;                                                                                                               \
   }                                                                                                                                       \
   NEXT_ELEMENT();

// A comparison that branches itself goes on where its outcome says, by the
// targets of the branch element after it. Each outcome has a jump of its
// own: one jump to targets chosen by the outcome is predicted far worse.
#define FUSED_COMPARE_AND_BRANCH(opcode, left, right)                                                                                      \
   {                                                                                                                                       \
      ShortNumber number;                                                                                                                  \
      ShortResult kind = ShortOperation(opcode, left, right, &number);                                                                     \
      if (kind == ShortResult::NONE)                                                                                                       \
         goto L_PLAIN;                                                                                                                     \
      element++;                                                                                                                           \
      if (number.integer != 0)                                                                                                             \
         FUSED_GO_ON(element->operand.branch.ifTrue);                                                                                      \
      FUSED_GO_ON(element->operand.branch.ifFalse);                                                                                        \
   }

// A divisor of the code in the INTEGER forms is neither 0 nor -1 (those
// take the NUMBER form): saying so drops the short path's tests for them.
[[gnu::always_inline]] static inline void AssumeCodeDivisor(int opcode, int64_t divisor)
{
   if (IsIntegerDivision(opcode) && (divisor == 0 || divisor == -1))
      __builtin_unreachable();
}

#define FUSED_OPERAND_HANDLERS(opcode, suffix, operate)                                                                                    \
   L_##opcode##_INTEGER##suffix : right.kind = ShortResult::INTEGER;                                                                       \
   right.number.integer = element->operand.integer;                                                                                        \
   AssumeCodeDivisor(opcode, right.number.integer);                                                                                        \
   operate(opcode, value, right)                                                                                                           \
   L_##opcode##_NUMBER##suffix : right.kind = static_cast<ShortResult>(element->kind);                                                     \
   right.number.integer = element->operand.integer;                                                                                        \
   operate(opcode, value, right)                                                                                                           \
   L_##opcode##_VARIABLE##suffix : right = pushedValue(ElementInstruction(code, element), element->frameKey);                              \
   if (right.kind == ShortResult::NONE)                                                                                                    \
      goto L_PLAIN;                                                                                                                        \
   operate(opcode, value, right)                                                                                                           \
   L_##opcode##_SPILLED##suffix : operate(opcode, spilled[element->count], value)                                                         \
   L_##opcode##_VARIABLE_AND_INTEGER##suffix : if (element->count != 0) Spill(value, &spilled[element->count - 1]);                        \
   value = pushedValue(ElementInstruction(code, element), element->frameKey);                                                              \
   if (value.kind == ShortResult::NONE)                                                                                                    \
      goto L_PLAIN;                                                                                                                        \
   right.kind = ShortResult::INTEGER;                                                                                                      \
   right.number.integer = element->operand.integer;                                                                                        \
   AssumeCodeDivisor(opcode, right.number.integer);                                                                                        \
   operate(opcode, value, right)

// "sum += x;": the variable that the step's first push and its assignment
// name is the operator's left operand and takes its result, as a fused
// assignment does. The push names the same variable, so its frame key is
// the assignment's.
#define FUSED_COMPOUND_HANDLER(opcode)                                                                                                     \
   L_##opcode##_INTO:                                                                                                                      \
   {                                                                                                                                       \
      const OVSL_Instruction &assignment = ElementInstruction(code, element);                                                              \
      OVSL_Variable *variable = assignedVariable(assignment, element->frameKey);                                                           \
      if (variable == nullptr || pushedVariable((&assignment)[-element->count], element->frameKey) != variable)                            \
         goto L_PLAIN;                                                                                                                     \
      ShortNumber number;                                                                                                                  \
      ShortResult kind = ShortOperation(opcode, VariableValue(variable), value, &number);                                                  \
      if (kind == ShortResult::NONE || kind == ShortResult::DIVIDE_BY_ZERO)                                                               \
         goto L_PLAIN;                                                                                                                     \
      assignResult(variable, ShortValue{kind, number});                                                                                    \
      FUSED_GO_ON(element->operand.next);                                                                                                  \
   }

#define FUSED_OPERATOR_HANDLERS(opcode) FUSED_OPERAND_HANDLERS(opcode, , FUSED_OPERATE)
#define FUSED_BRANCHING_HANDLERS(opcode) FUSED_OPERAND_HANDLERS(opcode, _BRANCH, FUSED_COMPARE_AND_BRANCH)

// Where a fused step goes on: into the step that starts there without a
// dispatch, or by one where none does (FUSED_DISPATCH).
#define FUSED_GO_ON(target)                                                                                                                \
   do                                                                                                                                      \
   {                                                                                                                                       \
      const OVSL_FusedTarget &next = (target);                                                                                             \
      cp = next.address;                                                                                                                   \
      if (isStopRequested())                                                                                                               \
      {                                                                                                                                    \
         m_cp = cp;                                                                                                                        \
         return;                                                                                                                           \
      }                                                                                                                                    \
      element = StepAt(element, next.entry);                                                                                               \
      goto *s_elementHandlers[element->action];                                                                                            \
   } while (0)

// Where the fused step of that first element, if any, starts at the
// position without a dispatch; else nothing happens. Where control moved
// (checked), after a stop request has been looked for.
#define START_STEP(step, checked)                                                                                                          \
   do                                                                                                                                      \
   {                                                                                                                                       \
      uint32_t first = (step);                                                                                                             \
      if (first != 0)                                                                                                                      \
      {                                                                                                                                    \
         m_cp = cp;                                                                                                                        \
         if ((checked) && isStopRequested())                                                                                               \
            return;                                                                                                                        \
         element = StepAt(fusedElements, first);                                                                                           \
         goto *s_elementHandlers[element->action];                                                                                         \
      }                                                                                                                                    \
   } while (0)

// The cell that a push of the variable leaves on the data stack. An int64
// that the record holds goes into a cell of the stack's own, and the record
// goes on holding it without one. Out of line: inlined, it would cost the
// other steps of the loop registers.
[[gnu::noinline]] static OVSL_Value *PushedCell(OVSL_VM *vm, const OVSL_Variable *variable)
{
   OVSL_Value *cell = variable->cellOrNull();
   if (cell == nullptr)
      return vm->createValue(variable->heldInteger());
   cell->incRefCount();
   return cell;
}

// Booleans, what comparisons leave, are tested without a call.
[[gnu::always_inline]] static inline bool IsTrue(const OVSL_Value *value)
{
   return value->isBoolean() ? (value->int32Value() != 0) : value->isTrue();
}

void OVSL_VM::runLoop()
{
#define OVSL_HANDLER_ADDRESS(code, name, mnemonic, kind, stackItems) &&L_##name,
#define OVSL_TRACE_ADDRESS(code, name, mnemonic, kind, stackItems) &&L_TRACE,
   static const void *const s_handlers[OVSL_OPCODE_COUNT + 1] = {OVSL_OPCODES(OVSL_HANDLER_ADDRESS) && L_DEFAULT};
   static const void *const s_tracingHandlers[OVSL_OPCODE_COUNT + 1] = {OVSL_OPCODES(OVSL_TRACE_ADDRESS) && L_TRACE};
#undef OVSL_TRACE_ADDRESS
#undef OVSL_HANDLER_ADDRESS
#define OVSL_OPERATOR_ELEMENT_ADDRESS(opcode, operand) &&L_##opcode##_##operand,
#define OVSL_OPERATOR_ELEMENT_ADDRESSES(opcode) OVSL_FUSED_OPERANDS(OVSL_OPERATOR_ELEMENT_ADDRESS, opcode)
#define OVSL_BRANCHING_ELEMENT_ADDRESS(opcode, operand) &&L_##opcode##_##operand##_BRANCH,
#define OVSL_BRANCHING_ELEMENT_ADDRESSES(opcode) OVSL_FUSED_OPERANDS(OVSL_BRANCHING_ELEMENT_ADDRESS, opcode)
#define OVSL_COMPOUND_ELEMENT_ADDRESS(opcode) &&L_##opcode##_INTO,
   static const void *const s_elementHandlers[FUSED_ACTION_COUNT] = {
       &&L_TAKE_STACK,    &&L_LOAD_NUMBER, &&L_LOAD_VARIABLE, &&L_LOAD_ELEMENT, &&L_READ_ELEMENT, SHORT_OPERATORS(OVSL_OPERATOR_ELEMENT_ADDRESSES) &&L_PUSH_RESULT,
       &&L_ASSIGN,        &&L_BRANCH,      &&L_BRANCH_KEEPING,       &&L_STEP_VARIABLE, &&L_STORE_ELEMENT, &&L_COPY_TO_VARIABLE, &&L_COPY_TO_ELEMENT, &&L_COPY_TO_KEY, &&L_COPY_KEYED_TO_VARIABLE, &&L_PUSH_ARGUMENT, &&L_PUSH_INTEGER_ARGUMENT,
       OVSL_FUSED_COMPARISONS(OVSL_BRANCHING_ELEMENT_ADDRESSES) OVSL_FUSED_COMPOUNDS(OVSL_COMPOUND_ELEMENT_ADDRESS) && L_COUNT_ARGUMENTS,
       &&L_RETURN,        &&L_RETURN_VARIABLE, &&L_PASS_VARIABLE, &&L_PASS_INTEGER_VARIABLE, &&L_PUSH_VARIABLE, &&L_DISPATCH_STEP};
#undef OVSL_COMPOUND_ELEMENT_ADDRESS
#undef OVSL_BRANCHING_ELEMENT_ADDRESSES
#undef OVSL_BRANCHING_ELEMENT_ADDRESS
#undef OVSL_OPERATOR_ELEMENT_ADDRESSES
#undef OVSL_OPERATOR_ELEMENT_ADDRESS

   OVSL_Instruction *code = m_instructions.getBuffer();
   uint32_t size = static_cast<uint32_t>(m_instructions.size());
   const void *const *handlers = (m_traceStream != nullptr) ? s_tracingHandlers : s_handlers;
   OVSL_Instruction *instruction;
   const uint32_t *fusedEntries = m_fusedCode->entries();
   const OVSL_FusedElement *fusedElements = m_fusedCode->elements();
   // The state of the fused step running: its element, its current value
   // and the right operand of an operator, and the values it spilled.
   const OVSL_FusedElement *element = nullptr;
   ShortValue value;
   ShortValue right;
   ShortValue spilled[OVSL_FUSED_MAX_SPILLED];
   const OVSL_Variable *passed; // the variable a call's one argument comes from
   int32_t cp = m_cp;
   DISPATCH_CHECKED();

L_TRACE:
   OVSLDumpInstruction(m_traceStream, static_cast<uint32_t>(cp), *instruction);
   goto L_PLAIN_INSTRUCTION;

L_FUSED:
   element = StepAt(fusedElements, fusedEntries[cp]);
   goto *s_elementHandlers[element->action];

L_TAKE_STACK:
   if (m_dataStack.size() < element->count)
      goto L_PLAIN;
   for (int slot = 0; slot < element->count - 1; slot++)
   {
      spilled[slot] = ShortValueOf(m_dataStack.pick(element->count - 1 - slot));
      if (spilled[slot].kind == ShortResult::NONE)
         goto L_PLAIN;
   }
   value = ShortValueOf(m_dataStack.peek());
   if (value.kind == ShortResult::NONE)
      goto L_PLAIN;
   NEXT_ELEMENT();

L_LOAD_NUMBER:
   if (element->count != 0)
      Spill(value, &spilled[element->count - 1]);
   value.kind = static_cast<ShortResult>(element->kind);
   value.number.integer = element->operand.integer;
   NEXT_ELEMENT();

L_LOAD_VARIABLE:
   if (element->count != 0)
      Spill(value, &spilled[element->count - 1]);
   value = pushedValue(ElementInstruction(code, element), element->frameKey);
   if (value.kind == ShortResult::NONE)
      goto L_PLAIN;
   NEXT_ELEMENT();

L_LOAD_ELEMENT:
   if (element->count != 0)
      Spill(value, &spilled[element->count - 1]);
   value = elementValue(code, element);
   if (value.kind == ShortResult::NONE)
      goto L_PLAIN;
   NEXT_ELEMENT();

L_READ_ELEMENT:
   value = computedElementValue(code, element->address, value);
   if (value.kind == ShortResult::NONE)
      goto L_PLAIN;
   NEXT_ELEMENT();

   SHORT_OPERATORS(FUSED_OPERATOR_HANDLERS)
   OVSL_FUSED_COMPARISONS(FUSED_BRANCHING_HANDLERS)
   OVSL_FUSED_COMPOUNDS(FUSED_COMPOUND_HANDLER)

L_PUSH_RESULT:
   pushInPlaceOfTaken(element->count, value);
   FUSED_GO_ON(element->operand.next);

// A step went on where no step starts, after looking for a stop request.
L_DISPATCH_STEP:
   DISPATCH();

// The plain ARGV raises the error of too many counters.
L_COUNT_ARGUMENTS:
   if (m_argvDepth >= OVSL_MAX_ARGV_COUNTERS - 1)
      goto L_PLAIN;
   NEXT_ELEMENT();

// The call looks for a stop request wherever it goes on. An int64 that is
// the call's one argument goes to the callee's parameter without a cell.
L_PUSH_ARGUMENT:
   cp = element->operand.next.address;
   m_cp = cp;
   instruction = code + cp;
   goto L_PUSH_ARGUMENT_CELL;
L_PUSH_INTEGER_ARGUMENT:
   cp = element->operand.next.address;
   m_cp = cp;
   instruction = code + cp;
   if (value.kind != ShortResult::INTEGER)
      goto L_PUSH_ARGUMENT_CELL;
// The CALL at the position, which takes the int64 value as its one
// argument without a cell: where its callee's recycled scope allows, the
// parameter binds it so and the callee's first step starts without a
// dispatch.
L_INTEGER_ARGUMENT:
{
   int32_t entry = enterIntegerCall(instruction->m_operand.m_addr, value.number.integer, cp + 1);
   if (entry >= 0)
   {
      cp = entry;
      m_cp = cp;
      if (isStopRequested())
         return;
      element = StepAt(element, element->operand.next.entry);
      goto *s_elementHandlers[element->action];
   }
}
L_PUSH_ARGUMENT_CELL:
   pushInPlaceOfTaken(element->count, value);
   goto L_OPCODE_CALL;

L_ASSIGN:
{
   OVSL_Variable *variable = assignedVariable(ElementInstruction(code, element), element->frameKey);
   if (variable == nullptr && (variable = createAssignedLocal(element->address)) == nullptr)
      goto L_PLAIN;
   dropTaken(element->count);
   assignResult(variable, value);
   FUSED_GO_ON(element->operand.next);
}

L_BRANCH:
   dropTaken(element->count);
   // A jump per outcome, as in a comparison that branches itself.
   if (value.number.integer != 0)
      FUSED_GO_ON(element->operand.branch.ifTrue);
   FUSED_GO_ON(element->operand.branch.ifFalse);

L_BRANCH_KEEPING:
{
   bool outcome = (value.number.integer != 0);
   dropTaken(element->count);
   if ((element->kind & (outcome ? OVSL_FUSED_KEEPS_IF_TRUE : OVSL_FUSED_KEEPS_IF_FALSE)) != 0)
      m_dataStack.push(createValue(outcome));
   FUSED_GO_ON(outcome ? element->operand.branch.ifTrue : element->operand.branch.ifFalse);
}

// "i++;" on a loop counter, an int64 that only its variable holds, or that
// its record holds itself.
L_STEP_VARIABLE:
{
   OVSL_Variable *variable = (element->count > 0) ? changedVariable(ElementInstruction(code, element), element->frameKey, OPCODE_INC_VARREF, OPCODE_INC)
                                                  : changedVariable(ElementInstruction(code, element), element->frameKey, OPCODE_DEC_VARREF, OPCODE_DEC);
   if (variable == nullptr)
      goto L_PLAIN;
   OVSL_Value *counter = variable->cellOrNull();
   if (counter == nullptr)
   {
      variable->storeInteger(static_cast<int64_t>(static_cast<uint64_t>(variable->heldInteger()) + static_cast<uint64_t>(element->count)));
      FUSED_GO_ON(element->operand.next);
   }
   if (counter->getDataType() == OVSL_VALUE_INT64 && !counter->isShared())
   {
      counter->setInt64(static_cast<int64_t>(static_cast<uint64_t>(counter->int64Value()) + static_cast<uint64_t>(element->count)));
      FUSED_GO_ON(element->operand.next);
   }
   // A counter whose cell is held elsewhere, or an int32 or uint32, steps to
   // an int64 of the record's own.
   if (!IsSignedDomain(counter) || counter->getName() != nullptr)
      goto L_PLAIN;
   variable->setInteger(static_cast<int64_t>(static_cast<uint64_t>(SignedInteger(counter)) + static_cast<uint64_t>(element->count)));
   FUSED_GO_ON(element->operand.next);
}

L_STORE_ELEMENT:
   if (!storeElementValue(code, element->address, value))
      goto L_PLAIN;
   FUSED_GO_ON(element->operand.next);

L_COPY_TO_VARIABLE:
   if (!copyToVariable(code, element->address))
      goto L_PLAIN;
   FUSED_GO_ON(element->operand.next);

L_COPY_TO_ELEMENT:
   if (!copyToElement(code, element->address, element->kind != 0))
      goto L_PLAIN;
   FUSED_GO_ON(element->operand.next);

L_COPY_TO_KEY:
   if (!copyToComputedElement(code, element->address, value, element->address + element->count, element->kind != 0))
      goto L_PLAIN;
   FUSED_GO_ON(element->operand.next);

L_COPY_KEYED_TO_VARIABLE:
   if (!copyComputedToVariable(code, element->address, value, element->address + element->count))
      goto L_PLAIN;
   FUSED_GO_ON(element->operand.next);

L_PLAIN:
   if (m_heldReturn.isShared())
      replaceHeldReturnCell();
   if (m_fusedCode->pushesKnownTrue(element))
      m_dataStack.push(createValue(true));
L_PLAIN_INSTRUCTION:
   m_cp = cp;
   instruction = code + cp;
   switch (instruction->m_opCode)
   {
#define OVSL_PLAIN_HANDLER(opcode)                                                                                                         \
   case opcode:                                                                                                                            \
      goto L_PLAIN_##opcode;
      FUSED_START_OPCODES(OVSL_PLAIN_HANDLER)
#undef OVSL_PLAIN_HANDLER
   default:
   {
      uint16_t opcode = static_cast<uint16_t>(instruction->m_opCode);
      goto *s_handlers[(opcode < OVSL_OPCODE_COUNT) ? opcode : OVSL_OPCODE_COUNT];
   }
   }

L_OPCODE_PUSH_VARREF:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_VARREF:
{
   OVSL_Value *value = instruction->m_operand.m_variable->getValue();
   value->incRefCount();
   m_dataStack.push(value);
   cp += (instruction->m_secondOperand == OVSL_NO_SECOND_OPERAND) ? 1 : 2;
   DISPATCH();
}
L_OPCODE_SET_VARREF:
   NEXT_IF(assignVariable(instruction->m_operand.m_variable, instruction->m_stackItems));
L_OPCODE_PUSH_CONSTANT:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_CONSTANT:
   instruction->m_operand.m_constant->incRefCount();
   m_dataStack.push(instruction->m_operand.m_constant);
   cp++;
   DISPATCH();
L_OPCODE_PUSH_INT32:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_INT32:
   m_dataStack.push(m_literals.get(instruction->m_operand.m_valueInt32));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_UINT32:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_UINT32:
   m_dataStack.push(createValue(instruction->m_operand.m_valueUInt32));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_INT64:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_INT64:
   m_dataStack.push(createValue(instruction->m_operand.m_valueInt64));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_UINT64:
   m_dataStack.push(createValue(instruction->m_operand.m_valueUInt64));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_TRUE:
L_OPCODE_PUSH_FALSE:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_TRUE:
L_PLAIN_OPCODE_PUSH_FALSE:
   m_dataStack.push(createValue(instruction->m_opCode == OPCODE_PUSH_TRUE));
   cp++;
   DISPATCH();
L_OPCODE_PUSH_NULL:
   m_dataStack.push(createValue());
   cp++;
   DISPATCH();
L_OPCODE_PUSH_VARIABLE:
   FUSED_ENTRY();
L_PLAIN_OPCODE_PUSH_VARIABLE:
{
   // A local this activation found before comes from its frame (in a loop
   // the instruction is rewritten into a reference instead).
   uint32_t key = m_frameKeys[cp];
   OVSL_Variable *local = (instruction->m_stackItems == NOT_AN_ENVIRONMENT_CONSTANT && (key & OVSL_FRAME_KEY_IN_LOOP) == 0)
                              ? m_locals->frameVariable(key)
                              : nullptr;
   if (local == nullptr)
   {
      NEXT_IF(pushVariable(instruction));
   }
   OVSL_Value *value = local->getValue();
   value->incRefCount();
   m_dataStack.push(value);
   cp++;
   DISPATCH();
}
L_OPCODE_PUSH_CONSTREF:
   NEXT_IF(pushNamedConstant(instruction));
L_OPCODE_SET:
{
   // A local this activation found before is assigned through its frame
   // (in a loop the instruction is rewritten into a reference instead).
   OVSL_Variable *local = frameLocal(cp);
   if (local == nullptr)
   {
      NEXT_IF(setVariable(instruction));
   }
   NEXT_IF(assignVariable(local, instruction->m_stackItems));
}
L_OPCODE_INC:
L_OPCODE_DEC:
   FUSED_ENTRY();
L_PLAIN_OPCODE_INC:
L_PLAIN_OPCODE_DEC:
L_OPCODE_INCP:
L_OPCODE_DECP:
{
   // As a reference steps, for a local found through the frame.
   OVSL_Variable *local = frameLocal(cp);
   if (local == nullptr)
   {
      NEXT_IF(stepVariable(instruction));
   }
   NEXT_IF(stepVariableValue(local, referenceStepForm(instruction->m_opCode)));
}
L_OPCODE_INC_VARREF:
L_OPCODE_DEC_VARREF:
   FUSED_ENTRY();
L_PLAIN_OPCODE_INC_VARREF:
L_PLAIN_OPCODE_DEC_VARREF:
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
   // The caller's next step, often one that takes the result, starts
   // without a dispatch (not while tracing, which lists each instruction),
   // and without looking for a stop request: a return goes back to where
   // its call looked for one.
   if (static_cast<uint32_t>(cp) < size && handlers == s_handlers)
      START_STEP(fusedEntries[cp], false);
   DISPATCH_CHECKED();

L_OPCODE_CALL:
{
   int argc = ((m_callFacts[cp] & OVSL_CALL_PLAIN_ARGUMENTS) != 0) ? instruction->m_stackItems : argumentCount(*instruction);
   int32_t entry = enterHeldCall(instruction->m_operand.m_addr, argc, cp + 1);
   if (entry >= 0)
   {
      // Most functions begin with a fused step: it starts without a dispatch.
      cp = entry;
      if (static_cast<uint32_t>(cp) < size)
         START_STEP(fusedEntries[cp], true);
      DISPATCH_CHECKED();
   }
   CALLED_OUT(callScriptFunction(instruction->m_operand.m_addr, argc));
   DISPATCH_CHECKED();
}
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
   if (m_argvDepth >= OVSL_MAX_ARGV_COUNTERS - 1)
   {
      NEXT_IF(tooManyArgumentCounters());
   }
   // A counter that stays zero until its call is not kept: the call knows
   // its count, and the arguments' fused step starts without a dispatch.
   if ((m_callFacts[cp] & OVSL_CALL_PLAIN_ARGUMENTS) != 0)
   {
      cp++;
      if (handlers == s_handlers)
         START_STEP(fusedEntries[cp], false);
      DISPATCH();
   }
   m_argvCounters[++m_argvDepth] = 0;
   cp++;
   DISPATCH();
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

SHORT_OPERATORS(SHORT_OPERATOR_HANDLER)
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
      int advanced = advanceLoop();
      READ_POSITION_BACK();
      if (advanced > 0)
      {
         cp += 2;
         START_STEP(fusedEntries[cp], true);
      }
      else if (advanced == 0)
         cp = static_cast<int32_t>(instruction[1].m_operand.m_addr);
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

// The steps that hand a value to a return or a call sit past every other
// handler: placed among the steps of the loops, they made element loops
// measurably slower with the same instructions.

// The step's result is what the function returns: its RET runs at once.
L_RETURN:
   if ((element->count == 0 || !IsPrivateNumber(m_dataStack.pick(element->count - 1))) && returnsIntoTakingStep())
   {
      dropTaken(element->count);
      m_dataStack.push(heldReturnCell(value));
   }
   else
      pushInPlaceOfTaken(element->count, value);
   cp = element->operand.next.address;
   m_cp = cp;
   goto L_OPCODE_RET;

L_RETURN_VARIABLE:
{
   const OVSL_Variable *variable = pushedVariable(ElementInstruction(code, element), element->frameKey);
   if (variable == nullptr)
      goto L_PLAIN;
   if (variable->cellOrNull() == nullptr && returnsIntoTakingStep())
      m_dataStack.push(heldReturnCell(ShortValue{ShortResult::INTEGER, {variable->heldInteger()}}));
   else
      m_dataStack.push(PushedCell(this, variable));
   cp = element->address + 1;
   m_cp = cp;
   goto L_OPCODE_RET;
}

// The variable's cell goes to the call as its argument.
L_PASS_VARIABLE:
   passed = pushedVariable(ElementInstruction(code, element), element->frameKey);
   if (passed == nullptr)
      goto L_PLAIN;
L_PASS_VARIABLE_CELL:
   cp = element->address + 1;
   m_cp = cp;
   instruction = code + cp;
   m_dataStack.push(PushedCell(this, passed));
   goto L_OPCODE_CALL;

// An int64 that the variable's record holds binds to the parameter without
// a cell, as one that a step computed does.
L_PASS_INTEGER_VARIABLE:
   passed = pushedVariable(ElementInstruction(code, element), element->frameKey);
   if (passed == nullptr)
      goto L_PLAIN;
   if (passed->cellOrNull() != nullptr)
      goto L_PASS_VARIABLE_CELL;
   cp = element->address + 1;
   m_cp = cp;
   instruction = code + cp;
   value.kind = ShortResult::INTEGER;
   value.number.integer = passed->heldInteger();
   goto L_INTEGER_ARGUMENT;

L_PUSH_VARIABLE:
{
   const OVSL_Variable *variable = pushedVariable(ElementInstruction(code, element), element->frameKey);
   if (variable == nullptr)
      goto L_PLAIN;
   m_dataStack.push(PushedCell(this, variable));
   FUSED_GO_ON(element->operand.next);
}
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
