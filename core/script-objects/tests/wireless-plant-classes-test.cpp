// The script classes "AccessPoint", "RadioInterface", "WirelessDomain", "MobileDevice",
// "Chassis" and "Sensor" on real objects: each attribute against the object's own value, the
// records that keep their copy, the trusted-object check on an access point's peers, and the read
// check on every object an attribute leads to.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-script-fixture.h"
#include "persist-test-object.h"

#include <ovcore-business-rack.h>
#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-classes-wireless-script.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <ctime>
#include <cwchar>
#include <string>

namespace
{
// Holds strings rather than pointers, because many expected texts contain object ids known only at
// run time.
struct AttributeCase
{
   std::wstring source;
   std::wstring expected;
};

// Shared by the access points, the radios' BSSID and, apart from its last byte, the stations;
// scripts show it as `00:1A:2B:3C:4D:5E`.
const uint8_t MAC[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// A radio whose interface index follows from its own, 100 + `index`, so that radio 2 has `ifIndex`
// 102 and the two cannot be mixed up unnoticed. The power in dBm is negative to show that the sign
// survives. `name` has to fit the record's buffer, as it is copied without a length.
RadioInterfaceInfo Radio(uint32_t index, RadioBand band, const wchar_t *name)
{
   RadioInterfaceInfo radio{};
   radio.index = index;
   radio.ifIndex = 100 + index;
   wcscpy(radio.name, name);
   memcpy(radio.bssid, MAC, 6);
   wcscpy(radio.ssid, L"office");
   radio.band = band;
   radio.frequency = 5180;
   radio.channel = 36;
   radio.powerDBm = -3;
   radio.powerMW = 20;
   return radio;
}

// Only the last byte of the address differs between stations: 0x01 gives `00:1A:2B:3C:4D:01`.
// `accessPointId` decides which access point will list the station.
WirelessStationInfo Station(uint8_t last, uint32_t accessPointId)
{
   WirelessStationInfo station{};
   memcpy(station.macAddr, MAC, 6);
   station.macAddr[5] = last;
   station.apObjectId = accessPointId;
   station.rfIndex = 1;
   wcscpy(station.ssid, L"office");
   return station;
}

std::wstring Id(const std::shared_ptr<NetObj> &object)
{
   return std::to_wstring(object->getId());
}

// Adds a wireless domain and one access point with two radios and a peer to the objects of the
// base fixture. The chassis and the sensor are made on demand by the tests that need them.
class WirelessPlantScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      // Comes first, because `node`, `spareNode` and `port`, used below, belong to the base
      // fixture.
      NetObjScriptTest::SetUp();
      domain = Insert(std::make_shared<WirelessDomain>(L"campus"));
      accessPoint = Insert(std::make_shared<AccessPoint>(L"ap-1", 3, MacAddress(MAC, 6)));
      // The domain id comes first, then the controller's: `node`, which scripts see under the name
      // `switch`.
      accessPoint->attachToDomain(domain->getId(), node->getId());
      // The model is left null on purpose; a script must still read it as an empty string and not
      // as null.
      accessPoint->updateInfo(L"ACME", nullptr, L"SN-1");
      StructArray<RadioInterfaceInfo> radios;
      radios.add(Radio(1, RADIO_BAND_5_GHZ, L"radio-a"));
      // 5 is no band that has a name here, so the script must keep the number and show `Unknown`
      // as the name.
      radios.add(Radio(2, static_cast<RadioBand>(5), L"radio-b"));
      accessPoint->updateRadioInterfaces(radios);
      accessPoint->setPeer(spareNode.get(), port.get(), LL_PROTO_LLDP);
      // The list spells out its element type because the domain and the access point are of
      // different classes. Without these rights a script run as the viewer could not read them.
      for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{domain, accessPoint})
         object->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }

   void TearDown() override
   {
      // The flag is global and a failed assertion can leave a test before it clears the flag
      // itself, so it is cleared here for the tests that follow.
      g_flags &= ~AF_CHECK_TRUSTED_OBJECTS;
      NetObjScriptTest::TearDown();
   }

   // Runs each script on the same object and goes on after a mismatch; the script's source is
   // printed, since the table rows have no names.
   void ExpectCases(const std::shared_ptr<NetObj> &object, const std::vector<AttributeCase> &cases, ScriptUser user = ScriptUser::NONE)
   {
      for (const AttributeCase &c : cases)
         EXPECT_EQ(Run(c.source.c_str(), object, user), c.expected) << c.source;
   }

   // A chassis of the switch in rack "rack-a" at position 5, its height stored as 0xFFFF.
   std::shared_ptr<Chassis> ChassisInRack()
   {
      // Kept in the fixture, so that tests can compare its id and change its access rights.
      rack = Insert(std::make_shared<Rack>(L"rack-a", 42, 600, 1000));
      auto chassis = Insert(std::make_shared<Chassis>(L"blade-1", node->getId()));
      OVCPMessage placement;
      placement.setField(VID_PHYSICAL_CONTAINER_ID, rack->getId());
      placement.setField(VID_RACK_POSITION, static_cast<int16_t>(5));
      // -1 in 16 bits is the stored 0xFFFF; a script must read it back as -1, not 65535.
      placement.setField(VID_RACK_HEIGHT, static_cast<int16_t>(-1));
      EXPECT_EQ(chassis->modifyFromMessage(placement, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      chassis->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      return chassis;
   }

   std::shared_ptr<Sensor> SensorOfSwitch()
   {
      // The gateway is the id of `node`, put into the text at run time. Unit id 255 is the largest
      // 8-bit value and would turn into -1 if it were read as signed.
      std::string json = "{\"macAddress\":\"00:1A:2B:3C:4D:5E\",\"deviceClass\":12,\"vendor\":\"ACME\",\"serialNumber\":\"S-7\","
                         "\"deviceAddress\":\"bus 2\",\"gatewayNode\":" +
                         std::to_string(node->getId()) + ",\"modbusUnitId\":255}";
      json_t *request = json_loads(json.c_str(), 0, nullptr);
      auto sensor = Insert(std::make_shared<Sensor>(L"probe", request));
      // The sensor is built from the request but must not depend on it afterwards, as the JSON is
      // released here before any script runs.
      json_decref(request);
      sensor->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      return sensor;
   }

   std::shared_ptr<WirelessDomain> domain;
   std::shared_ptr<AccessPoint> accessPoint;
   std::shared_ptr<Rack> rack;
};
} // namespace

