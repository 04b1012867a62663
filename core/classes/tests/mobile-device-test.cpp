// Mobile devices: identity and status reports, their internal metrics, the
// client message and JSON, the status they show, and their row through a
// restart of the object store. Runs on SQLite and on the PostgreSQL test
// server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-mobiledevice.h>
#include <ovcore-object-indexes.h>
#include <ovcore-objects-lookup-node.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-server.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <memory>
#include <string>

namespace
{
std::string Text(json_t *value)
{
   char *text = json_dumps(value, JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "(absent)";
   free(text);
   return result;
}

std::wstring FieldText(const OVCPMessage &msg, uint32_t field)
{
   wchar_t buffer[256];
   return msg.getFieldAsString(field, buffer, 256);
}

std::wstring Metric(MobileDevice &device, const wchar_t *name)
{
   wchar_t buffer[256] = L"(unset)";
   DataCollectionError result = device.getInternalMetric(name, buffer, 256);
   return (result == DCE_SUCCESS) ? std::wstring(buffer) : L"error " + std::to_wstring(result);
}

struct MetricCase
{
   const wchar_t *name;
   const wchar_t *value;
};

void ExpectMetrics(MobileDevice &device, std::initializer_list<MetricCase> cases)
{
   for (const MetricCase &c : cases)
      EXPECT_EQ(Metric(device, c.name), c.value) << testing::PrintToString(std::wstring(c.name));
}

MobileDeviceInfo PhoneInfo()
{
   MobileDeviceInfo info;
   info.commProtocol = L"OVCP";
   info.vendor = L"Acme";
   info.model = L"Pocket 7";
   info.serialNumber = L"SN-0042";
   info.osName = L"Android";
   info.osVersion = L"14";
   info.userId = L"jdoe";
   return info;
}

MobileDeviceStatus PhoneStatus(time_t timestamp)
{
   MobileDeviceStatus status;
   status.commProtocol = L"OVCP";
   status.geoLocation = GeoLocation(GL_GPS, 52.5, 13.25, 12, (timestamp != 0) ? timestamp : time(nullptr));
   status.altitude = 34;
   status.speed = 2.5f;
   status.direction = 270;
   status.batteryLevel = 81;
   status.ipAddress = InetAddress::parse(L"10.9.0.7");
   status.timestamp = timestamp;
   return status;
}

class MobileDeviceTest : public testing::Test
{
 protected:
   // The location history is written on the main pool.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   }
   void TearDown() override
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
      for (const wchar_t *table : {L"object_properties", L"acl", L"dc_targets", L"mobile_devices"})
         ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
   }
};
} // namespace

TEST_F(MobileDeviceTest, AStatusReportNeverMovesTheLastReportTimeBack)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   time_t before = time(nullptr);
   device->updateStatus(PhoneStatus(0));
   EXPECT_GE(device->getLastReportTime(), before) << "timestamp 0 is now";

   time_t now = device->getLastReportTime();
   device->updateStatus(PhoneStatus(now - 3600));
   EXPECT_EQ(device->getLastReportTime(), now) << "an older report";
   device->updateStatus(PhoneStatus(now + 60));
   EXPECT_EQ(device->getLastReportTime(), now + 60) << "a later report";
   EXPECT_EQ(device->getIpAddress(), InetAddress::parse(L"10.9.0.7"));
}

TEST_F(MobileDeviceTest, AStatusWithoutLocationKeepsAltitudeAndLocationButTakesTheRest)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   device->updateStatus(PhoneStatus(0));
   MobileDeviceStatus noFix;
   noFix.commProtocol = L"TELEMATICS";
   noFix.altitude = 999;
   noFix.speed = 7.5f;
   noFix.direction = 90;
   noFix.batteryLevel = 40;
   device->updateStatus(noFix);

   EXPECT_EQ(Metric(*device, L"MobileDevice.Altitude"), L"34");
   EXPECT_TRUE(device->getGeoLocation().sameLocation(52.5, 13.25, 12));
   EXPECT_EQ(Metric(*device, L"MobileDevice.BatteryLevel"), L"40");
   EXPECT_EQ(Metric(*device, L"MobileDevice.Speed"), L"7.500000");
   EXPECT_EQ(Metric(*device, L"MobileDevice.Direction"), L"90");
   EXPECT_EQ(Metric(*device, L"MobileDevice.CommProtocol"), L"TELEMATICS");
   EXPECT_FALSE(device->getIpAddress().isValid()) << "an address left out is no address";
}

