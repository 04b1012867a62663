// Object creation from JSON requests below the built-in roots: one request
// per creatable class, the refusals in the order of the checks (each
// changing nothing but the audit log), the parent a node finds by its
// address, assets linked both ways, and a request the generic modification
// refuses after the object was built.
#include "asset-change-records.h"
#include "json-text.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-classes-facility.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-create.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-zone-uin.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>
#include <ovcore-kernel-generic-client-session.h>
#include <ovcore-sessions.h>

#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t USER_ID = 12;
constexpr uint64_t CREATOR_RIGHTS = ACCESS_READ | ACCESS_MODIFY | ACCESS_CREATE;

struct AuditRecord
{
   std::wstring subsystem;
   bool success;
   uint32_t objectId;
   std::wstring text;
   std::string newValue; // compact JSON, empty for a record without values

   bool operator==(const AuditRecord &) const = default;
};

class RecordingSession : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return USER_ID; }

   std::vector<AuditRecord> records;

 protected:
   void writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args) override
   {
      StringBuffer text;
      text.appendFormattedStringV(format, args);
      records.push_back({subsystem, success, objectId, text.cstr(), ""});
   }
   void writeAuditLogWithValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue, json_t *newValue,
                                 const wchar_t *format, va_list args) override
   {
      EXPECT_EQ(oldValue, nullptr);
      StringBuffer text;
      text.appendFormattedStringV(format, args);
      records.push_back({subsystem, success, objectId, text.cstr(), JsonText(newValue)});
   }
};

// A client that sees every object published to it.
class WatchingSession : public ClientSession
{
 public:
   WatchingSession() { RegisterClientSession(this); }
   ~WatchingSession() override { UnregisterClientSession(this); }
   uint32_t getUserId() const override { return USER_ID; }
   void onObjectChange(const std::shared_ptr<NetObj> &object, bool) override { sent.push_back(object->getId()); }

   bool saw(uint32_t id) const { return std::find(sent.begin(), sent.end(), id) != sent.end(); }

   std::vector<uint32_t> sent;
};

json_t *Request(const char *text)
{
   json_error_t error;
   json_t *request = json_loads(text, 0, &error);
   EXPECT_NE(request, nullptr) << text << ": " << error.text;
   return request;
}

class CreateFromJson : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      for (const std::shared_ptr<NetObj> &root :
           std::initializer_list<std::shared_ptr<NetObj>>{g_entireNetwork, g_infrastructureServiceRoot, g_templateRoot, g_mapRoot,
                                                          g_dashboardRoot, g_assetRoot, g_businessServiceRoot})
         root->setUserAccess(USER_ID, CREATOR_RIGHTS);
      TakeLoggedChanges();
   }
   void TearDown() override
   {
      TakeLoggedChanges();
      ClearAssetAttributes();
      ResetObjectStore();
   }

   // A refused request makes no object.
   uint32_t create(const std::string &request, std::shared_ptr<NetObj> *object = nullptr, json_t **conflicts = nullptr)
   {
      json_t *json = Request(request.c_str());
      std::shared_ptr<NetObj> created;
      uint32_t rcc = CreateObjectFromJSON(json, &session, &created, conflicts);
      json_decref(json);
      if (rcc != RCC_SUCCESS)
      {
         EXPECT_EQ(created, nullptr);
      }
      if (object != nullptr)
         *object = created;
      return rcc;
   }

   std::shared_ptr<Container> newContainer(const wchar_t *name)
   {
      auto container = Insert(std::make_shared<Container>(name));
      NetObj::linkObjects(g_infrastructureServiceRoot, container);
      return container;
   }

   static std::string Member(const char *name, uint32_t value) { return std::string(",\"") + name + "\":" + std::to_string(value); }

   RecordingSession session;
};

struct ClassCase
{
   const char *className;
   int objectClass;
   std::function<std::shared_ptr<NetObj>()> parent;
   const char *members; // more members of the request, each after a comma
   bool zoning;
};

