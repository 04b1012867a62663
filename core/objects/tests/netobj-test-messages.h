// Reading an object's message back in tests.
#pragma once

#include <ovcore-objects-netobj.h>
#include <ovcp.h>

#include <memory>
#include <string>

// Fills a fresh message from an object and reads its string fields back, copying each from a
// 256-character stack buffer into the returned std::wstring.
inline std::wstring StringField(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t buffer[256];
   return msg.getFieldAsString(fieldId, buffer, 256);
}

inline std::unique_ptr<OVCPMessage> FilledMessage(NetObj &object, bool full)
{
   auto msg = std::make_unique<OVCPMessage>();
   object.fillMessage(msg.get(), 0, full);
   return msg;
}
