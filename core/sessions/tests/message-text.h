// A text field of a reply as the tests compare it; "<none>" when absent.
#pragma once

#include <ovcp.h>

#include <string>

inline std::wstring FieldText(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[1024];
   return (msg.getFieldAsString(field, text, 1024) != nullptr) ? text : L"<none>";
}
