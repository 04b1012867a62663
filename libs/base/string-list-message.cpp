// Message form of StringList.
#include "ovcp.h"
#include "ovstrlist.h"
#include "ovunicode.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

StringList::StringList(const OVCPMessage &msg, uint32_t baseId, uint32_t countId)
{
   addAllFromMessage(msg, baseId, countId);
}

void StringList::fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const
{
   uint32_t fieldId = baseId;
   for (const wchar_t *value : m_values)
      msg->setField(fieldId++, value);
   msg->setField(countId, static_cast<uint32_t>(m_values.size()));
}

void StringList::addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId)
{
   int count = ReadListCount(msg, countId);
   for (int i = 0; i < count; i++)
      addPreallocated(msg.getFieldAsString(baseId + i));
}

namespace
{
void AppendWord(std::vector<uint8_t> *out, uint32_t value)
{
   uint32_t be = htonl(value);
   auto p = reinterpret_cast<const uint8_t *>(&be);
   out->insert(out->end(), p, p + 4);
}

bool ReadWord(const uint8_t **p, const uint8_t *end, uint32_t *value)
{
   if (end - *p < 4)
      return false;
   uint32_t be;
   memcpy(&be, *p, 4);
   *value = ntohl(be);
   *p += 4;
   return true;
}
}

void OVCPMessage::setField(uint32_t fieldId, const StringList &values)
{
   std::vector<uint8_t> packed;
   AppendWord(&packed, static_cast<uint32_t>(values.size()));
   for (const wchar_t *value : values)
   {
      char *utf8 = UTF8StringFromWideString(value);
      size_t length = strlen(utf8);
      AppendWord(&packed, static_cast<uint32_t>(length));
      packed.insert(packed.end(), utf8, utf8 + length);
      MemFree(utf8);
   }
   setField(fieldId, packed.data(), packed.size());
}

StringList OVCPMessage::getFieldAsStringList(uint32_t fieldId) const
{
   StringList values;
   size_t size = 0;
   const uint8_t *p = getBinaryFieldPtr(fieldId, &size);
   if (p == nullptr)
      return values;
   const uint8_t *end = p + size;
   uint32_t count;
   if (!ReadWord(&p, end, &count))
      return values;
   for (uint32_t i = 0; i < count; i++)
   {
      uint32_t length;
      if (!ReadWord(&p, end, &length) || (static_cast<size_t>(end - p) < length))
         return StringList();
      std::string utf8(reinterpret_cast<const char *>(p), length);
      values.addUTF8String(utf8.c_str());
      p += length;
   }
   return values;
}
