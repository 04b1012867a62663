// The HTTP side the storage drivers share: a POST handle with their fixed
// settings, and one delivery on it with the log lines both drivers write.
#pragma once

#include <cstddef>

typedef void CURL;

// Null when the handle cannot be made (logged at level 4).
CURL *CreatePostHandle(const wchar_t *debugTag, const char *url, long timeout, const char *userAgent);

// False when the transfer failed (logged at level 5); otherwise the HTTP
// status goes to *status and the answer is logged at level 7.
bool PostOnHandle(const wchar_t *debugTag, CURL *curl, const char *data, size_t size, long *status);
