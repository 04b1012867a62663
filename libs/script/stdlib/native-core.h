// Handlers of the core function set beyond output: type inspection,
// conversions, the older string functions, number formatting and text
// similarity. Same contract as every native function: arguments borrowed and
// never changed, result created in the VM's pool, 0 or an error code.
#pragma once

#include <ovsl-environment.h>

int F_typeof(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_classof(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_chr(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ord(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_x2d(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_d2x(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int F_length(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_substr(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_index(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_rindex(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_replace(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_inList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ArrayToString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// format and FormatNumber
int F_format(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int F_LevenshteinDistance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SimilarityScore(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// _exit
int F_exit(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_assert(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_trace(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_sleep(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int F_ReadPersistentStorage(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_WritePersistentStorage(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetThreadPoolNames(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int F_FormatMetricPrefix(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SecondsToUptime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
