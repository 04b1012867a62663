// The short path of the operators for integers and reals of the common
// kinds, equality with null and "and"/"or" of booleans: the same results as
// the general operators, without their type dispatch, and in an operand's
// own cell when nothing else holds it. Used by the instruction loop directly
// and by the operator instructions.
#pragma once

#include "ovsl-vm.h"
#include "value-numbers.h"

// Signed 64-bit is where the general operators take any mix of int32,
// uint32 and int64.
[[gnu::always_inline]] static inline bool IsSignedDomain(const OVSL_Value *value)
{
   return value->isInteger() && value->getDataType() != OVSL_VALUE_UINT64;
}

// The operators with a short path, for per-operator tables.
#define SHORT_OPERATORS(X)                                                                                                                 \
   X(OPCODE_ADD)                                                                                                                           \
   X(OPCODE_SUB)                                                                                                                           \
   X(OPCODE_MUL)                                                                                                                           \
   X(OPCODE_DIV)                                                                                                                           \
   X(OPCODE_IDIV)                                                                                                                          \
   X(OPCODE_REM)                                                                                                                           \
   X(OPCODE_BITAND)                                                                                                                        \
   X(OPCODE_BITOR)                                                                                                                         \
   X(OPCODE_BITXOR)                                                                                                                        \
   X(OPCODE_LSHIFT)                                                                                                                        \
   X(OPCODE_RSHIFT)                                                                                                                        \
   X(OPCODE_EQ)                                                                                                                            \
   X(OPCODE_NE)                                                                                                                            \
   X(OPCODE_LT)                                                                                                                            \
   X(OPCODE_LE)                                                                                                                            \
   X(OPCODE_GT)                                                                                                                            \
   X(OPCODE_GE)                                                                                                                            \
   X(OPCODE_AND)                                                                                                                           \
   X(OPCODE_OR)

[[gnu::always_inline]] static inline bool IsShortOperator(int opcode)
{
   switch (opcode)
   {
#define SHORT_OPERATOR_CASE(operation) case operation:
      SHORT_OPERATORS(SHORT_OPERATOR_CASE)
#undef SHORT_OPERATOR_CASE
      return true;
   default:
      return false;
   }
}

enum class ShortResult
{
   NONE,
   INTEGER,
   REAL,
   BOOLEAN,
   DIVIDE_BY_ZERO
};

union ShortNumber
{
   int64_t integer;
   double real;
};

[[gnu::always_inline]] static inline int64_t SignedInteger(const OVSL_Value *value)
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

// Numbers with an exact real: reals, integers of up to 32 bits, and 64-bit
// integers up to 2^53 in magnitude (beyond that the general operators
// refuse the conversion).
[[gnu::always_inline]] static inline bool HasExactReal(const OVSL_Value *value)
{
   switch (value->getDataType())
   {
   case OVSL_VALUE_REAL:
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_UINT32:
      return true;
   case OVSL_VALUE_INT64:
      return value->int64Value() >= -OVSL_MAX_EXACT_REAL_INTEGER && value->int64Value() <= OVSL_MAX_EXACT_REAL_INTEGER;
   case OVSL_VALUE_UINT64:
      return value->uint64Value() <= static_cast<uint64_t>(OVSL_MAX_EXACT_REAL_INTEGER);
   default:
      return false;
   }
}

[[gnu::always_inline]] static inline double RealOf(const OVSL_Value *value)
{
   switch (value->getDataType())
   {
   case OVSL_VALUE_INT32:
      return value->int32Value();
   case OVSL_VALUE_UINT32:
      return value->uint32Value();
   case OVSL_VALUE_INT64:
      return static_cast<double>(value->int64Value());
   case OVSL_VALUE_UINT64:
      return static_cast<double>(value->uint64Value());
   default:
      return value->realValue();
   }
}

// The integer divisions, whose short path tests its divisor for 0 and -1.
[[gnu::always_inline]] static inline bool IsIntegerDivision(int opcode)
{
   return opcode == OPCODE_IDIV || opcode == OPCODE_REM;
}

