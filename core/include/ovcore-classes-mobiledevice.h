// A mobile device: a phone, tablet or vehicle unit that reports to the
// server by itself instead of being polled. Its identity and status arrive
// through the mobile device sessions and through server modules; it keeps
// the last report and offers it as internal metrics, JSON and message
// fields. Clients cannot change the reports, only the data collection
// target's settings.
//
// Its row is `mobile_devices`, written when CHANGE_CLASS_DATA is set; the
// address, the last report time and the location are not stored there, so
// they start unknown after a restart. A device without its row does not
// load.
//
// Thread-safety: every field is guarded by the object's mutex; a report
// holds it for its whole update.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovgeolocation.h>
#include <ovinetaddr.h>
#include <ovsharedstring.h>
#include <ovstring.h>

#include <ctime>

typedef struct json_t json_t;
class OVCPMessage;

// An identity report; null texts clear what is stored.
struct MobileDeviceInfo
{
   const wchar_t *commProtocol = L"";
   SharedString vendor;
   SharedString model;
   SharedString serialNumber;
   SharedString osName;
   SharedString osVersion;
   SharedString userId;
};

// A status report; the defaults stand for values the sender left out.
struct MobileDeviceStatus
{
   const wchar_t *commProtocol = L"";
   GeoLocation geoLocation;
   int32_t altitude = 0;
   float speed = -1;
   int16_t direction = -1;
   int8_t batteryLevel = -1;
   InetAddress ipAddress;
   time_t timestamp = 0; // 0: now
};

// What the device last told the server, copied at once; absent texts are
// null shared strings.
struct MobileDeviceSnapshot
{
   String commProtocol;
   SharedString deviceId;
   SharedString vendor;
   SharedString model;
   SharedString serialNumber;
   SharedString osName;
   SharedString osVersion;
   SharedString userId;
   time_t lastReportTime = 0;
   int32_t altitude = 0;
   int32_t batteryLevel = -1;
   float speed = -1;
   int16_t direction = -1;
};

class MobileDevice : public DataCollectionTarget
{
 public:
   MobileDevice();
   MobileDevice(const wchar_t *name, const wchar_t *deviceId);

   int getObjectClass() const override { return OBJECT_MOBILEDEVICE; }
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // A mobile device is never shown as unknown: it reports when it can.
   void calculateCompoundStatus(bool forcedRecalc) override;
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   void updateSystemInfo(const MobileDeviceInfo &info);
   void updateStatus(const MobileDeviceStatus &status);

   // Empty when the device has none.
   String getDeviceId() const;
   time_t getLastReportTime() const;
   InetAddress getIpAddress() const;
   // Every reported value but the address and the location, under m_mutex.
   MobileDeviceSnapshot getSnapshot() const;

   // The last reports as scripts read them, each one copy under m_mutex:
   // texts by reference, empty when the device sent none.
   SharedString getVendor() const;
   SharedString getModel() const;
   SharedString getSerialNumber() const;
   SharedString getOsName() const;
   SharedString getOsVersion() const;
   SharedString getUserId() const;
   // -1 when the sender left them out.
   int16_t getDirection() const;
   float getSpeed() const;

 private:
   // The named metrics of the device itself, under m_mutex.
   bool getOwnMetric(const wchar_t *name, wchar_t *buffer, size_t size) const;

   wchar_t m_commProtocol[32] = L"";
   time_t m_lastReportTime = 0;
   SharedString m_deviceId;
   SharedString m_vendor;
   SharedString m_model;
   SharedString m_serialNumber;
   SharedString m_osName;
   SharedString m_osVersion;
   SharedString m_userId;
   int8_t m_batteryLevel = -1;
   InetAddress m_ipAddress;
   int32_t m_altitude = 0;
   float m_speed = -1;
   int16_t m_direction = -1;
};

// A session's identity report (vendor, model, serial number, operating
// system and user name fields) and status report (battery, location,
// address, speed, altitude and direction fields, each optional) applied to
// the device.
void ReportMobileDeviceInfo(MobileDevice *device, const OVCPMessage &msg);
void ReportMobileDeviceStatus(MobileDevice *device, const OVCPMessage &msg);
// A session's pushed values (CMD_PUSH_DCI_DATA) stored in the device's push
// items with the request's time: the reply's result code, and on a bad
// element VID_FAILED_DCI_INDEX in the response with nothing stored.
uint32_t PushMobileDeviceData(DataCollectionTarget *device, const OVCPMessage &request, OVCPMessage *response);
