// The readings and writings that a network map's elements and links share:
// a message text as the server's own, and a text that may be absent as a
// JSON value. An empty text stands for none.
#pragma once

#include <ovcp.h>
#include <ovjson.h>
#include <ovstring.h>

inline String MapMessageText(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   String value = (text != nullptr) ? String(text) : String();
   MemFree(text);
   return value;
}

inline json_t *MapTextOrNull(const String &text)
{
   return json_string_w(text.isEmpty() ? nullptr : text.cstr());
}
