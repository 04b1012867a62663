// JSON values from the server's wide text, for the jansson documents that
// the server builds, and the lenient readings of the members of requests
// that clients and the web API send.
#pragma once

#include "ovstring.h"

#include <jansson.h>

#include <cstdint>
#include <string>

// A JSON string holding the text as UTF-8 (bad code points replaced, so the
// result is always valid); JSON null for a null text.
json_t *json_string_w(const wchar_t *text);
// The ISO 8601 text of a time since 1970 in seconds or milliseconds; JSON
// null for 0, which the server's records use for "never".
json_t *json_timestamp_or_null(int64_t seconds);
json_t *json_timestamp_ms_or_null(int64_t milliseconds);
// Appends json_string_w(text) as jansson's dump writes it: UTF-8 between
// quotes, with quote, backslash and control characters escaped, or null;
// for documents written straight to text where building them costs too much.
void json_append_string_w(std::string &out, const wchar_t *text);
// The same for UTF-8 text from outside (a database cell, say): what
// json_append_string_w gives for the text made wide, its bad sequences
// replaced as that conversion replaces them, without making it wide.
void json_append_string_utf8(std::string &out, const char *text);
// UTF-8 text escaped the same way for the inside of a JSON string (no quotes
// added; other bytes pass unchanged); a new heap text (MemFree), empty for
// a null text.
char *EscapeStringForJSONUtf8(const char *text);

// A number as requests give it: a JSON integer, a string holding one in any
// base ("0x" hexadecimal, leading "0" octal), true as 1 and false as 0; any
// other value, and a missing one (null), gives defaultValue.
int64_t json_integer_or(json_t *value, int64_t defaultValue);
// A flag as requests give it: true and false, the texts "true" and "false"
// in any case (other texts are false), integers (non-zero is true); any
// other value, and a missing one, gives defaultValue.
bool json_boolean_or(json_t *value, bool defaultValue);
// A flag that only false turns off: false, the text "false" in any case and
// the integer 0 are false, any other value is true, and a missing one gives
// defaultValue.
bool json_flag_unless_false(json_t *value, bool defaultValue);
// The text of a JSON string; empty for any other value.
String json_text_or_empty(json_t *value);
// The same readings of a member of a JSON object (a missing member or a
// value that is no object reads as null).
int64_t json_object_get_integer_or(json_t *object, const char *member, int64_t defaultValue);
String json_object_get_text(json_t *object, const char *member);
// A document kept as text: an object or an array as compact JSON, a string
// as it stands; empty (none) for any other value.
std::string json_document_text(json_t *value);
// The value at a path of member names joined by "/" ("result/status"; empty
// names are skipped, so "/a" is "a"); null when a member is missing or a
// step is no object. The value stays the document's.
json_t *json_object_get_by_path_a(json_t *root, const char *path);
// A code of an enumeration as requests give it: a JSON integer from 0 to
// count - 1, or one of the count names (ASCII, letter case ignored) for its
// position; defaultValue for anything else.
int json_enum_or(json_t *value, const char *const *names, int count, int defaultValue);