[[gnu::always_inline]] static inline ShortResult IntegerShortPath(int opcode, int64_t a, int64_t b, int64_t *result)
{
   uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
   switch (opcode)
   {
   case OPCODE_IDIV:
   case OPCODE_REM:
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
   case OPCODE_LSHIFT:
      *result = static_cast<int64_t>(x << (static_cast<int32_t>(b) & 63));
      return ShortResult::INTEGER;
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
   default:
      return ShortResult::NONE;
   }
}

// Comparisons follow the general rule that NaN is unordered: only "not
// equal" holds for it, as with the processor's own comparisons.
[[gnu::always_inline]] static inline ShortResult RealShortPath(int opcode, double a, double b, ShortNumber *result)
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
   default:
      return ShortResult::NONE;
   }
}

[[gnu::always_inline]] static inline bool IsRealOperand(const OVSL_Value *value)
{
   return value->isReal();
}

[[gnu::always_inline]] static inline bool IsNullOperand(const OVSL_Value *value)
{
   return value->isNull();
}

[[gnu::always_inline]] static inline bool IsBooleanOperand(const OVSL_Value *value)
{
   return value->isBoolean();
}

// The truth of a boolean operand.
[[gnu::always_inline]] static inline bool BooleanOf(const OVSL_Value *value)
{
   return value->int32Value() != 0;
}

// A number or boolean without a cell: a number of the code, a value read
// from its cell, or a result that the next operator takes at once. The same
// results as a cell holding it (an integer as an int64 cell, where int32,
// uint32 and int64 give the same).
struct ShortValue
{
   ShortResult kind; // INTEGER, REAL or BOOLEAN
   ShortNumber number;
};

// The value of a cell of the kinds a short value holds; of kind NONE for
// others (null, uint64 beyond the signed domain, texts, containers...).
[[gnu::always_inline]] static inline ShortValue ShortValueOf(const OVSL_Value *value)
{
   ShortValue result;
   // Integers that scripts compute are int64 cells: tested alone, they take
   // a branch the processor predicts instead of the switch's jump table.
   if (value->getDataType() == OVSL_VALUE_INT64) [[likely]]
   {
      result.kind = ShortResult::INTEGER;
      result.number.integer = value->int64Value();
      return result;
   }
   switch (value->getDataType())
   {
   case OVSL_VALUE_INT32:
      result.kind = ShortResult::INTEGER;
      result.number.integer = value->int32Value();
      break;
   case OVSL_VALUE_INT64:
      result.kind = ShortResult::INTEGER;
      result.number.integer = value->int64Value();
      break;
   case OVSL_VALUE_UINT32:
      result.kind = ShortResult::INTEGER;
      result.number.integer = value->uint32Value();
      break;
   case OVSL_VALUE_REAL:
      result.kind = ShortResult::REAL;
      result.number.real = value->realValue();
      break;
   case OVSL_VALUE_BOOLEAN:
      result.kind = ShortResult::BOOLEAN;
      result.number.integer = (value->int32Value() != 0);
      break;
   default:
      result.kind = ShortResult::NONE;
      result.number.integer = 0;
      break;
   }
   return result;
}

[[gnu::always_inline]] static inline bool IsSignedDomain(const ShortValue &operand)
{
   return operand.kind == ShortResult::INTEGER;
}

[[gnu::always_inline]] static inline int64_t SignedInteger(const ShortValue &operand)
{
   return operand.number.integer;
}

[[gnu::always_inline]] static inline bool HasExactReal(const ShortValue &operand)
{
   if (operand.kind == ShortResult::REAL)
      return true;
   return operand.kind == ShortResult::INTEGER && operand.number.integer >= -OVSL_MAX_EXACT_REAL_INTEGER &&
          operand.number.integer <= OVSL_MAX_EXACT_REAL_INTEGER;
}

[[gnu::always_inline]] static inline double RealOf(const ShortValue &operand)
{
   return (operand.kind == ShortResult::REAL) ? operand.number.real : static_cast<double>(operand.number.integer);
}

[[gnu::always_inline]] static inline bool IsRealOperand(const ShortValue &operand)
{
   return operand.kind == ShortResult::REAL;
}

[[gnu::always_inline]] static inline bool IsNullOperand(const ShortValue &)
{
   return false;
}

[[gnu::always_inline]] static inline bool IsBooleanOperand(const ShortValue &operand)
{
   return operand.kind == ShortResult::BOOLEAN;
}