TEST_F(CreateFromJson, EachConstructibleClassIsBuiltBelowItsParentNamedAuditedAndPublished)
{
   auto container = newContainer(L"site");
   auto node = Insert(std::make_shared<Node>(L"host", Address(L"10.0.0.1"), 0));
   NetObj::linkObjects(container, node);
   json_t *noSettings = json_object();
   auto facility = Insert(std::make_shared<Facility>(L"plant", noSettings));
   json_decref(noSettings);
   NetObj::linkObjects(container, facility);
   auto inSite = [&] { return std::static_pointer_cast<NetObj>(container); };
   auto onHost = [&] { return std::static_pointer_cast<NetObj>(node); };
   auto inPlant = [&] { return std::static_pointer_cast<NetObj>(facility); };
   const ClassCase cases[] = {
       {"Subnet", OBJECT_SUBNET, [] { return g_entireNetwork; }, ",\"ipAddress\":\"10.9.0.0/16\"", false},
       {"Node", OBJECT_NODE, inSite, ",\"ipAddress\":\"10.20.0.5\"", false},
       {"Interface", OBJECT_INTERFACE, onHost, ",\"ipAddress\":\"10.0.0.7\",\"ifIndex\":3,\"macAddress\":\"00:11:22:33:44:55\"", false},
       {"Container", OBJECT_CONTAINER, [] { return g_infrastructureServiceRoot; }, "", false},
       {"Zone", OBJECT_ZONE, [] { return g_entireNetwork; }, ",\"zoneUIN\":21", true},
       {"Template", OBJECT_TEMPLATE, [] { return g_templateRoot; }, "", false},
       {"TemplateGroup", OBJECT_TEMPLATEGROUP, [] { return g_templateRoot; }, "", false},
       {"NetworkService", OBJECT_NETWORKSERVICE, onHost, ",\"ipPort\":443", false},
       {"VPNConnector", OBJECT_VPNCONNECTOR, onHost, "", false},
       {"Condition", OBJECT_CONDITION, inSite, "", false},
       {"Cluster", OBJECT_CLUSTER, inSite, "", false},
       {"BusinessServiceProto", OBJECT_BUSINESSSERVICEPROTOTYPE, [] { return g_businessServiceRoot; }, ",\"instanceDiscoveryMethod\":1",
        false},
       {"Asset", OBJECT_ASSET, [] { return g_assetRoot; }, ",\"assetProperties\":{}", false},
       {"AssetGroup", OBJECT_ASSETGROUP, [] { return g_assetRoot; }, "", false},
       {"NetworkMapGroup", OBJECT_NETWORKMAPGROUP, [] { return g_mapRoot; }, "", false},
       {"NetworkMap", OBJECT_NETWORKMAP, [] { return g_mapRoot; }, ",\"mapType\":1,\"seedObjects\":[5,\"0x10\"],\"mapCanvasType\":1",
        false},
       {"Dashboard", OBJECT_DASHBOARD, [] { return g_dashboardRoot; }, "", false},
       {"DashboardTemplate", OBJECT_DASHBOARDTEMPLATE, [] { return g_dashboardRoot; }, "", false},
       {"BusinessService", OBJECT_BUSINESSSERVICE, [] { return g_businessServiceRoot; }, "", false},
       {"Collector", OBJECT_COLLECTOR, inSite, "", false},
       {"Circuit", OBJECT_CIRCUIT, inSite, "", false},
       {"MobileDevice", OBJECT_MOBILEDEVICE, inSite, ",\"deviceId\":\"IMEI-1\"", false},
       {"Rack", OBJECT_RACK, inSite, ",\"height\":42", false},
       {"WirelessDomain", OBJECT_WIRELESSDOMAIN, inSite, "", false},
       {"Chassis", OBJECT_CHASSIS, inSite, "", false},
       {"DashboardGroup", OBJECT_DASHBOARDGROUP, [] { return g_dashboardRoot; }, "", false},
       {"Sensor", OBJECT_SENSOR, inSite, "", false},
       {"CloudDomain", OBJECT_CLOUDDOMAIN, inSite, "", false},
       {"TrafficObserver", OBJECT_TRAFFICOBSERVER, inSite, "", false},
       {"Facility", OBJECT_FACILITY, inSite, "", false},
       {"PowerDomain", OBJECT_POWERDOMAIN, inPlant, "", false},
       {"CoolingZone", OBJECT_COOLINGZONE, inPlant, "", false},
       {"Room", OBJECT_ROOM, inSite, "", false},
   };
   for (const ClassCase &c : cases)
   {
      if (c.zoning)
         SetServerFlag(AF_ENABLE_ZONING);
      WatchingSession client;
      session.records.clear();
      std::shared_ptr<NetObj> parent = c.parent();
      std::string name = std::string("new ") + c.className;
      std::shared_ptr<NetObj> object;
      uint32_t rcc = create(std::string("{\"class\":\"") + c.className + "\",\"name\":\"" + name + "\"" +
                                Member("parentId", parent->getId()) + c.members + "}",
                            &object);
      ClearServerFlag(AF_ENABLE_ZONING);
      ASSERT_EQ(rcc, RCC_SUCCESS) << c.className;
      ASSERT_NE(object, nullptr) << c.className;
      EXPECT_EQ(object->getObjectClass(), c.objectClass) << c.className;
      EXPECT_EQ(FindObjectById(object->getId()), object) << c.className;
      EXPECT_TRUE(parent->isDirectChild(object->getId())) << c.className;
      EXPECT_STREQ(object->getName(), String(name.c_str()).cstr()) << c.className;
      EXPECT_TRUE(client.saw(object->getId())) << c.className;
      ASSERT_EQ(session.records.size(), 1u) << c.className;
      const AuditRecord &record = session.records[0];
      EXPECT_EQ(record.subsystem, L"OBJECTS");
      EXPECT_TRUE(record.success);
      EXPECT_EQ(record.objectId, object->getId());
      EXPECT_EQ(record.text, L"Object " + std::wstring(object->getName()) + L" created (class " + object->getObjectClassNameW() + L")");
      EXPECT_EQ(record.newValue, Dump(object->toJson(2))) << c.className;
   }
}