TEST_F(WirelessPlantScriptTest, AccessPointsShowTheirStateInventoryDomainControllerAndPeers)
{
   // Many rows also return `typeof`, because a change from `uint32` to `int32` would leave the
   // text of a small number as it is and yet alter what scripts compute with it.
   std::vector<AttributeCase> cases = {
       {L"return classof($object) .. ' ' .. $object->apState .. ' ' .. typeof($object->apState);", L"AccessPoint 0 int32"},
       {L"return classof($object->controller) .. ' ' .. $object->controller->name;", L"Node switch"},
       {L"return $object->controllerId .. ' ' .. typeof($object->controllerId);", Id(node) + L" uint32"},
       {L"return $object->downSince .. ' ' .. typeof($object->downSince);", L"0 int64"},
       {L"return $object->index .. ' ' .. typeof($object->index);", L"3 uint32"},
       {L"return $object->macAddress;", L"00:1A:2B:3C:4D:5E"},
       {L"return typeof($object->model) .. '[' .. $object->model .. ']';", L"string[]"},
       {L"return $object->serialNumber .. ' ' .. $object->vendor;", L"SN-1 ACME"},
       {L"return classof($object->wirelessDomain) .. ' ' .. $object->wirelessDomain->name;", L"WirelessDomain campus"},
       {L"return $object->wirelessDomainId;", Id(domain)},
       {L"return $object->peerNode->name .. ' ' .. classof($object->peerInterface) .. ' ' .. $object->peerInterface->name;",
        L"spare-node Interface ge-1"},
       {L"return $object->wirelessDomain->apCountUp .. ' ' .. typeof($object->wirelessDomain->apCountDown);", L"0 int32"},
   };
   ExpectCases(accessPoint, cases);

   // Comes after the table, since from here on the custom attribute hides the built-in `apState`
   // that the first row reads.
   accessPoint->setCustomAttribute(L"apState", SharedString(L"hidden"), 0, StateChange::IGNORE);
   EXPECT_EQ(Run(L"return $object->apState;", accessPoint), L"hidden") << "a custom attribute wins over the class's own";

   // Both ids point to an existing object that is neither a wireless domain nor a node. The object
   // attributes must give null, while `controllerId` still returns the stored id.
   auto lonely = Insert(std::make_shared<AccessPoint>(L"ap-2", 4, MacAddress(MAC, 6)));
   lonely->attachToDomain(spare->getId(), spare->getId());
   EXPECT_EQ(
       Run(L"return ($object->wirelessDomain == null) .. ' ' .. ($object->controller == null) .. ' ' .. $object->controllerId;", lonely),
       L"true true " + Id(spare))
       << "identifiers of objects of other classes lead to nothing";
   // `lonely` was never given a peer, so this null has nothing to do with rights or trust.
   EXPECT_EQ(Run(L"return ($object->peerNode == null) .. ' ' .. ($object->peerInterface == null);", lonely), L"true true");
}

