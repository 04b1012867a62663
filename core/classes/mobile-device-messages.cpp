// A mobile device's last report in client messages, JSON and internal
// metrics; null texts are shown as empty.
#include "ovcore-classes-mobiledevice.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

#include <jansson.h>

#include <cwchar>

// Gives out the device's stored fields in three forms, each on top of what DataCollectionTarget
// supplies. fillMessageLocked and getOwnMetric take no lock themselves; getInternalMetric holds
// m_mutex around getOwnMetric, and toJson takes it for its own fields, both only after the base
// class call has returned. Of the fields added here, the IP address appears in the JSON form
// alone.
void MobileDevice::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_COMM_PROTOCOL, m_commProtocol);
   msg->setField(VID_DEVICE_ID, m_deviceId.cstr());
   msg->setField(VID_VENDOR, m_vendor.cstr());
   msg->setField(VID_MODEL, m_model.cstr());
   msg->setField(VID_SERIAL_NUMBER, m_serialNumber.cstr());
   msg->setField(VID_OS_NAME, m_osName.cstr());
   msg->setField(VID_OS_VERSION, m_osVersion.cstr());
   msg->setField(VID_USER_ID, m_userId.cstr());
   msg->setField(VID_BATTERY_LEVEL, static_cast<int16_t>(m_batteryLevel));
   msg->setField(VID_LAST_CHANGE_TIME, static_cast<int64_t>(m_lastReportTime));
   msg->setField(VID_SPEED, static_cast<double>(m_speed));
   msg->setField(VID_DIRECTION, m_direction);
   msg->setField(VID_ALTITUDE, m_altitude);
}

json_t *MobileDevice::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   // Taken once for all the fields below rather than for each, so that they are read as one set.
   LockGuard guard(m_mutex);
   json_object_set_new(json, "altitude", json_integer(m_altitude));
   json_object_set_new(json, "batteryLevel", json_integer(m_batteryLevel));
   json_object_set_new(json, "commProtocol", json_string_w(m_commProtocol));
   json_object_set_new(json, "deviceId", json_string_w(m_deviceId.cstr()));
   json_object_set_new(json, "direction", json_integer(m_direction));
   json_object_set_new(json, "ipAddress", json_string_w(m_ipAddress.toString().cstr()));
   json_object_set_new(json, "lastReportTime", json_integer(static_cast<json_int_t>(m_lastReportTime)));
   json_object_set_new(json, "model", json_string_w(m_model.cstr()));
   json_object_set_new(json, "osName", json_string_w(m_osName.cstr()));
   json_object_set_new(json, "osVersion", json_string_w(m_osVersion.cstr()));
   json_object_set_new(json, "serialNumber", json_string_w(m_serialNumber.cstr()));
   json_object_set_new(json, "speed", json_real(m_speed));
   json_object_set_new(json, "userId", json_string_w(m_userId.cstr()));
   json_object_set_new(json, "vendor", json_string_w(m_vendor.cstr()));
   return json;
}

// Looks first through the texts and then through the numbers, ignoring case, so
// mobiledevice.os.name finds the OS name. An unknown name returns false and leaves buffer as it
// was.
bool MobileDevice::getOwnMetric(const wchar_t *metric, wchar_t *buffer, size_t size) const
{
   struct TextMetric
   {
      const wchar_t *name;
      const wchar_t *value;
   };
   // The table holds bare pointers into the device's texts, valid only while the caller keeps
   // m_mutex, so it cannot be made static or outlive the call.
   const TextMetric texts[] = {
       {L"MobileDevice.CommProtocol", m_commProtocol},   {L"MobileDevice.DeviceId", m_deviceId.cstr()},
       {L"MobileDevice.Model", m_model.cstr()},          {L"MobileDevice.OS.Name", m_osName.cstr()},
       {L"MobileDevice.OS.Version", m_osVersion.cstr()}, {L"MobileDevice.SerialNumber", m_serialNumber.cstr()},
       {L"MobileDevice.Vendor", m_vendor.cstr()},        {L"MobileDevice.UserId", m_userId.cstr()},
   };
   for (const TextMetric &text : texts)
   {
      if (!wcscasecmp(metric, text.name))
      {
         // A text longer than the buffer is cut to size - 1 characters and still terminated.
         wcslcpy(buffer, text.value, size);
         return true;
      }
   }

   // Numbers are printed as decimal text; a speed of 12.5 becomes 12.500000.
   if (!wcscasecmp(metric, L"MobileDevice.Altitude"))
      swprintf(buffer, size, L"%d", m_altitude);
   else if (!wcscasecmp(metric, L"MobileDevice.BatteryLevel"))
      swprintf(buffer, size, L"%d", m_batteryLevel);
   else if (!wcscasecmp(metric, L"MobileDevice.Direction"))
      swprintf(buffer, size, L"%d", m_direction);
   else if (!wcscasecmp(metric, L"MobileDevice.LastReportTime"))
      swprintf(buffer, size, L"%lld", static_cast<long long>(m_lastReportTime));
   else if (!wcscasecmp(metric, L"MobileDevice.Speed"))
      swprintf(buffer, size, L"%f", m_speed);
   else
      return false;
   return true;
}

DataCollectionError MobileDevice::getInternalMetric(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   DataCollectionError result = DataCollectionTarget::getInternalMetric(metric, buffer, size);
   // Any other answer of the base class is final, errors included, so a metric name it knows
   // cannot be redefined in getOwnMetric.
   if (result != DCE_NOT_SUPPORTED)
      return result;
   LockGuard guard(m_mutex);
   return getOwnMetric(metric, buffer, size) ? DCE_SUCCESS : DCE_NOT_SUPPORTED;
}