TEST_F(CreateFromJson, RefusalsComeInTheOrderOfTheChecksAndChangeNothing)
{
   auto site = newContainer(L"site");
   auto closed = newContainer(L"closed");
   closed->setUserAccess(USER_ID, ACCESS_READ);
   auto asset = Insert(std::make_shared<Asset>(L"inventory"));
   NetObj::linkObjects(g_assetRoot, asset);
   Insert(std::make_shared<Zone>(4, L"branch"));
   std::string siteId = Member("parentId", site->getId());
   struct Refusal
   {
      const char *what;
      std::string request;
      uint32_t rcc;
      bool zoning;
   };
   const Refusal refusals[] = {
       {"not an object", "[1,2]", RCC_INVALID_ARGUMENT, false},
       {"empty name, nothing else looked at", "{\"class\":\"Container\",\"name\":\"\",\"parentId\":99999,\"assetId\":5}",
        RCC_INVALID_OBJECT_NAME, false},
       {"no name", "{\"class\":\"Container\"" + siteId + "}", RCC_INVALID_OBJECT_NAME, false},
       {"no parent", "{\"class\":\"Container\",\"name\":\"c\"}", RCC_INVALID_OBJECT_ID, false},
       {"unknown parent", "{\"class\":\"Container\",\"name\":\"c\",\"parentId\":99999}", RCC_INVALID_OBJECT_ID, false},
       {"asset not found", "{\"class\":\"Node\",\"name\":\"n\",\"ipAddress\":\"127.0.0.5\",\"assetId\":99999}", RCC_INVALID_OBJECT_ID,
        false},
       {"wrong parent class", "{\"class\":\"Container\",\"name\":\"c\"" + Member("parentId", g_templateRoot->getId()) + "}",
        RCC_INCOMPATIBLE_OPERATION, false},
       {"asset for a class assets do not describe",
        "{\"class\":\"Container\",\"name\":\"c\"" + siteId + Member("assetId", asset->getId()) + "}", RCC_INCOMPATIBLE_OPERATION, false},
       {"asset ID of no asset", "{\"class\":\"MobileDevice\",\"name\":\"m\"" + siteId + Member("assetId", site->getId()) + "}",
        RCC_INVALID_OBJECT_ID, false},
       {"unknown zone", "{\"class\":\"Container\",\"name\":\"c\",\"zoneUIN\":77" + siteId + "}", RCC_INVALID_ZONE_ID, true},
       {"zone UIN taken", "{\"class\":\"Zone\",\"name\":\"z\",\"zoneUIN\":4" + Member("parentId", g_entireNetwork->getId()) + "}",
        RCC_ZONE_ID_ALREADY_IN_USE, true},
       {"class without construction, parent permitted", "{\"class\":\"AccessPoint\",\"name\":\"ap\"" + siteId + "}", RCC_INVALID_ARGUMENT,
        false},
       {"resource, parent permitted", "{\"class\":\"Resource\",\"name\":\"r\"" + siteId + "}", RCC_INVALID_ARGUMENT, false},
       {"root class", "{\"class\":\"AssetRoot\",\"name\":\"r\"" + siteId + "}", RCC_INCOMPATIBLE_OPERATION, false},
       {"unknown class", "{\"class\":\"Gadget\",\"name\":\"g\"" + siteId + "}", RCC_INCOMPATIBLE_OPERATION, false},
   };
   WatchingSession client;
   uint64_t objectCount = g_idxObjectById.size();
   for (const Refusal &r : refusals)
   {
      if (r.zoning)
         SetServerFlag(AF_ENABLE_ZONING);
      EXPECT_EQ(create(r.request), r.rcc) << r.what;
      ClearServerFlag(AF_ENABLE_ZONING);
   }
   EXPECT_EQ(g_idxObjectById.size(), objectCount);
   EXPECT_EQ(site->getChildrenCount(-1), 0);
   EXPECT_TRUE(session.records.empty());
   EXPECT_TRUE(client.sent.empty());

   std::shared_ptr<NetObj> none;
   json_t *nothing = nullptr;
   EXPECT_EQ(CreateObjectFromJSON(nullptr, &session, &none, &nothing), RCC_INVALID_ARGUMENT);
   EXPECT_EQ(create("{\"class\":\"Container\",\"name\":\"c\"" + Member("parentId", closed->getId()) + "}"), RCC_ACCESS_DENIED);
   EXPECT_EQ(session.records,
             (std::vector<AuditRecord>{{L"OBJECTS", false, closed->getId(), L"Access denied on new object creation", ""}}));
   EXPECT_EQ(closed->getChildrenCount(-1), 0);
}

