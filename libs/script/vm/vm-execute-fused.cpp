// Running a fused step (see fused-code.h): its operands without cells,
// and nothing changed before its last element.
#include "ovsl-vm.h"
#include "fused-code.h"

void OVSL_VM::linkFusedSteps()
{
   delete m_fusedCode;
   m_fusedCode = nullptr;
   m_fusedCode = new OVSL_FusedCode(m_instructions, m_functions);
}

// The variable that the instruction at the address names, where that
// instruction would find it without looking its name up: through its
// reference, or as the local this activation found before. Null where the
// instruction has to run itself (its first run in a scope, a name the
// environment may define as a constant, a variable of an outer scope).
[[gnu::always_inline]] inline OVSL_Variable *OVSL_VM::fusedVariable(const OVSL_Instruction *code, int32_t address)
{
   const OVSL_Instruction &instruction = code[address];
   int opcode = instruction.m_opCode;
   if (opcode == OPCODE_PUSH_VARREF || opcode == OPCODE_SET_VARREF || opcode == OPCODE_INC_VARREF || opcode == OPCODE_DEC_VARREF)
      return instruction.m_operand.m_variable;
   if ((opcode == OPCODE_PUSH_VARIABLE && instruction.m_stackItems == NOT_AN_ENVIRONMENT_CONSTANT) || opcode == OPCODE_SET ||
       opcode == OPCODE_INC || opcode == OPCODE_DEC)
      return m_locals->frameVariable(m_frameKeys[address] & ~OVSL_FRAME_KEY_IN_LOOP);
   return nullptr;
}

// The value of the variable the push at the address names, where the short
// path takes it.
[[gnu::always_inline]] inline bool OVSL_VM::readFusedVariable(const OVSL_Instruction *code, int32_t address, ShortValue *value)
{
   const OVSL_Variable *variable = fusedVariable(code, address);
   if (variable == nullptr)
      return false;
   const OVSL_Value *cell = variable->getValue();
   if (cell->getDataType() == OVSL_VALUE_INT64)
   {
      value->kind = ShortResult::INTEGER;
      value->number.integer = cell->int64Value();
      return true;
   }
   return ReadShortValue(cell, value);
}

// The operator on anything but two integers: reals, mixed numbers and
// booleans. The result is of kind NONE where the short path has none.
[[gnu::noinline]] static ShortValue OperateOnOtherKinds(int opcode, ShortValue left, ShortValue right)
{
   ShortValue result;
   switch (opcode)
   {
#define OVSL_FUSED_OPERATOR_CASE(operation)                                                                                                \
   case operation:                                                                                                                         \
      result.kind = ShortOperation(operation, left, right, &result.number);                                                                \
      break;
      SHORT_OPERATORS(OVSL_FUSED_OPERATOR_CASE)
#undef OVSL_FUSED_OPERATOR_CASE
   default:
      result.kind = ShortResult::NONE;
      break;
   }
   if (result.kind == ShortResult::DIVIDE_BY_ZERO)
      result.kind = ShortResult::NONE;
   return result;
}

// The result goes into the variable's own cell where nothing else holds
// it and the cell has nothing beside its number that an assignment would
// drop, else into a new cell.
void OVSL_VM::assignResult(OVSL_Variable *variable, const ShortValue &result)
{
   OVSL_Value *cell = variable->getValue();
   if (cell->getRefCount() == 1 && cell->isNumeric() && cell->getName() == nullptr)
      StoreResult(cell, result.kind, result.number);
   else
      variable->setValue(NewResultCell(this, result.kind, result.number));
}

void OVSL_VM::dropTaken(int count)
{
   for (int i = 0; i < count; i++)
      releaseValue(m_dataStack.pop());
}

