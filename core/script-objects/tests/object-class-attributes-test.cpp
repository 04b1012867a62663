// The script classes "Subnet", "Zone", "NetworkMap", "Asset" and "AssetProperties": each
// attribute read against the object's own value, the read check on the objects they lead to,
// zoning off and on, the names a scan lists, and the NetObj methods every one of them keeps.
#include "log-capture.h"
#include "netobj-script-fixture.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset-script.h>
#include <ovcore-business-asset.h>
#include <ovcore-classes-circuit.h>
#include <ovcore-classes-cluster.h>
#include <ovcore-classes-networkmap-script.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone-script.h>
#include <ovcore-classes-zone.h>
#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-classes-subnet-script.h>
#include <ovsrvflags.h>

#include <string>

namespace
{
// One script and the text its result must have. Results are compared as text, so a row that must
// also prove a type joins typeof() to the value: "22 int32" fails when the number is right but the
// type is not.
struct AttributeCase
{
   const wchar_t *source;
   const wchar_t *expected;
};

// Adds to the common fixture a runner for attribute tables and a ready zone, and undoes the global
// state these tests change: the zoning flag and the registered asset attributes.
class ObjectClassScriptTest : public NetObjScriptTest
{
 protected:
   // Runs after a test that stopped at a failed ASSERT as well, so neither zoning nor an attribute
   // definition reaches the next test. The base class is torn down last.
   void TearDown() override
   {
      // Only the zoning bit is cleared; the other server flags keep their values.
      g_flags &= ~AF_ENABLE_ZONING;
      ClearAssetAttributes();
      NetObjScriptTest::TearDown();
   }

   // The parameter is a reference to an array of unknown bound, so one function takes tables of
   // different lengths. The bound is not known inside, which is why the count is passed too;
   // CountOf supplies it.
   void ExpectCases(const std::shared_ptr<NetObj> &object, const AttributeCase (&cases)[], size_t count, ScriptUser user = ScriptUser::NONE)
   {
      // EXPECT instead of ASSERT lets the remaining rows run after a failure, and the script text
      // in the message tells which row it was.
      for (size_t i = 0; i < count; i++)
         EXPECT_EQ(Run(cases[i].source, object, user), cases[i].expected) << cases[i].source;
   }

   // A zone of UIN 7 with the fixture's two nodes as proxies, readable by
   // the viewer except for the spare node.
   std::shared_ptr<Zone> ZoneWithProxies()
   {
      // The proxy goes in as a node object, but the zone can answer both objects and identifiers
      // for it. With both nodes added, an unrestricted script counts 2 in either list.
      auto zone = Insert(std::make_shared<Zone>(7, L"branch"));
      zone->addProxy(*node);
      zone->addProxy(*spareNode);
      zone->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      // Takes the viewer's right on one proxy while the zone itself stays readable, so a shorter
      // list comes from the check on the proxy and not from a refusal of the zone.
      spareNode->setUserAccess(s_viewer, 0);
      return zone;
   }
};

// Deduces the length at compile time. It accepts only a real array; a pointer to the first row
// does not compile, so a wrong count cannot slip in.
template <size_t N> constexpr size_t CountOf(const AttributeCase (&)[N])
{
   return N;
}
} // namespace

