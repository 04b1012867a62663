// Mobile devices: identity and status reports, their internal metrics, the
// client message and JSON, the status they show, and their row through a
// restart of the object store. Runs on SQLite and on the PostgreSQL test
// server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-lookups.h>
#include <ovcore-classes-mobiledevice.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-server.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
// An absent key makes json_object_get return NULL, json_dumps then returns NULL too, and the
// caller compares against "(absent)" instead of crashing. A string keeps its JSON quotes, so a
// device id reads "\"IMEI-1\"" and can't be confused with a number.
std::string Text(json_t *value)
{
   // JSON_ENCODE_ANY is needed because the values are bare strings and numbers, and without it
   // jansson encodes just arrays and objects. The text is allocated for the caller, hence the free
   // below.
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

// Folds the result code and the value into one string, so a table of expected texts can cover
// failures as well: a metric that is refused with code 2 reads "error 2".
std::wstring Metric(MobileDevice &device, const wchar_t *name)
{
   // The preset text shows up in a comparison if the call reports success without writing a value.
   wchar_t buffer[256] = L"(unset)";
   DataCollectionError result = device.getInternalMetric(name, buffer, 256);
   return (result == DCE_SUCCESS) ? std::wstring(buffer) : L"error " + std::to_wstring(result);
}

// Both members are borrowed pointers. A value built at run time, such as a report time, has to
// stay in a local string until ExpectMetrics returns.
struct MetricCase
{
   const wchar_t *name;
   const wchar_t *value;
};

void ExpectMetrics(MobileDevice &device, std::initializer_list<MetricCase> cases)
{
   // EXPECT rather than ASSERT lets the remaining metrics be checked after a mismatch.
   // PrintToString turns the wide name into something the narrow failure stream can show.
   for (const MetricCase &c : cases)
      EXPECT_EQ(Metric(device, c.name), c.value) << testing::PrintToString(std::wstring(c.name));
}

// Fills in each identity text the tests look at, so a test about a missing one starts from this
// and nulls a single member.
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

// A timestamp of 0 is passed on as it is, to exercise the device's own reading of it. The speed of
// 2.5 is exact in binary, which lets it be compared as the text "2.500000" and as the JSON number
// 2.5.
MobileDeviceStatus PhoneStatus(time_t timestamp)
{
   MobileDeviceStatus status;
   status.commProtocol = L"OVCP";
   // The location needs a real time even when the report has none, so 0 is replaced by the current
   // time here but not in status.timestamp.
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
   // The pool goes first: destroying it waits for queued work, which could otherwise still be
   // writing while the store is reset and the tables are cleared.
   void TearDown() override
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"dc_targets", L"mobile_devices"});
   }
};

// Tests address the items by these ids. They must stay distinct from one another and from 999,
// which stands for an id the device doesn't have.
constexpr uint32_t PUSH_ITEM = 601;
constexpr uint32_t NAMED_PUSH_ITEM = 602;
constexpr uint32_t POLLED_ITEM = 603;
constexpr uint32_t PUSH_TABLE = 604;

// A phone with two push items, a polled item and a push table.
class MobilePushTest : public MobileDeviceTest
{
 protected:
   // The base set-up runs first so that the pool exists before the device does. The device comes
   // next because each item and the table is constructed with it as owner.
   void SetUp() override
   {
      MobileDeviceTest::SetUp();
      device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
      addItem(PUSH_ITEM, L"battery.temp", DCI_ORIGIN_PUSH);
      addItem(NAMED_PUSH_ITEM, L"app.state", DCI_ORIGIN_PUSH);
      addItem(POLLED_ITEM, L"MobileDevice.BatteryLevel", DCI_ORIGIN_INTERNAL);
      EXPECT_TRUE(device->addDCObject(new DCTable(PUSH_TABLE, L"apps", DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr,
                                                  DCI_RETENTION_DEFAULT, nullptr, device),
                                      false, false));
   }
   // The items hold strings, so pushed values come back as the text that was sent, including the
   // long run of letters used to test truncation.
   void addItem(uint32_t id, const wchar_t *name, int origin)
   {
      EXPECT_TRUE(device->addDCObject(new DCItem(id, name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                                                 DCI_RETENTION_DEFAULT, nullptr, device),
                                      false, false));
   }
   // The cast is unchecked, so pass an item's id, not PUSH_TABLE or an id that isn't there. The
   // shared pointer is a temporary, and the reference stays good just as long as the device keeps
   // the item.
   DCItem &item(uint32_t id) { return *static_cast<DCItem *>(device->getDCObjectById(id, 0).get()); }
   std::wstring lastValue(uint32_t id) { return item(id).getLastValue().cstr(); }

