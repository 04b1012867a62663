// Updates of a postal address from a client's request, as message fields or
// JSON members: each part the request carries replaces that part, cut to the
// part's room.
#include "ovcp-fields.h"
#include "ovcp.h"
#include "ovjson.h"
#include "ovpostaladdr.h"

#include <jansson.h>

struct PostalAddressPart
{
   const char *member;
   uint32_t fieldId;
   size_t length;
   String PostalAddress::*part;
};

const PostalAddressPart PostalAddress::PARTS[] = {
    {"country", VID_COUNTRY, PART_LENGTH, &PostalAddress::m_country},
    {"region", VID_REGION, PART_LENGTH, &PostalAddress::m_region},
    {"city", VID_CITY, PART_LENGTH, &PostalAddress::m_city},
    {"district", VID_DISTRICT, PART_LENGTH, &PostalAddress::m_district},
    {"streetAddress", VID_STREET_ADDRESS, STREET_ADDRESS_LENGTH, &PostalAddress::m_streetAddress},
    {"postcode", VID_POSTCODE, POSTCODE_LENGTH, &PostalAddress::m_postcode},
};

static String Cut(const String &text, size_t length)
{
   return (text.length() > length) ? text.substring(0, length) : text;
}

PostalAddress PostalAddress::updatedFromMessage(const OVCPMessage &msg) const
{
   PostalAddress address(*this);
   for (const PostalAddressPart &p : PARTS)
   {
      if (!msg.isFieldExist(p.fieldId))
         continue;
      wchar_t *text = msg.getFieldAsString(p.fieldId);
      address.*p.part = Cut(String(text), p.length);
      MemFree(text);
   }
   return address;
}

PostalAddress PostalAddress::updatedFromJson(json_t *json) const
{
   if (json_is_null(json))
      return PostalAddress();
   PostalAddress address(*this);
   for (const PostalAddressPart &p : PARTS)
   {
      json_t *value = json_object_get(json, p.member);
      if (value != nullptr)
         address.*p.part = Cut(json_text_or_empty(value), p.length);
   }
   return address;
}
