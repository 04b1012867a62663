// A sensor made from a client's message and from JSON, shown in messages
// (texts of old protocol versions as UTF-16), JSON and scripts, collected
// through its gateway, which its communication map shows, changed by a
// client whose rights on the new gateway node decide, saved (in the
// syncer's transaction) and loaded again on a database made by the creation
// script, and deleted only once no poll of it is pending.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-sensor.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects-netobj.h>
#include <ovcore-sessions.h>
#include <ovcore-topology-map-objects.h>
#include <ovsl-vm.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace
{
// The gateway test grants its rights to this user, and UserOnly answers with the same id. The two
// have to agree, or the rights would not apply to the session.
constexpr uint32_t USER_ID = 17;

class UserOnly : public ClientSession
{
 public:
   uint32_t getUserId() const override { return USER_ID; }
};

// Makes a sensor called "probe" that is not yet in the object store; a test that needs its id or a
// lookup inserts it. The request is released as soon as the sensor is made, so the sensor may keep
// nothing that points into it.
std::shared_ptr<Sensor> FromJson(const char *text)
{
   json_error_t error;
   json_t *request = json_loads(text, 0, &error);
   EXPECT_NE(request, nullptr) << text;
   auto sensor = std::make_shared<Sensor>(L"probe", request);
   json_decref(request);
   return sensor;
}

class SensorTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   // The objects go first, then the rows that the saving tests wrote, so that the next test finds
   // neither.
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"sensors", L"nodes", L"dc_targets"});
   }
};
} // namespace

TEST_F(SensorTest, JsonCreationReadsNumbersAsClientsSendThem)
{
   struct Case
   {
      const char *request;
      uint16_t unitId;
      uint32_t deviceClass;
   };
   // Numbers sent as text follow C's prefixes: "0x10" is 16 and "010" is octal, so 8. true counts
   // as 1, while null and an array are no numbers and leave the defaults, 255 for the unit and 0
   // for the class.
   const Case cases[] = {
       {"{}", 255, 0},
       {"{\"modbusUnitId\":\"0x10\",\"deviceClass\":\"010\"}", 16, 8},
       {"{\"modbusUnitId\":3,\"deviceClass\":true}", 3, 1},
       {"{\"modbusUnitId\":null,\"deviceClass\":[4]}", 255, 0},
   };
   for (const Case &c : cases)
   {
      auto sensor = FromJson(c.request);
      EXPECT_EQ(sensor->getModbusUnitId(), c.unitId) << c.request;
      EXPECT_EQ(sensor->getDeviceClass(), c.deviceClass) << c.request;
   }
   // The gateway's id is taken as given: no object 12 is inserted here, and making the sensor does
   // not ask for one. The flags come as hex text and have to come out of toJson as a number.
   auto sensor = FromJson("{\"macAddress\":\"00:11:22:33:44:55\",\"vendor\":\"ACME\",\"model\":7,\"gatewayNode\":12,\"flags\":\"0x10000\"}");
   EXPECT_EQ(sensor->getMacAddress().toString(), String(L"00:11:22:33:44:55"));
   EXPECT_EQ(sensor->getVendor(), String(L"ACME"));
   EXPECT_EQ(sensor->getModel(), String(L"")) << "a number is no text";
   EXPECT_EQ(sensor->getGatewayNodeId(), 12u);
   json_t *json = sensor->toJson(0);
   // json_object_get lends its result, so the value is read before the whole object is released.
   EXPECT_EQ(json_integer_value(json_object_get(json, "flags")), 0x10000);
   json_decref(json);
   EXPECT_EQ(sensor->getStatus(), STATUS_NORMAL);
}