[[gnu::always_inline]] static inline bool BooleanOf(const ShortValue &operand)
{
   return operand.number.integer != 0;
}

// Operands and operations with a short path: integers of the signed domain
// (anything but real division), numbers with an exact real where the
// general operators compute in reals (division, or a real operand),
// equality with null, and "and" and "or" of two booleans. NONE for
// everything else.
template <typename Left, typename Right>
[[gnu::always_inline]] static inline ShortResult ShortOperation(int opcode, Left left, Right right, ShortNumber *number)
{
   if (IsSignedDomain(left) && IsSignedDomain(right) && opcode != OPCODE_DIV)
      return IntegerShortPath(opcode, SignedInteger(left), SignedInteger(right), &number->integer);
   if ((opcode == OPCODE_DIV || IsRealOperand(left) || IsRealOperand(right)) && HasExactReal(left) && HasExactReal(right))
      return RealShortPath(opcode, RealOf(left), RealOf(right), number);
   if ((opcode == OPCODE_EQ || opcode == OPCODE_NE) && (IsNullOperand(left) || IsNullOperand(right)))
   {
      number->integer = ((IsNullOperand(left) && IsNullOperand(right)) == (opcode == OPCODE_EQ));
      return ShortResult::BOOLEAN;
   }
   if ((opcode == OPCODE_AND || opcode == OPCODE_OR) && IsBooleanOperand(left) && IsBooleanOperand(right))
   {
      number->integer = (opcode == OPCODE_AND) ? (BooleanOf(left) && BooleanOf(right)) : (BooleanOf(left) || BooleanOf(right));
      return ShortResult::BOOLEAN;
   }
   return ShortResult::NONE;
}

// A cell its one holder (the stack, a variable) holds alone, with nothing
// beside its number that a result put into it would inherit.
[[gnu::always_inline]] static inline bool IsPrivateNumber(const OVSL_Value *value)
{
   return value->getRefCount() == 1 && value->isNumeric() && value->getName() == nullptr;
}

[[gnu::always_inline]] static inline void StoreResult(OVSL_Value *cell, ShortResult kind, const ShortNumber &number)
{
   if (kind == ShortResult::INTEGER)
      cell->setInt64(number.integer);
   else if (kind == ShortResult::REAL)
      cell->setReal(number.real);
   else
      cell->set(number.integer != 0);
}

static inline OVSL_Value *NewResultCell(OVSL_VM *vm, ShortResult kind, const ShortNumber &number)
{
   if (kind == ShortResult::INTEGER)
      return vm->createValue(number.integer);
   if (kind == ShortResult::REAL)
      return vm->createValue(number.real);
   return vm->createValue(number.integer != 0);
}

// Places a short-path result: in an operand's cell when the stack holds it
// alone, else in a new cell.
[[gnu::always_inline]] static inline void PlaceResult(OVSL_VM *vm, OVSL_Stack<OVSL_Value *> *stack, OVSL_Value *left, OVSL_Value *right, ShortResult kind,
                               const ShortNumber &number)
{
   stack->drop(2);
   OVSL_Value *cell;
   if (left->getRefCount() == 1 && left->isNumeric())
   {
      vm->releaseValue(right);
      cell = left;
   }
   else if (IsPrivateNumber(right))
   {
      vm->releaseValue(left);
      cell = right;
   }
   else
   {
      vm->releaseValue(right);
      vm->releaseValue(left);
      stack->push(NewResultCell(vm, kind, number));
      return;
   }
   StoreResult(cell, kind, number);
   stack->push(cell);
}

// Replaces the two topmost values by the result; false (nothing changed)
// when the operands or the operation have no short path, or the result would
// be an error.
[[gnu::always_inline]] static inline bool ShortBinaryOperation(OVSL_VM *vm, OVSL_Stack<OVSL_Value *> *stack, int opcode)
{
   if (stack->size() < 2)
      return false;
   OVSL_Value *right = stack->pick(0);
   OVSL_Value *left = stack->pick(1);
   ShortNumber number;
   ShortResult kind = ShortOperation(opcode, left, right, &number);
   if (kind == ShortResult::NONE || kind == ShortResult::DIVIDE_BY_ZERO)
      return false;
   PlaceResult(vm, stack, left, right, kind, number);
   return true;
}
