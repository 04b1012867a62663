// The readings and writings that a network map's elements and links share:
// a message text as the server's own, a text that may be absent as a JSON
// value (an empty text stands for none), and a count of what the content
// names, taken back when the content drops it.
#pragma once

#include <ovcp.h>
#include <ovhash.h>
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

inline void MapCount(CountingHashSet<uint32_t> *set, uint32_t id, bool add)
{
   if (add)
      set->put(id);
   else
      set->remove(id);
}