TEST_F(CreateFromJson, NodeWithoutParentIsCheckedOnItsSubnetOrOnTheEntireNetwork)
{
   InetAddress network = Address(L"10.1.1.0");
   network.setMaskBits(24);
   auto subnet = Insert(std::make_shared<Subnet>(L"lan", network, 0));
   NetObj::linkObjects(g_entireNetwork, subnet);
   subnet->setUserAccess(USER_ID, ACCESS_READ);
   EXPECT_EQ(create("{\"class\":\"Node\",\"name\":\"n\",\"ipAddress\":\"10.1.1.1\"}"), RCC_ACCESS_DENIED);
   g_entireNetwork->setUserAccess(USER_ID, ACCESS_READ);
   EXPECT_EQ(create("{\"class\":\"Node\",\"name\":\"n\",\"ipAddress\":\"127.0.0.5\"}"), RCC_ACCESS_DENIED)
       << "no subnet is searched for a loopback address";
   EXPECT_EQ(session.records, (std::vector<AuditRecord>{
                                  {L"OBJECTS", false, subnet->getId(), L"Access denied on new object creation", ""},
                                  {L"OBJECTS", false, 0, L"Access denied on new object creation", ""},
                              }));
}

TEST_F(CreateFromJson, NodeWithoutParentGoesBelowTheSubnetOfItsAddress)
{
   InetAddress network = Address(L"10.1.1.0");
   network.setMaskBits(24);
   auto subnet = Insert(std::make_shared<Subnet>(L"lan", network, 0));
   NetObj::linkObjects(g_entireNetwork, subnet);
   std::shared_ptr<NetObj> node;
   ASSERT_EQ(create("{\"class\":\"Node\",\"name\":\"n\",\"ipAddress\":\"10.1.1.1\"}", &node), RCC_SUCCESS)
       << "a subnet takes no node as a child by the class rules, which are not asked";
   EXPECT_TRUE(subnet->isDirectChild(node->getId()));
   EXPECT_STREQ(static_cast<Node &>(*node).getPrimaryHostName().cstr(), L"10.1.1.1");
}

