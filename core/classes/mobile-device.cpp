// A mobile device's reports: identity and status as they arrive, and the
// status it shows.
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-mobiledevice-script.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovtext.h>

static const wchar_t MOBILE_DEBUG_TAG[] = L"mobile";

MobileDevice::MobileDevice() : DataCollectionTarget(0) {}

MobileDevice::MobileDevice(const wchar_t *deviceName, const wchar_t *deviceId) : DataCollectionTarget(deviceName, 0), m_deviceId(deviceId)
{
}

String MobileDevice::getDeviceId() const
{
   LockGuard guard(m_mutex);
   return m_deviceId.str();
}

time_t MobileDevice::getLastReportTime() const
{
   LockGuard guard(m_mutex);
   return m_lastReportTime;
}

MobileDeviceSnapshot MobileDevice::getSnapshot() const
{
   LockGuard guard(m_mutex);
   MobileDeviceSnapshot snapshot;
   snapshot.commProtocol = m_commProtocol;
   snapshot.deviceId = m_deviceId;
   snapshot.vendor = m_vendor;
   snapshot.model = m_model;
   snapshot.serialNumber = m_serialNumber;
   snapshot.osName = m_osName;
   snapshot.osVersion = m_osVersion;
   snapshot.userId = m_userId;
   snapshot.lastReportTime = m_lastReportTime;
   snapshot.altitude = m_altitude;
   snapshot.batteryLevel = m_batteryLevel;
   snapshot.speed = m_speed;
   snapshot.direction = m_direction;
   return snapshot;
}

InetAddress MobileDevice::getIpAddress() const
{
   LockGuard guard(m_mutex);
   return m_ipAddress;
}

void MobileDevice::updateSystemInfo(const MobileDeviceInfo &info)
{
   LockGuard guard(m_mutex);
   m_lastReportTime = time(nullptr);
   wcslcpy(m_commProtocol, info.commProtocol, 32);
   m_vendor = info.vendor;
   m_model = info.model;
   m_serialNumber = info.serialNumber;
   m_osName = info.osName;
   m_osVersion = info.osVersion;
   m_userId = info.userId;
   setModified(CHANGE_CLASS_DATA | CHANGE_PROPERTIES);
}

void MobileDevice::updateStatus(const MobileDeviceStatus &status)
{
   LockGuard guard(m_mutex);
   if (status.timestamp == 0)
      m_lastReportTime = time(nullptr);
   else if (status.timestamp > m_lastReportTime)
      m_lastReportTime = status.timestamp;

   wcslcpy(m_commProtocol, status.commProtocol, 32);
   m_batteryLevel = status.batteryLevel;
   m_speed = status.speed;
   m_direction = status.direction;
   if (status.geoLocation.isValid())
   {
      m_altitude = status.altitude;
      updateGeoLocation(status.geoLocation);
   }
   if (!status.ipAddress.equals(m_ipAddress))
   {
      m_ipAddress = status.ipAddress;
      setModified(CHANGE_PROPERTIES);
   }

   ovlog_debug_tag(MOBILE_DEBUG_TAG, 5,
                   L"Mobile device %ls [%u] status update (battery=%d addr=%ls timestamp=%u loc=[%ls %ls] accuracy=%d)", name, id,
                   m_batteryLevel, m_ipAddress.toString().cstr(), static_cast<uint32_t>(status.geoLocation.getTimestamp()),
                   status.geoLocation.getLatitudeAsString(), status.geoLocation.getLongitudeAsString(), status.geoLocation.getAccuracy());
   setModified(CHANGE_CLASS_DATA);
}

void MobileDevice::calculateCompoundStatus(bool forcedRecalc)
{
   DataCollectionTarget::calculateCompoundStatus(forcedRecalc);
   if (getStatus() == STATUS_UNKNOWN)
      setCompoundStatus(STATUS_NORMAL);
}

OVSL_Value *MobileDevice::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslMobileDeviceClass, new std::shared_ptr<NetObj>(self()));
}