TEST_F(ObjectClassScriptTest, SubnetsTellTheirMaskAndTheirZoneOnlyWhenZoningIsOn)
{
   // The subnet carries zone UIN 7 from the start, while zoning is still off. That separates
   // zoneUIN, which stays readable as 7, from zone, which is null until the flag is set.
   auto zoned = Insert(std::make_shared<Subnet>(L"branch-net", Address(L"10.70.0.0", 22), 7));
   zoned->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   // The returned pointer is not needed. The zone has to exist already here, so that the null in
   // the first table comes from the flag and not from a zone that cannot be found.
   ZoneWithProxies();
   static const AttributeCase zoningOff[] = {
       {L"return classof($object) .. ' ' .. $object->ipNetMask .. ' ' .. typeof($object->ipNetMask);", L"Subnet 22 int32"},
       {L"return $object->isSyntheticMask;", L"false"},
       {L"return $object->zone;", L"null"},
       {L"return $object->zoneUIN .. ' ' .. typeof($object->zoneUIN);", L"7 int32"},
       {L"return $object->name;", L"branch-net"},
   };
   ExpectCases(zoned, zoningOff, CountOf(zoningOff));
   // The other value of isSyntheticMask: the fixture's subnet answers true with mask 24, where the
   // one built above with 22 bits answers false.
   EXPECT_EQ(Run(L"return $object->isSyntheticMask .. ' ' .. $object->ipNetMask;", subnet), L"true 24");

   // Nothing but this flag changes between the two halves of the test, so the same subnet now
   // leads to its zone.
   g_flags |= AF_ENABLE_ZONING;
   EXPECT_EQ(Run(L"return classof($object->zone) .. ' ' .. $object->zone->uin;", zoned), L"Zone 7");
   EXPECT_EQ(Run(L"return $object->zone->name;", zoned, ScriptUser::VIEWER), L"branch");
   {
      // The capture lives in a block of its own, so it holds the lines of the operator's run only
      // and not those of the runs before it.
      LogCapture log(7);
      EXPECT_EQ(Run(L"return $object->zone;", zoned, ScriptUser::OPERATOR), L"null") << "the operator holds no right on the zone";
      EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=0 requiredAccess=0000000000000001)")) << log.dump();
   }
   // Here null has another cause than a refusal: the script runs without a user, but there is no
   // zone object to hand out.
   EXPECT_EQ(Run(L"return $object->zone;", subnet), L"null") << "zone 0 does not exist";
}

TEST_F(ObjectClassScriptTest, ZonesListTheirProxiesAsReadableNodesAndAsIdentifiers)
{
   std::shared_ptr<Zone> zone = ZoneWithProxies();
   // Both identifiers in the order the proxies were added. The comparison below accepts the
   // reverse order too, so the test does not fix the order of the list.
   std::wstring ids = std::to_wstring(node->getId()) + L"," + std::to_wstring(spareNode->getId());
   static const AttributeCase cases[] = {
       {L"return classof($object) .. ' ' .. $object->uin .. ' ' .. typeof($object->uin);", L"Zone 7 int32"},
       {L"return $object->proxyNodes.size .. ' ' .. classof($object->proxyNodes[0]);", L"2 Node"},
       {L"return typeof($object->proxyNodeIds[0]);", L"uint32"},
   };
   ExpectCases(zone, cases, CountOf(cases));
   // The list is read once into a variable, so both elements come from the same array.
   std::wstring listed = Run(L"a = $object->proxyNodeIds; return a[0] .. ',' .. a[1];", zone);
   EXPECT_TRUE((listed == ids) || (listed == std::to_wstring(spareNode->getId()) + L"," + std::to_wstring(node->getId()))) << listed;

   // Created after the unrestricted runs, so a refusal found in it belongs to the viewer's script.
   LogCapture log(7);
   // With the spare node refused one object is left, so index 0 must be "switch" whatever the
   // order. The script evaluates proxyNodes twice, so the log is searched for the refusal line and
   // the lines are not counted.
   EXPECT_EQ(Run(L"return $object->proxyNodes.size .. ' ' .. $object->proxyNodes[0]->name .. ' ' .. $object->proxyNodeIds.size;", zone,
                 ScriptUser::VIEWER),
             L"1 switch 2")
       << "a proxy the script may not read is left out of the objects only";
   EXPECT_TRUE(log.contains(SECURITY_LINE)) << log.dump();
}