TEST_F(CreateFromJson, NodeKeepsItsPrimaryNameOrItsAddressText)
{
   auto site = newContainer(L"site");
   std::shared_ptr<NetObj> byName, byAddress;
   ASSERT_EQ(create("{\"class\":\"Node\",\"name\":\"a\",\"primaryName\":\"localhost\"" + Member("parentId", site->getId()) + "}", &byName),
             RCC_SUCCESS);
   ASSERT_EQ(create("{\"class\":\"Node\",\"name\":\"b\",\"ipAddress\":\"10.20.0.6\"" + Member("parentId", site->getId()) + "}", &byAddress),
             RCC_SUCCESS);
   EXPECT_STREQ(static_cast<Node &>(*byName).getPrimaryHostName().cstr(), L"localhost");
   EXPECT_TRUE(byName->getPrimaryIpAddress().isLoopback());
   EXPECT_STREQ(static_cast<Node &>(*byAddress).getPrimaryHostName().cstr(), L"10.20.0.6");
   EXPECT_EQ(create("{\"class\":\"Node\",\"name\":\"c\",\"ipAddress\":\"10.20.0.6\"" + Member("parentId", site->getId()) + "}"),
             RCC_ADDRESS_IN_USE)
       << "the new-node procedure's refusal";
}

TEST_F(CreateFromJson, NetworkServiceCanGiveItsHostAStatusMetric)
{
   auto site = newContainer(L"site");
   auto node = Insert(std::make_shared<Node>(L"host", Address(L"10.0.0.1"), 0));
   NetObj::linkObjects(site, node);
   std::string host = Member("parentId", node->getId());
   std::shared_ptr<NetObj> service, plain;
   ASSERT_EQ(create("{\"class\":\"NetworkService\",\"name\":\"https\",\"createStatusDci\":\"TRUE\"" + host + "}", &service), RCC_SUCCESS);
   ASSERT_EQ(create("{\"class\":\"NetworkService\",\"name\":\"ssh\",\"createStatusDci\":0" + host + "}", &plain), RCC_SUCCESS);
   std::wstring metric = L"ChildStatus(" + std::to_wstring(service->getId()) + L")";
   std::shared_ptr<DCObject> item = node->getDCObjectByName(metric.c_str(), 0);
   ASSERT_NE(item, nullptr);
   EXPECT_STREQ(item->getDescription().cstr(), L"Status of network service https");
   EXPECT_EQ(node->getDCObjectByName((L"ChildStatus(" + std::to_wstring(plain->getId()) + L")").c_str(), 0), nullptr);
}

TEST_F(CreateFromJson, OverlappingSubnetIsRefusedWithTheSubnetsInTheWay)
{
   InetAddress network = Address(L"10.1.0.0");
   network.setMaskBits(16);
   auto subnet = Insert(std::make_shared<Subnet>(L"campus", network, 0));
   NetObj::linkObjects(g_entireNetwork, subnet);
   json_t *conflicts = nullptr;
   EXPECT_EQ(
       create("{\"class\":\"Subnet\",\"name\":\"s\",\"ipAddress\":\"10.1.2.0/24\"" + Member("parentId", g_entireNetwork->getId()) + "}",
              nullptr, &conflicts),
       RCC_SUBNET_OVERLAP);
   EXPECT_EQ(Dump(conflicts), "[" + std::to_string(subnet->getId()) + "]");
   EXPECT_EQ(
       create("{\"class\":\"Subnet\",\"name\":\"s\",\"ipAddress\":\"10.1.2.0/24\"" + Member("parentId", g_entireNetwork->getId()) + "}"),
       RCC_SUBNET_OVERLAP)
       << "no array asked for";
   EXPECT_EQ(g_entireNetwork->getChildrenCount(OBJECT_SUBNET), 1);
}

TEST_F(CreateFromJson, ComponentOfANewAssetMustBeOnTheNode)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   NetObj::linkObjects(g_entireNetwork, node);
   LogCapture log(4);
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"disk\",\"componentSerial\":\"SN-7\"" + Member("parentId", g_assetRoot->getId()) +
                    Member("linkedObjectId", node->getId()) + "}"),
             RCC_INVALID_ARGUMENT);
   EXPECT_TRUE(log.contains(L"CreateObjectFromJSON: component with serial number SN-7 not found on node server [" +
                            std::to_wstring(node->getId()) + L"]"));
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"disk\",\"componentSerial\":\"SN-7\"" + Member("parentId", g_assetRoot->getId()) +
                    Member("linkedObjectId", device->getId()) + "}"),
             RCC_INCOMPATIBLE_OPERATION)
       << "components are only nodes'";
   EXPECT_EQ(g_assetRoot->getChildrenCount(-1), 0);
}

