// Arithmetic on numeric values in place. Integers wrap around in two's
// complement (computed unsigned, where overflow is defined); 32-bit integers
// widen to int64 where the operation asks for it.
#include "ovsl-value.h"

// Changes the number held in m_value according to m_type, after first dropping the text that
// described the old number. The unary operations turn 32-bit integers into int64, so their results
// fit; the binary ones keep the type of the left operand. They read both payloads by that type, so
// the caller must bring the operands to a common type beforehand. Integer work goes through
// helpers that see only raw payloads and a type code, while reals are handled in the methods
// themselves.
void OVSL_Value::increment()
{
   invalidateText();
   switch (m_type)
   {
   case OVSL_VALUE_REAL:
      m_value.real += 1.0;
      break;
   case OVSL_VALUE_INT32:
      m_type = OVSL_VALUE_INT64;
      // The old payload is read before the wider one is stored over it. Thus 2147483647 becomes
      // 2147483648 rather than wrapping.
      m_value.int64 = static_cast<int64_t>(m_value.int32) + 1;
      break;
   case OVSL_VALUE_UINT32:
      m_type = OVSL_VALUE_INT64;
      m_value.int64 = static_cast<int64_t>(m_value.uint32) + 1;
      break;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      // Counting through the unsigned member is defined for both types: the largest int64 wraps to
      // the smallest, and the largest uint64 to 0.
      m_value.uint64++;
      break;
   }
}

void OVSL_Value::decrement()
{
   invalidateText();
   switch (m_type)
   {
   case OVSL_VALUE_REAL:
      m_value.real -= 1.0;
      break;
   case OVSL_VALUE_INT32:
      m_type = OVSL_VALUE_INT64;
      m_value.int64 = static_cast<int64_t>(m_value.int32) - 1;
      break;
   case OVSL_VALUE_UINT32:
      m_type = OVSL_VALUE_INT64;
      // An unsigned 0 becomes -1, which is why the result is signed.
      m_value.int64 = static_cast<int64_t>(m_value.uint32) - 1;
      break;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      m_value.uint64--;
      break;
   }
}

void OVSL_Value::negate()
{
   invalidateText();
   switch (m_type)
   {
   case OVSL_VALUE_REAL:
      m_value.real = -m_value.real;
      break;
   case OVSL_VALUE_INT32:
      // Widening comes before the sign change, since 2147483648, the negation of the smallest
      // int32, fits only in int64.
      m_value.int64 = -static_cast<int64_t>(m_value.int32);
      m_type = OVSL_VALUE_INT64;
      break;
   case OVSL_VALUE_UINT32:
      m_value.int64 = -static_cast<int64_t>(m_value.uint32);
      m_type = OVSL_VALUE_INT64;
      break;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      // Subtracting from 0 in unsigned arithmetic gives the two's complement. A uint64 of 5
      // becomes -5 once the type is int64, and the smallest int64 stays as it is.
      m_value.uint64 = 0 - m_value.uint64;
      m_type = OVSL_VALUE_INT64;
      break;
   }
}

void OVSL_Value::bitNot()
{
   invalidateText();
   switch (m_type)
   {
   case OVSL_VALUE_INT32:
      // Widening first sets the upper bits as well: an int32 of 0 gives -1, and a uint32 of
      // 4294967295 gives -4294967296. The 64-bit types below keep their type.
      m_value.int64 = ~static_cast<int64_t>(m_value.int32);
      m_type = OVSL_VALUE_INT64;
      break;
   case OVSL_VALUE_UINT32:
      m_value.int64 = ~static_cast<int64_t>(m_value.uint32);
      m_type = OVSL_VALUE_INT64;
      break;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      m_value.uint64 = ~m_value.uint64;
      break;
   }
}

// Combines the payloads of two integers of the same type through their
// unsigned bits, so that wrap-around stays defined; 32-bit types keep 32 bits.
static void CombineIntegers(int type, void *left, const void *right, uint64_t (*operation)(uint64_t, uint64_t))
{
   // The low 32 bits of these operations depend only on the low 32 bits of the operands, so
   // computing in 64 bits and cutting off is exact. For int32, 3 - 5 leaves 0xFFFFFFFE, which
   // reads as -2, and 65536 * 65536 leaves 0.
   if (type == OVSL_VALUE_INT32 || type == OVSL_VALUE_UINT32)
      *static_cast<uint32_t *>(left) =
          static_cast<uint32_t>(operation(*static_cast<uint32_t *>(left), *static_cast<const uint32_t *>(right)));
   else
      *static_cast<uint64_t *>(left) = operation(*static_cast<uint64_t *>(left), *static_cast<const uint64_t *>(right));
}

void OVSL_Value::add(const OVSL_Value *other)
{
   invalidateText();
   if (m_type == OVSL_VALUE_REAL)
      m_value.real += other->m_value.real;
   else
      CombineIntegers(m_type, &m_value, &other->m_value, [](uint64_t a, uint64_t b) { return a + b; });
}

