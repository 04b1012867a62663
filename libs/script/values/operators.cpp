// Two-operand operators: the null rule, the text path for non-numeric
// operands and the numeric path with its type promotion.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-operators.h"
#include "ovsl-value-manager.h"
#include "value-numbers.h"
#include <ovtext.h>
#include <new>

namespace
{

// The type both numeric operands are brought to before the operation.
enum class Domain
{
   // Used for DIV, and for other operations except IDIV as soon as one operand is real.
   REAL,
   // The default for whole numbers, 32-bit ones included, and for IDIV with a real operand.
   INT64,
   UINT64
};

// The Domain passed alongside tells which member counts. The two integer members share their bits,
// which lets IntegerArithmetic() compute signed results through uint64.
union Number
{
   double real;
   int64_t int64;
   uint64_t uint64;
};

// Lists what has no meaning on texts; TextOperation() turns these away before its own switch.
bool IsArithmeticOrOrdering(OVSL_Operation op)
{
   switch (op)
   {
   case OVSL_Operation::ADD:
   case OVSL_Operation::SUB:
   case OVSL_Operation::MUL:
   case OVSL_Operation::DIV:
   case OVSL_Operation::IDIV:
   case OVSL_Operation::REM:
   case OVSL_Operation::LT:
   case OVSL_Operation::LE:
   case OVSL_Operation::GT:
   case OVSL_Operation::GE:
   case OVSL_Operation::CASELT:
   case OVSL_Operation::CASEGT:
   case OVSL_Operation::BITAND:
   case OVSL_Operation::BITOR:
   case OVSL_Operation::BITXOR:
   case OVSL_Operation::LSHIFT:
   case OVSL_Operation::RSHIFT:
      return true;
   default:
      return false;
   }
}

// Lists what NumericOperation() refuses in the REAL domain. IDIV is not needed here, because
// ChooseDomain() never sends it to REAL.
bool IsIntegerOnly(OVSL_Operation op)
{
   switch (op)
   {
   case OVSL_Operation::REM:
   case OVSL_Operation::BITAND:
   case OVSL_Operation::BITOR:
   case OVSL_Operation::BITXOR:
   case OVSL_Operation::LSHIFT:
   case OVSL_Operation::RSHIFT:
   case OVSL_Operation::HASBITS:
      return true;
   default:
      return false;
   }
}

// Operations that accept a null operand.
bool AcceptsNull(OVSL_Operation op)
{
   // Pattern matching, arithmetic, orderings and HASBITS are not listed, so OVSLBinaryOperation()
   // stops them with an error when an operand is null.
   switch (op)
   {
   case OVSL_Operation::EQ:
   case OVSL_Operation::NE:
   case OVSL_Operation::CASE:
   case OVSL_Operation::AND:
   case OVSL_Operation::OR:
   case OVSL_Operation::CONCAT:
   case OVSL_Operation::IN:
      return true;
   default:
      return false;
   }
}

bool TextsEqual(OVSL_Value *left, OVSL_Value *right)
{
   uint32_t leftLength, rightLength;
   const wchar_t *leftText = left->getValueAsString(&leftLength);
   const wchar_t *rightText = right->getValueAsString(&rightLength);
   // Equal lengths are required first, so that wmemcmp() stays within both texts.
   return leftLength == rightLength && !wmemcmp(leftText, rightText, leftLength);
}

bool ContainsText(const wchar_t *text, uint32_t length, const wchar_t *part, uint32_t partLength)
{
   // The lengths are unsigned: without this test the loop bound below would wrap to a huge number
   // for a part longer than the text.
   if (partLength > length)
      return false;
   // Tries each start that leaves room for the part: length 5 and part length 2 give starts 0 to
   // 3. An empty part matches at start 0.
   for (uint32_t i = 0; i <= length - partLength; i++)
   {
      if (!wmemcmp(text + i, part, partLength))
         return true;
   }
   return false;
}

// Decides IN by the container's type: arrays look for the element itself, hash maps for a key, and
// what remains is searched as text. *found is written only when the result is success.
int Membership(OVSL_Value *element, OVSL_Value *container, bool *found)
{
   switch (container->getDataType())
   {
   case OVSL_VALUE_NULL:
      *found = false;
      return OVSL_ERR_SUCCESS;
   // Handled before the tests on the element below, so arrays can be asked for nulls and numbers
   // too.
   case OVSL_VALUE_ARRAY:
      *found = (container->getValueAsArray()->positionOf(element) >= 0);
      return OVSL_ERR_SUCCESS;
   case OVSL_VALUE_OBJECT:
   case OVSL_VALUE_ITERATOR:
   case OVSL_VALUE_GUID:
      return OVSL_ERR_NOT_CONTAINER;
   default:
      break;
   }
   // A null element is simply not found in a map or text, while other elements that are not
   // strings are an error.
   if (element->isNull())
   {
      *found = false;
      return OVSL_ERR_SUCCESS;
   }
   if (!element->isString())
      return OVSL_ERR_NOT_STRING;
   if (container->isHashMap())
   {
      *found = container->getValueAsHashMap()->contains(element->getValueAsCString());
      return OVSL_ERR_SUCCESS;
   }
   uint32_t length, partLength;
   const wchar_t *text = container->getValueAsString(&length);
   const wchar_t *part = element->getValueAsString(&partLength);
   *found = ContainsText(text, length, part, partLength);
   return OVSL_ERR_SUCCESS;
}

int Concatenate(OVSL_ValueManager *vm, OVSL_Value *left, OVSL_Value *right, OVSL_Value **result)
{
   // Until *result is set, this function owns the new value, so a failed conversion and a throwing
   // append must both destroy it.
   OVSL_Value *value = vm->createValue(static_cast<const OVSL_Value *>(left));
   if (!value->convert(OVSL_VALUE_STRING))
   {
      vm->destroyValue(value);
      return OVSL_ERR_TYPE_CAST;
   }
   uint32_t length;
   const wchar_t *text = right->getValueAsString(&length);
   try
   {
      value->concatenate(text, length);
   }
   catch (const std::bad_alloc &)
   {
      vm->destroyValue(value);
      throw;
   }
   *result = value;
   return OVSL_ERR_SUCCESS;
}

// Either operand is not a number, or the operation works on texts.
int TextOperation(OVSL_ValueManager *vm, OVSL_Operation op, OVSL_Value *left, OVSL_Value *right, OVSL_Value **result)
{
   if (IsArithmeticOrOrdering(op))
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   bool outcome;
   switch (op)
   {
   case OVSL_Operation::EQ:
   case OVSL_Operation::NE:
   case OVSL_Operation::CASE:
      // Null equals null and nothing else, and is settled before any text is compared. NE flips
      // the finished answer: null NE null is false, null NE a text is true.
      if (left->isNull() || right->isNull())
         outcome = left->isNull() && right->isNull();
      else
         outcome = TextsEqual(left, right);
      if (op == OVSL_Operation::NE)
         outcome = !outcome;
      break;
   case OVSL_Operation::AND:
      outcome = left->isTrue() && right->isTrue();
      break;
   case OVSL_Operation::OR:
      outcome = left->isTrue() || right->isTrue();
      break;
   case OVSL_Operation::CONCAT:
      return Concatenate(vm, left, right, result);
   case OVSL_Operation::LIKE:
   case OVSL_Operation::ILIKE:
      if (!left->isString() || !right->isString())
         return OVSL_ERR_NOT_STRING;
      // The pattern is the right operand but the first argument. The flag is true for LIKE and
      // false for ILIKE, the only difference between the two.
      outcome = MatchStringW(right->getValueAsCString(), left->getValueAsCString(), op == OVSL_Operation::LIKE);
      break;
   case OVSL_Operation::IN:
   {
      // outcome is set only on success, so an error must return before it is read.
      int rc = Membership(left, right, &outcome);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
      break;
   }
   default:
      return OVSL_ERR_INTERNAL;
   }
   *result = vm->createValue(outcome);
   return OVSL_ERR_SUCCESS;
}

// The order of the tests is the promotion rule. DIV is real even for whole operands, so 7 DIV 2
// gives 3.5; next a real operand decides, then an unsigned 64-bit one, and anything else is
// computed as INT64.
Domain ChooseDomain(OVSL_Operation op, const OVSL_Value *left, const OVSL_Value *right)
{
   if (op == OVSL_Operation::DIV)
      return Domain::REAL;
   if (left->isReal() || right->isReal())
      return (op == OVSL_Operation::IDIV) ? Domain::INT64 : Domain::REAL;
   return (left->getDataType() == OVSL_VALUE_UINT64 || right->getDataType() == OVSL_VALUE_UINT64) ? Domain::UINT64 : Domain::INT64;
}

// False when a 64-bit integer has no exact real.
bool ToDomain(const OVSL_Value *value, Domain domain, Number *out)
{
   switch (domain)
   {
   case Domain::REAL:
      // Large integers are refused, not rounded, because neighbours can share one double:
      // 9007199254740993 would become 9007199254740992, and two different numbers would compare
      // equal.
      if (value->getDataType() == OVSL_VALUE_INT64 &&
          (value->int64Value() < -OVSL_MAX_EXACT_REAL_INTEGER || value->int64Value() > OVSL_MAX_EXACT_REAL_INTEGER))
         return false;
      if (value->getDataType() == OVSL_VALUE_UINT64 && value->uint64Value() > static_cast<uint64_t>(OVSL_MAX_EXACT_REAL_INTEGER))
         return false;
      out->real = value->getValueAsReal();
      return true;
   case Domain::INT64:
      out->int64 = value->getValueAsInt64();
      return true;
   default:
      out->uint64 = value->getValueAsUInt64();
      return true;
   }
}

// Orders two numbers of one domain: negative, zero or positive; NaN is
// unordered and reported through *unordered.
template <typename T> int Compare(T a, T b)
{
   // Compares instead of subtracting, since the difference of two distant integers can overflow.
   return (a < b) ? -1 : ((a > b) ? 1 : 0);
}

int CompareNumbers(Domain domain, const Number &a, const Number &b, bool *unordered)
{
   *unordered = false;
   switch (domain)
   {
   case Domain::REAL:
      // Only a NaN differs from itself. The 0 returned with it does not mean equal, so callers
      // must look at *unordered first.
      if (a.real != a.real || b.real != b.real)
      {
         *unordered = true;
         return 0;
      }
      return Compare(a.real, b.real);
   case Domain::INT64:
      return Compare(a.int64, b.int64);
   default:
      return Compare(a.uint64, b.uint64);
   }
}

// The return value tells whether op is a comparison at all; the answer goes to *outcome. False
// lets NumericOperation() move on to logic and arithmetic.
bool Comparison(OVSL_Operation op, Domain domain, const Number &a, const Number &b, bool *outcome)
{
   bool unordered;
   int order = CompareNumbers(domain, a, b, &unordered);
   switch (op)
   {
   case OVSL_Operation::EQ:
   case OVSL_Operation::CASE:
      *outcome = !unordered && order == 0;
      return true;
   // NE is the one test a NaN passes: NaN NE NaN is true, while EQ, LT, LE, GT and GE are false.
   case OVSL_Operation::NE:
      *outcome = unordered || order != 0;
      return true;
   case OVSL_Operation::LT:
   case OVSL_Operation::CASELT:
      *outcome = !unordered && order < 0;
      return true;
   case OVSL_Operation::LE:
      *outcome = !unordered && order <= 0;
      return true;
   case OVSL_Operation::GT:
   case OVSL_Operation::CASEGT:
      *outcome = !unordered && order > 0;
      return true;
   case OVSL_Operation::GE:
      *outcome = !unordered && order >= 0;
      return true;
   default:
      return false;
   }
}

// The result follows the domain and not the operands, so two 32-bit numbers give a value made from
// an int64_t.
OVSL_Value *CreateNumber(OVSL_ValueManager *vm, Domain domain, const Number &n)
{
   switch (domain)
   {
   case Domain::REAL:
      return vm->createValue(n.real);
   case Domain::INT64:
      return vm->createValue(n.int64);
   default:
      return vm->createValue(n.uint64);
   }
}

int RealArithmetic(OVSL_Operation op, Number *a, const Number &b)
{
   switch (op)
   {
   case OVSL_Operation::ADD:
      a->real += b.real;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::SUB:
      a->real -= b.real;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::MUL:
      a->real *= b.real;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::DIV:
      // A zero divisor gives an infinity or a NaN in IEEE arithmetic, whereas IDIV and REM report
      // an error.
      a->real /= b.real;
      return OVSL_ERR_SUCCESS;
   default:
      return OVSL_ERR_INTERNAL;
   }
}

template <typename S> S SignedQuotient(S a, S b, bool remainder)
{
   // The smallest number divided by -1 overflows; it wraps to itself.
   if (b == -1)
      return remainder ? 0 : static_cast<S>(0 - static_cast<uint64_t>(a));
   // Rounds toward zero, and the remainder takes the sign of a: -7 and 2 give -3 and -1. The
   // caller must have ruled out a zero divisor.
   return remainder ? a % b : a / b;
}

// Computes in place in a. Addition, subtraction, multiplication and the bit operations give the
// same bits signed or unsigned, so they use uint64, where overflow wraps instead of being
// undefined: -1 plus 1 wraps to 0. Only division, remainder and right shift have to know the sign.
int IntegerArithmetic(OVSL_Operation op, Domain domain, Number *a, const Number &b, const OVSL_Value *right)
{
   bool isSigned = (domain == Domain::INT64);
   switch (op)
   {
   case OVSL_Operation::ADD:
      a->uint64 += b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::SUB:
      a->uint64 -= b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::MUL:
      a->uint64 *= b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::IDIV:
   case OVSL_Operation::REM:
      // Zero has the same bits in both domains, so one test serves both.
      if (b.uint64 == 0)
         return OVSL_ERR_DIVIDE_BY_ZERO;
      if (isSigned)
         a->int64 = SignedQuotient(a->int64, b.int64, op == OVSL_Operation::REM);
      else
         a->uint64 = (op == OVSL_Operation::REM) ? a->uint64 % b.uint64 : a->uint64 / b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::BITAND:
      a->uint64 &= b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::BITOR:
      a->uint64 |= b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::BITXOR:
      a->uint64 ^= b.uint64;
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::LSHIFT:
      // The count is read from the operand itself, not from b. The mask keeps it between 0 and 63,
      // as wider shifts are undefined: 65 shifts by 1, and -1 by 63.
      a->uint64 <<= (right->getValueAsInt32() & 63);
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::RSHIFT:
      // On common compilers the signed shift repeats the sign bit, so -8 shifted by 1 gives -4;
      // the unsigned one brings in zeros.
      if (isSigned)
         a->int64 >>= (right->getValueAsInt32() & 63);
      else
         a->uint64 >>= (right->getValueAsInt32() & 63);
      return OVSL_ERR_SUCCESS;
   default:
      return OVSL_ERR_INTERNAL;
   }
}

int NumericOperation(OVSL_ValueManager *vm, OVSL_Operation op, OVSL_Value *left, OVSL_Value *right, OVSL_Value **result)
{
   Domain domain = ChooseDomain(op, left, right);
   // Refused before any conversion, so a real operand of REM or a bit operation is never cut to a
   // whole number unnoticed.
   if (domain == Domain::REAL && IsIntegerOnly(op))
      return OVSL_ERR_REAL_VALUE;

   Number a, b;
   if (!ToDomain(left, domain, &a) || !ToDomain(right, domain, &b))
      return OVSL_ERR_TYPE_CAST;

   bool outcome;
   if (Comparison(op, domain, a, b, &outcome))
   {
      *result = vm->createValue(outcome);
      return OVSL_ERR_SUCCESS;
   }
   switch (op)
   {
   case OVSL_Operation::AND:
      *result = vm->createValue(left->isTrue() && right->isTrue());
      return OVSL_ERR_SUCCESS;
   case OVSL_Operation::OR:
      *result = vm->createValue(left->isTrue() || right->isTrue());
      return OVSL_ERR_SUCCESS;
   // True when the left operand has all the bits of the right: 6 has the bits of 2, but not of 3.
   // A zero mask gives false.
   case OVSL_Operation::HASBITS:
      *result = vm->createValue((a.uint64 & b.uint64) == b.uint64 && b.uint64 != 0);
      return OVSL_ERR_SUCCESS;
   default:
      break;
   }
   int rc = (domain == Domain::REAL) ? RealArithmetic(op, &a, b) : IntegerArithmetic(op, domain, &a, b, right);
   // On an error *result stays unwritten, so callers must check the code before using it.
   if (rc == OVSL_ERR_SUCCESS)
      *result = CreateNumber(vm, domain, a);
   return rc;
}

} // namespace