TEST_F(CreateFromJson, ZoneUINZeroTakesTheLowestUINNeverHandedOut)
{
   SetServerFlag(AF_ENABLE_ZONING);
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   Insert(std::make_shared<Zone>(1, L"first"));
   RememberZoneUIN(2);
   std::shared_ptr<NetObj> zone;
   EXPECT_EQ(create("{\"class\":\"Zone\",\"name\":\"third\",\"zoneUIN\":0" + Member("parentId", g_entireNetwork->getId()) + "}", &zone),
             RCC_SUCCESS);
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
   ASSERT_NE(zone, nullptr);
   EXPECT_EQ(static_cast<Zone &>(*zone).getUIN(), 3);
   EXPECT_TRUE(g_entireNetwork->isDirectChild(zone->getId()));
   LockGuard guard(g_zoneUinHistoryLock);
   g_zoneUinHistory.clear();
}

TEST_F(CreateFromJson, AssetNeedsItsMandatoryPropertiesAndValidValues)
{
   RegisterAssetAttribute({.name = L"serial", .isMandatory = true});
   RegisterAssetAttribute({.name = L"slots", .dataType = AMDataType::INTEGER});
   std::string parent = Member("parentId", g_assetRoot->getId());
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"a\"" + parent + ",\"assetProperties\":{\"slots\":\"4\",\"serial\":7}}"),
             RCC_MANDATORY_ASSET_PROPERTY_MISSING)
       << "a property that is no text is skipped";
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"a\"" + parent + ",\"assetProperties\":{\"serial\":\"S\",\"slots\":\"four\"}}"),
             RCC_VALIDATION_ERROR);
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"a\"" + parent + ",\"assetProperties\":{\"serial\":\"S\",\"colour\":\"red\"}}"),
             RCC_UNKNOWN_ATTRIBUTE);
   EXPECT_EQ(g_assetRoot->getChildrenCount(-1), 0);
   EXPECT_TRUE(TakeLoggedChanges().empty());
}

TEST_F(CreateFromJson, NewAssetLinkedWithANodeLogsItsPropertiesThenTheLink)
{
   RegisterAssetAttribute({.name = L"address", .dataType = AMDataType::IP_ADDRESS, .systemType = AMSystemType::IP_ADDRESS});
   RegisterAssetAttribute({.name = L"owner"});
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   NetObj::linkObjects(g_entireNetwork, node);

   std::shared_ptr<NetObj> object;
   ASSERT_EQ(create("{\"class\":\"Asset\",\"name\":\"rack server\"" + Member("parentId", g_assetRoot->getId()) +
                        Member("linkedObjectId", node->getId()) + ",\"assetProperties\":{\"owner\":\"ops\"}}",
                    &object),
             RCC_SUCCESS);
   auto asset = std::static_pointer_cast<Asset>(object);
   EXPECT_EQ(node->getAssetId(), asset->getId());
   EXPECT_EQ(asset->getLinkedObjectId(), node->getId());
   EXPECT_STREQ(asset->getProperty(L"address")->cstr(), L"10.0.0.1") << "filled from the node";
   EXPECT_EQ(TakeLoggedChanges(),
             (std::vector<LoggedChange>{
                 {asset->getId(), ASSET_OPERATION_CREATE, L"owner", L"", L"ops", true, false, USER_ID, 0},
                 {asset->getId(), ASSET_OPERATION_LINK, L"", L"", L"", true, true, 0, node->getId()},
                 {asset->getId(), ASSET_OPERATION_CREATE, L"address", L"", L"10.0.0.1", false, false, 0, node->getId()},
             }))
       << "the initial properties, the link, then the autofill in the system's name";
}

