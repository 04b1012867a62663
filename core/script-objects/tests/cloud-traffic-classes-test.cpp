// The script classes "CloudDomain", "Resource", "TrafficObserver" and "ObservationPoint" on
// fixture objects: each attribute with its value and type, texts that are absent read as empty
// strings, 16-bit codes sign-extended, a resource whose domain is gone, observers' points among
// other children, effective zones, and the objects they lead to hidden from a user who may not
// read them.
#include "netobj-script-fixture.h"

#include <ovcore-business-observationpoint.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-classes-cloud-connector.h>
#include <ovcore-classes-clouddomain.h>
#include <ovcore-classes-resource.h>
#include <ovcore-objects-access-rights.h>

#include <jansson.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct AttributeCase
{
   const wchar_t *source;
   const wchar_t *expected;
};

json_t *Request(const char *text)
{
   return json_loads(text, 0, nullptr);
}

class CloudTrafficScriptTest : public NetObjScriptTest
{
 protected:
   void ExpectCases(const std::shared_ptr<NetObj> &object, const std::vector<AttributeCase> &cases, ScriptUser user = ScriptUser::NONE)
   {
      for (const AttributeCase &c : cases)
         EXPECT_EQ(Run(c.source, object, user), c.expected) << c.source;
   }

   std::shared_ptr<CloudDomain> Domain(const char *request)
   {
      json_t *json = Request(request);
      auto domain = Insert(std::make_shared<CloudDomain>(L"aws-prod", json));
      json_decref(json);
      return domain;
   }

   // A resource of the domain as its discovery makes it; tags "key=value".
   std::shared_ptr<Resource> DiscoveredResource(const std::shared_ptr<CloudDomain> &domain,
                                                const std::vector<std::pair<const char *, const char *>> &tags)
   {
      auto resource = Insert(std::make_shared<Resource>(L"web-1"));
      ResourceDescriptor descriptor;
      strcpy(descriptor.cloudId, "i-0abc");
      strcpy(descriptor.type, "compute.vm");
      strcpy(descriptor.region, "eu-north-1");
      descriptor.state = static_cast<int16_t>(0xFFFF);
      strcpy(descriptor.providerState, "running");
      if (!tags.empty())
      {
         descriptor.tags = new StringMap();
         for (const auto &tag : tags)
            descriptor.tags->set(String(tag.first).cstr(), String(tag.second).cstr());
      }
      resource->updateFromDiscovery(descriptor, domain->getId());
      resource->setOwnerDomain(domain);
      for (uint32_t user : {s_operator, s_viewer})
         resource->setUserAccess(user, OBJECT_ACCESS_READ);
      return resource;
   }

   std::shared_ptr<TrafficObserver> Observer(const char *request)
   {
      json_t *json = Request(request);
      auto observer = Insert(std::make_shared<TrafficObserver>(L"flows", json));
      json_decref(json);
      observer->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      return observer;
   }

   std::shared_ptr<ObservationPoint> Point(const wchar_t *name, int32_t zoneUIN)
   {
      auto point = Insert(std::make_shared<ObservationPoint>(name));
      ObservationPointDetails details;
      details.externalId = "span-\xC3\xA4";
      details.localNetworks = "10.0.0.0/8,192.168.0.0/16";
      details.providerState = "active";
      details.pointType = "span";
      details.inScope = true;
      details.samplingRate = 4000000000u;
      details.state = static_cast<int16_t>(0xFFFE);
      details.lastDiscoveryTime = 1700000000;
      details.zoneUIN = zoneUIN;
      point->setDetails(details);
      point->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      return point;
   }
};
} // namespace

TEST_F(CloudTrafficScriptTest, CloudDomainsTellTheirConnectorDiscoveryAndRemovalRules)
{
   auto domain = Domain(R"({"connectorName": "aws", "removalPolicy": 65535, "gracePeriod": 7})");
   ExpectCases(domain, {
                           {L"return classof($object) .. ' ' .. $object->name;", L"CloudDomain aws-prod"},
                           {L"return $object->connectorName .. ' ' .. typeof($object->connectorName);", L"aws string"},
                           {L"return $object->gracePeriod .. ' ' .. typeof($object->gracePeriod);", L"7 uint32"},
                           {L"return $object->lastDiscoveryStatus .. ' ' .. typeof($object->lastDiscoveryStatus);", L"0 int32"},
                           {L"return $object->lastDiscoveryTime .. ' ' .. typeof($object->lastDiscoveryTime);", L"0 int64"},
                           {L"return $object->removalPolicy .. ' ' .. typeof($object->removalPolicy);", L"-1 int32"},
                           {L"return $object->templates->size;", L"0"},
                       });
   EXPECT_EQ(Run(L"return typeof($object->connectorName) .. '[' .. $object->connectorName .. ']';", Domain("{}")), L"string[]");
}