void OVSL_Value::sub(const OVSL_Value *other)
{
   invalidateText();
   if (m_type == OVSL_VALUE_REAL)
      m_value.real -= other->m_value.real;
   else
      CombineIntegers(m_type, &m_value, &other->m_value, [](uint64_t a, uint64_t b) { return a - b; });
}

void OVSL_Value::mul(const OVSL_Value *other)
{
   invalidateText();
   if (m_type == OVSL_VALUE_REAL)
      m_value.real *= other->m_value.real;
   else
      CombineIntegers(m_type, &m_value, &other->m_value, [](uint64_t a, uint64_t b) { return a * b; });
}

// The bitwise operations have no branch for reals, so both operands must already be integers of
// the same type.
void OVSL_Value::bitAnd(const OVSL_Value *other)
{
   invalidateText();
   CombineIntegers(m_type, &m_value, &other->m_value, [](uint64_t a, uint64_t b) { return a & b; });
}

void OVSL_Value::bitOr(const OVSL_Value *other)
{
   invalidateText();
   CombineIntegers(m_type, &m_value, &other->m_value, [](uint64_t a, uint64_t b) { return a | b; });
}

void OVSL_Value::bitXor(const OVSL_Value *other)
{
   invalidateText();
   CombineIntegers(m_type, &m_value, &other->m_value, [](uint64_t a, uint64_t b) { return a ^ b; });
}

// Truncating division with the remainder taking the dividend's sign. The
// smallest signed number divided by -1 wraps to itself (remainder 0) instead
// of trapping.
template <typename S, typename U> static U SignedDivide(U a, U b, bool remainder)
{
   S x = static_cast<S>(a), y = static_cast<S>(b);
   // Dividing by -1 is the one case whose quotient can overflow, so it is done as an unsigned
   // negation. For other divisors -7 / 2 gives -3 with remainder -1. The divisor must not be 0,
   // which C++ leaves undefined for integers.
   if (y == -1)
      return remainder ? 0 : static_cast<U>(0 - a);
   return static_cast<U>(remainder ? x % y : x / y);
}

template <typename U> static U UnsignedDivide(U a, U b, bool remainder)
{
   return remainder ? a % b : a / b;
}

static void DivideIntegers(int type, void *left, const void *right, bool remainder)
{
   // Unlike addition, division depends on the sign: the bits of 4294967295 divided by 2 give
   // 2147483647 as uint32, but 0 as int32, where they mean -1. A type without a case leaves the
   // left payload unchanged.
   switch (type)
   {
   case OVSL_VALUE_INT32:
      *static_cast<uint32_t *>(left) =
          SignedDivide<int32_t, uint32_t>(*static_cast<uint32_t *>(left), *static_cast<const uint32_t *>(right), remainder);
      break;
   case OVSL_VALUE_UINT32:
      *static_cast<uint32_t *>(left) =
          UnsignedDivide<uint32_t>(*static_cast<uint32_t *>(left), *static_cast<const uint32_t *>(right), remainder);
      break;
   case OVSL_VALUE_INT64:
      *static_cast<uint64_t *>(left) =
          SignedDivide<int64_t, uint64_t>(*static_cast<uint64_t *>(left), *static_cast<const uint64_t *>(right), remainder);
      break;
   case OVSL_VALUE_UINT64:
      *static_cast<uint64_t *>(left) =
          UnsignedDivide<uint64_t>(*static_cast<uint64_t *>(left), *static_cast<const uint64_t *>(right), remainder);
      break;
   }
}

void OVSL_Value::div(const OVSL_Value *other)
{
   invalidateText();
   if (m_type == OVSL_VALUE_REAL)
      m_value.real /= other->m_value.real;
   else
      DivideIntegers(m_type, &m_value, &other->m_value, false);
}

void OVSL_Value::rem(const OVSL_Value *other)
{
   invalidateText();
   DivideIntegers(m_type, &m_value, &other->m_value, true);
}

void OVSL_Value::lshift(int shift)
{
   invalidateText();
   // Only the low six bits of the count are used, so 64 shifts by 0 and -1 by 63.
   shift &= 63;
   if (m_type == OVSL_VALUE_INT32 || m_type == OVSL_VALUE_UINT32)
      m_value.uint32 = (shift < 32) ? (m_value.uint32 << shift) : 0;
   else
      m_value.uint64 <<= shift;
}

void OVSL_Value::rshift(int shift)
{
   invalidateText();
   shift &= 63;
   switch (m_type)
   {
   case OVSL_VALUE_INT32:
      // Larger counts act as 31, which leaves just copies of the sign: -8 shifted by 40 gives -1
      // and 8 gives 0. The unsigned types fill with zeros instead.
      m_value.int32 >>= (shift < 32) ? shift : 31;
      break;
   case OVSL_VALUE_UINT32:
      m_value.uint32 = (shift < 32) ? (m_value.uint32 >> shift) : 0;
      break;
   case OVSL_VALUE_INT64:
      m_value.int64 >>= shift;
      break;
   case OVSL_VALUE_UINT64:
      m_value.uint64 >>= shift;
      break;
   }
}
