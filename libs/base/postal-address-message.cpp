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