// A cluster's nodes and a circuit's interfaces are handed out as children are: a member the
// script may not read is left out, without a gap.
TEST_F(ObjectClassScriptTest, ClustersAndCircuitsListOnlyTheMembersTheScriptMayRead)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   // The member to be hidden goes in first and the readable one last. The last element is then
   // "switch" in the full list of 2 and in the viewer's list of 1; a null left in place of the
   // hidden node would keep the size at 2.
   ASSERT_TRUE(cluster->addNode(spareNode));
   ASSERT_TRUE(cluster->addNode(node));
   auto circuit = Insert(std::make_shared<Circuit>(L"line"));
   // Same arrangement for the circuit: the hidden port is linked before the fixture's "ge-1", so
   // the last element is "ge-1" for both users.
   auto hiddenPort = Insert(std::make_shared<Interface>(L"ge-2", L"ge-2", nullptr, 2, InetAddressList(), 6, 0));
   ASSERT_TRUE(NetObj::linkObjects(circuit, hiddenPort));
   ASSERT_TRUE(NetObj::linkObjects(circuit, port));
   // The list type is spelled out because pointers to Cluster and Circuit have no common type the
   // loop could deduce. The viewer needs read access to both holders, else the test would show a
   // refusal of the holder and not of its member.
   for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{cluster, circuit})
      object->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   spareNode->setUserAccess(s_viewer, 0);
   hiddenPort->setUserAccess(s_viewer, 0);

   // One script with two expected results: the one without a user, where no member is left out,
   // and the viewer's.
   struct Case
   {
      std::shared_ptr<NetObj> object;
      const wchar_t *source;
      const wchar_t *everything;
      const wchar_t *viewer;
   };
   const Case cases[] = {
       {cluster, L"return $object->nodes.size .. ' ' .. $object->nodes[$object->nodes.size - 1]->name;", L"2 switch", L"1 switch"},
       {circuit, L"return $object->interfaces.size .. ' ' .. $object->interfaces[$object->interfaces.size - 1]->name;", L"2 ge-1",
        L"1 ge-1"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(Run(c.source, c.object), c.everything) << c.source;
      // Declared inside the loop and after the unrestricted run, so each row must produce its own
      // refusal line.
      LogCapture log(7);
      EXPECT_EQ(Run(c.source, c.object, ScriptUser::VIEWER), c.viewer) << c.source;
      EXPECT_TRUE(log.contains(SECURITY_LINE)) << log.dump();
   }
}

// The way back, from a node to its cluster and its zone, is under the same read right.
TEST_F(ObjectClassScriptTest, ANodeLeadsOnlyToTheClusterAndZoneTheScriptMayRead)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   ASSERT_TRUE(cluster->addNode(node));
   auto zoned = Insert(std::make_shared<Node>(L"zoned", Address(L"10.60.7.1"), 7));
   // The viewer may read the node itself. Neither the cluster nor the zone gets such a right in
   // this test, so the nulls below come from the object at the end of the path.
   zoned->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   Insert(std::make_shared<Zone>(7, L"branch"));
   // Needed for the zone half only; without it zone would be null for an unrestricted script as
   // well.
   g_flags |= AF_ENABLE_ZONING;
   EXPECT_EQ(Run(L"return $object->cluster->name;", node), L"pair");
   EXPECT_EQ(Run(L"return $object->zone->name;", zoned), L"branch");
   LogCapture log(7);
   EXPECT_EQ(Run(L"return $object->cluster;", node, ScriptUser::VIEWER), L"null");
   EXPECT_EQ(Run(L"return $object->zone;", zoned, ScriptUser::VIEWER), L"null");
   // Two attributes are refused, one line each. An exact count shows that the cluster and the zone
   // were both checked and that neither null came about silently.
   EXPECT_EQ(log.count(SECURITY_LINE), 2u) << log.dump();
}