   std::shared_ptr<MobileDevice> device;
};

// A request's elements: an id with its value, or the id 0 with a name and
// then the value.
struct PushElement
{
   uint32_t itemId;
   // Read when itemId is 0; elements that give an id pass nullptr.
   const wchar_t *name;
   std::wstring value;
};

// Lays the elements end to end from VID_LIST_BASE with no fixed stride: two fields for an id,
// three for a name. For {601, "41"} and {0, "APP.STATE", "x"} the fields are base+0 = 601, base+1
// = "41", base+2 = 0, base+3 = "APP.STATE", base+4 = "x".
OVCPMessage PushRequest(std::initializer_list<PushElement> elements)
{
   OVCPMessage request;
   request.setField(VID_NUM_ITEMS, static_cast<uint32_t>(elements.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const PushElement &element : elements)
   {
      request.setField(fieldId++, element.itemId);
      if (element.itemId == 0)
         request.setField(fieldId++, element.name);
      request.setField(fieldId++, element.value.c_str());
   }
   return request;
}
} // namespace

TEST_F(MobileDeviceTest, AStatusReportNeverMovesTheLastReportTimeBack)
{
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   time_t before = time(nullptr);
   device->updateStatus(PhoneStatus(0));
   EXPECT_GE(device->getLastReportTime(), before) << "timestamp 0 is now";

   // Later steps are measured from the time the device took, not from a new clock reading, so a
   // second ticking over in between can't upset the exact comparisons.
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
   // The location is left at its default, which is what makes this a report without a fix. Each
   // other value differs from PhoneStatus, so a value that was kept can be told from one that was
   // taken: altitude stays 34, not 999, while the battery goes from 81 to 40.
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
   // Asked in lower case and before any report, this covers both the name matching and the -1 that
   // stands for an unknown level.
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

   // A second identity report replaces the first as a whole: the null serial number clears
   // "SN-0042" instead of leaving it in place.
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

   // toJson hands over a reference that the test releases with json_decref. The members fetched
   // from it are borrowed and must not be released.
   json_t *json = device->toJson(0);
   EXPECT_EQ(Text(json_object_get(json, "deviceId")), "\"IMEI-1\"");
   EXPECT_EQ(Text(json_object_get(json, "ipAddress")), "\"10.9.0.7\"");
   EXPECT_EQ(Text(json_object_get(json, "speed")), "2.5");
   EXPECT_EQ(Text(json_object_get(json, "batteryLevel")), "81");
   EXPECT_EQ(Text(json_object_get(json, "osVersion")), "\"14\"");
   EXPECT_EQ(Text(json_object_get(json, "lastReportTime")), std::to_string(device->getLastReportTime()));
   json_decref(json);

   // A device that has had no report shows the defaults: empty texts and a speed of -1.0.
   auto blank = Insert(std::make_shared<MobileDevice>(L"tablet", L"IMEI-2"));
   json = blank->toJson(0);
   EXPECT_EQ(Text(json_object_get(json, "vendor")), "\"\"") << "a null text is empty";
   EXPECT_EQ(Text(json_object_get(json, "speed")), "-1.0");
   json_decref(json);
}

// Drives the device through the session's messages instead of the structures. The user arrives in
// VID_USER_NAME, though fillMessage sends it out as VID_USER_ID, and the protocol reads OVCP
// without any field for it in the message.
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
   // The location writes its own set of fields into the message. Without them the altitude set
   // below would not be taken.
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

   // The battery level is sent as text, and the expected -1 shows that the field's type counts,
   // not just its presence: "90" is not converted. Speed, direction and address are missing and
   // fall back to their defaults, while altitude stays at 520 because the message has no location.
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
   // The device has no children and no collected data to derive a status from, so the calculation
   // has nothing to go on.
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   device->calculateCompoundStatus(true);
   EXPECT_EQ(device->getStatus(), STATUS_NORMAL);
}

