// The text form of arrays and hash maps, written with an explicit stack so
// that nesting of any depth costs heap, not thread stack. Not thread-safe:
// containers belong to their manager's thread.
#pragma once

class OVSL_Array;
class OVSL_HashMap;
class StringBuffer;

// Exactly one of array and hashMap is given.
void OVSLWriteContainerText(StringBuffer *buffer, const OVSL_Array *array, const OVSL_HashMap *hashMap, const wchar_t *separator,
                            bool brackets);
