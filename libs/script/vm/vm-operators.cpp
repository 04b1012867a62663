// Operators on the data stack. Integer and real operands of the common
// kinds take a short path that gives the same results as the general
// operators and reuses an operand's cell when nothing else holds it.
#include "ovsl-vm.h"
#include "ovsl-operators.h"
#include "vm-short-operators.h"
#include "value-numbers.h"
#include <new>

static OVSL_Operation BinaryOperation(int opcode)
{
   switch (opcode)
   {
   case OPCODE_ADD:
      return OVSL_Operation::ADD;
   case OPCODE_SUB:
      return OVSL_Operation::SUB;
   case OPCODE_MUL:
      return OVSL_Operation::MUL;
   case OPCODE_DIV:
      return OVSL_Operation::DIV;
   case OPCODE_IDIV:
      return OVSL_Operation::IDIV;
   case OPCODE_REM:
      return OVSL_Operation::REM;
   case OPCODE_EQ:
      return OVSL_Operation::EQ;
   case OPCODE_NE:
      return OVSL_Operation::NE;
   case OPCODE_LT:
      return OVSL_Operation::LT;
   case OPCODE_LE:
      return OVSL_Operation::LE;
   case OPCODE_GT:
      return OVSL_Operation::GT;
   case OPCODE_GE:
      return OVSL_Operation::GE;
   case OPCODE_BITAND:
      return OVSL_Operation::BITAND;
   case OPCODE_BITOR:
      return OVSL_Operation::BITOR;
   case OPCODE_BITXOR:
      return OVSL_Operation::BITXOR;
   case OPCODE_AND:
      return OVSL_Operation::AND;
   case OPCODE_OR:
      return OVSL_Operation::OR;
   case OPCODE_LSHIFT:
      return OVSL_Operation::LSHIFT;
   case OPCODE_RSHIFT:
      return OVSL_Operation::RSHIFT;
   case OPCODE_CONCAT:
      return OVSL_Operation::CONCAT;
   case OPCODE_LIKE:
      return OVSL_Operation::LIKE;
   case OPCODE_ILIKE:
      return OVSL_Operation::ILIKE;
   case OPCODE_IN:
      return OVSL_Operation::IN;
   default:
      return OVSL_Operation::HASBITS;
   }
}

// The text of a right operand: an integer that keeps no text of its own is
// written into the buffer (OVSL_INTEGER_TEXT_SIZE characters) and its cell
// stays as it is, so that the loop counter of "k" .. i gets no text that
// its next step must drop again.
static inline const wchar_t *AppendedText(OVSL_Value *right, wchar_t *buffer, uint32_t *length)
{
   if (right->isInteger() && right->isPayloadOnly())
   {
      *length = static_cast<uint32_t>(right->formatInteger(buffer));
      return buffer;
   }
   return right->getValueAsString(length);
}

// Joined texts that fit a short buffer ("k" .. i) make their string at
// once, the type its text reads as found once; longer ones grow the left
// one's copy.
static constexpr size_t SHORT_JOIN_SIZE = 64;

static OVSL_Value *NewJoinedString(OVSL_VM *vm, const wchar_t *left, uint32_t leftLength, const wchar_t *right, uint32_t rightLength)
{
   if (static_cast<size_t>(leftLength) + rightLength <= SHORT_JOIN_SIZE)
   {
      wchar_t joined[SHORT_JOIN_SIZE];
      wmemcpy(joined, left, leftLength);
      wmemcpy(joined + leftLength, right, rightLength);
      return vm->createValue(joined, static_cast<size_t>(leftLength) + rightLength);
   }
   OVSL_Value *result = vm->createValue(left, static_cast<size_t>(leftLength));
   try
   {
      result->concatenate(right, rightLength);
   }
   catch (const std::bad_alloc &)
   {
      vm->destroyValue(result);
      throw;
   }
   return result;
}

// A string and what follows it: appended in the left operand's own cell
// when nothing else holds it, else in a new string of the left one's text,
// as the general operator makes it, without its detour through a copy of
// the whole cell. False for a left operand of another kind or with a name.
static inline bool ConcatenateToString(OVSL_Stack<OVSL_Value *> *stack, OVSL_VM *vm, OVSL_Value *left, OVSL_Value *right)
{
   if (!left->isStringType() || left->getName() != nullptr)
      return false;
   wchar_t buffer[OVSL_INTEGER_TEXT_SIZE];
   uint32_t length;
   const wchar_t *text = AppendedText(right, buffer, &length);
   if (left->getRefCount() == 1)
   {
      left->concatenate(text, length);
      stack->drop(2);
      vm->releaseValue(right);
      stack->push(left);
      return true;
   }
   uint32_t leftLength;
   const wchar_t *leftText = left->getValueAsString(&leftLength);
   OVSL_Value *result = NewJoinedString(vm, leftText, leftLength, text, length);
   stack->drop(2);
   vm->releaseValue(right);
   vm->releaseValue(left);
   stack->push(result);
   return true;
}

void OVSL_VM::doBinaryOperation(int opcode)
{
   if (!hasValues(2))
      return;
   OVSL_Value *right = m_dataStack.pick(0);
   OVSL_Value *left = m_dataStack.pick(1);

   if (opcode == OPCODE_CONCAT && ConcatenateToString(&m_dataStack, this, left, right))
      return;
   ShortNumber number;
   ShortResult kind = ShortOperation(opcode, left, right, &number);
   if (kind == ShortResult::DIVIDE_BY_ZERO)
   {
      m_dataStack.drop(2);
      releaseValue(right);
      releaseValue(left);
      error(OVSL_ERR_DIVIDE_BY_ZERO);
      return;
   }
   if (kind != ShortResult::NONE)
   {
      PlaceResult(this, &m_dataStack, left, right, kind, number);
      return;
   }

   OVSL_Value *result = nullptr;
   int rc = OVSLBinaryOperation(this, BinaryOperation(opcode), left, right, &result);
   m_dataStack.drop(2);
   releaseValue(right);
   releaseValue(left);
   if (rc != OVSL_ERR_SUCCESS)
   {
      error(rc);
      return;
   }
   m_dataStack.push(result);
}

void OVSL_VM::doUnaryOperation(int opcode)
{
   if (!hasValues(1))
      return;
   OVSL_Value **slot = &m_dataStack.peek();
   int rc = OVSL_ERR_SUCCESS;
   switch (opcode)
   {
   case OPCODE_NEG:
      rc = OVSLNegate(makePrivate(slot));
      break;
   case OPCODE_BITNOT:
      rc = OVSLBitNot(makePrivate(slot));
      break;
   case OPCODE_NOT:
   {
      OVSL_Value *value = makePrivate(slot);
      value->set(value->isFalse());
      break;
   }
   default:
      break;
   }
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
}

bool OVSL_VM::castValue(int type)
{
   if (!hasValues(1))
      return false;
   OVSL_Value **slot = &m_dataStack.peek();
   if ((*slot)->getDataType() == type || (type == OVSL_VALUE_STRING && (*slot)->isString()))
      return true;
   if (!makePrivate(slot)->convert(type))
   {
      error(OVSL_ERR_TYPE_CAST);
      return false;
   }
   return true;
}