TEST_F(SensorTest, AClientsMessageMakesTheSensorItsMessageShows)
{
   // A vendor outside the basic plane needs a surrogate pair in UTF-16.
   const wchar_t *vendor = L"Therm\U0001F321 GmbH";
   OVCPMessage request;
   // The casts pick the setField overload and with it the width of the field: 32 bits for flags
   // and node ids, 16 for the device class and the unit.
   request.setField(VID_SENSOR_FLAGS, static_cast<int32_t>(0x20000));
   request.setField(VID_MAC_ADDR, MacAddress::parse("0a:0b:0c:0d:0e:0f"));
   request.setField(VID_DEVICE_CLASS, static_cast<int16_t>(6));
   request.setField(VID_VENDOR, vendor);
   request.setField(VID_MODEL, L"TH-2");
   request.setField(VID_SERIAL_NUMBER, L"SN-42");
   request.setField(VID_DEVICE_ADDRESS, L"bus 3, slot 4");
   request.setField(VID_GATEWAY_NODE, static_cast<int32_t>(77));
   request.setField(VID_MODBUS_UNIT_ID, static_cast<int16_t>(9));
   auto sensor = std::make_shared<Sensor>(L"probe", request);

   // Both text encodings are tried. In the older version's UTF-16 the vendor's U+1F321 goes out as
   // the pair D83C DF21 and must come back as the one character; a conversion that took each
   // character as one unit would cut it.
   for (int version : {4, 5})
   {
      OVCPMessage shown(version);
      sensor->fillMessage(&shown, 0, true);
      OVCP_MESSAGE *raw = shown.serialize();
      // The size in the raw message is in network byte order, hence ntohl. It is decoded with the
      // version it was written for, because the form of the texts depends on that.
      std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(raw, ntohl(raw->size), version));
      // The buffer is freed before the checks, so they read what the received message holds
      // itself.
      MemFree(raw);
      ASSERT_NE(received, nullptr);
      wchar_t text[64];
      EXPECT_STREQ(received->getFieldAsString(VID_VENDOR, text, 64), vendor) << "version " << version;
      EXPECT_STREQ(received->getFieldAsString(VID_DEVICE_ADDRESS, text, 64), L"bus 3, slot 4");
      // The address was parsed from lower-case digits and is shown in upper case.
      EXPECT_EQ(received->getFieldAsMacAddress(VID_MAC_ADDR).toString(), String(L"0A:0B:0C:0D:0E:0F"));
      EXPECT_EQ(received->getFieldAsInt16(VID_DEVICE_CLASS), 6);
      EXPECT_EQ(received->getFieldAsUInt32(VID_GATEWAY_NODE), 77u);
      EXPECT_EQ(received->getFieldAsUInt16(VID_MODBUS_UNIT_ID), 9);
      // Capabilities are learnt by polls and not set by the client, so a new sensor has none.
      EXPECT_EQ(received->getFieldAsUInt32(VID_SENSOR_CAPABILITIES), 0u);
      EXPECT_EQ(received->getFieldAsUInt32(VID_FLAGS), 0x20000u);
   }

   json_t *json = sensor->toJson(0);
   EXPECT_STREQ(json_string_value(json_object_get(json, "macAddress")), "0A:0B:0C:0D:0E:0F");
   EXPECT_STREQ(json_string_value(json_object_get(json, "serialNumber")), "SN-42");
   EXPECT_EQ(json_integer_value(json_object_get(json, "modbusUnitId")), 9);
   EXPECT_EQ(json_integer_value(json_object_get(json, "gatewayNode")), 77);
   EXPECT_EQ(json_integer_value(json_object_get(json, "capabilityFlags")), 0);
   json_decref(json);
}

TEST_F(SensorTest, ScriptsSeeASensorAsTheirClassSensor)
{
   auto sensor = Insert(FromJson("{}"));
   OVSL_VM vm;
   OVSL_Value *value = sensor->createOVSLObject(&vm);
   OVSL_Object *object = value->getValueAsObject();
   EXPECT_STREQ(object->getClass()->getName(), L"Sensor");
   // The script object has to lead back to the inserted sensor itself; the check comes before the
   // value, and the script object with it, is released.
   EXPECT_EQ(OVSL_NetObjClass::objectOf(object), sensor);
   vm.releaseValue(value);
}