TEST_F(WirelessPlantScriptTest, RadioInterfacesAreCopiesInListOrder)
{
   // Index 0 is the radio added first. The second one shows the unknown band and the `ifIndex` of
   // 100 + 2.
   std::vector<AttributeCase> cases = {
       {L"return $object->radioInterfaces.size .. ' ' .. classof($object->radioInterfaces[0]);", L"2 RadioInterface"},
       {L"r = $object->radioInterfaces[0]; return r->band .. ' ' .. r->bandName .. ' ' .. typeof(r->band);", L"3 5 GHz int32"},
       {L"r = $object->radioInterfaces[1]; return r->band .. ' ' .. r->bandName;", L"5 Unknown"},
       {L"return $object->radioInterfaces[0]->bssid;", L"00:1A:2B:3C:4D:5E"},
       {L"r = $object->radioInterfaces[0]; return r->channel .. ' ' .. typeof(r->channel) .. ' ' .. r->frequency .. ' ' .. "
        L"typeof(r->frequency);",
        L"36 int32 5180 int32"},
       {L"r = $object->radioInterfaces[1]; return r->index .. ' ' .. typeof(r->index) .. ' ' .. r->ifIndex .. ' ' .. typeof(r->ifIndex);",
        L"2 uint32 102 uint32"},
       {L"r = $object->radioInterfaces[1]; return r->name .. ' ' .. r->ssid .. ' ' .. r->powerDBm .. ' ' .. r->powerMW;",
        L"radio-b office -3 20"},
   };
   ExpectCases(accessPoint, cases);

   // An access point without radios gives an empty array, not null, so a script can loop over it
   // without a test.
   auto bare = Insert(std::make_shared<AccessPoint>(L"ap-bare", 9, MacAddress(MAC, 6)));
   EXPECT_EQ(Run(L"return typeof($object->radioInterfaces) .. ' ' .. $object->radioInterfaces.size;", bare), L"array 0");

   // Radios read before the list changes keep what they copied; a new read gives the new list.
   std::wstring result =
       RunObjectScript(L"return $radios[0]->name .. ' ' .. $object->radioInterfaces[0]->name .. ' ' .. $radios.size;", accessPoint, nullptr,
                       [this](OVSL_VM *vm)
                       {
                          // The array is made before the list is replaced and the script runs
                          // after both. It therefore sees `radio-a` and size 2 in `$radios`, while
                          // `$object->radioInterfaces` is read anew and starts with `radio-new`.
                          vm->setGlobalVariable(OVSL_Identifier("$radios"), accessPoint->getRadioInterfacesForOVSL(vm));
                          StructArray<RadioInterfaceInfo> radios;
                          radios.add(Radio(7, RADIO_BAND_6_GHZ, L"radio-new"));
                          accessPoint->updateRadioInterfaces(radios);
                       });
   EXPECT_EQ(result, L"radio-a radio-new 2");
}

