// Operators on the data stack. Integer and real operands of the common
// kinds take a short path that gives the same results as the general
// operators and reuses the left operand's cell when nothing else holds it.
#include "ovsl-vm.h"
#include "ovsl-operators.h"

// Carries out operators on the values at the top of the data stack. doBinaryOperation first sorts
// the operands: signed integers go to IntegerShortPath, numbers with an exact real to
// RealShortPath, and a concatenation may extend the left string in place. A result kind of NONE
// sends the operation to OVSLBinaryOperation, with the opcode translated by the function below.
// Operands stay on the stack while they are read and are dropped before a result is pushed or an
// error raised. compareAndBranch uses the same short paths to run a comparison and the jump after
// it in one step.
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

// Signed 64-bit is where the general operators take any mix of int32,
// uint32 and int64.
static inline bool IsSignedDomain(const OVSL_Value *value)
{
   // uint64 stays out because its upper half does not fit: 9223372036854775808 would turn
   // negative.
   return value->isInteger() && value->getDataType() != OVSL_VALUE_UINT64;
}

// Tells how a short path ended and which member of ShortNumber it filled. NONE means it did not
// handle the operation.
enum class ShortResult
{
   NONE,
   INTEGER,
   REAL,
   BOOLEAN,
   DIVIDE_BY_ZERO
};

// Carries no tag of its own: read real only for REAL, and integer for INTEGER and BOOLEAN, where a
// truth value is 0 or 1.
union ShortNumber
{
   int64_t integer;
   double real;
};

// Widens to 64 bits without changing the number, so a uint32 of 4294967295 stays positive. Valid
// only for values that pass IsSignedDomain.
static inline int64_t SignedInteger(const OVSL_Value *value)
{
   switch (value->getDataType())
   {
   case OVSL_VALUE_INT32:
      return value->int32Value();
   case OVSL_VALUE_UINT32:
      return value->uint32Value();
   default:
      return value->int64Value();
   }
}

// Integers of up to 32 bits and reals: every one has an exact real.
static inline bool IsExactReal(const OVSL_Value *value)
{
   int type = value->getDataType();
   // int64 is left out since large ones get rounded: 9007199254740993 has no exact double.
   return type == OVSL_VALUE_REAL || type == OVSL_VALUE_INT32 || type == OVSL_VALUE_UINT32;
}

// Call only after IsExactReal, as the default case takes the value to be a real.
static inline double RealOf(const OVSL_Value *value)
{
   switch (value->getDataType())
   {
   case OVSL_VALUE_INT32:
      return value->int32Value();
   case OVSL_VALUE_UINT32:
      return value->uint32Value();
   default:
      return value->realValue();
   }
}

static inline ShortResult IntegerShortPath(int opcode, int64_t a, int64_t b, int64_t *result)
{
   // Add, subtract, multiply and left shift work on unsigned copies, where overflow wraps by
   // definition; on signed numbers it would be undefined.
   uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
   switch (opcode)
   {
   case OPCODE_IDIV:
   case OPCODE_REM:
      // Tested before dividing, for remainder as well, since an integer division by zero is
      // undefined.
      if (b == 0)
         return ShortResult::DIVIDE_BY_ZERO;
      // The smallest number divided by -1 overflows; it wraps to itself.
      if (b == -1)
         *result = (opcode == OPCODE_REM) ? 0 : static_cast<int64_t>(0 - x);
      else
         *result = (opcode == OPCODE_REM) ? a % b : a / b;
      return ShortResult::INTEGER;
   case OPCODE_BITAND:
      *result = static_cast<int64_t>(x & y);
      return ShortResult::INTEGER;
   case OPCODE_BITOR:
      *result = static_cast<int64_t>(x | y);
      return ShortResult::INTEGER;
   case OPCODE_BITXOR:
      *result = static_cast<int64_t>(x ^ y);
      return ShortResult::INTEGER;
   // Only the low six bits of the count are used, which keeps it within 0 to 63: shifting 1 by 65
   // shifts it by 1 and gives 2.
   case OPCODE_LSHIFT:
      *result = static_cast<int64_t>(x << (static_cast<int32_t>(b) & 63));
      return ShortResult::INTEGER;
   // Works on the signed operand so that the sign is kept: -8 shifted by 1 gives -4.
   case OPCODE_RSHIFT:
      *result = a >> (static_cast<int32_t>(b) & 63);
      return ShortResult::INTEGER;
   case OPCODE_ADD:
      *result = static_cast<int64_t>(x + y);
      return ShortResult::INTEGER;
   case OPCODE_SUB:
      *result = static_cast<int64_t>(x - y);
      return ShortResult::INTEGER;
   case OPCODE_MUL:
      *result = static_cast<int64_t>(x * y);
      return ShortResult::INTEGER;
   case OPCODE_EQ:
      *result = (a == b);
      return ShortResult::BOOLEAN;
   case OPCODE_NE:
      *result = (a != b);
      return ShortResult::BOOLEAN;
   case OPCODE_LT:
      *result = (a < b);
      return ShortResult::BOOLEAN;
   case OPCODE_LE:
      *result = (a <= b);
      return ShortResult::BOOLEAN;
   case OPCODE_GT:
      *result = (a > b);
      return ShortResult::BOOLEAN;
   case OPCODE_GE:
      *result = (a >= b);
      return ShortResult::BOOLEAN;
   // Logical, pattern and concatenation operators are not handled here and go to the general
   // operator.
   default:
      return ShortResult::NONE;
   }
}