TEST_F(SensorTest, ItsItemsAreCollectedByTheirSourceNodeOrItsGateway)
{
   // 40 and 41 are bare ids with no nodes behind them: the choice of collector rests on the item's
   // and the sensor's settings alone.
   auto sensor = Insert(FromJson("{\"gatewayNode\":40}"));
   struct Case
   {
      const char *description;
      int origin;
      uint32_t sourceNode;
      uint32_t collector;
   };
   // A source node set on the item wins whatever the origin, so SNMP and Modbus both give 41.
   // Without one, SNMP and agent items fall to the gateway, 40. 0 means that no other node
   // collects: the sensor reads Modbus itself, and a script runs without a device.
   const Case cases[] = {
       {"SNMP with a source node of its own", DCI_ORIGIN_SNMP, 41, 41},
       {"SNMP without one", DCI_ORIGIN_SNMP, 0, 40},
       {"agent without one", DCI_ORIGIN_AGENT, 0, 40},
       {"Modbus, read by the sensor through the gateway", DCI_ORIGIN_MODBUS, 0, 0},
       {"Modbus with a source node", DCI_ORIGIN_MODBUS, 41, 41},
       {"a script, which needs no device", DCI_ORIGIN_SCRIPT, 0, 0},
   };
   for (const Case &c : cases)
   {
      DCItem item(1, L"item", c.origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, sensor, L"item");
      item.setSourceNode(c.sourceNode);
      EXPECT_EQ(sensor->getEffectiveSourceNode(&item), c.collector) << c.description;
   }
}

TEST_F(SensorTest, ItsCommunicationMapHoldsItAndItsGateway)
{
   // The gateway is inserted first because its id goes into the sensor's request.
   auto gateway = Insert(std::make_shared<Node>(L"gateway", Address(L"10.0.0.5"), 0));
   auto sensor = Insert(FromJson((std::string("{\"gatewayNode\":") + std::to_string(gateway->getId()) + "}").c_str()));
   std::shared_ptr<NetworkMapObjectList> map = sensor->buildInternalCommunicationTopology();
   EXPECT_EQ(map->getObjectCount(), 2);
   EXPECT_TRUE(map->isObjectExist(sensor->getId()));
   EXPECT_TRUE(map->isObjectExist(gateway->getId()));

   // An id that leads to no object is left out of the map rather than making it fail, so only the
   // sensor remains.
   auto orphan = Insert(FromJson("{\"gatewayNode\":99999}"));
   map = orphan->buildInternalCommunicationTopology();
   EXPECT_EQ(map->getObjectCount(), 1);
}

