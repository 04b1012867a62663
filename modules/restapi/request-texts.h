// Text members of request documents as the handlers take them: only a JSON
// string counts, converted to wide text and cut where the server keeps the
// text in a buffer of fixed size.
#pragma once

#include <ovstring.h>

#include <jansson.h>

#include <cstddef>
#include <cstdint>

// The member's text, at most maxLength characters, when it is a string;
// else the fallback as it stands.
String GetJsonText(json_t *document, const char *member, const String &fallback = String(), size_t maxLength = SIZE_MAX);
