// Handlers of the file module IO, which only environments that called
// registerIOFunctions offer. Each follows the native function contract of
// the environment: argument values borrowed, result created in the VM's
// pool, 0 or an error code. Failures of the file system are results (false,
// 0 or null), never errors. Paths are UTF-8 and reach the system unchanged.
#pragma once

#include <ovsl-environment.h>

int M_IO_CopyFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_IO_CreateDirectory(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_IO_DeleteFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_IO_FileAccess(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_IO_OpenFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_IO_RemoveDirectory(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_IO_RenameFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
