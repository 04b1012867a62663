// Constant values in compiled files: the value layer's serialised form, with
// the additions of format version 4 (see program-format.h). Internal to the
// program writer and reader.
#pragma once

#include <ovsl-value.h>
#include <ovbytestream.h>

// Whether two constants may share one entry of a file's constants section:
// equal values that also print the same.
bool OVSLSameConstant(OVSL_Value *a, OVSL_Value *b);

void OVSLWriteConstant(ByteStream &out, OVSL_Value *value);

// A new value of the manager, or null when the bytes are not a valid
// constant of the given format version: truncated, an unknown type, a type
// that cannot be a constant (object, iterator), a count beyond the bytes
// left or nesting deeper than OVSL_MAX_SERIALIZED_DEPTH.
OVSL_Value *OVSLReadConstant(ConstByteStream &in, OVSL_ValueManager *vm, uint8_t version);