TEST_F(WirelessPlantScriptTest, AccessPointsListOnlyTheirOwnStationsFromTheController)
{
   // The array owns its records, and the test hands it to the node without deleting it.
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   stations->add(new WirelessStationInfo(Station(0x01, accessPoint->getId())));
   // Belongs to an id other than this access point's and stands between the two that match, so the
   // script must get addresses 01 and 03 at positions 0 and 1, with no gap for 02.
   stations->add(new WirelessStationInfo(Station(0x02, 999999)));
   stations->add(new WirelessStationInfo(Station(0x03, accessPoint->getId())));
   node->setWirelessStations(stations);
   EXPECT_EQ(
       Run(L"s = $object->wirelessStations; return s.size .. ' ' .. classof(s[0]) .. ' ' .. s[0]->macAddress .. ' ' .. s[1]->macAddress "
           L".. ' ' .. (s[1]->accessPointId == $object->id);",
           accessPoint),
       L"2 WirelessStation 00:1A:2B:3C:4D:01 00:1A:2B:3C:4D:03 true");

   // Null and not an empty array: a script can tell that there is nobody to ask from a controller
   // that has no stations to report.
   auto noController = Insert(std::make_shared<AccessPoint>(L"ap-alone", 5, MacAddress(MAC, 6)));
   EXPECT_EQ(Run(L"return $object->wirelessStations;", noController), L"null") << "no controller and no bridge: no list";
}

TEST_F(WirelessPlantScriptTest, PeersAreShownOnlyWhenTheyTrustTheController)
{
   // From here on a peer is shown only if it trusts the controller, and no node has been given a
   // list yet.
   g_flags |= AF_CHECK_TRUSTED_OBJECTS;
   {
      // The block ends this capture before the next one in the test starts, so that lines logged
      // here cannot satisfy the later checks.
      LogCapture log(4);
      EXPECT_EQ(Run(L"return $object->peerNode;", accessPoint), L"null");
      EXPECT_TRUE(log.contains(
          (L"OVSL::AccessPoint::peerNode(ap-1 [" + Id(accessPoint) + L"]): access denied for node spare-node [" + Id(spareNode) + L"]")
              .c_str()))
          << log.dump();
      EXPECT_EQ(Run(L"return $object->peerInterface;", accessPoint), L"null");
      EXPECT_TRUE(log.contains(L"OVSL::AccessPoint::peerInterface(ap-1")) << log.dump();
   }
   // The list names `node`, the access point's controller. Once both nodes carry it, the same two
   // attributes show the peers they refused above.
   IntegerArray<uint32_t> trusted;
   trusted.add(node->getId());
   spareNode->setTrustedObjects(trusted);
   node->setTrustedObjects(trusted);
   EXPECT_EQ(Run(L"return $object->peerNode->name .. ' ' .. $object->peerInterface->name;", accessPoint), L"spare-node ge-1");

   // Same peer but no controller. Both attributes give null, yet only `peerNode` logs a refusal;
   // `peerInterface` ends before its check, which the missing log line proves.
   auto noController = Insert(std::make_shared<AccessPoint>(L"ap-alone", 5, MacAddress(MAC, 6)));
   noController->setPeer(spareNode.get(), port.get(), LL_PROTO_LLDP);
   {
      LogCapture log(4);
      EXPECT_EQ(Run(L"return ($object->peerNode == null) .. ' ' .. ($object->peerInterface == null);", noController), L"true true");
      EXPECT_TRUE(log.contains(L"OVSL::AccessPoint::peerNode(ap-alone")) << log.dump();
      EXPECT_FALSE(log.contains(L"OVSL::AccessPoint::peerInterface(ap-alone")) << "without a controller the check is not made";
   }
   g_flags &= ~AF_CHECK_TRUSTED_OBJECTS;
   // With the flag off the same object shows its peer, so the null above came from the trust check
   // and not from a peer that was not stored.
   EXPECT_EQ(Run(L"return $object->peerNode->name;", noController), L"spare-node");
}