TEST_F(MobileDeviceTest, InternalMetricsAnswerTheReportIgnoringCase)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   EXPECT_EQ(Metric(*device, L"mobiledevice.batterylevel"), L"-1") << "unknown before any report";
   EXPECT_EQ(Metric(*device, L"MobileDevice.Vendor"), L"") << "null texts are empty";
   device->updateSystemInfo(PhoneInfo());
   device->updateStatus(PhoneStatus(1700000000));
   std::wstring reportTime = std::to_wstring(device->getLastReportTime());
   ExpectMetrics(*device, {
                              {L"MobileDevice.Altitude", L"34"},
                              {L"MOBILEDEVICE.BATTERYLEVEL", L"81"},
                              {L"MobileDevice.CommProtocol", L"OVCP"},
                              {L"MobileDevice.DeviceId", L"IMEI-1"},
                              {L"MobileDevice.Direction", L"270"},
                              {L"MobileDevice.Model", L"Pocket 7"},
                              {L"MobileDevice.OS.Name", L"Android"},
                              {L"MobileDevice.OS.Version", L"14"},
                              {L"MobileDevice.SerialNumber", L"SN-0042"},
                              {L"MobileDevice.Speed", L"2.500000"},
                              {L"MobileDevice.Vendor", L"Acme"},
                              {L"MobileDevice.UserId", L"jdoe"},
                              {L"MobileDevice.Unknown", L"error 2"},
                              {L"MobileDevice.LastReportTime", reportTime.c_str()},
                          });

   MobileDeviceInfo withoutSerial = PhoneInfo();
   withoutSerial.serialNumber = SharedString();
   device->updateSystemInfo(withoutSerial);
   EXPECT_EQ(Metric(*device, L"MobileDevice.SerialNumber"), L"");
}

TEST_F(MobileDeviceTest, MessageAndJsonCarryTheLastReport)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   device->updateSystemInfo(PhoneInfo());
   device->updateStatus(PhoneStatus(1700000000));

   OVCPMessage shown;
   device->fillMessage(&shown, 0, true);
   EXPECT_EQ(FieldText(shown, VID_COMM_PROTOCOL), L"OVCP");
   EXPECT_EQ(FieldText(shown, VID_DEVICE_ID), L"IMEI-1");
   EXPECT_EQ(FieldText(shown, VID_VENDOR), L"Acme");
   EXPECT_EQ(FieldText(shown, VID_MODEL), L"Pocket 7");
   EXPECT_EQ(FieldText(shown, VID_SERIAL_NUMBER), L"SN-0042");
   EXPECT_EQ(FieldText(shown, VID_OS_NAME), L"Android");
   EXPECT_EQ(FieldText(shown, VID_OS_VERSION), L"14");
   EXPECT_EQ(FieldText(shown, VID_USER_ID), L"jdoe");
   EXPECT_EQ(shown.getFieldAsInt16(VID_BATTERY_LEVEL), 81);
   EXPECT_EQ(shown.getFieldAsInt64(VID_LAST_CHANGE_TIME), device->getLastReportTime());
   EXPECT_DOUBLE_EQ(shown.getFieldAsDouble(VID_SPEED), 2.5);
   EXPECT_EQ(shown.getFieldAsInt16(VID_DIRECTION), 270);
   EXPECT_EQ(shown.getFieldAsInt32(VID_ALTITUDE), 34);

   json_t *json = device->toJson(0);
   EXPECT_EQ(Text(json_object_get(json, "deviceId")), "\"IMEI-1\"");
   EXPECT_EQ(Text(json_object_get(json, "ipAddress")), "\"10.9.0.7\"");
   EXPECT_EQ(Text(json_object_get(json, "speed")), "2.5");
   EXPECT_EQ(Text(json_object_get(json, "batteryLevel")), "81");
   EXPECT_EQ(Text(json_object_get(json, "osVersion")), "\"14\"");
   EXPECT_EQ(Text(json_object_get(json, "lastReportTime")), std::to_string(device->getLastReportTime()));
   json_decref(json);

   auto blank = Insert(std::make_shared<MobileDevice>(L"tablet", L"IMEI-2"));
   json = blank->toJson(0);
   EXPECT_EQ(Text(json_object_get(json, "vendor")), "\"\"") << "a null text is empty";
   EXPECT_EQ(Text(json_object_get(json, "speed")), "-1.0");
   json_decref(json);
}