TEST_F(ObjectClassScriptTest, NetworkMapsShowTheirSettingsSeedsAndUpdateFailure)
{
   IntegerArray<uint32_t> seeds;
   seeds.add(node->getId());
   // An identifier no object has. It is dropped when seedObjects is built, so two seeds give a
   // list of size 1 and not a null element.
   seeds.add(999999);
   auto map = Insert(std::make_shared<NetworkMap>(1, seeds));
   map->setName(L"core");
   NetworkMapSettings settings;
   // 0x00123456 is 1193046 in decimal, the form the script gives it in.
   settings.backgroundColor = 0x00123456;
   settings.background = uuid::parse(L"2b4c1c3e-7b7a-4a4b-9b1e-0e1f2a3b4c5d");
   // Both coordinates are exact in binary, so their text has no rounding digits: 48.5 and -2.25.
   settings.backgroundLatitude = 48.5;
   settings.backgroundLongitude = -2.25;
   settings.backgroundZoom = -3;
   // All 32 bits set. It must read as 4294967295; a signed 32-bit conversion on the way would give
   // -1.
   settings.defaultLinkColor = 0xFFFFFFFF;
   settings.defaultLinkRouting = 2;
   settings.defaultLinkStyle = 3;
   settings.defaultLinkWidth = 4;
   // 0x7FFF is 32767, the largest value a signed 16-bit field can hold.
   settings.layout = 0x7FFF;
   settings.objectDisplayMode = 1;
   settings.width = 1600;
   settings.height = 900;
   map->setSettings(settings);
   // The radius is set by a call of its own, as it is not among the settings assigned above.
   map->setDiscoveryRadius(5);
   // Neighbouring settings have different values, so an attribute wired to the wrong field shows
   // up: routing 2, style 3 and width 4 must join to "234" in that order.
   static const AttributeCase cases[] = {
       {L"return classof($object) .. ' ' .. $object->name;", L"NetworkMap core"},
       {L"return $object->backgroundColor .. ' ' .. typeof($object->backgroundColor);", L"1193046 uint32"},
       {L"return $object->backgroundImageId;", L"2b4c1c3e-7b7a-4a4b-9b1e-0e1f2a3b4c5d"},
       {L"return $object->backgroundLatitude .. ' ' .. $object->backgroundLongitude .. ' ' .. typeof($object->backgroundLatitude);",
        L"48.5 -2.25 real"},
       {L"return $object->backgroundZoom;", L"-3"},
       {L"return $object->defaultLinkColor;", L"4294967295"},
       {L"return $object->defaultLinkRouting .. $object->defaultLinkStyle .. $object->defaultLinkWidth;", L"234"},
       {L"return $object->discoveryRadius .. ' ' .. $object->layout .. ' ' .. $object->mapType;", L"5 32767 1"},
       {L"return $object->objectDisplayMode .. ' ' .. $object->width .. 'x' .. $object->height;", L"1 1600x900"},
       {L"return $object->isUpdateFailed;", L"false"},
       {L"return $object->seedObjects.size .. ' ' .. $object->seedObjects[0]->name;", L"1 switch"},
   };
   ExpectCases(map, cases, CountOf(cases));

   // The names are asked of the class, without a map object. "name" is in the sample because it
   // belongs to the other object classes too, so the list must not stop at the map's own
   // attributes.
   const StringSet &listed = g_ovslNetworkMapClass.scanAttributes();
   for (const wchar_t *name : {L"seedObjects", L"isUpdateFailed", L"mapType", L"name"})
      EXPECT_TRUE(listed.contains(name)) << name;
}

TEST_F(ObjectClassScriptTest, AssetsTellTheirLinkComponentAndLastChange)
{
   RegisterAssetAttribute({L"serial"});
   auto asset = Insert(std::make_shared<Asset>(L"rack-7"));
   asset->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   node->setUserAccess(s_viewer, 0);
   // Before the link, each attribute has a defined empty answer: no object, identifier 0, time 0.
   // Null is compared within the script because joined to a text it would simply vanish.
   static const AttributeCase unlinked[] = {
       {L"return classof($object) .. ' ' .. $object->isComponent .. ' [' .. $object->componentSerial .. ']';", L"Asset false []"},
       {L"return ($object->linkedObject == null) .. ' ' .. $object->linkedObjectId .. ' ' .. typeof($object->linkedObjectId);",
        L"true 0 uint32"},
       {L"return $object->lastUpdateTimestamp .. ' ' .. typeof($object->lastUpdateTimestamp) .. ' ' .. $object->lastUpdateUserId;",
        L"0 int64 0"},
   };
   ExpectCases(asset, unlinked, CountOf(unlinked));

   // The component serial given with the link is what turns isComponent from false to true.
   asset->setLinkedObject(node->getId(), L"PSU-2");
   // An ASSERT, since the checks of the last update below mean nothing if the property was not
   // written. The user passed here is the one lastUpdateUserId must return.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), asset->setProperty(L"serial", L"X1", s_operator).first);
   EXPECT_EQ(Run(L"return $object->isComponent .. ' ' .. $object->componentSerial .. ' ' .. $object->linkedObject->name;", asset),
             L"true PSU-2 switch");
   EXPECT_EQ(Run(L"return $object->lastUpdateUserId;", asset), std::to_wstring(s_operator));
   // The time depends on the clock, so only the move away from 0 is checked.
   EXPECT_EQ(Run(L"return $object->lastUpdateTimestamp > 0;", asset), L"true");
   LogCapture log(7);
   EXPECT_EQ(Run(L"return ($object->linkedObject == null) .. ' ' .. $object->linkedObjectId;", asset, ScriptUser::VIEWER),
             L"true " + std::to_wstring(node->getId()))
       << "an object the script may not read is null, its identifier is not hidden";
   EXPECT_TRUE(log.contains(SECURITY_LINE)) << log.dump();
}

