// Helpers for metric names as agents and the server's own metric sources
// read them. A metric name may carry arguments in parentheses after the
// name, separated by commas: "Server.ThreadPool.LoadAverage(MAIN, 1)".
// An argument may be quoted with double or single quotes to keep commas,
// parentheses or outer blanks in it; blanks around an unquoted argument are
// dropped.
//
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies argument number index (1-based) of the metric name into buffer
// (size in characters, cut to fit). An argument that the name does not have
// reads as empty text. False when the argument list is malformed (no closing
// parenthesis, an unterminated quote, text after the closing parenthesis)
// or the index is below 1. The flag is reserved: callers pass true.
bool AgentGetMetricArgW(const wchar_t *metric, int index, wchar_t *buffer, size_t size, bool flag = true);

// Argument number index of the metric name as an unsigned 32-bit number
// (decimal, or hexadecimal after "0x"); an argument that the name does not
// have, or an empty one, gives defaultValue. False, with *value untouched,
// for a malformed list or an argument that is not such a number whole.
bool AgentGetMetricArgAsUInt32(const wchar_t *metric, int index, uint32_t *value, uint32_t defaultValue = 0);

// As AgentGetMetricArgW, the argument in UTF-8 in a buffer of size bytes,
// cut to fit between characters.
bool AgentGetMetricArgUtf8(const wchar_t *metric, int index, char *buffer, size_t size, bool flag = true);
