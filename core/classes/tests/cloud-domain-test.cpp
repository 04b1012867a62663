// Cloud domains on the stub connector CLOUDTEST: the registry the start-up
// step builds from the modules, discovery creating and refreshing the tree
// of resources, each removal policy on the test clock, the status polls and
// metrics, the credentials kept out of messages, JSON and the log, and
// deletion waiting for pending polls.
#include "cloud-fixture.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace
{
// Drives a real CloudDomain against the stub connector and checks the object tree, the poller
// messages and the log that result. A test scripts the connector's answers through report(),
// setState() or setMetric(), runs a poll on its own thread, then finds the resources again by
// cloud ID. The stub's script outlives a test while the domain does not, so SetUp empties the
// discovery list before it builds a new domain. Days pass when a test advances the clock, so
// removal after a grace period needs no waiting. The deletion test adds a second thread, which
// blocks until a poll finishes.
constexpr time_t DAY = 86400;
// Has to stay equal to the token in SetUp's JSON; otherwise the search through the serialized
// message would pass without proving anything.
constexpr const char *SECRET = "s3cr3t-t0ken";

class CloudDomainTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // The first call in the process loads and registers the stub modules, so it comes before the
      // domain is created. The null list drops what an earlier test reported; a discovery without
      // a later report() then ends as "Discovery returned no results".
      CloudConnector().setDiscovery(nullptr);
      // The tests that set no policy of their own run with removalPolicy 2, under which an
      // unreported resource is expected to go at the next discovery.
      domain = TestCloudDomain("{\"connectorName\":\"CLOUDTEST\",\"credentials\":{\"token\":\"s3cr3t-t0ken\"},\"removalPolicy\":2}");
   }
   void TearDown() override
   {
      // Gives up the fixture's own reference before the store is reset. A test may have emptied
      // the pointer already, which reset() accepts.
      domain.reset();
      ResetObjectStore();
   }

   // Discovery reports this list from now on (the script keeps a copy).
   void report(ResourceDescriptor *list)
   {
      // The list belongs to this helper from the call on: it is deleted as soon as the script has
      // its copy, so a caller must not touch its descriptors afterwards.
      CloudConnector().setDiscovery(list);
      delete list;
   }
   // As a forced poll runs: counted pending until it completes.
   void discover()
   {
      // Messages add up in the session, so they are cleared first; a later contains() then speaks
      // of this discovery alone.
      session.messages.clear();
      domain->markConfigurationPollPending();
      PollerInfo poller(PollType::CONFIGURATION, domain);
      domain->configurationPoll(&poller, &session, 1);
   }
   // Changes the settings the way a client request does, through modifyFromMessage, where 0 means
   // success. Both fields are sent together because the removal test needs the pair. A failed
   // ASSERT leaves this helper, not the test that called it.
   void setPolicy(int16_t policy, uint32_t gracePeriod)
   {
      OVCPMessage change;
      change.setField(VID_REMOVAL_POLICY, policy);
      change.setField(VID_GRACE_PERIOD, gracePeriod);
      ASSERT_EQ(domain->modifyFromMessage(change, nullptr), 0u);
   }
   // Looks at direct children of the domain, so a nested resource such as a volume below a
   // container has to be looked up from its parent. Gives null when no child has the ID.
   std::shared_ptr<Resource> resource(const wchar_t *cloudId) const { return ChildResource(*domain, cloudId); }
   // One active resource "c-web", discovered.
   std::shared_ptr<Resource> discoverWeb()
   {
      report(TestDescriptor("c-web", "web", RESOURCE_STATE_ACTIVE, "running"));
      discover();
      return resource(L"c-web");
   }

   // Declared first, so it is constructed before the session and the domain and destroyed after
   // them: the moved clock is in force for the whole life of a test's objects.
   TestClassesClock clock;
   PollerMessages session;
   std::shared_ptr<CloudDomain> domain;
};

// Compares whole lines, severity and tag included, so a changed wording in the log fails the tests
// that use it.
bool HasLine(const std::vector<std::wstring> &lines, const std::wstring &text)
{
   return std::find(lines.begin(), lines.end(), text) != lines.end();
}
} // namespace

