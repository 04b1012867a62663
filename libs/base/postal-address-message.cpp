// The message form of a postal address: one text field per part.
#include "ovcp-fields.h"
#include "ovcp.h"
#include "ovpostaladdr.h"

void PostalAddress::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_COUNTRY, m_country);
   msg->setField(VID_REGION, m_region);
   msg->setField(VID_CITY, m_city);
   msg->setField(VID_DISTRICT, m_district);
   msg->setField(VID_STREET_ADDRESS, m_streetAddress);
   msg->setField(VID_POSTCODE, m_postcode);
}

static void ReadPart(const OVCPMessage &msg, uint32_t fieldId, size_t length, String *part)
{
   if (!msg.isFieldExist(fieldId))
      return;
   wchar_t buffer[PostalAddress::STREET_ADDRESS_LENGTH + 1];
   msg.getFieldAsString(fieldId, buffer, length + 1);
   *part = String(buffer);
}

PostalAddress PostalAddress::updatedFromMessage(const OVCPMessage &msg) const
{
   PostalAddress address(*this);
   ReadPart(msg, VID_COUNTRY, PART_LENGTH, &address.m_country);
   ReadPart(msg, VID_REGION, PART_LENGTH, &address.m_region);
   ReadPart(msg, VID_CITY, PART_LENGTH, &address.m_city);
   ReadPart(msg, VID_DISTRICT, PART_LENGTH, &address.m_district);
   ReadPart(msg, VID_STREET_ADDRESS, STREET_ADDRESS_LENGTH, &address.m_streetAddress);
   ReadPart(msg, VID_POSTCODE, POSTCODE_LENGTH, &address.m_postcode);
   return address;
}
