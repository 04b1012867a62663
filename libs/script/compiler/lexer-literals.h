// Conversion of the literal texts the scanner matched into token values, and
// the allocator the generated scanner uses.
//
// Thread-safety: all functions are reentrant; the allocation-failure switch
// is per thread.
#pragma once

#include <ovtypes.h>
#include "grammar.hpp"

// Identifier text into the token value, cut to the identifier limit.
void ScanIdentifier(const char *text, size_t length, OVSL_YYSTYPE *value);

// Decimal or "0x" hexadecimal digits without suffix: T_INT32 or T_INT64.
int ScanInteger(const char *text, size_t length, OVSL_YYSTYPE *value);

// The same digits with their suffix already cut off.
int ScanUInt32(const char *text, size_t length, OVSL_YYSTYPE *value);
int ScanInt64(const char *text, size_t length, OVSL_YYSTYPE *value);
int ScanUInt64(const char *text, size_t length, OVSL_YYSTYPE *value);

// Heap use of the generated scanner; fails on demand (see below).
void *ScannerAllocate(size_t size);
void *ScannerReallocate(void *block, size_t size);

// Makes the scanner's allocation number `count` (counted from 1) and every
// later one on this thread fail, so that the out-of-memory path can be
// exercised; 0 switches failures off.
void OVSLFailScannerAllocationsAfter(int count);
