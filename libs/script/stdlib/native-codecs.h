// Handlers of the Base64, Crypto and Net modules and of the core functions
// that share them or test address texts. Each follows the native function
// contract of the environment: argument values borrowed, result created in
// the VM's pool, 0 or an error code. Thread-safe as far as the VM is.
#pragma once

#include <ovsl-environment.h>

int F_Base64Decode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_Base64Encode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int M_Crypto_MD5(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Crypto_SHA1(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Crypto_SHA256(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int M_Net_GetLocalHostName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Net_ResolveAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int M_Net_ResolveHostname(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

int F_AddrInRange(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_AddrInSubnet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
