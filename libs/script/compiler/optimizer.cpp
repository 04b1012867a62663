// The compiler's peephole passes. Each pass runs once, in the order of
// OVSLOptimizeCode. Passes that drop instructions first mark them and then
// compact the code in one sweep that moves every code address along.
#include <ovsl-optimizer.h>
#include <cinttypes>
#include <vector>

namespace
{
using Code = StructArray<OVSL_Instruction>;
using Functions = StructArray<OVSL_Function>;

OVSL_Instruction &At(Code *code, int index)
{
   return *code->get(index);
}

void ReleaseOperand(const OVSL_Instruction &instruction, OVSL_ValueManager *owner)
{
   switch (OVSLGetOperandKind(instruction.m_opCode))
   {
   case OPERAND_CONSTANT:
      owner->releaseValue(instruction.m_operand.m_constant);
      break;
   case OPERAND_IDENTIFIER:
      owner->destroyIdentifier(instruction.m_operand.m_identifier);
      break;
   default:
      break;
   }
}

// The last instruction of the code is never dropped (the passes check it
// before they change anything), so code always ends where it ended.
bool MayDrop(const Code *code, int index)
{
   return index < code->size() - 1;
}

// Drops the marked instructions. An address that named a dropped instruction
// names the instruction that now follows it, so the passes only drop an
// instruction that is no jump target or whose follower does the same work.
void RemoveMarked(Code *code, Functions *functions, const std::vector<bool> &removed, OVSL_ValueManager *owner)
{
   int size = code->size();

   // newAddress[a]: instructions kept before a, that is the new address of
   // the first kept instruction at or after a.
   std::vector<uint32_t> newAddress(static_cast<size_t>(size) + 1);
   uint32_t kept = 0;
   for (int i = 0; i < size; i++)
   {
      newAddress[static_cast<size_t>(i)] = kept;
      if (!removed[static_cast<size_t>(i)])
         kept++;
   }
   newAddress[static_cast<size_t>(size)] = kept;
   uint32_t removedCount = static_cast<uint32_t>(size) - kept;
   auto move = [&](uint32_t addr) { return (addr < static_cast<uint32_t>(size)) ? newAddress[addr] : addr - removedCount; };

   Code compacted(size, 256);
   for (int i = 0; i < size; i++)
   {
      OVSL_Instruction instruction = At(code, i);
      if (removed[static_cast<size_t>(i)])
      {
         ReleaseOperand(instruction, owner);
         continue;
      }
      if (OVSLGetOperandKind(instruction.m_opCode) == OPERAND_ADDRESS)
         instruction.m_operand.m_addr = move(instruction.m_operand.m_addr);
      if (instruction.m_secondOperand >= 0)
         instruction.m_secondOperand = static_cast<int32_t>(move(static_cast<uint32_t>(instruction.m_secondOperand)));
      if ((instruction.m_opCode == OPCODE_PUSHCP) && (instruction.m_stackItems > 0))
      {
         uint32_t target = static_cast<uint32_t>(i + instruction.m_stackItems);
         instruction.m_stackItems = static_cast<int16_t>(move(target) - newAddress[static_cast<size_t>(i)]);
      }
      compacted.add(instruction);
   }
   for (OVSL_Function &function : *functions)
      function.m_addr = move(function.m_addr);
   *code = std::move(compacted);
}

bool IsFoldableConstant(const OVSL_Value *value)
{
   int type = value->getDataType();
   return (type == OVSL_VALUE_REAL) || (type == OVSL_VALUE_INT32) || (type == OVSL_VALUE_INT64);
}

// A literal push prints and behaves like the constant only when the
// constant's text is its plain decimal number ("007" stays a constant).
bool ToLiteralPush(OVSL_Instruction *instruction, OVSL_ValueManager *owner)
{
   OVSL_Value *value = instruction->m_operand.m_constant;
   char plain[32];
   int16_t opcode;
   switch (value->getDataType())
   {
   case OVSL_VALUE_NULL:
      opcode = OPCODE_PUSH_NULL;
      break;
   case OVSL_VALUE_BOOLEAN:
      opcode = value->isTrue() ? OPCODE_PUSH_TRUE : OPCODE_PUSH_FALSE;
      break;
   case OVSL_VALUE_INT32:
      snprintf(plain, sizeof(plain), "%d", value->int32Value());
      opcode = OPCODE_PUSH_INT32;
      break;
   case OVSL_VALUE_UINT32:
      snprintf(plain, sizeof(plain), "%u", value->uint32Value());
      opcode = OPCODE_PUSH_UINT32;
      break;
   case OVSL_VALUE_INT64:
      snprintf(plain, sizeof(plain), "%" PRId64, value->int64Value());
      opcode = OPCODE_PUSH_INT64;
      break;
   case OVSL_VALUE_UINT64:
      snprintf(plain, sizeof(plain), "%" PRIu64, value->uint64Value());
      opcode = OPCODE_PUSH_UINT64;
      break;
   default:
      return false;
   }
   if (value->isInteger())
   {
      if (strcmp(value->getValueAsMBString(), plain) != 0)
         return false;
      instruction->m_operand.m_valueUInt64 = 0;
      if (opcode == OPCODE_PUSH_INT64 || opcode == OPCODE_PUSH_UINT64)
         instruction->m_operand.m_valueUInt64 = value->uint64Value();
      else
         instruction->m_operand.m_valueUInt32 = value->uint32Value();
   }
   instruction->m_opCode = opcode;
   owner->releaseValue(value);
   return true;
}

// Pass 1: -constant folds into the constant, then constants that have a
// literal form become literal pushes.
void FoldConstantPushes(Code *code, Functions *functions, OVSL_ValueManager *owner)
{
   std::vector<bool> targets = OVSLFindJumpTargets(*code, *functions);
   std::vector<bool> removed(static_cast<size_t>(code->size()), false);
   for (int i = 0; i < code->size(); i++)
   {
      OVSL_Instruction &instruction = At(code, i);
      if (instruction.m_opCode != OPCODE_PUSH_CONSTANT)
         continue;
      int next = i + 1;
      while (MayDrop(code, next) && (At(code, next).m_opCode == OPCODE_NEG) && !targets[static_cast<size_t>(next)] &&
             IsFoldableConstant(instruction.m_operand.m_constant))
      {
         instruction.m_operand.m_constant->negate();
         removed[static_cast<size_t>(next)] = true;
         next++;
      }
      ToLiteralPush(&instruction, owner);
   }
   RemoveMarked(code, functions, removed, owner);
}

// Pass 2.
void EndJumpsBecomeReturns(Code *code)
{
   auto size = static_cast<uint32_t>(code->size());
   for (OVSL_Instruction &instruction : *code)
   {
      if ((instruction.m_opCode == OPCODE_JMP) && (instruction.m_operand.m_addr >= size))
         instruction.m_opCode = OPCODE_NRET;
   }
}

bool IsJump(const Code *code, uint32_t addr, int16_t opcode)
{
   const OVSL_Instruction *instruction = code->get(static_cast<int>(addr));
   return (instruction != nullptr) && (instruction->m_opCode == opcode);
}

// Pass 3: after "a or b" has jumped with a true value, an "and" test that
// would jump on false is known to fall through, and the other way round.
void SkipOppositeTests(Code *code)
{
   for (OVSL_Instruction &instruction : *code)
   {
      if (((instruction.m_opCode == OPCODE_JNZP) && IsJump(code, instruction.m_operand.m_addr, OPCODE_JZP)) ||
          ((instruction.m_opCode == OPCODE_JZP) && IsJump(code, instruction.m_operand.m_addr, OPCODE_JNZP)))
         instruction.m_operand.m_addr++;
   }
}

// Pass 4. A chain is followed at most once around the code, so a loop of
// jumps ends the walk instead of hanging it.
void ThreadJumps(Code *code)
{
   for (OVSL_Instruction &instruction : *code)
   {
      int16_t opcode = instruction.m_opCode;
      bool keeps = (opcode == OPCODE_JZP) || (opcode == OPCODE_JNZP);
      if (!keeps && (opcode != OPCODE_JMP) && (opcode != OPCODE_JZ) && (opcode != OPCODE_JNZ))
         continue;
      uint32_t addr = instruction.m_operand.m_addr;
      for (int steps = 0; steps < code->size(); steps++)
      {
         const OVSL_Instruction *target = code->get(static_cast<int>(addr));
         if ((target == nullptr) || ((target->m_opCode != OPCODE_JMP) && (!keeps || (target->m_opCode != opcode))))
            break;
         addr = target->m_operand.m_addr;
      }
      instruction.m_operand.m_addr = addr;
   }
}

// Pass 5. A jump to the next instruction does nothing, so an address that
// named it may name the next instruction instead: the one drop that is safe
// for a jump target.
void RemoveJumpsToNext(Code *code, Functions *functions, OVSL_ValueManager *owner)
{
   std::vector<bool> removed(static_cast<size_t>(code->size()), false);
   for (int i = 0; i < code->size(); i++)
   {
      const OVSL_Instruction &instruction = At(code, i);
      int16_t opcode = instruction.m_opCode;
      if (((opcode == OPCODE_JMP) || (opcode == OPCODE_JZP) || (opcode == OPCODE_JNZP)) &&
          (instruction.m_operand.m_addr == static_cast<uint32_t>(i + 1)) && MayDrop(code, i))
         removed[static_cast<size_t>(i)] = true;
   }
   RemoveMarked(code, functions, removed, owner);
}

// Pass 6: store, then pop the stored value, becomes a store that pops. Not
// when the pop is a jump target: code arriving there still needs it.
void MergeStoreAndPop(Code *code, Functions *functions, OVSL_ValueManager *owner)
{
   std::vector<bool> targets = OVSLFindJumpTargets(*code, *functions);
   std::vector<bool> removed(static_cast<size_t>(code->size()), false);
   for (int i = 0; i + 1 < code->size(); i++)
   {
      OVSL_Instruction &store = At(code, i);
      const OVSL_Instruction &pop = At(code, i + 1);
      bool isStore = (store.m_opCode == OPCODE_SET) || (store.m_opCode == OPCODE_ESET) || (store.m_opCode == OPCODE_CONCAT_ASSIGN);
      if (isStore && (store.m_stackItems == 0) && (pop.m_opCode == OPCODE_POP) && (pop.m_stackItems == 1) &&
          !targets[static_cast<size_t>(i + 1)] && MayDrop(code, i + 1))
      {
         store.m_stackItems = 1;
         removed[static_cast<size_t>(i + 1)] = true;
         i++;
      }
   }
   RemoveMarked(code, functions, removed, owner);
}

bool IsSimplePush(int16_t opcode)
{
   return (opcode == OPCODE_PUSH_CONSTANT) || (opcode == OPCODE_PUSH_VARIABLE) || (opcode == OPCODE_PUSH_CONSTREF) ||
          ((opcode >= OPCODE_PUSH_INT32) && (opcode <= OPCODE_PUSH_NULL));
}

bool ReadsVariable(const OVSL_Instruction &push, const OVSL_Identifier &name)
{
   return (push.m_opCode == OPCODE_PUSH_VARIABLE) && push.m_operand.m_identifier->equals(name);
}

// Pass 7: "x = x .. a .. b" appends to x in place. Only the first push of
// the sequence may be a jump target: after it is dropped, the address names
// the first appended operand, which starts the same work.
void ConcatenateInPlace(Code *code, Functions *functions, OVSL_ValueManager *owner)
{
   std::vector<bool> targets = OVSLFindJumpTargets(*code, *functions);
   std::vector<bool> removed(static_cast<size_t>(code->size()), false);
   for (int start = 0; start < code->size(); start++)
   {
      const OVSL_Instruction &first = At(code, start);
      if (first.m_opCode != OPCODE_PUSH_VARIABLE)
         continue;
      const OVSL_Identifier &name = *first.m_operand.m_identifier;

      int pairs = 0;
      bool readsTarget = false;
      int i = start + 1;
      while (i + 1 < code->size() && IsSimplePush(At(code, i).m_opCode) && (At(code, i + 1).m_opCode == OPCODE_CONCAT) &&
             !targets[static_cast<size_t>(i)] && !targets[static_cast<size_t>(i + 1)])
      {
         readsTarget = readsTarget || ReadsVariable(At(code, i), name);
         pairs++;
         i += 2;
      }
      const OVSL_Instruction *set = code->get(i);
      bool reached = (pairs > 0) && (set != nullptr) && (set->m_opCode == OPCODE_SET) && (set->m_stackItems == 1) &&
                     set->m_operand.m_identifier->equals(name) && !targets[static_cast<size_t>(i)] && MayDrop(code, i);
      if (!reached || ((pairs > 1) && readsTarget))
         continue;

      for (int pair = start + 1; pair < i; pair += 2)
      {
         OVSL_Instruction &concat = At(code, pair + 1);
         concat.m_opCode = OPCODE_CONCAT_ASSIGN;
         concat.m_stackItems = 1;
         concat.m_operand.m_identifier = owner->createIdentifier(name);
      }
      removed[static_cast<size_t>(start)] = true;
      removed[static_cast<size_t>(i)] = true;
      start = i;
   }
   RemoveMarked(code, functions, removed, owner);
}
} // namespace

void OVSLOptimizeCode(Code *code, Functions *functions, OVSL_ValueManager *owner)
{
   FoldConstantPushes(code, functions, owner);
   EndJumpsBecomeReturns(code);
   SkipOppositeTests(code);
   ThreadJumps(code);
   RemoveJumpsToNext(code, functions, owner);
   MergeStoreAndPop(code, functions, owner);
   ConcatenateInPlace(code, functions, owner);
}