TEST_F(WirelessPlantScriptTest, MobileDevicesShowTheirLastReport)
{
   auto phone = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   MobileDeviceInfo info;
   info.commProtocol = L"MQTT";
   info.vendor = SharedString(L"ACME");
   info.model = SharedString(L"P-2");
   info.osName = SharedString(L"Droid");
   // The identity report goes in before the status; the two fill different attributes of the same
   // device.
   phone->updateSystemInfo(info);
   MobileDeviceStatus status;
   status.commProtocol = L"MQTT";
   status.altitude = -30;
   // 12.5 has an exact binary form, so the script's text has no rounding digits.
   status.speed = 12.5f;
   // 0xFFFE as a signed 16-bit number is -2, and the script must show that rather than 65534.
   status.direction = static_cast<int16_t>(0xFFFE);
   status.batteryLevel = 80;
   // Also above 2147483647, the largest signed 32-bit number, so a time cut to 32 bits would come
   // back negative.
   status.timestamp = 4102444800; // later than the identity report's own time
   status.geoLocation = GeoLocation(GL_GPS, 52.5, 13.25, 12, time(nullptr));
   phone->updateStatus(status);
   std::vector<AttributeCase> cases = {
       {L"return $object->altitude .. ' ' .. typeof($object->altitude);", L"-30 int32"},
       {L"return $object->batteryLevel .. ' ' .. typeof($object->batteryLevel);", L"80 int32"},
       {L"return $object->commProtocol;", L"MQTT"},
       {L"return $object->deviceId;", L"IMEI-1"},
       {L"return $object->direction .. ' ' .. typeof($object->direction);", L"-2 int32"},
       {L"return $object->lastReportTime .. ' ' .. typeof($object->lastReportTime);", L"4102444800 int64"},
       {L"return $object->model .. ' ' .. $object->vendor .. ' ' .. $object->osName;", L"P-2 ACME Droid"},
       {L"return '[' .. $object->osVersion .. $object->serialNumber .. $object->userId .. '] ' .. typeof($object->userId);", L"[] string"},
       {L"return $object->speed .. ' ' .. typeof($object->speed);", L"12.5 real"},
   };
   ExpectCases(phone, cases);

   // A device that never reported and has no id: the null id reads as an empty string, and
   // direction and battery level read as -1, not as 0, which would look like a real value.
   auto silent = Insert(std::make_shared<MobileDevice>(L"silent", nullptr));
   EXPECT_EQ(Run(L"return '[' .. $object->deviceId .. '] ' .. $object->direction .. ' ' .. $object->batteryLevel;", silent), L"[] -1 -1");
}

TEST_F(WirelessPlantScriptTest, ChassisShowTheirControllerRackAndPlace)
{
   std::shared_ptr<Chassis> chassis = ChassisInRack();
   // The only flag set, so the script must return exactly this constant as `flags`.
   chassis->setBindUnderController(true);
   std::vector<AttributeCase> cases = {
       {L"return classof($object) .. ' ' .. classof($object->controller) .. ' ' .. $object->controller->name;", L"Chassis Node switch"},
       {L"return $object->controllerId .. ' ' .. typeof($object->controllerId);", Id(node) + L" uint32"},
       {L"return $object->flags .. ' ' .. typeof($object->flags);", std::to_wstring(CHASSIS_BIND_UNDER_CONTROLLER) + L" uint32"},
       {L"return $object->rack->name .. ' ' .. $object->rackId .. ' ' .. typeof($object->rackId);", L"rack-a " + Id(rack) + L" uint32"},
       {L"return $object->rackHeight .. ' ' .. typeof($object->rackHeight) .. ' ' .. $object->rackPosition;", L"-1 int32 5"},
   };
   ExpectCases(chassis, cases);

   // As with the access point, a custom attribute hides the built-in one, so this has to follow
   // the table, which reads the real flags.
   chassis->setCustomAttribute(L"flags", SharedString(L"custom"), 0, StateChange::IGNORE);
   EXPECT_EQ(Run(L"return $object->flags;", chassis), L"custom");

   // Never placed in a rack, so `rackId` is 0 and `rack` null; its controller id is valid but
   // belongs to an object that is no node.
   auto loose = Insert(std::make_shared<Chassis>(L"blade-2", spare->getId()));
   EXPECT_EQ(Run(L"return ($object->controller == null) .. ' ' .. ($object->rack == null) .. ' ' .. $object->rackId;", loose),
             L"true true 0")
       << "a controller that is no node and no rack lead to nothing";
}