TEST_F(CloudDomainTest, ModulesConnectorsAreRegisteredUnlessTheyFailToInitialise)
{
   // Registration runs once per process and its lines are kept, so they are available here even
   // when another test was the first to trigger it.
   const std::vector<std::wstring> &log = CloudRegistrationLog();
   EXPECT_TRUE(
       HasLine(log, L"E [cloud.connector] Cloud connector provided by module CLOUDFAIL cannot be initialized (Authentication error)"));
   EXPECT_TRUE(HasLine(log, L"I [cloud.connector] Cloud connector \"CLOUDTEST\" registered successfully"));
   EXPECT_TRUE(HasLine(log, L"I [cloud.connector] 1 cloud connector(s) registered"));
   std::unique_ptr<StringList> names(GetCloudConnectorNames());
   // Two modules were loaded, but the one whose initialisation failed must not appear: 2 loaded, 1
   // registered.
   ASSERT_EQ(names->size(), 1);
   EXPECT_STREQ(names->get(0), L"CLOUDTEST");
   EXPECT_NE(FindCloudConnector(L"CLOUDTEST"), nullptr);
   EXPECT_EQ(FindCloudConnector(L"CLOUDFAIL"), nullptr);
   EXPECT_EQ(FindCloudConnector(nullptr), nullptr);
   EXPECT_TRUE(IsServerFlagSet(AF_CLOUD_CONNECTORS_PRESENT));

   // Codes 0 to 4 have their own texts. 5 and -1 stand for values on either side of that range,
   // and both must give the fallback text.
   const std::pair<CloudConnectorStatus, const wchar_t *> texts[] = {
       {0, L"No errors"},          {1, L"Connector unavailable"}, {2, L"Function not implemented"},
       {3, L"External API error"}, {4, L"Authentication error"},  {5, L"Unknown error"},
       {-1, L"Unknown error"}};
   for (const auto &[status, text] : texts)
      EXPECT_STREQ(GetCloudConnectorErrorMessage(status), text) << status;
}

TEST_F(CloudDomainTest, DiscoveryMirrorsTheReportedTreeBelowTheDomain)
{
   ResourceDescriptor *web = TestDescriptor("c-web", "web", RESOURCE_STATE_ACTIVE, "running", {"tier=front", "team=ops"});
   web->firstChild = TestDescriptor("v-data", "data", RESOURCE_STATE_ACTIVE, "mounted");
   // The two "c-db" records differ in name and state, which shows both that they are merged and
   // which of them wins: the first creates the resource, the second updates it within the same
   // discovery.
   report(Siblings({web, TestDescriptor("c-db", "db", RESOURCE_STATE_DEGRADED, "restarting"),
                    TestDescriptor("c-db", "db-renamed", RESOURCE_STATE_FAILED, "exited")}));
   discover();

   // Counts direct children only: c-web and c-db. The volume v-data hangs below c-web and is
   // checked through it.
   EXPECT_EQ(domain->getChildrenCount(OBJECT_RESOURCE), 2) << "a cloud ID reported twice under one parent is one resource";
   std::shared_ptr<Resource> webResource = resource(L"c-web");
   ASSERT_NE(webResource, nullptr);
   EXPECT_STREQ(webResource->getName(), L"web");
   EXPECT_EQ(webResource->getOwnerDomain(), domain);
   EXPECT_EQ(webResource->getParentId(), domain->getId());
   EXPECT_EQ(webResource->getResourceType(), "docker.container");
   EXPECT_EQ(webResource->getRegion(), "local");
   EXPECT_EQ(webResource->getLastDiscoveryTime(), clock.now());
   EXPECT_STREQ(webResource->getTags().get(L"tier"), L"front");
   std::shared_ptr<Resource> data = ChildResource(*webResource, L"v-data");
   ASSERT_NE(data, nullptr);
   // The owner is the domain although the parent is a resource, so ownership has to be found
   // through the intermediate level.
   EXPECT_EQ(data->getOwnerDomain(), domain);
   EXPECT_EQ(data->getParentId(), webResource->getId());
   std::shared_ptr<Resource> db = resource(L"c-db");
   EXPECT_STREQ(db->getName(), L"db-renamed") << "updated from the second record";
   EXPECT_EQ(db->getState(), RESOURCE_STATE_FAILED);
   EXPECT_EQ(db->getProviderState(), "exited");
   EXPECT_TRUE(session.contains(L"   Created new resource \"web\" (cloud ID: c-web)\r\n"));
   EXPECT_TRUE(session.contains(L"   Discovery successful, reconciling resources\r\n"));
   EXPECT_EQ(domain->getLastDiscoveryStatus(), CLOUD_DISCOVERY_SUCCESS);
   EXPECT_EQ(domain->getLastDiscoveryMessage(), "");
   EXPECT_EQ(domain->getLastDiscoveryTime(), clock.now());
   EXPECT_EQ(CloudConnector().lastCredentialsText(), "{\"token\":\"s3cr3t-t0ken\"}") << "the connector gets the parsed credentials";

   // Known again: refreshed in place, nothing new.
   clock.advance(DAY);
   report(Siblings({TestDescriptor("c-web", "web-2", RESOURCE_STATE_ACTIVE, "running"), TestDescriptor("c-db", "db", 1, "running")}));
   discover();
   // Compares pointers, not IDs or names: the second discovery must update the existing object,
   // since a replacement would lose whatever else refers to it.
   EXPECT_EQ(resource(L"c-web"), webResource);
   EXPECT_STREQ(webResource->getName(), L"web-2");
   EXPECT_TRUE(webResource->getTags().isEmpty()) << "the tags are the record's";
   EXPECT_EQ(webResource->getLastDiscoveryTime(), clock.now());
}

