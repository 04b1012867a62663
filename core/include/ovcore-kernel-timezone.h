// The time zone the server's host runs in, as logged at start-up and told
// to clients: its abbreviation and offset, such as "CET (UTC+01:00)".
#pragma once

#include <cstddef>

// Writes the text into the buffer (cut to its size) and returns the buffer.
wchar_t *GetSystemTimeZone(wchar_t *buffer, size_t size);