TEST_F(SensorTest, ANewGatewayMustBeOneTheUserMayReadThrough)
{
   auto plain = Insert(std::make_shared<Node>(L"plain", Address(L"10.0.0.1"), 0));
   auto modbus = Insert(std::make_shared<Node>(L"modbus", Address(L"10.0.0.2"), 0));
   modbus->setCapabilities(NC_IS_MODBUS_TCP);
   struct Case
   {
      const char *description;
      std::shared_ptr<Node> gateway;
      uint64_t rights;
      uint32_t rcc;
   };
   const uint64_t readAll = ACCESS_READ | ACCESS_READ_AGENT | ACCESS_READ_SNMP;
   // The rows add one right at a time until the plain node is accepted. The fourth and fifth rows
   // have the same rights and differ only in the node: control is asked for because the gateway
   // speaks Modbus.
   const Case cases[] = {
       {"no rights", plain, 0, RCC_ACCESS_DENIED},
       {"read only", plain, ACCESS_READ, RCC_ACCESS_DENIED},
       {"no SNMP data", plain, ACCESS_READ | ACCESS_READ_AGENT, RCC_ACCESS_DENIED},
       {"read, agent and SNMP data", plain, readAll, RCC_SUCCESS},
       {"a Modbus node without control", modbus, readAll, RCC_ACCESS_DENIED},
       {"a Modbus node with control", modbus, readAll | ACCESS_CONTROL, RCC_SUCCESS},
   };
   UserOnly session;
   for (const Case &c : cases)
   {
      // Each row has a fresh sensor with gateway 0 and vendor "before", so a refusal can be told
      // by both fields staying as they were.
      auto sensor = Insert(FromJson("{\"vendor\":\"before\"}"));
      c.gateway->setUserAccess(USER_ID, c.rights);
      OVCPMessage change;
      change.setField(VID_GATEWAY_NODE, c.gateway->getId());
      change.setField(VID_VENDOR, L"after");
      // The message carries the vendor along with the gateway. The rights have to be checked
      // before any field is applied, or a refused change would still leave "after" behind.
      EXPECT_EQ(sensor->modifyFromMessage(change, &session), c.rcc) << c.description;
      bool accepted = (c.rcc == RCC_SUCCESS);
      EXPECT_EQ(sensor->getGatewayNodeId(), accepted ? c.gateway->getId() : 0u) << c.description;
      EXPECT_EQ(sensor->getVendor(), String(accepted ? L"after" : L"before")) << c.description << ": a refusal changes nothing";
   }

   // Keeping the gateway asks for nothing.
   auto sensor = Insert(FromJson((std::string("{\"gatewayNode\":") + std::to_string(modbus->getId()) + "}").c_str()));
   // The user has no rights on the node any more, yet a message that names the gateway the sensor
   // already has goes through, and its other fields are applied.
   modbus->setUserAccess(USER_ID, 0);
   OVCPMessage same;
   same.setField(VID_GATEWAY_NODE, modbus->getId());
   same.setField(VID_SERIAL_NUMBER, L"SN-1");
   EXPECT_EQ(sensor->modifyFromMessage(same, &session), RCC_SUCCESS);
   EXPECT_EQ(sensor->getSerialNumber(), String(L"SN-1"));
   // An id that belongs to an object of another class is answered as invalid, not as denied.
   EXPECT_EQ(Sensor::checkGatewayAccess(sensor->getId(), USER_ID), RCC_INVALID_OBJECT_ID) << "a sensor is no gateway";
}

TEST_F(SensorTest, ASensorComesBackAfterARestartAndGoesWithItsRow)
{
   // Starts from a store loaded from the database, so that the second restart below differs only
   // by what this test saves.
   ASSERT_TRUE(RestartObjectStore());
   // Set again here because SetUp's call came before the restart.
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto gateway = Insert(std::make_shared<Node>(L"gateway", Address(L"10.0.0.9"), 0));
   auto sensor = Insert(FromJson("{\"macAddress\":\"00:11:22:33:44:55\",\"deviceClass\":4,\"vendor\":\"ACME\",\"model\":\"T-1\","
                                 "\"serialNumber\":\"SN-9\",\"deviceAddress\":\"rack 2\",\"modbusUnitId\":7}"));
   OVCPMessage change;
   change.setField(VID_GATEWAY_NODE, gateway->getId());
   // Without a session there is no user whose rights could be checked, so the change is accepted
   // although nobody was given access to the gateway. This also puts the gateway's id through the
   // path for changes before it is saved.
   ASSERT_EQ(sensor->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   // The id is noted before the pointer is dropped. Dropping it keeps this test from holding the
   // old object, so what is found after the restart was read from the database.
   uint32_t sensorId = sensor->getId();
   SaveEverything();
   sensor.reset();

   ASSERT_TRUE(RestartObjectStore());
   // The lookup asks for the class as well as the id; the cast gives null if something other than
   // a sensor came back, and the check below stops the test there.
   auto loaded = std::dynamic_pointer_cast<Sensor>(FindObjectById(sensorId, OBJECT_SENSOR));
   ASSERT_NE(loaded, nullptr);
   // Loading has to enter the sensor in the index of sensors too, and with the same object that
   // the general lookup finds.
   EXPECT_EQ(g_idxSensorById.get(sensorId), loaded);
   EXPECT_STREQ(loaded->getName(), L"probe");
   EXPECT_EQ(loaded->getMacAddress().toString(), String(L"00:11:22:33:44:55"));
   EXPECT_EQ(loaded->getDeviceClass(), 4u);
   EXPECT_EQ(loaded->getVendor(), String(L"ACME"));
   EXPECT_EQ(loaded->getModel(), String(L"T-1"));
   EXPECT_EQ(loaded->getSerialNumber(), String(L"SN-9"));
   EXPECT_EQ(loaded->getDeviceAddress(), String(L"rack 2"));
   EXPECT_EQ(loaded->getModbusUnitId(), 7);
   EXPECT_EQ(loaded->getGatewayNodeId(), gateway->getId());
   EXPECT_EQ(loaded->getCapabilities(), 0u);

   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"sensors", L"id", sensorId), 0);
}

