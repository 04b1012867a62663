// Decoding the fused steps of linked code (see fused-code.h).
#include "fused-code.h"
#include "argument-counters.h"
#include <algorithm>

namespace
{

// A run longer than this is cut into runs of this length, so that choosing
// the steps of a run stays cheap.
constexpr int32_t MAX_RUN_LENGTH = 32;

// Plain jumps passed over at once by a step that goes on at one.
constexpr int MAX_JUMPS_FOLLOWED = 4;

const OVSL_Instruction &At(const StructArray<OVSL_Instruction> &code, int32_t address)
{
   return *code.get(address);
}

// Where control that comes to the address goes on: past the plain jumps
// there.
int32_t FollowJumps(const StructArray<OVSL_Instruction> &code, int32_t address)
{
   for (int i = 0; i < MAX_JUMPS_FOLLOWED && static_cast<uint32_t>(address) < static_cast<uint32_t>(code.size()) &&
                   At(code, address).m_opCode == OPCODE_JMP;
        i++)
      address = static_cast<int32_t>(At(code, address).m_operand.m_addr);
   return address;
}

// The number a push gives, as a step holds it; false for pushes of anything
// else.
bool PushedNumber(const OVSL_Instruction &instruction, OVSL_FusedElement *element)
{
   element->kind = static_cast<uint8_t>(ShortResult::INTEGER);
   switch (instruction.m_opCode)
   {
   case OPCODE_PUSH_INT32:
      element->operand.integer = instruction.m_operand.m_valueInt32;
      return true;
   case OPCODE_PUSH_UINT32:
      element->operand.integer = instruction.m_operand.m_valueUInt32;
      return true;
   case OPCODE_PUSH_INT64:
      element->operand.integer = instruction.m_operand.m_valueInt64;
      return true;
   case OPCODE_PUSH_TRUE:
   case OPCODE_PUSH_FALSE:
      element->kind = static_cast<uint8_t>(ShortResult::BOOLEAN);
      element->operand.integer = (instruction.m_opCode == OPCODE_PUSH_TRUE);
      return true;
   case OPCODE_PUSH_CONSTANT:
   {
      ShortValue value = ShortValueOf(instruction.m_operand.m_constant);
      if (value.kind == ShortResult::NONE)
         return false;
      element->kind = static_cast<uint8_t>(value.kind);
      element->operand.integer = value.number.integer;
      return true;
   }
   default:
      return false;
   }
}

bool IsVariablePush(const OVSL_Instruction &instruction)
{
   return instruction.m_opCode == OPCODE_PUSH_VARIABLE ||
          (instruction.m_opCode == OPCODE_PUSH_VARREF && instruction.m_secondOperand == OVSL_NO_SECOND_OPERAND);
}

bool IsOperandPush(const OVSL_Instruction &instruction)
{
   OVSL_FusedElement element;
   return IsVariablePush(instruction) || PushedNumber(instruction, &element);
}

bool IsStepElement(const OVSL_Instruction &instruction)
{
   return IsOperandPush(instruction) || IsShortOperator(instruction.m_opCode);
}

// "a[i]", "a[3]", "m["key"]": an element read whose container is a variable's
// push and whose key is a push of an integer or a variable (an array's
// index) or of a constant (a hash map's key), with no jump target inside.
// One operand of a step.
bool IsElementRead(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   if (address + 2 >= code.size() || targets[static_cast<size_t>(address) + 1] || targets[static_cast<size_t>(address) + 2] ||
       At(code, address + 2).m_opCode != OPCODE_EGET || !IsVariablePush(At(code, address)))
      return false;
   const OVSL_Instruction &key = At(code, address + 1);
   return key.m_opCode == OPCODE_PUSH_INT32 || key.m_opCode == OPCODE_PUSH_CONSTANT || IsVariablePush(key);
}

constexpr int32_t ELEMENT_READ_LENGTH = 3;

// "a[i - 1]", "a[(lo + hi) \ 2]": an element read whose container is a
// variable's push and whose key the step elements after it compute (plain
// element reads among them), with no jump target inside. The address of the
// read, -1 where the push at the address starts none.
int32_t ComputedReadEnd(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   if (!IsVariablePush(At(code, address)) || IsElementRead(code, targets, address))
      return -1;
   int depth = 0; // of the key's values
   for (int32_t read = address + 1; read < code.size() && read - address <= MAX_RUN_LENGTH && !targets[static_cast<size_t>(read)]; read++)
   {
      const OVSL_Instruction &instruction = At(code, read);
      if (instruction.m_opCode == OPCODE_EGET)
         return (depth == 1 && read - address > 2) ? read : -1;
      if (IsElementRead(code, targets, read))
      {
         depth++;
         read += ELEMENT_READ_LENGTH - 1;
      }
      else if (IsShortOperator(instruction.m_opCode) && depth >= 2)
      {
         depth--;
      }
      else if (IsOperandPush(instruction))
      {
         depth++;
      }
      else
      {
         return -1;
      }
   }
   return -1;
}

// "a[i] = <step>;": the pushes of a variable container and of a key (an
// integer or a variable) just before a step that takes nothing from the
// stack and ends where a store drops what it stores. The pushes lie inside
// the run, so no jump target lies between them and the step.
bool StoresElement(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t runStart, int32_t start,
                   int32_t end, int taken)
{
   if (taken != 0 || start - 2 < runStart || end >= code.size() || targets[static_cast<size_t>(end)])
      return false;
   const OVSL_Instruction &store = At(code, end);
   const OVSL_Instruction &key = At(code, start - 1);
   return store.m_opCode == OPCODE_ESET && store.m_stackItems != 0 && IsVariablePush(At(code, start - 2)) &&
          (key.m_opCode == OPCODE_PUSH_INT32 || IsVariablePush(key));
}

// The instruction at the address is an assignment or a store that drops
// what it assigns, and no jump target.
bool IsDroppingTail(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address, bool store)
{
   if (address >= code.size() || targets[static_cast<size_t>(address)])
      return false;
   const OVSL_Instruction &tail = At(code, address);
   bool assigns = store ? (tail.m_opCode == OPCODE_ESET) : (tail.m_opCode == OPCODE_SET || tail.m_opCode == OPCODE_SET_VARREF);
   return assigns && tail.m_stackItems != 0;
}

// The pushes of a variable container and of a key (an integer or a
// variable) at the address, with no jump target after the first.
bool IsElementPushes(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   if (address + 1 >= code.size() || targets[static_cast<size_t>(address) + 1] || !IsVariablePush(At(code, address)))
      return false;
   const OVSL_Instruction &key = At(code, address + 1);
   return key.m_opCode == OPCODE_PUSH_INT32 || IsVariablePush(key);
}

// Instructions of the step element that starts at the address.
int32_t UnitLength(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   if (IsElementRead(code, targets, address))
      return ELEMENT_READ_LENGTH;
   int32_t read = ComputedReadEnd(code, targets, address);
   return (read >= 0) ? read - address + 1 : 1;
}

bool GivesBoolean(int opcode)
{
   switch (opcode)
   {
   case OPCODE_EQ:
   case OPCODE_NE:
   case OPCODE_LT:
   case OPCODE_LE:
   case OPCODE_GT:
   case OPCODE_GE:
   case OPCODE_AND:
   case OPCODE_OR:
      return true;
   default:
      return false;
   }
}

// "i++;": a step of a variable whose old value is dropped at once.
bool IsDroppedStep(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   switch (At(code, address).m_opCode)
   {
   case OPCODE_INC:
   case OPCODE_DEC:
   case OPCODE_INC_VARREF:
   case OPCODE_DEC_VARREF:
      break;
   default:
      return false;
   }
   return address + 1 < code.size() && !targets[static_cast<size_t>(address) + 1] && At(code, address + 1).m_opCode == OPCODE_POP &&
          At(code, address + 1).m_stackItems == 1;
}

// Values from the data stack that the instructions of [start, end), whole
// step elements, take below their own (-1 where they leave other than one
// value or hold more than a step holds), and whether they hold an operator
// outside the keys of element reads. A step holds no container of an
// element read: the read replaces the key by the element.
// unitLengths: UnitLength of every address.
int TakenValues(const StructArray<OVSL_Instruction> &code, const std::vector<int32_t> &unitLengths, int32_t start, int32_t end,
                bool *operates)
{
   int depth = 0;
   int taken = 0;
   int deepestOwn = 0; // of the values the instructions pushed, beyond those taken
   int32_t keyEnd = start - 1; // of the last element read
   *operates = false;
   for (int32_t address = start; address < end; address++)
   {
      int32_t length = unitLengths[static_cast<size_t>(address)];
      if (length > 1)
      {
         keyEnd = std::max(keyEnd, address + length - 1);
         continue;
      }
      if (At(code, address).m_opCode == OPCODE_EGET)
         continue;
      if (IsShortOperator(At(code, address).m_opCode))
      {
         *operates = *operates || address > keyEnd;
         if (depth < 2)
         {
            taken += 2 - depth;
            depth = 2;
         }
         depth--;
      }
      else
      {
         depth++;
      }
      deepestOwn = std::max(deepestOwn, depth - taken);
   }
   return (depth == 1 && taken + deepestOwn <= OVSL_FUSED_MAX_SPILLED + 1) ? taken : -1;
}

// A result kept for the instruction at the address that is a conditional
// jump which consumes it at once ("a && b" where a is false, on its way to
// the test that ends the condition): the jump's outcome is the result's, so
// the step goes where the jump would, without the result.
bool PassKeptResult(const StructArray<OVSL_Instruction> &code, int32_t *address, bool result)
{
   if (static_cast<uint32_t>(*address) >= static_cast<uint32_t>(code.size()))
      return false;
   const OVSL_Instruction &test = At(code, *address);
   if (test.m_opCode != OPCODE_JZ && test.m_opCode != OPCODE_JNZ)
      return false;
   bool jumps = (result == (test.m_opCode == OPCODE_JNZ));
   *address = FollowJumps(code, jumps ? static_cast<int32_t>(test.m_operand.m_addr) : *address + 1);
   return true;
}

// A number of the code that the operator takes in the INTEGER form (or in
// VARIABLE_AND_INTEGER): an integer, and for a division one that is
// neither 0 nor -1, which the NUMBER form tests for.
bool IsIntegerOperand(const OVSL_FusedElement &number, int opcode)
{
   if (number.kind != static_cast<uint8_t>(ShortResult::INTEGER))
      return false;
   return !IsIntegerDivision(opcode) || (number.operand.integer != 0 && number.operand.integer != -1);
}

OVSL_FusedAction OperatorAction(int opcode, OVSL_FusedOperand operand)
{
   switch (opcode)
   {
#define OVSL_FUSED_OPERATOR_CASE(operator)                                                                                                 \
   case operator:                                                                                                                          \
      return static_cast<OVSL_FusedAction>(FUSED_##operator##_INTEGER + static_cast<int>(operand));
      SHORT_OPERATORS(OVSL_FUSED_OPERATOR_CASE)
#undef OVSL_FUSED_OPERATOR_CASE
   default:
      return FUSED_ACTION_COUNT;
   }
}

// The action of a comparison element that branches itself; FUSED_ACTION_COUNT
// for the elements of other operators and actions.
OVSL_FusedAction BranchingAction(OVSL_FusedAction action)
{
   switch (action)
   {
#define OVSL_FUSED_BRANCHING_CASE(opcode, operand)                                                                                         \
   case FUSED_##opcode##_##operand:                                                                                                        \
      return FUSED_##opcode##_##operand##_BRANCH;
#define OVSL_FUSED_BRANCHING_CASES(opcode) OVSL_FUSED_OPERANDS(OVSL_FUSED_BRANCHING_CASE, opcode)
      OVSL_FUSED_COMPARISONS(OVSL_FUSED_BRANCHING_CASES)
#undef OVSL_FUSED_BRANCHING_CASES
#undef OVSL_FUSED_BRANCHING_CASE
   default:
      return FUSED_ACTION_COUNT;
   }
}

// The push of a variable and an assignment that name the same one: both
// by name, or both through the same reference.
bool NamesAssignedVariable(const OVSL_Instruction &push, const OVSL_Instruction &assignment)
{
   if (push.m_opCode == OPCODE_PUSH_VARIABLE && assignment.m_opCode == OPCODE_SET)
      return OVSLSameIdentifier(*push.m_operand.m_identifier, *assignment.m_operand.m_identifier);
   return push.m_opCode == OPCODE_PUSH_VARREF && assignment.m_opCode == OPCODE_SET_VARREF && push.m_secondOperand == OVSL_NO_SECOND_OPERAND &&
          push.m_operand.m_variable == assignment.m_operand.m_variable;
}

OVSL_FusedAction CompoundAction(int opcode)
{
   switch (opcode)
   {
#define OVSL_FUSED_COMPOUND_CASE(operator)                                                                                                 \
   case operator:                                                                                                                          \
      return FUSED_##operator##_INTO;
      OVSL_FUSED_COMPOUNDS(OVSL_FUSED_COMPOUND_CASE)
#undef OVSL_FUSED_COMPOUND_CASE
   default:
      return FUSED_ACTION_COUNT;
   }
}

// The actions that end a step, and those of them that drop the values the
// step took from the data stack (count of them).
bool DropsTaken(OVSL_FusedAction action)
{
   switch (action)
   {
   case FUSED_PUSH_RESULT:
   case FUSED_PUSH_ARGUMENT:
   case FUSED_PUSH_INTEGER_ARGUMENT:
   case FUSED_RETURN:
   case FUSED_ASSIGN:
   case FUSED_BRANCH:
   case FUSED_BRANCH_KEEPING:
      return true;
   default:
      return false;
   }
}

// The step ends and goes on at the element's next target, not by a
// pushed result.
bool GoesOnAtNext(OVSL_FusedAction action)
{
   switch (action)
   {
   case FUSED_ASSIGN:
   case FUSED_STEP_VARIABLE:
   case FUSED_STORE_ELEMENT:
   case FUSED_COPY_TO_VARIABLE:
   case FUSED_COPY_TO_ELEMENT:
   case FUSED_COPY_TO_KEY:
   case FUSED_COPY_KEYED_TO_VARIABLE:
   case FUSED_PUSH_VARIABLE:
#define OVSL_FUSED_COMPOUND_CASE(opcode) case FUSED_##opcode##_INTO:
      OVSL_FUSED_COMPOUNDS(OVSL_FUSED_COMPOUND_CASE)
#undef OVSL_FUSED_COMPOUND_CASE
      return true;
   default:
      return false;
   }
}

bool EndsStep(OVSL_FusedAction action)
{
   return GoesOnAtNext(action) || DropsTaken(action) || action == FUSED_RETURN_VARIABLE || action == FUSED_PASS_VARIABLE ||
          action == FUSED_PASS_INTEGER_VARIABLE;
}

// The function at the address starts with one BIND and no second one: a
// scope that its last activation bound completely bound one parameter.
bool BindsOneParameter(const StructArray<OVSL_Instruction> &code, uint32_t function)
{
   return static_cast<int64_t>(function) + 1 < code.size() && At(code, static_cast<int32_t>(function)).m_opCode == OPCODE_BIND &&
          At(code, static_cast<int32_t>(function) + 1).m_opCode != OPCODE_BIND;
}

// 1 where the CALL that the element hands its value to takes an int64 as
// its one argument without a cell, else 0. Its callee binds one parameter,
// so the call need not ask its recycled scope how many it bound.
uint8_t BindsIntegerArgument(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, const OVSL_FusedElement &element)
{
   int32_t call = element.operand.next.address;
   const OVSL_Instruction &instruction = At(code, call);
   return (element.count == 0 && instruction.m_stackItems == 1 && BindsOneParameter(code, instruction.m_operand.m_addr) &&
           ClosesPlainArguments(code, targets, call))
             ? 1
             : 0;
}

// A target's entry from the element at the index that holds it; entry 0,
// no step, is element 0's.
void TurnTargetEntryIntoOffset(OVSL_FusedTarget *target, size_t holder)
{
   constexpr int64_t ELEMENT_SIZE = sizeof(OVSL_FusedElement);
   int64_t offset = (static_cast<int64_t>(target->entry) - static_cast<int64_t>(holder)) * ELEMENT_SIZE;
   target->entry = static_cast<uint32_t>(static_cast<int32_t>(offset));
}

} // namespace

OVSL_FusedCode::OVSL_FusedCode(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets)
    : m_entries(static_cast<size_t>(code.size()), 0), m_elements(1), m_keyPositions(static_cast<size_t>(code.size()), 0)
{
   int32_t size = code.size();
   m_elements[0].action = FUSED_DISPATCH;
   // Most instructions become one element, and copies add a few.
   m_elements.reserve(static_cast<size_t>(size) + 1);
   m_runUnits.reserve(static_cast<size_t>(MAX_RUN_LENGTH) + 1);
   m_unitLengths.reserve(static_cast<size_t>(size));
   for (int32_t address = 0; address < size; address++)
      m_unitLengths.push_back(UnitLength(code, targets, address));
   int32_t address = 0;
   while (address < size)
   {
      int32_t copied = addCopy(code, targets, address);
      if (copied > 0)
      {
         address += copied;
         continue;
      }
      if (addHandOver(code, targets, address))
      {
         address++;
         continue;
      }
      if (IsDroppedStep(code, targets, address))
      {
         addStep(code, address);
         address += 2;
         continue;
      }
      int32_t end = address;
      while (end < size && end - address < MAX_RUN_LENGTH && (end == address || !targets[static_cast<size_t>(end)]))
      {
         int32_t length = m_unitLengths[static_cast<size_t>(end)];
         if (length == 1 && !IsStepElement(At(code, end)))
            break;
         end += length;
      }
      if (end == address)
      {
         address++;
         continue;
      }
      addRun(code, targets, address, end);
      address = end;
   }
   addCountedArgumentSteps(code, targets);
   for (OVSL_FusedElement &element : m_elements)
   {
      switch (element.action)
      {
      case FUSED_PUSH_RESULT:
         resolveTarget(&element.operand.next);
         if (element.operand.next.address < size && code.get(element.operand.next.address)->m_opCode == OPCODE_CALL)
         {
            resolveCallee(code, &element.operand.next);
            element.action = (BindsIntegerArgument(code, targets, element) != 0) ? FUSED_PUSH_INTEGER_ARGUMENT : FUSED_PUSH_ARGUMENT;
         }
         else if (element.operand.next.address < size && code.get(element.operand.next.address)->m_opCode == OPCODE_RET)
            element.action = FUSED_RETURN;
         break;
      case FUSED_PASS_VARIABLE:
         element.operand.next.address = element.address + 1;
         resolveCallee(code, &element.operand.next);
         if (BindsIntegerArgument(code, targets, element) != 0)
            element.action = FUSED_PASS_INTEGER_VARIABLE;
         break;
      case FUSED_BRANCH:
      case FUSED_BRANCH_KEEPING:
         resolveTarget(&element.operand.branch.ifTrue);
         resolveTarget(&element.operand.branch.ifFalse);
         break;
      default:
         if (GoesOnAtNext(element.action))
            resolveTarget(&element.operand.next);
         break;
      }
   }
   addKnownTrueSteps();
   joinBranches();
   addInstructionOffsets();
   turnEntriesIntoOffsets();
   m_unitLengths = std::vector<int32_t>();
   m_runUnits = std::vector<int32_t>();
}

// A call's arguments begin with an ARGV that does nothing where the call
// knows its count but for its check for too many counters: the step after
// it starts at the ARGV too, as a copy with that check first, so that the
// loop goes into the step there without a dispatch.
void OVSL_FusedCode::addCountedArgumentSteps(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets)
{
   int32_t size = code.size();
   for (int32_t address = 0; address + 1 < size; address++)
   {
      uint32_t entry = m_entries[static_cast<size_t>(address) + 1];
      if (entry == 0 || code.get(address)->m_opCode != OPCODE_ARGV || PlainArgumentsCall(code, targets, address) < 0)
         continue;
      size_t last = entry;
      while (last < m_elements.size() && !EndsStep(m_elements[last].action))
         last++;
      if (last == m_elements.size())
         continue;
      m_entries[static_cast<size_t>(address)] = static_cast<uint32_t>(m_elements.size());
      OVSL_FusedElement counter{};
      counter.action = FUSED_COUNT_ARGUMENTS;
      counter.address = address;
      addElement(counter);
      for (size_t i = entry; i <= last; i++)
         addElement(m_elements[i]);
   }
}

// "while (j >= 1 && data[j] > v)": where the left operand of "&&" is true,
// the step of the right one takes that true from the data stack. The branch
// that would leave it there goes instead to a copy of that step which starts
// with the true as a number of the code, so no cell carries it.
void OVSL_FusedCode::addKnownTrueSteps()
{
   std::vector<uint32_t> copies(m_elements.size(), 0); // per first element of a step: its copy, UINT32_MAX where none
   size_t count = m_elements.size();
   for (size_t i = 1; i < count; i++)
   {
      if (m_elements[i].action != FUSED_BRANCH_KEEPING || (m_elements[i].kind & OVSL_FUSED_KEEPS_IF_TRUE) == 0)
         continue;
      uint32_t entry = m_elements[i].operand.branch.ifTrue.entry;
      if (entry == 0)
         continue;
      if (copies[entry] == 0)
         copies[entry] = addKnownTrueCopy(entry);
      if (copies[entry] == UINT32_MAX)
         continue;
      m_elements[i].operand.branch.ifTrue.entry = copies[entry];
      m_elements[i].kind &= static_cast<uint8_t>(~OVSL_FUSED_KEEPS_IF_TRUE);
   }
}

// The copy of the step that starts at the entry by taking one value from
// the data stack, with that value the true of the code; UINT32_MAX where
// the step is not so.
uint32_t OVSL_FusedCode::addKnownTrueCopy(uint32_t entry)
{
   if (m_elements[entry].action != FUSED_TAKE_STACK || m_elements[entry].count != 1)
      return UINT32_MAX;
   size_t last = entry + 1;
   while (last < m_elements.size() && !EndsStep(m_elements[last].action))
      last++;
   if (last == m_elements.size() || !DropsTaken(m_elements[last].action) || m_elements[last].count != 1)
      return UINT32_MAX;
   uint32_t copy = static_cast<uint32_t>(m_elements.size());
   OVSL_FusedElement known = m_elements[entry];
   known.action = FUSED_LOAD_NUMBER;
   known.kind = static_cast<uint8_t>(ShortResult::BOOLEAN);
   known.count = 0;
   known.operand.integer = 1;
   addElement(known);
   for (size_t i = entry + 1; i <= last; i++)
      addElement(m_elements[i]);
   m_elements.back().count = 0;
   m_startsKnownTrue.resize(m_elements.size(), false);
   std::fill(m_startsKnownTrue.begin() + copy, m_startsKnownTrue.end(), true);
   return copy;
}

// A comparison right before the branch of its step takes the branch on
// itself. A step ends with its branch and no step ends with an operator, so
// the two are of one step, and no step starts at the branch.
void OVSL_FusedCode::joinBranches()
{
   for (size_t i = 1; i < m_elements.size(); i++)
   {
      OVSL_FusedElement &comparison = m_elements[i - 1];
      const OVSL_FusedElement &branch = m_elements[i];
      if (branch.action == FUSED_BRANCH && branch.count == 0 && BranchingAction(comparison.action) != FUSED_ACTION_COUNT)
         comparison.action = BranchingAction(comparison.action);
   }
}

void OVSL_FusedCode::addInstructionOffsets()
{
   for (OVSL_FusedElement &element : m_elements)
      element.instructionOffset = (element.address >= 0) ? static_cast<uint32_t>(element.address) * sizeof(OVSL_Instruction) : 0;
}

void OVSL_FusedCode::turnEntriesIntoOffsets()
{
   constexpr uint32_t ELEMENT_SIZE = sizeof(OVSL_FusedElement);
   for (uint32_t &entry : m_entries)
      entry *= ELEMENT_SIZE;
   for (size_t index = 0; index < m_elements.size(); index++)
   {
      OVSL_FusedElement &element = m_elements[index];
      switch (element.action)
      {
      case FUSED_BRANCH:
      case FUSED_BRANCH_KEEPING:
         TurnTargetEntryIntoOffset(&element.operand.branch.ifTrue, index);
         TurnTargetEntryIntoOffset(&element.operand.branch.ifFalse, index);
         break;
      case FUSED_PUSH_RESULT:
      case FUSED_PUSH_ARGUMENT:
      case FUSED_PUSH_INTEGER_ARGUMENT:
      case FUSED_RETURN:
      case FUSED_PASS_VARIABLE:
      case FUSED_PASS_INTEGER_VARIABLE:
         TurnTargetEntryIntoOffset(&element.operand.next, index);
         break;
      default:
         if (GoesOnAtNext(element.action))
            TurnTargetEntryIntoOffset(&element.operand.next, index);
         break;
      }
   }
}

void OVSL_FusedCode::takeFrameKeys(const uint32_t *frameKeys)
{
   for (OVSL_FusedElement &element : m_elements)
   {
      if (element.address >= 0 && static_cast<size_t>(element.address) < m_entries.size())
         element.frameKey = frameKeys[element.address] & ~OVSL_FRAME_KEY_IN_LOOP;
      if (element.action == FUSED_LOAD_ELEMENT)
         element.operand.keyFrameKey = frameKeys[element.address + 1] & ~OVSL_FRAME_KEY_IN_LOOP;
   }
}

void OVSL_FusedCode::resolveTarget(OVSL_FusedTarget *target) const
{
   target->entry = (static_cast<size_t>(target->address) < m_entries.size()) ? m_entries[static_cast<size_t>(target->address)] : 0;
}

// No step starts at a CALL: its target's entry names the step that its
// callee's code starts past the first parameter's BIND instead.
void OVSL_FusedCode::resolveCallee(const StructArray<OVSL_Instruction> &code, OVSL_FusedTarget *call) const
{
   size_t pastBind = static_cast<size_t>(code.get(call->address)->m_operand.m_addr) + 1;
   call->entry = (pastBind < m_entries.size()) ? m_entries[pastBind] : 0;
}

// The longest steps that leave one value each, from the end of the run
// backwards: only the last one may take the instruction after the run. A
// step starts and ends where a step element does (an element read is one).
void OVSL_FusedCode::addRun(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end)
{
   std::vector<int32_t> &units = m_runUnits; // the start of each step element, then the run's end
   units.clear();
   for (int32_t address = start; address < end; address += m_unitLengths[static_cast<size_t>(address)])
      units.push_back(address);
   units.push_back(end);
   bool withTail = true;
   size_t last = units.size() - 1;
   size_t copied = addKeyedCopy(code, targets, units);
   if (copied == last)
      copied = addKeyedRead(code, targets, units);
   if (copied < last)
   {
      withTail = false;
      last = copied;
   }
   while (last > 0)
   {
      size_t first = 0;
      int taken = -1;
      for (; first < last; first++)
      {
         bool operates;
         taken = TakenValues(code, m_unitLengths, units[first], units[last], &operates);
         if (taken >= 0 && operates)
            break;
      }
      if (first == last)
      {
         last--;
         withTail = false;
         continue;
      }
      // A step that stores its result starts at the container's push; the
      // same step without the store, where the plain instructions that run
      // when it finds no short path reach it.
      bool stores = withTail && first >= 2 && units[first - 2] == units[first] - 2 &&
                    StoresElement(code, targets, start, units[first], units[last], taken);
      if (stores)
         addProgram(code, targets, units[first], units[last], taken, true, true);
      addProgram(code, targets, units[first], units[last], taken, withTail);
      last = stores ? first - 2 : first;
      withTail = false;
   }
}

void OVSL_FusedCode::addProgram(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end,
                                int taken, bool withTail, bool storesElement)
{
   if (withTail && taken == 0 && !storesElement && addCompoundAssignment(code, targets, start, end))
      return;
   m_entries[static_cast<size_t>(storesElement ? start - 2 : start)] = static_cast<uint32_t>(m_elements.size());
   addOperands(code, targets, start, end, taken);

   OVSL_FusedElement element{};
   element.address = end;
   element.action = FUSED_PUSH_RESULT;
   element.count = static_cast<int16_t>(taken);
   element.operand.next.address = withTail ? FollowJumps(code, end) : end;
   if (storesElement)
   {
      element.action = FUSED_STORE_ELEMENT;
      element.address = start - 2;
      element.operand.next.address = FollowJumps(code, end + 1);
   }
   else if (withTail && end < code.size())
   {
      // A conditional jump that other jumps reach too stays its own
      // instruction for them, as a return does, and the step branches as
      // it would ("while (j >= 1 && data[j] > v)" comes to its test so).
      const OVSL_Instruction &tail = At(code, end);
      bool reachedByJumps = targets[static_cast<size_t>(end)];
      switch (tail.m_opCode)
      {
      case OPCODE_SET:
      case OPCODE_SET_VARREF:
         if (tail.m_stackItems != 0 && !reachedByJumps)
         {
            element.action = FUSED_ASSIGN;
            element.operand.next.address = FollowJumps(code, end + 1);
         }
         break;
      case OPCODE_JZ:
      case OPCODE_JNZ:
      case OPCODE_JZP:
      case OPCODE_JNZP:
         if (GivesBoolean(At(code, end - 1).m_opCode))
         {
            bool keeps = (tail.m_opCode == OPCODE_JZP || tail.m_opCode == OPCODE_JNZP);
            bool jumpsIfTrue = (tail.m_opCode == OPCODE_JNZ || tail.m_opCode == OPCODE_JNZP);
            int32_t jump = FollowJumps(code, static_cast<int32_t>(tail.m_operand.m_addr));
            int32_t fallThrough = FollowJumps(code, end + 1);
            OVSL_FusedTarget &ifTrue = element.operand.branch.ifTrue;
            OVSL_FusedTarget &ifFalse = element.operand.branch.ifFalse;
            ifTrue.address = jumpsIfTrue ? jump : fallThrough;
            ifFalse.address = jumpsIfTrue ? fallThrough : jump;
            element.action = FUSED_BRANCH;
            if (keeps)
            {
               element.action = FUSED_BRANCH_KEEPING;
               element.kind = (PassKeptResult(code, &ifTrue.address, true) ? 0 : OVSL_FUSED_KEEPS_IF_TRUE) |
                              (PassKeptResult(code, &ifFalse.address, false) ? 0 : OVSL_FUSED_KEEPS_IF_FALSE);
            }
         }
         break;
      default:
         break;
      }
   }
   addElement(element);
}

// The elements of [start, end), which leaves one value above the taken
// ones, without the step's end.
void OVSL_FusedCode::addOperands(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end,
                                 int taken)
{
   OVSL_FusedElement element{};
   if (taken > 0)
   {
      element.action = FUSED_TAKE_STACK;
      element.count = static_cast<int16_t>(taken);
      element.address = start;
      addElement(element);
   }
   // The step's current value is the value on top of what the instructions
   // would have on the stack, the spilled ones those below it.
   bool holdsValue = (taken > 0);
   int spilledCount = std::max(taken - 1, 0);
   int32_t container = -1; // of the element read whose key the elements compute
   for (int32_t address = start; address < end; address++)
   {
      const OVSL_Instruction &instruction = At(code, address);
      element = OVSL_FusedElement{};
      element.address = address;
      bool number = PushedNumber(instruction, &element);
      if (instruction.m_opCode == OPCODE_EGET)
      {
         element.action = FUSED_READ_ELEMENT;
         element.address = container;
      }
      else if (m_unitLengths[static_cast<size_t>(address)] > ELEMENT_READ_LENGTH)
      {
         // The push of the container of a read whose key the next elements compute.
         container = address;
         continue;
      }
      else if (IsElementRead(code, targets, address))
      {
         element.action = FUSED_LOAD_ELEMENT;
         element.count = holdsValue ? static_cast<int16_t>(++spilledCount) : 0;
         holdsValue = true;
         address += ELEMENT_READ_LENGTH - 1;
      }
      else if (IsShortOperator(instruction.m_opCode))
      {
         element.action = OperatorAction(instruction.m_opCode, OVSL_FusedOperand::SPILLED);
         element.count = static_cast<int16_t>(--spilledCount);
      }
      else if (address + 1 < end && IsShortOperator(At(code, address + 1).m_opCode))
      {
         OVSL_FusedOperand operand = !number                                                      ? OVSL_FusedOperand::VARIABLE
                                     : IsIntegerOperand(element, At(code, address + 1).m_opCode) ? OVSL_FusedOperand::INTEGER
                                                                                                  : OVSL_FusedOperand::NUMBER;
         element.action = OperatorAction(At(code, address + 1).m_opCode, operand);
         address++;
      }
      else
      {
         element.action = number ? FUSED_LOAD_NUMBER : FUSED_LOAD_VARIABLE;
         element.count = holdsValue ? static_cast<int16_t>(++spilledCount) : 0;
         holdsValue = true;
         OVSL_FusedElement integer{};
         if (!number && address + 2 < end && PushedNumber(At(code, address + 1), &integer) &&
             IsShortOperator(At(code, address + 2).m_opCode) && IsIntegerOperand(integer, At(code, address + 2).m_opCode))
         {
            element.action = OperatorAction(At(code, address + 2).m_opCode, OVSL_FusedOperand::VARIABLE_AND_INTEGER);
            element.operand.integer = integer.operand.integer;
            address += 2;
         }
      }
      addElement(element);
   }
}

// "sum += x;" and "n = n * 2;": a step that pushes a variable, then
// operands that leave one value, then the operator of the two and the
// assignment to the same variable, which drops what it assigns. The operands
// become the step and the operator with the assignment its end; false where
// the step is not so.
bool OVSL_FusedCode::addCompoundAssignment(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start,
                                           int32_t end)
{
   bool operates;
   if (end - start < 3 || !IsDroppingTail(code, targets, end, false) || m_unitLengths[static_cast<size_t>(start)] != 1 ||
       !NamesAssignedVariable(At(code, start), At(code, end)) || TakenValues(code, m_unitLengths, start + 1, end - 1, &operates) != 0)
      return false;
   OVSL_FusedAction action = CompoundAction(At(code, end - 1).m_opCode);
   if (action == FUSED_ACTION_COUNT)
      return false;
   m_entries[static_cast<size_t>(start)] = static_cast<uint32_t>(m_elements.size());
   addOperands(code, targets, start + 1, end - 1, 0);
   OVSL_FusedElement element{};
   element.action = action;
   element.address = end;
   element.count = static_cast<int16_t>(end - start);
   element.operand.next.address = FollowJumps(code, end + 1);
   addElement(element);
   return true;
}

// "return n;", "f(n)" and "sum + f(i)": the push of a variable right
// before the RET, right after the argument counter of a call whose one
// argument it is, or right before the argument counter of a call that
// keeps none, with no jump target after the push. False where the push is
// not so.
bool OVSL_FusedCode::addHandOver(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   if (address + 1 >= code.size() || targets[static_cast<size_t>(address) + 1] || !IsVariablePush(At(code, address)))
      return false;
   const OVSL_Instruction &next = At(code, address + 1);
   OVSL_FusedElement element{};
   if (next.m_opCode == OPCODE_RET)
      element.action = FUSED_RETURN_VARIABLE;
   else if (next.m_opCode == OPCODE_CALL && next.m_stackItems == 1 && address > 0 && At(code, address - 1).m_opCode == OPCODE_ARGV)
      element.action = FUSED_PASS_VARIABLE;
   else if (next.m_opCode == OPCODE_ARGV && PlainArgumentsCall(code, targets, address + 1) >= 0)
   {
      element.action = FUSED_PUSH_VARIABLE;
      element.operand.next.address = address + 1;
   }
   else
      return false;
   element.address = address;
   m_entries[static_cast<size_t>(address)] = static_cast<uint32_t>(m_elements.size());
   addElement(element);
   return true;
}

void OVSL_FusedCode::addStep(const StructArray<OVSL_Instruction> &code, int32_t address)
{
   int opcode = At(code, address).m_opCode;
   OVSL_FusedElement element{};
   element.action = FUSED_STEP_VARIABLE;
   element.count = (opcode == OPCODE_INC || opcode == OPCODE_INC_VARREF) ? 1 : -1;
   element.address = address;
   element.operand.next.address = FollowJumps(code, address + 2);
   m_entries[static_cast<size_t>(address)] = static_cast<uint32_t>(m_elements.size());
   addElement(element);
}

// "v = a[i];", "a[i] = b[j];", "a[i] = v;": a step of one element that
// copies a value with its type. The instructions it takes, 0 where none
// starts at the address.
int32_t OVSL_FusedCode::addCopy(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address)
{
   OVSL_FusedElement element{};
   element.address = address;
   int32_t length;
   if (IsElementRead(code, targets, address) && IsDroppingTail(code, targets, address + ELEMENT_READ_LENGTH, false))
   {
      element.action = FUSED_COPY_TO_VARIABLE;
      length = ELEMENT_READ_LENGTH + 1;
   }
   else if (!IsElementPushes(code, targets, address) || address + 2 >= code.size() || targets[static_cast<size_t>(address) + 2])
   {
      return 0;
   }
   else if (IsElementRead(code, targets, address + 2) && IsDroppingTail(code, targets, address + 2 + ELEMENT_READ_LENGTH, true))
   {
      element.action = FUSED_COPY_TO_ELEMENT;
      element.kind = 1;
      length = 2 + ELEMENT_READ_LENGTH + 1;
   }
   else if (IsVariablePush(At(code, address + 2)) && IsDroppingTail(code, targets, address + 3, true))
   {
      element.action = FUSED_COPY_TO_ELEMENT;
      length = 4;
   }
   else
   {
      return 0;
   }
   element.operand.next.address = FollowJumps(code, address + length);
   m_entries[static_cast<size_t>(address)] = static_cast<uint32_t>(m_elements.size());
   addElement(element);
   return length;
}

// "a[j + 1] = b[j];", "a[j + 1] = v;": a run that ends in the pushes of a
// variable container, of a key that a step computes and of an element read
// or a variable, before a store that drops what it stores. The step that
// computes the key ends in the copy; the same step without it starts where
// the plain instructions reach it. The units of the run before the
// container's push, all of them where the run is not so.
size_t OVSL_FusedCode::addKeyedCopy(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets,
                                    const std::vector<int32_t> &units)
{
   size_t count = units.size() - 1;
   int32_t end = units[count];
   if (count < 3 || !IsDroppingTail(code, targets, end, true))
      return count;
   int32_t source = units[count - 1];
   bool fromElement = IsElementRead(code, targets, source);
   if (!fromElement && (end - source != 1 || !IsVariablePush(At(code, source))))
      return count;
   for (size_t first = 1; first + 1 < count; first++)
   {
      bool operates;
      int32_t container = units[first - 1];
      if (units[first] - container != 1 || !IsVariablePush(At(code, container)) ||
          TakenValues(code, m_unitLengths, units[first], source, &operates) != 0 || !operates)
         continue;
      uint32_t plain = static_cast<uint32_t>(m_elements.size());
      addProgram(code, targets, units[first], source, 0, false);
      m_entries[static_cast<size_t>(container)] = static_cast<uint32_t>(m_elements.size());
      addProgram(code, targets, units[first], source, 0, false);
      m_entries[static_cast<size_t>(units[first])] = plain;
      OVSL_FusedElement &element = m_elements.back();
      element.action = FUSED_COPY_TO_KEY;
      element.address = container;
      element.count = static_cast<int16_t>(source - container);
      element.kind = fromElement ? 1 : 0;
      element.operand.next.address = FollowJumps(code, end + 1);
      return first - 1;
   }
   return count;
}

// "pivot = a[(lo + hi) \ 2];": a run that ends in an element read whose key
// a step computes, before an assignment that drops what it assigns. The
// step that computes the key ends in the copy; the same step without it
// starts where the plain instructions reach it. The units of the run before
// the read, all of them where the run is not so.
size_t OVSL_FusedCode::addKeyedRead(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets,
                                    const std::vector<int32_t> &units)
{
   size_t count = units.size() - 1;
   int32_t end = units[count];
   int32_t container = units[count - 1];
   int32_t read = end - 1;
   bool operates;
   if (end - container == 1 || IsElementRead(code, targets, container) || !IsDroppingTail(code, targets, end, false) ||
       TakenValues(code, m_unitLengths, container + 1, read, &operates) != 0 || !operates)
      return count;
   uint32_t plain = static_cast<uint32_t>(m_elements.size());
   addProgram(code, targets, container + 1, read, 0, false);
   m_entries[static_cast<size_t>(container)] = static_cast<uint32_t>(m_elements.size());
   addProgram(code, targets, container + 1, read, 0, false);
   m_entries[static_cast<size_t>(container) + 1] = plain;
   OVSL_FusedElement &element = m_elements.back();
   element.action = FUSED_COPY_KEYED_TO_VARIABLE;
   element.address = container;
   element.count = static_cast<int16_t>(end - container);
   element.operand.next.address = FollowJumps(code, end + 1);
   return count - 1;
}
