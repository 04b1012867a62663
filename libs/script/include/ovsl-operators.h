// The operators of the language as the virtual machine applies them to
// values: type promotion, the null rule and the error each misuse gives.
//
// Operands keep their type and payload (only their cached string forms may
// be built); a result is a new value of the given manager with reference count 1, or
// nothing when an error code is returned. Stateless and thread-safe as far as
// the values are.
#pragma once

#include "ovsl-errors.h"
#include "ovsl-value.h"

enum class OVSL_Operation : uint8_t
{
   ADD,
   SUB,
   MUL,
   DIV,
   IDIV,
   REM,
   CONCAT,
   LIKE,
   ILIKE,
   IN,
   EQ,
   NE,
   LT,
   LE,
   GT,
   GE,
   BITAND,
   BITOR,
   BITXOR,
   LSHIFT,
   RSHIFT,
   AND,
   OR,
   HASBITS,
   // switch: equality, and the range tests "value below / above the case
   // constant" (the constant is the right operand)
   CASE,
   CASELT,
   CASEGT
};

// Two-operand operation; 0 with *result set, or an error code.
int OVSLBinaryOperation(OVSL_ValueManager *vm, OVSL_Operation operation, OVSL_Value *left, OVSL_Value *right, OVSL_Value **result);

// Regular-expression matching needs the VM (it sets match variables); this
// gives the error of the operand check that precedes it, or 0.
int OVSLCheckMatchOperands(const OVSL_Value *subject, const OVSL_Value *pattern);

// Unary operations in place on a value the caller holds alone.
int OVSLNegate(OVSL_Value *value);
int OVSLBitNot(OVSL_Value *value);
int OVSLIncrement(OVSL_Value *value);
int OVSLDecrement(OVSL_Value *value);