TEST_F(SensorTest, ASensorWithoutItsRowDoesNotLoad)
{
   auto sensor = Insert(FromJson("{}"));
   // The sensor is saved whole and then loses only its row in sensors. Its common rows remain, so
   // the failed load can be put down to the missing row.
   ASSERT_TRUE(SaveInTransaction(*sensor));
   ExecuteSQL((L"DELETE FROM sensors WHERE id=" + std::to_wstring(sensor->getId())).c_str());
   // The reload goes into a new object that is not in the store; the inserted sensor with the same
   // id is not touched.
   auto reloaded = std::make_shared<Sensor>();
   StatementCache cache;
   PooledConnection hdb;
   EXPECT_FALSE(reloaded->loadFromDatabase(hdb, sensor->getId(), cache.slots));
}

// The sensor's row is written in the syncer's transaction: when it cannot
// be written, nothing of the save stays, and the next pass writes it all.
TEST_F(SensorTest, ASaveThatFailsOnTheSensorsRowLeavesNothing)
{
   // Inserted but never saved, so a row found after the failed pass could only come from that
   // pass.
   auto sensor = Insert(FromJson("{\"vendor\":\"ACME\"}"));
   // With the table renamed, statements on sensors fail while those on the other tables still
   // work, which is the case where half a save could remain.
   ExecuteSQL(L"ALTER TABLE sensors RENAME TO sensors_away");
   {
      // The capture covers only the pass that is meant to fail and ends before the table gets its
      // name back.
      LogCapture log(0);
      SaveEverything();
      EXPECT_GT(log.errorLines(), 0u);
   }
   ExecuteSQL(L"ALTER TABLE sensors_away RENAME TO sensors");
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", sensor->getId()), 0);
   EXPECT_EQ(CountRows(L"dc_targets", L"id", sensor->getId()), 0);

   // The sensor is not changed in between, so it is written only if the failed pass left it marked
   // as still to be saved.
   SaveEverything();
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", sensor->getId()), 1);
   EXPECT_EQ(QueryValue((L"SELECT vendor FROM sensors WHERE id=" + std::to_wstring(sensor->getId())).c_str()), L"ACME");
}

TEST_F(SensorTest, DeletionWaitsUntilNoPollIsPending)
{
   auto sensor = Insert(FromJson("{}"));
   // The mark alone is enough to hold up the deletion; no poll has to be running.
   sensor->markStatusPollPending();
   std::atomic<bool> prepared{false};
   // prepareForDeletion blocks while a poll is pending, so it needs a thread of its own: called
   // here, it would wait for a poll that this same thread is still to run. The flag is set only
   // once the call has returned.
   std::thread deleting(
       [&]
       {
          sensor->prepareForDeletion();
          prepared = true;
       });
   // Gives the other thread time to reach the wait. A deletion that did not wait would very likely
   // have set the flag by then.
   ThreadSleepMs(300);
   EXPECT_FALSE(prepared) << "a status poll is still pending";
   PollerInfo *poller = RegisterPoller(PollType::STATUS, sensor);
   // Running the poll clears the pending mark and lets the deletion go on; if the mark stayed, the
   // join below would not return. As with a configuration poll, the poller is the caller's to
   // delete.
   sensor->statusPoll(poller, nullptr, 0);
   delete poller;
   deleting.join();
   EXPECT_TRUE(prepared);
}