TEST_F(MobileDeviceTest, TheIdentityAndStoredStatusComeBackAfterARestart)
{
   // The pool is ended before the store restarts, so no queued work runs across the restart, and a
   // new one is made for the device's reports.
   ThreadPoolDestroy(g_mainThreadPool);
   ASSERT_TRUE(RestartObjectStore());
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-35-209900-176148-1"));
   MobileDeviceInfo info = PhoneInfo();
   // A null text is saved along with the filled ones, to show that it loads again as an empty
   // string.
   info.osVersion = SharedString();
   device->updateSystemInfo(info);
   device->updateStatus(PhoneStatus(0));
   uint32_t deviceId = device->getId();
   SaveEverything();
   // Dropping the test's own reference after saving means that what is found later was loaded, not
   // kept alive from here.
   device.reset();

   ThreadPoolDestroy(g_mainThreadPool);
   ASSERT_TRUE(RestartObjectStore());
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   // The cast gives null for a missing object as well as for one of another class, and the ASSERT
   // stops the test before it is dereferenced.
   auto loaded = std::dynamic_pointer_cast<MobileDevice>(FindObjectById(deviceId, OBJECT_MOBILEDEVICE));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(g_idxMobileDeviceById.get(deviceId), loaded);
   EXPECT_EQ(FindMobileDeviceByDeviceID(L"IMEI-35-209900-176148-1"), loaded);
   // The values of the last status come back, but its time does not: the loaded device reports 0
   // until it hears from the phone again.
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

TEST_F(MobilePushTest, PushedValuesReachTheItemsByIdAndByNameWithTheRequestTime)
{
   // One element goes by id and one by name. The name's case differs from the item's "app.state",
   // so the match has to ignore case, and its 300 characters exceed what is kept.
   OVCPMessage request = PushRequest({{PUSH_ITEM, nullptr, L"41"}, {0, L"APP.STATE", std::wstring(300, L'x')}});
   // Sent as 32-bit seconds and stored as milliseconds: 1767225600 becomes 1767225600000 for both
   // items.
   request.setField(VID_TIMESTAMP, static_cast<uint32_t>(1767225600));
   OVCPMessage response;
   EXPECT_EQ(PushMobileDeviceData(device.get(), request, &response), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(response.isFieldExist(VID_FAILED_DCI_INDEX));
   EXPECT_EQ(lastValue(PUSH_ITEM), L"41");
   EXPECT_EQ(lastValue(NAMED_PUSH_ITEM), std::wstring(255, L'x')) << "a value is cut to 255 characters";
   for (uint32_t id : {PUSH_ITEM, NAMED_PUSH_ITEM})
   {
      EXPECT_EQ(item(id).getLastValueTimestamp(), INT64_C(1767225600000)) << id;
      EXPECT_EQ(item(id).getLastPollTime(), INT64_C(1767225600000)) << id;
   }
}

TEST_F(MobilePushTest, TheRequestTimeIsSecondsAUtcTextOrElseNow)
{
   struct Case
   {
      const char *description;
      // A function rather than a value, since the cases differ in the type of the field they set,
      // and one sets none.
      std::function<void(OVCPMessage *)> setTime;
      int64_t expectedMs; // 0: now
   };
   // The text is read as UTC: 2026/01/02 03:04:05 is 1767323045 seconds, or 1767323045000 ms. The
   // 64-bit case carries a number that would be accepted as 32 bits, yet it counts as no time.
   const Case cases[] = {
       {"UTC text", [](OVCPMessage *m) { m->setField(VID_TIMESTAMP, L"2026/01/02 03:04:05"); }, INT64_C(1767323045000)},
       {"text that does not parse", [](OVCPMessage *m) { m->setField(VID_TIMESTAMP, L"yesterday"); }, 0},
       {"zero seconds", [](OVCPMessage *m) { m->setField(VID_TIMESTAMP, static_cast<uint32_t>(0)); }, 0},
       {"a 64-bit number", [](OVCPMessage *m) { m->setField(VID_TIMESTAMP, static_cast<uint64_t>(1767225600)); }, 0},
       {"absent", [](OVCPMessage *) {}, 0},
   };
   int n = 0;
   for (const Case &c : cases)
   {
      // Each case pushes a new number, so the last value proves that this case's push was stored
      // and not an earlier one's.
      OVCPMessage request = PushRequest({{PUSH_ITEM, nullptr, std::to_wstring(++n)}});
      c.setTime(&request);
      // Taken before the push to give the lower bound. A stored time between this and a reading
      // made afterwards must be the time of the push.
      int64_t before = Timestamp::now().asMilliseconds();
      OVCPMessage response;
      ASSERT_EQ(PushMobileDeviceData(device.get(), request, &response), static_cast<uint32_t>(RCC_SUCCESS)) << c.description;
      int64_t stored = item(PUSH_ITEM).getLastValueTimestamp();
      if (c.expectedMs != 0)
      {
         EXPECT_EQ(stored, c.expectedMs) << c.description;
      }
      else
      {
         EXPECT_GE(stored, before) << c.description;
         EXPECT_LE(stored, Timestamp::now().asMilliseconds()) << c.description;
      }
      EXPECT_EQ(lastValue(PUSH_ITEM), std::to_wstring(n)) << c.description;
      ThreadSleepMs(2); // two values within one millisecond would count as one
   }
}

// Elements are checked before any is stored. With two good items ahead of a polled one, the answer
// is RCC_NOT_PUSH_DCI with index 2, counted from 0, and the two good values are dropped as well.
TEST_F(MobilePushTest, ABadElementIsNamedByItsIndexAndNothingIsStored)
{
   struct Case
   {
      const char *description;
      OVCPMessage request;
      uint32_t rcc;
      int failedIndex; // -1: none
   };
   OVCPMessage noCount = PushRequest({{PUSH_ITEM, nullptr, L"1"}});
   // Overwrites the count alone; the element's own fields remain in the message, so the refusal
   // comes from the count.
   noCount.setField(VID_NUM_ITEMS, static_cast<int32_t>(-1));
   // The first two requests are refused as a whole and name no index. The table's id exists on the
   // device but is answered like an unknown id, because a single value can't be pushed to a table.
   Case cases[] = {
       {"no elements", PushRequest({}), RCC_INVALID_ARGUMENT, -1},
       {"a negative count", std::move(noCount), RCC_INVALID_ARGUMENT, -1},
       {"a polled item third",
        PushRequest({{PUSH_ITEM, nullptr, L"1"}, {NAMED_PUSH_ITEM, nullptr, L"2"}, {POLLED_ITEM, nullptr, L"3"}}), RCC_NOT_PUSH_DCI, 2},
       {"an unknown id", PushRequest({{PUSH_ITEM, nullptr, L"1"}, {999, nullptr, L"2"}}), RCC_INVALID_DCI_ID, 1},
       {"an unknown name", PushRequest({{0, L"no.such.item", L"1"}}), RCC_INVALID_DCI_ID, 0},
       {"a table", PushRequest({{PUSH_ITEM, nullptr, L"1"}, {PUSH_TABLE, nullptr, L"2"}}), RCC_INVALID_DCI_ID, 1},
   };
   for (Case &c : cases)
   {
      OVCPMessage response;
      EXPECT_EQ(PushMobileDeviceData(device.get(), c.request, &response), c.rcc) << c.description;
      if (c.failedIndex < 0)
         EXPECT_FALSE(response.isFieldExist(VID_FAILED_DCI_INDEX)) << c.description;
      else
         EXPECT_EQ(response.getFieldAsUInt32(VID_FAILED_DCI_INDEX), static_cast<uint32_t>(c.failedIndex)) << c.description;
      // A timestamp of 0 means the item has had no value yet. The cases share one device, so a
      // value stored by one of them would fail the later ones too.
      EXPECT_EQ(item(PUSH_ITEM).getLastValueTimestamp(), 0) << c.description;
      EXPECT_EQ(item(NAMED_PUSH_ITEM).getLastValueTimestamp(), 0) << c.description;
   }
}
