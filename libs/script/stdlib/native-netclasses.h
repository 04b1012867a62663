// Constructors of the InetAddress, GeoLocation, MacAddress and Range script
// classes ("__new@" functions and "range"), entered in the rows of the core
// function table. Each follows the native function contract of the
// environment: argument values borrowed, result created in the VM's pool,
// 0 or an error code.
#pragma once

#include <ovsl-environment.h>

int F_new_InetAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_new_GeoLocation(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_new_MacAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// Also "__new@Range".
int F_range(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