TEST_F(WirelessPlantScriptTest, SensorsShowTheirDeviceGatewayAndCapabilities)
{
   std::shared_ptr<Sensor> sensor = SensorOfSwitch();
   // A new sensor has capabilities 0 and is therefore not Modbus, even though it has a Modbus unit
   // id: `isModbus` follows the capabilities alone.
   std::vector<AttributeCase> cases = {
       {L"return $object->capabilities .. ' ' .. typeof($object->capabilities) .. ' ' .. $object->isModbus;", L"0 uint32 false"},
       {L"return $object->deviceAddress;", L"bus 2"},
       {L"return $object->deviceClass .. ' ' .. typeof($object->deviceClass);", L"12 int32"},
       {L"return classof($object->gatewayNode) .. ' ' .. $object->gatewayNode->name;", L"Node switch"},
       {L"return $object->gatewayNodeId .. ' ' .. typeof($object->gatewayNodeId);", Id(node) + L" uint32"},
       {L"return $object->macAddress;", L"00:1A:2B:3C:4D:5E"},
       {L"return $object->modbusUnitId .. ' ' .. typeof($object->modbusUnitId);", L"255 int32"},
       {L"return '[' .. $object->model .. '] ' .. $object->serialNumber .. ' ' .. $object->vendor;", L"[] S-7 ACME"},
   };
   ExpectCases(sensor, cases);

   // Capabilities come only from a poll or the database: any value with the lowest bit is Modbus.
   ASSERT_TRUE(SaveInTransaction(*sensor));
   // The value needs the row saved above. 4294967283 is 2^32 - 13: it is odd, so its lowest bit is
   // set, and read as a signed 32-bit number it would show as -13.
   ExecuteSQL((L"UPDATE sensors SET capabilities=4294967283 WHERE id=" + Id(sensor)).c_str());
   // A second object is loaded because `sensor` still holds 0 in memory; the block then gives the
   // connection back before the script runs.
   auto loaded = std::make_shared<Sensor>();
   {
      StatementCache cache;
      PooledConnection hdb;
      ASSERT_TRUE(loaded->loadFromDatabase(hdb, sensor->getId(), cache.slots));
   }
   EXPECT_EQ(Run(L"return $object->capabilities .. ' ' .. $object->isModbus;", loaded), L"4294967283 true");

   // The gateway id is that of `spare`, an object that exists but is no node.
   auto orphan = Insert(std::make_shared<Sensor>(L"orphan", 0u, spare->getId(), static_cast<uint16_t>(1)));
   EXPECT_EQ(Run(L"return $object->gatewayNode;", orphan), L"null") << "a gateway that is no node";
}

// Every object an attribute leads to is shown only to a script that may read it; the
// identifiers stay readable.
TEST_F(WirelessPlantScriptTest, ObjectsAttributesLeadToNeedTheReadRight)
{
   std::shared_ptr<Chassis> chassis = ChassisInRack();
   // `ChassisInRack` gives the viewer the right to read the chassis but not its rack, and each row
   // below starts from a readable target.
   rack->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   std::shared_ptr<Sensor> sensor = SensorOfSwitch();
   // Each row names the object the script starts from, the attribute it follows and the object it
   // should reach, whose read right is then taken away.
   const struct
   {
      std::shared_ptr<NetObj> object;
      const wchar_t *attribute;
      std::shared_ptr<NetObj> hidden;
   } cases[] = {
       {accessPoint, L"controller", node},       {accessPoint, L"peerNode", spareNode}, {accessPoint, L"peerInterface", port},
       {accessPoint, L"wirelessDomain", domain}, {chassis, L"controller", node},        {chassis, L"rack", rack},
       {sensor, L"gatewayNode", node},
   };
   for (const auto &c : cases)
   {
      // Reads through the attribute while the right is there. This shows that the link works, so
      // the null that follows can only come from the missing right.
      std::wstring source = std::wstring(L"return $object->") + c.attribute + L"->id;";
      EXPECT_EQ(Run(source.c_str(), c.object, ScriptUser::VIEWER), Id(c.hidden)) << c.attribute << " readable";
      c.hidden->setUserAccess(s_viewer, 0);
      {
         LogCapture log(7);
         // Returns the attribute itself without `->id`, as the null is what is to be seen here.
         source = std::wstring(L"return $object->") + c.attribute + L";";
         EXPECT_EQ(Run(source.c_str(), c.object, ScriptUser::VIEWER), L"null") << c.attribute;
         EXPECT_TRUE(log.contains(SECURITY_LINE)) << c.attribute << "\n" << log.dump();
      }
      // `node` is the target in three rows, so without its right back the later ones would fail at
      // their first check.
      c.hidden->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }
}
