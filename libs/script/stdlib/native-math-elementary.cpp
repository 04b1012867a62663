// Elementary functions and powers: numeric arguments taken as doubles, a
// real result. Domain problems are not errors here: the C library's NaN or
// infinity reaches the script as it is.
#include "native-math.h"
#include <algorithm>
#include <cmath>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

// Turns C library functions into script handlers that read their arguments as doubles and create
// one real value. The single-argument handlers come from a macro that passes its function to
// ApplyUnary, the two-argument ones go through ApplyBinary, and M_Pow10 and M_Weierstrass do their
// own checks. A failed type check returns before anything is computed and leaves *result
// untouched. Argument counts are not tested here, so callers must supply as many as a handler
// indexes.
static int ApplyUnary(OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, double (*function)(double))
{
   if (!argv[0]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   *result = vm->createValue(function(argv[0]->getValueAsReal()));
   return OVSL_ERR_SUCCESS;
}

static int ApplyBinary(OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, double (*function)(double, double))
{
   if (!argv[0]->isNumeric() || !argv[1]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   *result = vm->createValue(function(argv[0]->getValueAsReal(), argv[1]->getValueAsReal()));
   return OVSL_ERR_SUCCESS;
}

// The lambda captures nothing, so it converts to the function pointer ApplyUnary takes, and its
// double parameter selects the double overload.
#define UNARY_HANDLER(name, function)                                                                                                      \
   int name(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)                                                                 \
   {                                                                                                                                       \
      return ApplyUnary(argv, result, vm, [](double x) { return function(x); });                                                           \
   }

UNARY_HANDLER(M_Sqrt, std::sqrt)
UNARY_HANDLER(M_Exp, std::exp)
UNARY_HANDLER(M_Log, std::log)
UNARY_HANDLER(M_Log10, std::log10)
UNARY_HANDLER(M_Sin, std::sin)
UNARY_HANDLER(M_Cos, std::cos)
UNARY_HANDLER(M_Tan, std::tan)
UNARY_HANDLER(M_Sinh, std::sinh)
UNARY_HANDLER(M_Cosh, std::cosh)
UNARY_HANDLER(M_Tanh, std::tanh)
UNARY_HANDLER(M_Asin, std::asin)
UNARY_HANDLER(M_Acos, std::acos)
UNARY_HANDLER(M_Atan, std::atan)
UNARY_HANDLER(M_Atanh, std::atanh)
UNARY_HANDLER(M_Floor, std::floor)
UNARY_HANDLER(M_Ceil, std::ceil)

int M_Atan2(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The script passes y first: (1, -1) gives about 2.356, the angle in the second quadrant.
   return ApplyBinary(argv, result, vm, [](double y, double x) { return std::atan2(y, x); });
}

int M_Pow(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return ApplyBinary(argv, result, vm, [](double x, double y) { return std::pow(x, y); });
}

int M_Pow10(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // Takes integer exponents only, yet the result is real: 2 gives 100.0 and -1 gives 0.1.
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *result = vm->createValue(std::pow(10.0, argv[0]->getValueAsReal()));
   return OVSL_ERR_SUCCESS;
}

// The truncated constant is the one scripts have always been given; a full
// precision pi would change the curve they were tuned against.
static const double WEIERSTRASS_PI = 3.1415926535;
static const int WEIERSTRASS_TERMS = 100;
static const double WEIERSTRASS_MIN_B = 7.0;

int M_Weierstrass(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isNumeric() || !argv[1]->isNumeric() || !argv[2]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   double a = argv[0]->getValueAsReal();
   // A b of 3 gives the same curve as 7; a NaN passes through, because max keeps its first
   // argument when the comparison is false.
   double b = std::max(argv[1]->getValueAsReal(), WEIERSTRASS_MIN_B);
   double x = argv[2]->getValueAsReal();
   double sum = 0;
   // With a = 0.5 and x = 0 the terms are 1, 0.5, 0.25 and so on, summing to about 2. A b of 10000
   // overflows to infinity before the last term, and the cosine of infinity makes the whole sum
   // NaN.
   for (int n = 0; n < WEIERSTRASS_TERMS; n++)
      sum += std::pow(a, n) * std::cos(std::pow(b, n) * WEIERSTRASS_PI * x);
   *result = vm->createValue(sum);
   return OVSL_ERR_SUCCESS;
}
