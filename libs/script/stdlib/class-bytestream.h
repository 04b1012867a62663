// The method sets of the script class ByteStream, kept in files of their
// own, and the constructor function the object-creation expression calls.
// Every method reaches the stream through the receiver's native data.
#pragma once

#include "class-method-table.h"
#include <ovsl-bytestream.h>

void AddByteStreamNumberMethods(OVSL_MethodTable *methods);
void AddByteStreamTextMethods(OVSL_MethodTable *methods);

// "__new@ByteStream": an empty stream.
int F_new_ByteStream(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