TEST_F(CloudTrafficScriptTest, ResourcesTellTheirProviderIdentityTagsAndDomainConnector)
{
   auto domain = Domain(R"({"connectorName": "aws"})");
   auto resource = DiscoveredResource(domain, {{"env", "prod"}, {"team", "web"}});
   resource->setLinkedNodeId(node->getId());
   ExpectCases(
       resource,
       {
           {L"return typeof($object->accountId) .. '[' .. $object->accountId .. ']';", L"string[]"},
           {L"return $object->cloudRegion;", L"eu-north-1"},
           {L"return $object->connectorName;", L"aws"},
           {L"return $object->lastDiscoveryTime > 0 and typeof($object->lastDiscoveryTime) == 'int64';", L"true"},
           {L"return $object->linkedNode->name;", L"switch"},
           {L"return $object->linkedNodeId == $object->linkedNode->id and typeof($object->linkedNodeId) == 'uint32';", L"true"},
           {L"return $object->providerState;", L"running"},
           {L"return $object->resourceId .. ' ' .. typeof($object->resourceId);", L"i-0abc string"},
           {L"return $object->resourceState .. ' ' .. typeof($object->resourceState);", L"-1 int32"},
           {L"return $object->resourceType;", L"compute.vm"},
           {L"t = $object->tags; return typeof(t) .. ' ' .. t->size .. ' ' .. t['env'] .. ' ' .. t['team'];", L"hashmap 2 prod web"},
       });

   // The linked node only when it is a node the script may read.
   EXPECT_EQ(Run(L"return $object->linkedNode->name;", resource, ScriptUser::VIEWER), L"switch");
   node->setUserAccess(s_viewer, 0);
   EXPECT_EQ(Run(L"return $object->linkedNode;", resource, ScriptUser::VIEWER), L"null");
   resource->setLinkedNodeId(site->getId());
   EXPECT_EQ(Run(L"return $object->linkedNode;", resource), L"null");
}

TEST_F(CloudTrafficScriptTest, AResourceWithoutTagsOrDomainReadsEmptyValues)
{
   std::shared_ptr<Resource> orphan;
   {
      auto gone = std::make_shared<CloudDomain>(L"gone", static_cast<json_t *>(nullptr));
      orphan = DiscoveredResource(gone, {});
   }
   ExpectCases(orphan, {
                           {L"return typeof($object->connectorName) .. '[' .. $object->connectorName .. ']';", L"string[]"},
                           {L"return typeof($object->tags) .. ' ' .. $object->tags->size;", L"hashmap 0"},
                           {L"return $object->resourceType;", L"compute.vm"},
                           {L"return $object->linkedNode;", L"null"},
                       });
}

TEST_F(CloudTrafficScriptTest, TrafficObserversTellTheirAnalyserDiscoveryZoneAndPoints)
{
   auto observer = Observer(R"({"connectorName": "flowmon", "zoneUIN": 5, "removalPolicy": 65535, "gracePeriod": 3})");
   observer->setCapabilities(0x100000003ull);
   observer->setConnectionState(2);
   observer->setAnalyserIdentity("enterprise", "Fl\xC3\xB6w Analyser", "2.1");
   observer->setDiscoveryResult(static_cast<int16_t>(0xFFFF), 1700000000);
   auto first = Point(L"span-a", -1);
   auto second = Point(L"span-b", 9);
   ASSERT_TRUE(NetObj::linkObjects(observer, first));
   ASSERT_TRUE(NetObj::linkObjects(observer, spare));
   ASSERT_TRUE(NetObj::linkObjects(observer, second));
   ExpectCases(observer, {
                             {L"return classof($object);", L"TrafficObserver"},
                             {L"return $object->capabilities .. ' ' .. typeof($object->capabilities);", L"4294967299 uint64"},
                             {L"return $object->connectionState .. ' ' .. typeof($object->connectionState);", L"2 int32"},
                             {L"return $object->connectorName;", L"flowmon"},
                             {L"return $object->edition;", L"enterprise"},
                             {L"return $object->gracePeriod .. ' ' .. typeof($object->gracePeriod);", L"3 uint32"},
                             {L"return $object->lastDiscoveryStatus;", L"-1"},
                             {L"return $object->lastDiscoveryTime .. ' ' .. typeof($object->lastDiscoveryTime);", L"1700000000 int64"},
                             {L"return $object->linkedNode;", L"null"},
                             {L"p = $object->points; return p->size .. ' ' .. classof(p[0]) .. ' ' .. p[0]->name .. ' ' .. p[1]->name;",
                              L"2 ObservationPoint span-a span-b"},
                             {L"return $object->product;", L"Fl\u00F6w Analyser"},
                             {L"return $object->removalPolicy .. ' ' .. typeof($object->removalPolicy);", L"-1 int32"},
                             {L"return $object->version;", L"2.1"},
                             {L"return $object->zoneUIN .. ' ' .. typeof($object->zoneUIN);", L"5 int32"},
                         });

   auto bare = Observer(R"({"linkedNodeId": 0})");
   ExpectCases(bare, {
                         {L"return typeof($object->edition) .. '[' .. $object->edition .. $object->product .. $object->version .. ']';",
                          L"string[]"},
                         {L"return $object->connectorName .. '|' .. $object->points->size;", L"|0"},
                     });
}