TEST_F(CloudDomainTest, AFailedDiscoveryLeavesTheResourcesAlone)
{
   // Policy 2 removes unreported resources at once, so this resource would disappear if a failed
   // discovery were taken for an empty but valid list.
   std::shared_ptr<Resource> web = discoverWeb();

   struct Case
   {
      const char *connector;
      bool scripted;
      const wchar_t *pollerMessage;
      const char *lastMessage;
   };
   // The order matters: the first case switches the domain to an unknown connector and the second
   // switches it back. The message literal is split after \x7F because "e" is a hexadecimal digit
   // and would otherwise be read as part of the escape.
   const Case cases[] = {
       {"NOSUCH", true,
        L"\x7F"
        L"e   Cloud connector \"NOSUCH\" not found\r\n",
        "Cloud connector not found"},
       {"CLOUDTEST", false,
        L"\x7F"
        L"e   Discovery returned no results\r\n",
        "Discovery returned no results"},
   };
   for (const Case &c : cases)
   {
      // Moves time before each attempt so that the check of the last discovery time proves a
      // failure is recorded with its own time, not with that of the earlier success.
      clock.advance(DAY);
      OVCPMessage change;
      change.setFieldFromUtf8String(VID_CONNECTOR_NAME, c.connector);
      ASSERT_EQ(domain->modifyFromMessage(change, nullptr), 0u);
      CloudConnector().setDiscovery(nullptr);
      // In the first case a result is ready but must not be used, because the connector cannot be
      // found. If it were, c-other would appear and the child count of 1 below would fail.
      if (c.scripted)
         report(TestDescriptor("c-other", "other", RESOURCE_STATE_ACTIVE, "running"));
      discover();
      EXPECT_TRUE(session.contains(c.pollerMessage)) << c.lastMessage;
      EXPECT_EQ(domain->getLastDiscoveryStatus(), CLOUD_DISCOVERY_FAILURE);
      EXPECT_EQ(domain->getLastDiscoveryMessage(), c.lastMessage);
      EXPECT_EQ(domain->getLastDiscoveryTime(), clock.now());
      EXPECT_EQ(domain->getChildrenCount(OBJECT_RESOURCE), 1);
      EXPECT_FALSE(web->isDeleted());
      EXPECT_EQ(web->getState(), RESOURCE_STATE_ACTIVE);
   }
}

