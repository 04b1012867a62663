// Structured (CAF_JSON) attribute values: the text of a JSON object or
// array, stored in one canonical form so that equal documents compare equal.
#pragma once

#include <ovsharedstring.h>

#include <jansson.h>

// Compact, object members sorted by name; null when it cannot be serialised
// (anything but an object or array).
SharedString SerializeStructuredValue(const json_t *json);

// The document when the text is a JSON object or array, else null. New
// reference for the caller.
json_t *ParseStructuredValue(const wchar_t *text);
