// A mobile device's identity and status reports as its sessions receive
// them, with the defaults of a status for every field the device left out.
#include "ovcore-classes-mobiledevice.h"

#include <ovcp-fields.h>
#include <ovcp.h>

static const wchar_t SESSION_PROTOCOL[] = L"OVCP";

// Null for an absent field, so that a report without it clears the text.
static SharedString TextField(const OVCPMessage &msg, uint32_t field)
{
   if (!msg.isFieldExist(field))
      return SharedString();
   wchar_t *text = msg.getFieldAsString(field);
   SharedString value(text);
   MemFree(text);
   return value;
}

void ReportMobileDeviceInfo(MobileDevice *device, const OVCPMessage &msg)
{
   MobileDeviceInfo info;
   info.commProtocol = SESSION_PROTOCOL;
   info.vendor = TextField(msg, VID_VENDOR);
   info.model = TextField(msg, VID_MODEL);
   info.serialNumber = TextField(msg, VID_SERIAL_NUMBER);
   info.osName = TextField(msg, VID_OS_NAME);
   info.osVersion = TextField(msg, VID_OS_VERSION);
   info.userId = TextField(msg, VID_USER_NAME);
   device->updateSystemInfo(info);
}

void ReportMobileDeviceStatus(MobileDevice *device, const OVCPMessage &msg)
{
   MobileDeviceStatus status;
   status.commProtocol = SESSION_PROTOCOL;
   int batteryType = msg.getFieldType(VID_BATTERY_LEVEL);
   if ((batteryType == OVCP_DT_INT16) || (batteryType == OVCP_DT_INT32))
      status.batteryLevel = static_cast<int8_t>(msg.getFieldAsInt32(VID_BATTERY_LEVEL));
   if (msg.isFieldExist(VID_GEOLOCATION_TYPE))
      status.geoLocation = GeoLocation(msg);
   if (msg.isFieldExist(VID_IP_ADDRESS))
      status.ipAddress = msg.getFieldAsInetAddress(VID_IP_ADDRESS);
   if (msg.isFieldExist(VID_SPEED))
      status.speed = static_cast<float>(msg.getFieldAsDouble(VID_SPEED));
   if (msg.isFieldExist(VID_ALTITUDE))
      status.altitude = msg.getFieldAsInt32(VID_ALTITUDE);
   if (msg.isFieldExist(VID_DIRECTION))
      status.direction = msg.getFieldAsInt16(VID_DIRECTION);
   device->updateStatus(status);
}