// Comparisons follow the general rule that NaN is unordered: only "not
// equal" holds for it, as with the processor's own comparisons.
static inline ShortResult RealShortPath(int opcode, double a, double b, ShortNumber *result)
{
   switch (opcode)
   {
   case OPCODE_ADD:
      result->real = a + b;
      return ShortResult::REAL;
   case OPCODE_SUB:
      result->real = a - b;
      return ShortResult::REAL;
   case OPCODE_MUL:
      result->real = a * b;
      return ShortResult::REAL;
   case OPCODE_DIV:
      result->real = a / b;
      return ShortResult::REAL;
   case OPCODE_EQ:
      result->integer = (a == b);
      return ShortResult::BOOLEAN;
   case OPCODE_NE:
      result->integer = (a != b);
      return ShortResult::BOOLEAN;
   case OPCODE_LT:
      result->integer = (a < b);
      return ShortResult::BOOLEAN;
   case OPCODE_LE:
      result->integer = (a <= b);
      return ShortResult::BOOLEAN;
   case OPCODE_GT:
      result->integer = (a > b);
      return ShortResult::BOOLEAN;
   case OPCODE_GE:
      result->integer = (a >= b);
      return ShortResult::BOOLEAN;
   // Bit operations, shifts, whole division and remainder have no real form here and are left to
   // the general operator.
   default:
      return ShortResult::NONE;
   }
}

// Places a short-path result: in the left operand's cell when the stack
// holds it alone, else in a new cell.
static inline void PlaceResult(OVSL_VM *vm, OVSL_Stack<OVSL_Value *> *stack, OVSL_Value *left, OVSL_Value *right, ShortResult kind,
                               const ShortNumber &number)
{
   stack->drop(2);
   // The right operand goes first. When both slots hold the same cell, as for a value subtracted
   // from itself, this takes its count from 2 to 1 and the cell can be reused below. The result
   // was computed earlier, so overwriting is harmless.
   vm->releaseValue(right);
   if (left->getRefCount() == 1)
   {
      if (kind == ShortResult::INTEGER)
         left->setInt64(number.integer);
      else if (kind == ShortResult::REAL)
         left->setReal(number.real);
      else
         left->set(number.integer != 0);
      stack->push(left);
      return;
   }
   // Others still hold the left cell, so giving up the stack's reference cannot free it.
   left->decRefCount();
   if (kind == ShortResult::INTEGER)
      stack->push(vm->createValue(number.integer));
   else if (kind == ShortResult::REAL)
      stack->push(vm->createValue(number.real));
   else
      stack->push(vm->createValue(number.integer != 0));
}