TEST_F(ObjectClassScriptTest, AssetPropertiesReadAsTheirAttributesTypeThem)
{
   // "managed" is the one attribute with a type set explicitly, so its stored text "ON" must come
   // back as a boolean, while "serial" comes back as its text.
   AssetAttribute flag;
   flag.name = L"managed";
   flag.dataType = AMDataType::BOOLEAN;
   RegisterAssetAttribute(flag);
   RegisterAssetAttribute({L"serial"});
   // Registered but given no value on the asset. That must read as null, while a name that is not
   // registered at all is error 15.
   RegisterAssetAttribute({L"owner"});
   StringMap properties;
   properties.set(L"managed", L"ON");
   properties.set(L"serial", L"X1");
   auto asset = Insert(std::make_shared<Asset>(L"rack-7", properties));
   // Sets the node's side of the link only, which is enough for assetProperties to find the asset.
   node->setAssetId(asset->getId());
   // The last row pins down that two reads of properties do not compare as equal, so scripts must
   // compare the values inside.
   static const AttributeCase cases[] = {
       {L"return classof($object->properties) .. ' ' .. $object->properties->serial;", L"AssetProperties X1"},
       {L"return $object->properties->managed .. ' ' .. typeof($object->properties->managed);", L"true boolean"},
       {L"return $object->properties->owner;", L"null"},
       {L"return $object->properties->noSuchAttribute;", L"error 15"},
       {L"return $object->properties == $object->properties;", L"false"},
   };
   ExpectCases(asset, cases, CountOf(cases));
   EXPECT_EQ(Run(L"return $object->assetProperties->serial;", node), L"X1") << "a linked object reaches the same properties";

   // Numbers count as booleans by their value, other words as false.
   const std::pair<const wchar_t *, const wchar_t *> booleans[] = {{L"yes", L"true"}, {L"True", L"true"}, {L"2", L"true"},
                                                                   {L"0", L"false"}, {L"off", L"false"}, {L"", L"false"}};
   for (const auto &b : booleans)
   {
      StringMap value;
      value.set(L"managed", b.first);
      auto other = Insert(std::make_shared<Asset>(L"other", value));
      EXPECT_EQ(Run(L"return $object->properties->managed;", other), b.second) << b.first;
   }

   // The class is asked without an asset, so "owner" is listed although the asset above has no
   // value for it: the names follow the registered attributes.
   const StringSet &listed = g_ovslAssetPropertiesClass.scanAttributes();
   for (const wchar_t *name : {L"managed", L"serial", L"owner"})
      EXPECT_TRUE(listed.contains(name)) << name;
}

TEST_F(ObjectClassScriptTest, EveryClassKeepsTheNetObjMethodsAndTheirArgumentErrors)
{
   auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   auto zone = Insert(std::make_shared<Zone>(8, L"east"));
   auto asset = Insert(std::make_shared<Asset>(L"rack-8"));
   for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{subnet, zone, map, asset})
   {
      // Names the object class in each failure, as the four objects run the same scripts.
      SCOPED_TRACE(std::to_string(object->getObjectClass()));
      EXPECT_EQ(Run(L"return $object->isParent($other);", object, ScriptUser::NONE, site), L"false");
      // The two errors are distinct: 14 for an argument that is not an object, 12 for a wrong
      // number of arguments.
      EXPECT_EQ(Run(L"return $object->isParent(1);", object), L"error 14");
      EXPECT_EQ(Run(L"return $object->isParent();", object), L"error 12");
      // rfind with position 0 tests for a prefix, so whatever error number the unknown method
      // gives is accepted.
      EXPECT_EQ(Run(L"return $object->noSuchMethod();", object).rfind(L"error", 0), 0u);
   }
}
