// A text field of a client message as the registries keep it: empty when
// the field is absent.
#pragma once

#include <ovcp.h>

#include <string>

inline std::wstring MessageText(const OVCPMessage &msg, uint32_t field)
{
   wchar_t *text = msg.getFieldAsString(field);
   std::wstring result = (text != nullptr) ? text : L"";
   MemFree(text);
   return result;
}
