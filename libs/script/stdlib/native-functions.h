// Handlers of the core function set, entered in the rows of its table.
// Each follows the native function contract of the environment: argument
// values borrowed, result value created in the VM's pool, 0 or an error code.
#pragma once

#include <ovsl-environment.h>

int F_invoke(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_print(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_println(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
