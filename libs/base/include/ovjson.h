// JSON values from the server's wide text, for the jansson documents that
// the server builds.
#pragma once

#include <jansson.h>

// A JSON string holding the text as UTF-8 (bad code points replaced, so the
// result is always valid); JSON null for a null text.
json_t *json_string_w(const wchar_t *text);