TEST_F(CreateFromJson, IdentificationThatFailsIsLoggedAndTheAssetLinkedAnyway)
{
   RegisterAssetAttribute({.name = L"mac", .dataType = AMDataType::MAC_ADDRESS, .isUnique = true, .systemType = AMSystemType::MAC_ADDRESS});
   static const uint8_t mac[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
   auto accessPoint = Insert(std::make_shared<AccessPoint>(L"ap", 0, MacAddress(mac, 6)));
   NetObj::linkObjects(g_entireNetwork, accessPoint);
   StringMap taken;
   taken.set(L"mac", L"00:11:22:33:44:55");
   Insert(std::make_shared<Asset>(L"old record", taken));

   LogCapture log(4);
   std::shared_ptr<NetObj> asset;
   ASSERT_EQ(create("{\"class\":\"Asset\",\"name\":\"new record\"" + Member("parentId", g_assetRoot->getId()) +
                        Member("linkedObjectId", accessPoint->getId()) + "}",
                    &asset),
             RCC_SUCCESS);
   EXPECT_EQ(accessPoint->getAssetId(), asset->getId());
   EXPECT_EQ(static_cast<Asset &>(*asset).getProperty(L"mac"), nullptr);
   EXPECT_TRUE(log.contains(L"CreateObjectFromJSON: cannot update identification of new asset \"new record\" [" +
                            std::to_wstring(asset->getId()) + L"] from object ap [" + std::to_wstring(accessPoint->getId()) +
                            L"] (Unique constraint violation (same value already set on old record))"))
       << log.dump();
}

TEST_F(CreateFromJson, LinkingANewAssetNeedsModifyRightsOnTheObject)
{
   auto site = newContainer(L"site");
   site->setUserAccess(USER_ID, ACCESS_READ);
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-1"));
   NetObj::linkObjects(site, device);
   auto container = newContainer(L"not an asset target");
   std::string parent = Member("parentId", g_assetRoot->getId());
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"a\"" + parent + Member("linkedObjectId", container->getId()) + "}"),
             RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"handset\"" + parent + Member("linkedObjectId", device->getId()) + "}"),
             RCC_ACCESS_DENIED);
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"a\"" + parent + ",\"linkedObjectId\":99999}"), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(session.records, (std::vector<AuditRecord>{{L"OBJECTS", false, device->getId(),
                                                         L"Access denied on linking this object to new asset \"handset\"", ""}}));
   EXPECT_EQ(g_assetRoot->getChildrenCount(-1), 0);
}

TEST_F(CreateFromJson, ASensorsGatewayMustBeANodeTheUserMayReadThrough)
{
   auto site = newContainer(L"site");
   site->setUserAccess(USER_ID, CREATOR_RIGHTS);
   auto gateway = Insert(std::make_shared<Node>(L"gateway", Address(L"10.0.0.3"), 0));
   gateway->setCapabilities(NC_IS_MODBUS_TCP);
   std::string request = "{\"class\":\"Sensor\",\"name\":\"meter\"" + Member("parentId", site->getId()) + Member("gatewayNode", gateway->getId()) + "}";
   const uint64_t readAll = ACCESS_READ | ACCESS_READ_AGENT | ACCESS_READ_SNMP;
   gateway->setUserAccess(USER_ID, readAll);
   EXPECT_EQ(create(request), RCC_ACCESS_DENIED) << "Modbus through the node needs control";
   EXPECT_EQ(session.records, (std::vector<AuditRecord>{{L"OBJECTS", false, gateway->getId(),
                                                         L"Access denied on making this node the gateway of new sensor \"meter\"", ""}}));
   EXPECT_EQ(site->getChildrenCount(-1), 0);
   EXPECT_EQ(create("{\"class\":\"Sensor\",\"name\":\"meter\"" + Member("parentId", site->getId()) + ",\"gatewayNode\":99999}"),
             RCC_INVALID_OBJECT_ID);

   gateway->setUserAccess(USER_ID, readAll | ACCESS_CONTROL);
   std::shared_ptr<NetObj> sensor;
   ASSERT_EQ(create(request, &sensor), RCC_SUCCESS);
   EXPECT_EQ(static_cast<Sensor &>(*sensor).getGatewayNodeId(), gateway->getId());
}

// The creation request's members are applied as a change, whose check of
// the controller refuses the new chassis.
TEST_F(CreateFromJson, AChassisControllerMustBeANodeTheUserMayReadThrough)
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   auto site = newContainer(L"site");
   site->setUserAccess(USER_ID, CREATOR_RIGHTS);
   auto controller = Insert(std::make_shared<Node>(L"controller", Address(L"10.0.0.4"), 0));
   std::string request =
       "{\"class\":\"Chassis\",\"name\":\"blades\"" + Member("parentId", site->getId()) + Member("controllerId", controller->getId()) + "}";
   controller->setUserAccess(USER_ID, ACCESS_READ | ACCESS_READ_AGENT);
   EXPECT_EQ(create(request), RCC_ACCESS_DENIED) << "SNMP data through the node";
   EXPECT_EQ(site->getChildrenCount(-1), 0);

   controller->setUserAccess(USER_ID, ACCESS_READ | ACCESS_READ_AGENT | ACCESS_READ_SNMP);
   std::shared_ptr<NetObj> chassis;
   ASSERT_EQ(create(request, &chassis), RCC_SUCCESS);
   EXPECT_EQ(static_cast<Chassis &>(*chassis).getControllerId(), controller->getId());
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
}