// Applies the null rule first, then sends the operation down the text or the numeric path. The
// operands are only read here; the outcome is a value created through vm.
int OVSLBinaryOperation(OVSL_ValueManager *vm, OVSL_Operation op, OVSL_Value *left, OVSL_Value *right, OVSL_Value **result)
{
   if (left->isNull() || right->isNull())
   {
      // These two report a null as a bad conversion, so they must be caught before the general
      // null error.
      if (op == OVSL_Operation::CASELT || op == OVSL_Operation::CASEGT)
         return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
      if (!AcceptsNull(op))
         return OVSL_ERR_NULL_VALUE;
   }
   // These four take the text path even with two numbers: CONCAT of 1 and 2 joins their texts and
   // adds nothing.
   bool textual = (op == OVSL_Operation::CONCAT || op == OVSL_Operation::LIKE || op == OVSL_Operation::ILIKE || op == OVSL_Operation::IN);
   if (textual || !left->isNumeric() || !right->isNumeric())
      return TextOperation(vm, op, left, right, result);
   return NumericOperation(vm, op, left, right, result);
}

int OVSLCheckMatchOperands(const OVSL_Value *subject, const OVSL_Value *pattern)
{
   // Null is tested first, so that it gets its own error and not the one for operands that are not
   // strings.
   if (subject->isNull() || pattern->isNull())
      return OVSL_ERR_NULL_VALUE;
   return (subject->isString() && pattern->isString()) ? OVSL_ERR_SUCCESS : OVSL_ERR_NOT_STRING;
}

// Changes the value in place, like the three functions below, so the caller must hold one that it
// may modify. On an error the value is left alone.
int OVSLNegate(OVSL_Value *value)
{
   if (!value->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   value->negate();
   return OVSL_ERR_SUCCESS;
}

int OVSLBitNot(OVSL_Value *value)
{
   if (!value->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   // Reals count as numeric, so they pass the first test and need this one.
   if (value->isReal())
      return OVSL_ERR_REAL_VALUE;
   value->bitNot();
   return OVSL_ERR_SUCCESS;
}

// Reals are accepted here, unlike in OVSLBitNot().
int OVSLIncrement(OVSL_Value *value)
{
   if (!value->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   value->increment();
   return OVSL_ERR_SUCCESS;
}

int OVSLDecrement(OVSL_Value *value)
{
   if (!value->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   value->decrement();
   return OVSL_ERR_SUCCESS;
}