// Each policy meets a resource reported once and then no more, a day, 29
// days and 31 days later, with a grace period of 30 days; one resource was
// never reported by a discovery.
TEST_F(CloudDomainTest, UnreportedResourcesFollowTheRemovalPolicy)
{
   struct Case
   {
      int16_t policy;
      // After 1, 29 and 31 days: "gone", or the state the resource has.
      const char *after[3];
      const char *neverReported;
   };
   // Rows read as state number and provider state: "3 missing" is a resource marked as no longer
   // reported, "1 running" an untouched one. With a 30-day grace period, day 29 still gives "3
   // missing" and day 31 gives "gone". A resource that no discovery ever reported has no time to
   // count from and is expected to stay marked. Policy 7 matches none of the named policies and
   // changes nothing, so the manual resource keeps state 0 with an empty provider state.
   const Case cases[] = {
       {RESOURCE_REMOVAL_MARK_INACTIVE, {"3 missing", "3 missing", "3 missing"}, "3 missing"},
       {RESOURCE_REMOVAL_AFTER_GRACE_PERIOD, {"3 missing", "3 missing", "gone"}, "3 missing"},
       {RESOURCE_REMOVAL_IMMEDIATE, {"gone", "gone", "gone"}, "gone"},
       {7, {"1 running", "1 running", "1 running"}, "0 "},
   };
   // Steps between discoveries, not days since the start: 1, then 1 + 28 = 29, then 29 + 2 = 31.
   const time_t steps[] = {DAY, 28 * DAY, 2 * DAY};
   for (const Case &c : cases)
   {
      // Each policy starts with its own domain, so neither resources nor settings of the previous
      // case carry over.
      domain->deleteObject();
      domain = TestCloudDomain("{\"connectorName\":\"CLOUDTEST\"}");
      setPolicy(c.policy, 30);
      auto manual = Insert(std::make_shared<Resource>(L"manual"));
      // Linked by hand before the first discovery, this resource has no cloud ID that the
      // connector reports, and it passes through all four discoveries of the case.
      NetObj::linkObjects(domain, manual);
      report(TestDescriptor("c-old", "old", RESOURCE_STATE_ACTIVE, "running"));
      discover();
      // Holding the pointer keeps the object readable after its removal, when a lookup by cloud ID
      // would give null and isDeleted() could not be asked.
      std::shared_ptr<Resource> old = resource(L"c-old");
      // Another resource has to be reported in place of c-old. An empty list would count as a
      // failed discovery, which leaves resources alone, and the policy would not be applied.
      report(TestDescriptor("c-new", "new", RESOURCE_STATE_ACTIVE, "running"));
      for (int step = 0; step < 3; step++)
      {
         clock.advance(steps[step]);
         discover();
         std::string state = old->isDeleted() ? "gone" : std::to_string(old->getState()) + " " + old->getProviderState();
         EXPECT_EQ(state, c.after[step]) << "policy " << c.policy << ", step " << step;
      }
      std::string manualState = manual->isDeleted() ? "gone" : std::to_string(manual->getState()) + " " + manual->getProviderState();
      EXPECT_EQ(manualState, c.neverReported) << "policy " << c.policy;
      EXPECT_NE(resource(L"c-new"), nullptr);
   }
}

TEST_F(CloudDomainTest, ImmediateRemovalTakesReportedChildrenWithTheirParent)
{
   ResourceDescriptor *host = TestDescriptor("vm-1", "vm", RESOURCE_STATE_ACTIVE, "running");
   host->firstChild = TestDescriptor("disk-1", "disk", RESOURCE_STATE_ACTIVE, "attached");
   report(host);
   discover();
   std::shared_ptr<Resource> vm = resource(L"vm-1");
   // Fetched before the second discovery, because afterwards the old disk can no longer be reached
   // through its parent.
   std::shared_ptr<Resource> disk = ChildResource(*vm, L"disk-1");
   ASSERT_NE(disk, nullptr);

   // The disk is now reported directly below the domain: a new object
   // there, while the old one goes with its unreported parent.
   report(TestDescriptor("disk-1", "disk", RESOURCE_STATE_ACTIVE, "attached"));
   discover();
   EXPECT_TRUE(vm->isDeleted());
   EXPECT_TRUE(disk->isDeleted()) << "a child left without a parent goes with it";
   std::shared_ptr<Resource> moved = resource(L"disk-1");
   ASSERT_NE(moved, nullptr);
   // Matching by cloud ID works per parent: the same "disk-1" below another parent is a new
   // object, and the old one is not moved.
   EXPECT_NE(moved, disk);
}