TEST_F(CreateFromJson, NewObjectIsLinkedWithTheAssetNamedByAssetId)
{
   auto site = newContainer(L"site");
   auto asset = Insert(std::make_shared<Asset>(L"handset record"));
   NetObj::linkObjects(g_assetRoot, asset);
   std::shared_ptr<NetObj> device;
   ASSERT_EQ(create("{\"class\":\"MobileDevice\",\"name\":\"phone\"" + Member("parentId", site->getId()) +
                        Member("assetId", asset->getId()) + "}",
                    &device),
             RCC_SUCCESS);
   EXPECT_EQ(device->getAssetId(), asset->getId());
   EXPECT_EQ(asset->getLinkedObjectId(), device->getId());
}

TEST_F(CreateFromJson, RefusedModificationDeletesTheNewObjectAndLeavesNothingBehind)
{
   auto site = newContainer(L"site");
   auto node = Insert(std::make_shared<Node>(L"host", Address(L"10.0.0.1"), 0));
   NetObj::linkObjects(site, node);
   RegisterAssetAttribute({.name = L"owner"});
   WatchingSession client;
   EXPECT_EQ(create("{\"class\":\"Container\",\"name\":\"c\",\"comments\":5" + Member("parentId", site->getId()) + "}"),
             RCC_INVALID_ARGUMENT);
   EXPECT_EQ(create("{\"class\":\"Asset\",\"name\":\"a\",\"comments\":5" + Member("parentId", g_assetRoot->getId()) +
                    ",\"assetProperties\":{\"owner\":\"ops\"}}"),
             RCC_INVALID_ARGUMENT);
   uint32_t serviceId = node->getId() + 3; // the container and the asset took the two before it
   EXPECT_EQ(create("{\"class\":\"NetworkService\",\"name\":\"https\",\"createStatusDci\":true,\"comments\":5" +
                    Member("parentId", node->getId()) + "}"),
             RCC_INVALID_ARGUMENT);

   EXPECT_EQ(site->getChildrenCount(-1), 1);
   EXPECT_EQ(node->getChildrenCount(-1), 0);
   EXPECT_EQ(g_assetRoot->getChildrenCount(-1), 0);
   std::unique_ptr<SharedObjectArray<NetObj>> live = g_idxObjectById.getObjects([](NetObj *object) { return !object->isDeleted(); });
   for (int i = 0; i < live->size(); i++)
      EXPECT_TRUE((wcscmp(live->get(i)->getName(), L"c") != 0) && (wcscmp(live->get(i)->getName(), L"https") != 0))
          << live->get(i)->getName();
   EXPECT_EQ(g_idxAssetById.size(), 0u);
   EXPECT_TRUE(session.records.empty());
   EXPECT_TRUE(TakeLoggedChanges().empty());
   EXPECT_EQ(node->getDCObjectByName((L"ChildStatus(" + std::to_wstring(serviceId) + L")").c_str(), 0), nullptr)
       << "the host keeps no metric of a service that was never made";
}

TEST_F(CreateFromJson, NumbersReadFromHexadecimalTextsAndRealsGiveTheDefault)
{
   char hex[16];
   snprintf(hex, sizeof(hex), "0x%X", g_infrastructureServiceRoot->getId());
   std::shared_ptr<NetObj> object;
   EXPECT_EQ(create("{\"class\":\"Container\",\"name\":\"c\",\"parentId\":\"" + std::string(hex) + "\"}", &object), RCC_SUCCESS);
   EXPECT_TRUE(g_infrastructureServiceRoot->isDirectChild(object->getId()));
   EXPECT_EQ(create("{\"class\":\"Container\",\"name\":\"c\",\"parentId\":2.0}"), RCC_INVALID_OBJECT_ID);
}
} // namespace