TEST_F(CloudTrafficScriptTest, ObservationPointsTellTheirProviderViewAndZonesThroughTheirObserver)
{
   auto observer = Observer(R"({"zoneUIN": 5})");
   auto own = Point(L"span-own", 9);
   auto inherited = Point(L"span-inherited", -1);
   auto loose = Point(L"span-loose", -1);
   ASSERT_TRUE(NetObj::linkObjects(observer, own));
   ASSERT_TRUE(NetObj::linkObjects(observer, inherited));
   ExpectCases(inherited, {
                              {L"return classof($object);", L"ObservationPoint"},
                              {L"return $object->effectiveZoneUIN .. ' ' .. typeof($object->effectiveZoneUIN);", L"5 int32"},
                              {L"return $object->externalId;", L"span-\u00E4"},
                              {L"return $object->inScope .. ' ' .. typeof($object->inScope);", L"true boolean"},
                              {L"return $object->lastDiscoveryTime .. ' ' .. typeof($object->lastDiscoveryTime);", L"1700000000 int64"},
                              {L"return $object->localNetworks;", L"10.0.0.0/8,192.168.0.0/16"},
                              {L"return $object->observer->name;", L"flows"},
                              {L"return $object->providerState;", L"active"},
                              {L"return $object->samplingRate .. ' ' .. typeof($object->samplingRate);", L"4000000000 uint32"},
                              {L"return $object->pointState .. ' ' .. typeof($object->pointState);", L"-2 int32"},
                              {L"return $object->pointType;", L"span"},
                              {L"return $object->zoneUIN .. ' ' .. typeof($object->zoneUIN);", L"-1 int32"},
                          });
   EXPECT_EQ(Run(L"return $object->effectiveZoneUIN .. ' ' .. $object->zoneUIN;", own), L"9 9");
   EXPECT_EQ(Run(L"return $object->effectiveZoneUIN .. ' ' .. ($object->observer == null);", loose), L"-1 true");

   EXPECT_EQ(Run(L"return $object->observer->name;", inherited, ScriptUser::VIEWER), L"flows");
   observer->setUserAccess(s_viewer, 0);
   EXPECT_EQ(Run(L"return $object->observer;", inherited, ScriptUser::VIEWER), L"null");
}

TEST_F(CloudTrafficScriptTest, AnObserversLinkedNodeIsANodeTheScriptMayRead)
{
   std::string request = "{\"linkedNodeId\": " + std::to_string(node->getId()) + "}";
   auto observer = Observer(request.c_str());
   EXPECT_EQ(Run(L"return $object->linkedNode->name;", observer, ScriptUser::VIEWER), L"switch");
   node->setUserAccess(s_viewer, 0);
   EXPECT_EQ(Run(L"return $object->linkedNode;", observer, ScriptUser::VIEWER), L"null");
   EXPECT_EQ(Run(L"return $object->linkedNode->name;", observer, ScriptUser::OPERATOR), L"switch");

   std::string toContainer = "{\"linkedNodeId\": " + std::to_string(site->getId()) + "}";
   EXPECT_EQ(Run(L"return $object->linkedNode;", Observer(toContainer.c_str())), L"null");
}