// Each element jumps to the next one's code itself, so that each transition
// is predicted on its own.
int32_t OVSL_VM::runFusedStep(const OVSL_Instruction *code, const OVSL_FusedElement *element)
{
#define OVSL_FUSED_OPERATOR_LABEL(opcode, operand) &&L_##opcode##_##operand,
#define OVSL_FUSED_OPERATOR_LABELS(opcode) OVSL_FUSED_OPERANDS(OVSL_FUSED_OPERATOR_LABEL, opcode)
   static const void *const s_actions[FUSED_ACTION_COUNT] = {&&L_TAKE_STACK,
                                                             &&L_LOAD_NUMBER,
                                                             &&L_LOAD_VARIABLE,
                                                             SHORT_OPERATORS(OVSL_FUSED_OPERATOR_LABELS) &&L_PUSH_RESULT,
                                                             &&L_ASSIGN,
                                                             &&L_BRANCH,
                                                             &&L_BRANCH_KEEPING,
                                                             &&L_STEP_VARIABLE};
#undef OVSL_FUSED_OPERATOR_LABELS
#undef OVSL_FUSED_OPERATOR_LABEL

   ShortValue value;
   ShortValue right;
   ShortValue spilled[OVSL_FUSED_MAX_SPILLED];
   ShortValue *spill = spilled;
   int taken = 0;

#define NEXT_ELEMENT() goto *s_actions[(++element)->action]

   goto *s_actions[element->action];

L_TAKE_STACK:
   taken = element->count;
   if (m_dataStack.size() < taken)
      return STEP_NOT_FUSED;
   for (int distance = taken - 1; distance > 0; distance--)
   {
      if (!ReadShortValue(m_dataStack.pick(distance), spill++))
         return STEP_NOT_FUSED;
   }
   if (!ReadShortValue(m_dataStack.peek(), &value))
      return STEP_NOT_FUSED;
   NEXT_ELEMENT();

L_LOAD_NUMBER:
   if (element->count != 0)
      *spill++ = value;
   value.kind = static_cast<ShortResult>(element->kind);
   value.number.integer = element->operand.integer;
   NEXT_ELEMENT();

L_LOAD_VARIABLE:
   if (element->count != 0)
      *spill++ = value;
   if (!readFusedVariable(code, element->address, &value))
      return STEP_NOT_FUSED;
   NEXT_ELEMENT();

// Two integers take the operator's own integer path here; anything else
// goes out of line.
#define OVSL_FUSED_OPERATE(opcode)                                                                                                         \
   if (opcode != OPCODE_DIV && value.kind == ShortResult::INTEGER && right.kind == ShortResult::INTEGER)                                  \
   {                                                                                                                                       \
      int64_t result;                                                                                                                      \
      ShortResult kind = IntegerShortPath(opcode, value.number.integer, right.number.integer, &result);                                  \
      if (kind == ShortResult::NONE || kind == ShortResult::DIVIDE_BY_ZERO)                                                               \
         return STEP_NOT_FUSED;                                                                                                            \
      value.kind = kind;                                                                                                                   \
      value.number.integer = result;                                                                                                       \
   }                                                                                                                                       \
   else                                                                                                                                    \
   {                                                                                                                                       \
      value = OperateOnOtherKinds(opcode, value, right);                                                                                   \
      if (value.kind == ShortResult::NONE)                                                                                                 \
         return STEP_NOT_FUSED;                                                                                                            \
   }                                                                                                                                       \
   NEXT_ELEMENT();

#define OVSL_FUSED_OPERATOR_HANDLERS(opcode)                                                                                               \
   L_##opcode##_INTEGER : right.kind = ShortResult::INTEGER;                                                                               \
   right.number.integer = element->operand.integer;                                                                                        \
   OVSL_FUSED_OPERATE(opcode)                                                                                                              \
   L_##opcode##_NUMBER : right.kind = static_cast<ShortResult>(element->kind);                                                             \
   right.number.integer = element->operand.integer;                                                                                        \
   OVSL_FUSED_OPERATE(opcode)                                                                                                              \
   L_##opcode##_VARIABLE : if (!readFusedVariable(code, element->address, &right)) return STEP_NOT_FUSED;                                  \
   OVSL_FUSED_OPERATE(opcode)                                                                                                              \
   L_##opcode##_SPILLED : right = value;                                                                                                   \
   value = *--spill;                                                                                                                       \
   OVSL_FUSED_OPERATE(opcode)

   SHORT_OPERATORS(OVSL_FUSED_OPERATOR_HANDLERS)
#undef OVSL_FUSED_OPERATOR_HANDLERS
#undef OVSL_FUSED_OPERATE

L_PUSH_RESULT:
   dropTaken(taken);
   m_dataStack.push(NewResultCell(this, value.kind, value.number));
   return element->operand.next;

L_ASSIGN:
{
   OVSL_Variable *variable = fusedVariable(code, element->address);
   if (variable == nullptr)
      return STEP_NOT_FUSED;
   dropTaken(taken);
   assignResult(variable, value);
   return element->operand.next;
}

L_BRANCH:
   dropTaken(taken);
   return (value.number.integer != 0) ? element->operand.branch.ifTrue : element->operand.branch.ifFalse;

L_BRANCH_KEEPING:
   dropTaken(taken);
   m_dataStack.push(createValue(value.number.integer != 0));
   return (value.number.integer != 0) ? element->operand.branch.ifTrue : element->operand.branch.ifFalse;

// "i++;" on a loop counter, an int64 that only its variable holds.
L_STEP_VARIABLE:
{
   OVSL_Variable *variable = fusedVariable(code, element->address);
   if (variable == nullptr)
      return STEP_NOT_FUSED;
   OVSL_Value *counter = variable->getValue();
   if (counter->getDataType() != OVSL_VALUE_INT64 || counter->isShared())
      return STEP_NOT_FUSED;
   counter->setInt64(static_cast<int64_t>(static_cast<uint64_t>(counter->int64Value()) + static_cast<uint64_t>(element->count)));
   return element->operand.next;
}
#undef NEXT_ELEMENT
}