TEST_F(CloudDomainTest, AReportedHostLinksTheResourceToItsNode)
{
   auto byAddress = Insert(std::make_shared<Node>(L"docker-host", Address(L"10.20.0.5"), 0));
   auto byName = Insert(std::make_shared<Node>(L"loopback-host", Address(L"10.20.0.6"), 0));
   byName->setPrimaryHostName(L"127.0.0.1");
   report(
       Siblings({TestDescriptor("c-1", "one", 1, "running", {}, "10.20.0.5"), TestDescriptor("c-2", "two", 1, "running", {}, "127.0.0.1"),
                 TestDescriptor("c-3", "three", 1, "running", {}, "10.99.0.1")}));
   discover();
   EXPECT_EQ(resource(L"c-1")->getLinkedNodeId(), byAddress->getId());
   EXPECT_EQ(resource(L"c-2")->getLinkedNodeId(), byName->getId()) << "a loopback address links by host name only";
   EXPECT_EQ(resource(L"c-3")->getLinkedNodeId(), 0u);
}

TEST_F(CloudDomainTest, StatusPollsFollowTheStatesTheConnectorReports)
{
   report(Siblings({TestDescriptor("c-up", "up", RESOURCE_STATE_ACTIVE, "running"), TestDescriptor("c-odd", "odd", 1, "running"),
                    TestDescriptor("c-lost", "lost", 1, "running")}));
   discover();
   // States are scripted after the discovery, so all three resources start as active. c-lost gets
   // none, which makes its query fail; 9 is a value outside the known states.
   CloudConnector().setState("c-up", RESOURCE_STATE_UNREACHABLE, "no route");
   CloudConnector().setState("c-odd", 9, "strange");
   session.messages.clear();
   {
      // One poll of the domain queries the states of its resources and reports them in the same
      // session, so the messages for c-up and c-lost are found together.
      PollerInfo poller(PollType::STATUS, domain);
      domain->statusPoll(&poller, &session, 1);
   }
   EXPECT_TRUE(session.contains(L"   Resource \"up\" state changed to 7 (no route)\r\n"));
   EXPECT_TRUE(session.contains(L"\x7Fw   Failed to query state for resource \"lost\"\r\n"));
   EXPECT_TRUE(session.contains(L"Cloud domain status after poll is "));
   EXPECT_EQ(resource(L"c-lost")->getState(), RESOURCE_STATE_ACTIVE) << "a failed query keeps the stored state";

   struct Case
   {
      const wchar_t *cloudId;
      int status;
      const wchar_t *explanation;
   };
   // The state decides the severity: unreachable counts as major, while the unrecognised 9 gives
   // unknown instead of a guess at normal or critical.
   const Case cases[] = {{L"c-up", STATUS_MAJOR, L"Resource is unreachable"}, {L"c-odd", STATUS_UNKNOWN, L"Resource state is unknown"}};
   for (const Case &c : cases)
   {
      std::shared_ptr<Resource> polled = resource(c.cloudId);
      StringBuffer explanation;
      EXPECT_EQ(polled->getAdditionalMostCriticalStatus(&explanation), c.status) << c.cloudId;
      EXPECT_STREQ(explanation.cstr(), c.explanation);
      session.messages.clear();
      PollerInfo poller(PollType::STATUS, polled);
      // The domain's poll has already stored the new state, so the resource's own poll gets the
      // same answer again and must report no change.
      polled->statusPoll(&poller, &session, 1);
      EXPECT_TRUE(session.contains(L"   Resource state is unchanged (")) << c.cloudId;
   }
   EXPECT_EQ(resource(L"c-up")->getStatus(), STATUS_MAJOR);
}

