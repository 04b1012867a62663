// The message form of a location, as object messages and device status
// reports carry it.
#include "ovcp-fields.h"
#include "ovcp.h"
#include "ovgeolocation.h"

GeoLocation::GeoLocation(const OVCPMessage &msg)
    : GeoLocation(msg.getFieldAsInt16(VID_GEOLOCATION_TYPE), msg.getFieldAsDouble(VID_LATITUDE), msg.getFieldAsDouble(VID_LONGITUDE),
                  msg.getFieldAsInt32(VID_ACCURACY), msg.getFieldAsTime(VID_GEOLOCATION_TIMESTAMP))
{
}

void GeoLocation::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_GEOLOCATION_TYPE, static_cast<int16_t>(m_type));
   msg->setField(VID_LATITUDE, m_latitude);
   msg->setField(VID_LONGITUDE, m_longitude);
   msg->setField(VID_ACCURACY, m_accuracy);
   msg->setFieldFromTime(VID_GEOLOCATION_TIMESTAMP, m_timestamp);
}