// Appends to the left operand's own cell when nothing else holds it; the
// general operator would copy it first.
static inline bool ConcatenateInPlace(OVSL_Stack<OVSL_Value *> *stack, OVSL_VM *vm, OVSL_Value *left, OVSL_Value *right)
{
   // A named value is left to the general operator, as is one that is shared or not of string
   // type.
   if (left->getRefCount() != 1 || !left->isStringType() || left->getName() != nullptr)
      return false;
   uint32_t length;
   const wchar_t *text = right->getValueAsString(&length);
   // The text belongs to the right operand, so that one may be released only after the append.
   left->concatenate(text, length);
   stack->drop(2);
   vm->releaseValue(right);
   stack->push(left);
   return true;
}

// Replaces the top two values with one result. On failure both are gone and the position is left
// at -1, which is what execute looks at.
void OVSL_VM::doBinaryOperation(int opcode)
{
   if (!hasValues(2))
      return;
   // The right operand was pushed last and is on top. Both are only looked at here, so the general
   // operator still finds them untouched if the short path declines.
   OVSL_Value *right = m_dataStack.pick(0);
   OVSL_Value *left = m_dataStack.pick(1);

   ShortNumber number;
   ShortResult kind = ShortResult::NONE;
   // DIV is kept from the integer path because it gives a real: 7 / 2 on two int32 values goes to
   // the real path and yields 3.5. With an int64 operand it goes to the general operator.
   if (IsSignedDomain(left) && IsSignedDomain(right) && opcode != OPCODE_DIV)
      kind = IntegerShortPath(opcode, SignedInteger(left), SignedInteger(right), &number.integer);
   else if (IsExactReal(left) && IsExactReal(right))
      kind = RealShortPath(opcode, RealOf(left), RealOf(right), &number);
   else if (opcode == OPCODE_CONCAT && ConcatenateInPlace(&m_dataStack, this, left, right))
      return;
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
   // The operands are released only after this returns, since it reads them; the result is then
   // pushed in their place.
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
   // The slot's address is needed, not just the value, because makePrivate may put a copy there.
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
      // isFalse is evaluated before set releases the old content, so a container is judged while
      // it still exists.
      value->set(value->isFalse());
      break;
   }
   default:
      break;
   }
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
}

// Converts the top value in place. False means the error has been raised.
bool OVSL_VM::castValue(int type)
{
   if (!hasValues(1))
      return false;
   OVSL_Value **slot = &m_dataStack.peek();
   // Nothing to convert, so a shared cell is not copied. For a string target, a value that already
   // answers isString keeps its own type.
   if ((*slot)->getDataType() == type || (type == OVSL_VALUE_STRING && (*slot)->isString()))
      return true;
   if (!makePrivate(slot)->convert(type))
   {
      error(OVSL_ERR_TYPE_CAST);
      return false;
   }
   return true;
}

// Integer and real operands only; anything else goes the general way (false).
bool OVSL_VM::compareAndBranch(const OVSL_Instruction *comparison)
{
   // Too few values is no error here: false leaves the stack alone, and the ordinary comparison
   // will report it.
   if (m_dataStack.size() < 2)
      return false;
   OVSL_Value *right = m_dataStack.pick(0);
   OVSL_Value *left = m_dataStack.pick(1);
   ShortNumber outcome;
   ShortResult kind;
   if (IsSignedDomain(left) && IsSignedDomain(right))
      kind = IntegerShortPath(comparison->m_opCode, SignedInteger(left), SignedInteger(right), &outcome.integer);
   else if (IsExactReal(left) && IsExactReal(right))
      kind = RealShortPath(comparison->m_opCode, RealOf(left), RealOf(right), &outcome);
   else
      return false;
   // Also turns away results that are not truth values, including a division by zero. The operands
   // are still on the stack, so the ordinary way can run the instruction from the start.
   if (kind != ShortResult::BOOLEAN)
      return false;
   m_dataStack.drop(2);
   releaseValue(right);
   releaseValue(left);
   // The instruction after the comparison must be the JZ or JNZ that consumes its result.
   const OVSL_Instruction &branch = comparison[1];
   // For 3 < 5 the outcome is 1: JNZ jumps, while JZ compares true with false and falls through.
   bool jump = (outcome.integer != 0) == (branch.m_opCode == OPCODE_JNZ);
   // m_cp must still be at the comparison, since adding 2 passes both the comparison and the
   // branch.
   m_cp = jump ? static_cast<int32_t>(branch.m_operand.m_addr) : m_cp + 2;
   return true;
}