TEST_F(CloudDomainTest, MetricsAreReadThroughTheOwnerDomainsConnector)
{
   std::shared_ptr<Resource> web = discoverWeb();
   // The stub's key is the cloud ID, a slash and the metric name, so this value answers "cpu" for
   // c-web and leaves "memory" unsupported.
   CloudConnector().setMetric(L"c-web/cpu", L"42");
   wchar_t value[256] = L"";
   EXPECT_EQ(web->getMetricFromCloudConnector(L"cpu", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"42");
   EXPECT_EQ(CloudConnector().lastCredentialsText(), "{\"token\":\"s3cr3t-t0ken\"}");
   EXPECT_EQ(web->getMetricFromCloudConnector(L"memory", value, 256), DCE_NOT_SUPPORTED);

   // A second parent keeps the resource when its domain goes.
   auto container = Insert(std::make_shared<Container>(L"kept"));
   NetObj::linkObjects(container, web);
   // Deletes the domain and then drops the fixture's reference too, so that the resource is left
   // without an owner and must answer with an error code instead of using the connector.
   domain->deleteObject();
   domain.reset();
   ASSERT_FALSE(web->isDeleted());
   EXPECT_EQ(web->getMetricFromCloudConnector(L"cpu", value, 256), DCE_NOT_SUPPORTED);
   PollerInfo poller(PollType::STATUS, web);
   web->statusPoll(&poller, &session, 1);
   EXPECT_TRUE(session.contains(L"\x7Fw   Owner cloud domain not available\r\n"));
}

TEST_F(CloudDomainTest, CredentialsNeverLeaveTheServer)
{
   // Starts capturing before the first discovery, so the final count covers the lines of the
   // successful polls as well as those of the failed parsing.
   LogCapture log;
   discoverWeb();

   OVCPMessage shown;
   domain->fillMessage(&shown, 0, true);
   // The client learns that credentials exist, as 1 or 0, and not what they are.
   EXPECT_EQ(shown.getFieldAsInt16(VID_CONNECTOR_CREDENTIALS), 1);
   OVCP_MESSAGE *raw = shown.serialize();
   // The size in the header is in network byte order and needs ntohl before it can limit the copy.
   // The whole message is searched, so a secret in any other field would be found too.
   std::string bytes(reinterpret_cast<const char *>(raw), ntohl(raw->size));
   MemFree(raw);
   EXPECT_EQ(bytes.find(SECRET), std::string::npos) << "not in the message";
   json_t *json = domain->toJson(0);
   char *text = json_dumps(json, 0);
   EXPECT_EQ(std::string(text).find("s3cr3t"), std::string::npos) << "not in JSON";
   // json_object_get lends its result, so the checks release nothing and the single json_decref on
   // the root is enough.
   EXPECT_EQ(json_object_get(json, "credentials"), nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(json, "connectorName")), "CLOUDTEST");
   free(text);
   json_decref(json);

   // A text that does not parse: the warning names the place, not the
   // parser's message, which would quote the secret here.
   OVCPMessage change;
   change.setFieldFromUtf8String(VID_CONNECTOR_CREDENTIALS, "{\"token\":\"s3cr3t\\q\"}");
   // The change is accepted although the text is not valid JSON; the failure shows when the
   // credentials are read, here by copyCredentials.
   ASSERT_EQ(domain->modifyFromMessage(change, nullptr), 0u);
   EXPECT_EQ(domain->copyCredentials(), nullptr);
   std::vector<std::wstring> warnings = log.messagesStartingWith(L"W [cloud] ");
   ASSERT_EQ(warnings.size(), 1u);
   // The column follows from the text {"token":"s3cr3t\q"}: the value starts at column 11, the
   // backslash is column 17 and the invalid escape letter q is column 18.
   EXPECT_EQ(warnings[0], L"W [cloud] CloudDomain(docker [" + std::to_wstring(domain->getId()) +
                              L"]): failed to parse credentials JSON on line 1, column 18");
   discover();
   EXPECT_EQ(CloudConnector().lastCredentialsText(), "") << "unparsable credentials reach the connector as none";
   // Searches for the shorter "s3cr3t", which both the first token and the broken one contain.
   EXPECT_EQ(log.count(L"s3cr3t"), 0u) << log.dump();
}

