// Methods of strings, booleans and numbers, which all answer through their
// string form. The handlers borrow the receiver and the arguments (neither
// is ever changed) and create their result in the VM's pool; they return 0
// or one of the VM's error codes, as native functions do.
//
// The text helpers that the core function set shares with these methods
// (left, right, case mapping, trimming, splitting) are declared here too, so
// both tables run the same code.
#pragma once

#include <ovsl-environment.h>
#include <ovsl-identifier.h>

typedef int (*OVSL_StringMethodHandler)(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// One row of the method table; argc -1 lets the handler check the count.
struct OVSL_StringMethod
{
   OVSL_Identifier name;
   OVSL_StringMethodHandler handler;
   int argc;
};

// The row with that exact name, or null.
const OVSL_StringMethod *OVSLFindStringMethod(const OVSL_Identifier &name);

int SM_compareTo(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_compareToIgnoreCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_contains(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_containsListElement(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_endsWith(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_equals(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_equalsIgnoreCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_fuzzyEquals(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_fuzzyEqualsIgnoreCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_indexOf(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_lastIndexOf(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_left(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_replace(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_right(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_split(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_startsWith(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_substring(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_toLowerCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_toUpperCase(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_trim(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_trimLeft(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int SM_trimRight(OVSL_Value *receiver, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Core functions that take the text as their first argument and otherwise
// behave as the method of the same meaning.
int F_left(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_right(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_lower(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_upper(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_trim(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ltrim(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_rtrim(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SplitString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
