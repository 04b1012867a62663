// Handlers of the Math module; twelve of them also serve the older core
// functions of the same meaning (abs, ceil, cos, ...). Each follows the
// native function contract of the environment: argument values borrowed,
// result value created in the VM's pool, 0 or an error code.
#pragma once

#include <ovsl-environment.h>

int M_Sqrt(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Exp(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Log(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Log10(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Sin(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Cos(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Tan(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Sinh(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Cosh(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Tanh(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Asin(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Acos(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Atan(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Atanh(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Floor(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Ceil(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int M_Atan2(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Pow(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Pow10(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Weierstrass(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int M_Abs(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Round(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Random(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int M_Min(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Max(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Sum(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Average(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_MeanAbsoluteDeviation(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_StandardDeviation(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