TEST_F(CloudDomainTest, CreationRequestsGiveTheDomainItsSettings)
{
   struct Case
   {
      const char *request;
      bool hasCredentials;
      int16_t removalPolicy;
      uint32_t gracePeriod;
   };
   // Missing fields give policy 0 and 30 days. Numbers may arrive as text, "0x2" being read as 2
   // and "7" as 7, or as a boolean, true being 1. Credentials count when they are an object or a
   // string holding JSON; the number 5 is ignored.
   const Case cases[] = {
       {"{}", false, 0, 30},
       {"{\"credentials\":{\"a\":1},\"removalPolicy\":\"0x2\",\"gracePeriod\":\"7\"}", true, 2, 7},
       {"{\"credentials\":5,\"removalPolicy\":true}", false, 1, 30},
       {"{\"credentials\":\"{\\\"a\\\":1}\"}", true, 0, 30},
   };
   for (const Case &c : cases)
   {
      auto created = TestCloudDomain(c.request);
      EXPECT_EQ(created->hasCredentials(), c.hasCredentials) << c.request;
      EXPECT_EQ(created->getRemovalPolicy(), c.removalPolicy) << c.request;
      EXPECT_EQ(created->getGracePeriod(), c.gracePeriod) << c.request;
      EXPECT_EQ(created->getStatus(), STATUS_NORMAL);
      if (c.hasCredentials)
      {
         // The copy belongs to the caller and is released below. Both accepted forms must lead to
         // the same object with "a" equal to 1.
         json_t *credentials = created->copyCredentials();
         EXPECT_EQ(json_integer_value(json_object_get(credentials, "a")), 1) << c.request;
         json_decref(credentials);
      }
   }

   // Creation from a client message is a separate path with another default: the grace period left
   // out becomes 0 here and 30 in the JSON requests above.
   OVCPMessage request;
   request.setField(VID_CONNECTOR_NAME, L"CLOUDTEST");
   request.setField(VID_DISCOVERY_FILTER, L"label=prod");
   request.setField(VID_REMOVAL_POLICY, static_cast<int16_t>(1));
   auto fromMessage = Insert(std::make_shared<CloudDomain>(L"swarm", request));
   EXPECT_EQ(fromMessage->getGracePeriod(), 0u) << "a grace period left out of a message is 0";
   EXPECT_FALSE(fromMessage->hasCredentials());
   OVCPMessage shown;
   fromMessage->fillMessage(&shown, 0, true);
   wchar_t text[64];
   EXPECT_STREQ(shown.getFieldAsString(VID_CONNECTOR_NAME, text, 64), L"CLOUDTEST");
   EXPECT_STREQ(shown.getFieldAsString(VID_DISCOVERY_FILTER, text, 64), L"label=prod");
   EXPECT_EQ(shown.getFieldAsInt16(VID_REMOVAL_POLICY), 1);
   EXPECT_EQ(shown.getFieldAsInt16(VID_CONNECTOR_CREDENTIALS), 0);
}

TEST_F(CloudDomainTest, DeletionWaitsUntilNoPollIsPending)
{
   std::shared_ptr<Resource> web = discoverWeb();
   // Pairs the call that marks a poll pending with the poll that clears the mark, so one loop
   // covers both object classes and both poll types.
   struct Case
   {
      const char *description;
      std::shared_ptr<DataCollectionTarget> object;
      std::function<void()> markPending;
      std::function<void()> poll;
   };
   const Case cases[] = {
       {"the domain's status poll", domain, [this] { domain->markStatusPollPending(); },
        [this]
        {
           PollerInfo poller(PollType::STATUS, domain);
           domain->statusPoll(&poller, nullptr, 0);
        }},
       {"the domain's configuration poll", domain, [this] { domain->markConfigurationPollPending(); },
        [this]
        {
           PollerInfo poller(PollType::CONFIGURATION, domain);
           domain->configurationPoll(&poller, nullptr, 0);
        }},
       {"the resource's status poll", web, [web] { web->markStatusPollPending(); },
        [web]
        {
           PollerInfo poller(PollType::STATUS, web);
           web->statusPoll(&poller, nullptr, 0);
        }},
   };
   for (const Case &c : cases)
   {
      // Marked before the thread starts; otherwise prepareForDeletion could find nothing pending
      // and return at once.
      c.markPending();
      // Atomic because the deleting thread writes it while this one reads it. The thread also
      // refers to the loop's variables, so it has to be joined before the iteration ends.
      std::atomic<bool> prepared{false};
      std::thread deleting(
          [&]
          {
             c.object->prepareForDeletion();
             prepared = true;
          });
      // Gives the thread time to reach its wait. The check after it shows that deletion has not
      // gone through while the poll is outstanding.
      ThreadSleepMs(200);
      EXPECT_FALSE(prepared) << c.description << " is still pending";
      c.poll();
      // Returns once the finished poll has released the waiting thread; a poll that left its mark
      // behind would make the test hang here.
      deleting.join();
      EXPECT_TRUE(prepared) << c.description;
   }
}
