// Handlers of the time functions of the core function set, and the time
// formatting they share with the "DateTime" class. Same contract as every
// native function: arguments borrowed and never changed, result created in
// the VM's pool, 0 or an error code.
#pragma once

#include <ovsl-environment.h>
#include <ovstring.h>
#include <ctime>

// Longest formatted time text, terminator included.
#define OVSL_TIME_TEXT_SIZE 512

// The fields formatted with the C locale's names, so the host's locale never
// changes a day or month name. False when the text does not fit, which an
// empty text (from an empty pattern, say) is not taken for.
bool FormatTimeFields(const wchar_t *pattern, const struct tm &fields, String *text);

int F_new_DateTime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// time and GetCurrentTime
int F_time(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetCurrentTimeMs(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetMonotonicClockTime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_localtime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_gmtime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_mktime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_strftime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