TEST_F(MobileDeviceTest, SessionReportsTakeTheFieldsTheyCarryAndDefaultTheRest)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   OVCPMessage info;
   info.setField(VID_VENDOR, L"Acme");
   info.setField(VID_MODEL, L"Pocket 7");
   info.setField(VID_OS_NAME, L"Android");
   info.setField(VID_OS_VERSION, L"14");
   info.setField(VID_USER_NAME, L"jdoe");
   ReportMobileDeviceInfo(device.get(), info);
   ExpectMetrics(*device, {{L"MobileDevice.Vendor", L"Acme"},
                           {L"MobileDevice.SerialNumber", L""},
                           {L"MobileDevice.UserId", L"jdoe"},
                           {L"MobileDevice.CommProtocol", L"OVCP"}});

   OVCPMessage status;
   status.setField(VID_BATTERY_LEVEL, static_cast<int16_t>(64));
   GeoLocation(GL_GPS, 48.125, 11.5, 5, time(nullptr)).fillMessage(&status);
   status.setField(VID_IP_ADDRESS, InetAddress::parse(L"192.168.7.9"));
   status.setField(VID_SPEED, 12.5);
   status.setField(VID_ALTITUDE, static_cast<int32_t>(520));
   status.setField(VID_DIRECTION, static_cast<int16_t>(45));
   ReportMobileDeviceStatus(device.get(), status);
   ExpectMetrics(*device, {{L"MobileDevice.BatteryLevel", L"64"},
                           {L"MobileDevice.Speed", L"12.500000"},
                           {L"MobileDevice.Altitude", L"520"},
                           {L"MobileDevice.Direction", L"45"}});
   EXPECT_TRUE(device->getGeoLocation().sameLocation(48.125, 11.5, 5));
   EXPECT_EQ(device->getIpAddress(), InetAddress::parse(L"192.168.7.9"));

   OVCPMessage textBattery;
   textBattery.setField(VID_BATTERY_LEVEL, L"90");
   ReportMobileDeviceStatus(device.get(), textBattery);
   ExpectMetrics(*device, {{L"MobileDevice.BatteryLevel", L"-1"},
                           {L"MobileDevice.Speed", L"-1.000000"},
                           {L"MobileDevice.Direction", L"-1"},
                           {L"MobileDevice.Altitude", L"520"}});
   EXPECT_FALSE(device->getIpAddress().isValid());
}

TEST_F(MobileDeviceTest, ADeviceWhoseStatusWouldBeUnknownShowsNormal)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   device->calculateCompoundStatus(true);
   EXPECT_EQ(device->getStatus(), STATUS_NORMAL);
}

TEST_F(MobileDeviceTest, TheIdentityAndStoredStatusComeBackAfterARestart)
{
   ThreadPoolDestroy(g_mainThreadPool);
   ASSERT_TRUE(RestartObjectStore());
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-35-209900-176148-1"));
   MobileDeviceInfo info = PhoneInfo();
   info.osVersion = SharedString();
   device->updateSystemInfo(info);
   device->updateStatus(PhoneStatus(0));
   uint32_t deviceId = device->getId();
   SaveEverything();
   device.reset();

   ThreadPoolDestroy(g_mainThreadPool);
   ASSERT_TRUE(RestartObjectStore());
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   auto loaded = std::dynamic_pointer_cast<MobileDevice>(FindObjectById(deviceId, OBJECT_MOBILEDEVICE));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(g_idxMobileDeviceById.get(deviceId), loaded);
   EXPECT_EQ(FindMobileDeviceByDeviceID(L"IMEI-35-209900-176148-1"), loaded);
   ExpectMetrics(*loaded, {
                              {L"MobileDevice.Vendor", L"Acme"},
                              {L"MobileDevice.Model", L"Pocket 7"},
                              {L"MobileDevice.SerialNumber", L"SN-0042"},
                              {L"MobileDevice.OS.Name", L"Android"},
                              {L"MobileDevice.OS.Version", L""},
                              {L"MobileDevice.UserId", L"jdoe"},
                              {L"MobileDevice.BatteryLevel", L"81"},
                              {L"MobileDevice.CommProtocol", L"OVCP"},
                              {L"MobileDevice.Speed", L"2.500000"},
                              {L"MobileDevice.Direction", L"270"},
                              {L"MobileDevice.Altitude", L"34"},
                              {L"MobileDevice.LastReportTime", L"0"},
                          });
   EXPECT_FALSE(loaded->getIpAddress().isValid()) << "the address is not stored";

   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"mobile_devices", L"id", deviceId), 0);
}
