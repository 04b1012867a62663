// Exact conversions between the wide text used inside the system (wchar_t,
// UTF-32 on this platform) and the encodings used at its edges: UTF-8
// (files, JSON, HTTP, database, protocol UTF-8 fields) and UCS-2/UTF-16
// (protocol string fields of older peers).
//
// Malformed input never fails a conversion: each invalid sequence becomes
// U+FFFD. Length arguments of -1 mean "up to the terminating zero". Output
// counts exclude the terminator; the output is always terminated when there
// is room for at least one unit.
#pragma once

#include "ovtypes.h"

constexpr wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

// Number of wide characters the UTF-8 text decodes to.
size_t utf8_wchar_len(const char *src, ssize_t srcLen);
size_t utf8_to_wchar(const char *src, ssize_t srcLen, wchar_t *dst, size_t dstLen);
// Whether the bytes are UTF-8 as JSON and the converters above take it
// whole: no sequence among them would decode to a replacement. Zero bytes
// count as characters.
bool IsValidUTF8(const char *src, size_t srcLen);

// Number of UTF-8 bytes the wide text encodes to.
size_t wchar_utf8_len(const wchar_t *src, ssize_t srcLen);
size_t wchar_to_utf8(const wchar_t *src, ssize_t srcLen, char *dst, size_t dstLen);

size_t wchar_utf16_len(const wchar_t *src, ssize_t srcLen);
size_t wchar_to_utf16(const wchar_t *src, ssize_t srcLen, uint16_t *dst, size_t dstLen);
size_t utf16_wchar_len(const uint16_t *src, ssize_t srcLen);
size_t utf16_to_wchar(const uint16_t *src, ssize_t srcLen, wchar_t *dst, size_t dstLen);

// Heap copies; the caller frees them with MemFree. Null input gives null.
wchar_t *WideStringFromUTF8String(const char *src);
char *UTF8StringFromWideString(const wchar_t *src);
// The system code page is UTF-8 on this platform; these exist so callers that
// speak of the "multibyte" or "code page" form read naturally.
inline wchar_t *WideStringFromMBString(const char *src) { return WideStringFromUTF8String(src); }
inline char *MBStringFromWideString(const wchar_t *src) { return UTF8StringFromWideString(src); }
