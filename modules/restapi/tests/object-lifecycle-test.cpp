// Objects created and deleted through the web API: every creatable class
// below its parent, the refusals with their statuses and conflicts, and
// deletions queued with their decision about a template's items; what is
// answered done is in the database, what the database refused answers 503.
#include "object-operations-fixture.h"
#include "refused-writes.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-template.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <future>

namespace
{
// The rights the tests' creator holds on each parent. They include delete, so that the same user
// can remove what it made.
constexpr uint64_t CREATOR_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE | OBJECT_ACCESS_DELETE;

class ObjectLifecycleTest : public ObjectOperationsTest
{
 protected:
   void SetUp() override
   {
      creator = NewUser();
      site = insert(std::make_shared<Container>(L"lifecycle site"), g_infrastructureServiceRoot);
      host = insert(std::make_shared<Node>(L"lifecycle host", InetAddress::parse("10.61.0.1"), 0), site);
      for (const std::shared_ptr<NetObj> &parent :
           std::vector<std::shared_ptr<NetObj>>{g_entireNetwork, g_infrastructureServiceRoot, g_templateRoot, g_mapRoot, g_dashboardRoot,
                                                g_assetRoot, g_businessServiceRoot, site, host})
         parent->setUserAccess(creator.id, CREATOR_RIGHTS);
   }

   // Takes the members without the outer braces, so that callers can join a class, a name and the
   // text from parent() into one body.
   ApiReply create(const std::string &members) { return Post(creator, "/v1/objects", "{" + members + "}"); }

   // The fixture's requests share their work files, so deletions sent at
   // once write their status to files of their own; the status.
   int DeleteWithOwnFiles(const std::string &objectPath, const std::string &tag)
   {
      // The tag has to differ between calls that run at the same time, or they would overwrite
      // each other's status.
      std::string statusFile = TempPath(("deletion-status-" + tag).c_str());
      // The answer's body is thrown away and only the status code reaches standard output, which
      // the shell sends to the file. The limit of 30 seconds ends a request whose deletion never
      // leaves the queue, so a failed test cannot hang on it.
      std::string command = "curl -s -m 30 -o /dev/null -w '%{http_code}' -X DELETE -H 'Authorization: Bearer " + creator.token +
                            "' 'http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + objectPath + "' > " + statusFile;
      // Stays 0 when curl fails, the file cannot be opened or it holds no number; 0 is no HTTP
      // status, so a comparison with an expected one then fails.
      int status = 0;
      FILE *f = nullptr;
      if ((system(command.c_str()) == 0) && ((f = fopen(statusFile.c_str(), "rb")) != nullptr))
      {
         if (fscanf(f, "%d", &status) != 1)
            status = 0;
         fclose(f);
      }
      remove(statusFile.c_str());
      return status;
   }

   // Begins with a comma, so it can only follow another member of the body.
   static std::string parent(const NetObj &object) { return ",\"parentId\":" + std::to_string(object.getId()); }

   ApiUser creator;
   std::shared_ptr<Container> site;
   std::shared_ptr<Node> host;
};

TEST_F(ObjectLifecycleTest, EachCreatableClassIsMadeBelowItsParentAndAnsweredInFull)
{
   struct Case
   {
      const char *className;
      int objectClass;
      // A function rather than a pointer, so the parent is looked up when its case runs, and
      // parents of different classes can share one table as NetObj.
      std::function<std::shared_ptr<NetObj>()> parent;
      // Placed directly after the parent's identifier, so it is either empty or starts with a
      // comma.
      const char *members;
   };
   auto inSite = [this] { return std::static_pointer_cast<NetObj>(site); };
   auto onHost = [this] { return std::static_pointer_cast<NetObj>(host); };
   const Case cases[] = {
       {"Subnet", OBJECT_SUBNET, [] { return g_entireNetwork; }, ",\"ipAddress\":\"10.62.0.0/16\""},
       {"Node", OBJECT_NODE, inSite, ",\"ipAddress\":\"10.61.0.5\""},
       {"Interface", OBJECT_INTERFACE, onHost, ",\"ipAddress\":\"10.61.0.7\",\"ifIndex\":3,\"macAddress\":\"00:11:22:33:44:55\""},
       {"Container", OBJECT_CONTAINER, [] { return g_infrastructureServiceRoot; }, ""},
       {"Template", OBJECT_TEMPLATE, [] { return g_templateRoot; }, ""},
       {"TemplateGroup", OBJECT_TEMPLATEGROUP, [] { return g_templateRoot; }, ""},
       {"NetworkService", OBJECT_NETWORKSERVICE, onHost, ",\"ipPort\":443"},
       {"VPNConnector", OBJECT_VPNCONNECTOR, onHost, ""},
       {"Condition", OBJECT_CONDITION, inSite, ""},
       {"Cluster", OBJECT_CLUSTER, inSite, ""},
       {"BusinessServiceProto", OBJECT_BUSINESSSERVICEPROTOTYPE, [] { return g_businessServiceRoot; }, ",\"instanceDiscoveryMethod\":1"},
       {"Asset", OBJECT_ASSET, [] { return g_assetRoot; }, ",\"assetProperties\":{}"},
       {"AssetGroup", OBJECT_ASSETGROUP, [] { return g_assetRoot; }, ""},
       {"NetworkMapGroup", OBJECT_NETWORKMAPGROUP, [] { return g_mapRoot; }, ""},
       {"NetworkMap", OBJECT_NETWORKMAP, [] { return g_mapRoot; }, ",\"mapType\":1,\"mapCanvasType\":1"},
       {"Dashboard", OBJECT_DASHBOARD, [] { return g_dashboardRoot; }, ""},
       {"DashboardTemplate", OBJECT_DASHBOARDTEMPLATE, [] { return g_dashboardRoot; }, ""},
       {"DashboardGroup", OBJECT_DASHBOARDGROUP, [] { return g_dashboardRoot; }, ""},
       {"BusinessService", OBJECT_BUSINESSSERVICE, [] { return g_businessServiceRoot; }, ""},
       {"Collector", OBJECT_COLLECTOR, inSite, ""},
       {"Circuit", OBJECT_CIRCUIT, inSite, ""},
       {"MobileDevice", OBJECT_MOBILEDEVICE, inSite, ",\"deviceId\":\"IMEI-61\""},
       {"Rack", OBJECT_RACK, inSite, ",\"height\":42"},
       {"WirelessDomain", OBJECT_WIRELESSDOMAIN, inSite, ""},
       {"Chassis", OBJECT_CHASSIS, inSite, ""},
       {"Sensor", OBJECT_SENSOR, inSite, ""},
       {"CloudDomain", OBJECT_CLOUDDOMAIN, inSite, ""},
       {"TrafficObserver", OBJECT_TRAFFICOBSERVER, inSite, ""},
       {"Facility", OBJECT_FACILITY, inSite, ""},
       {"Room", OBJECT_ROOM, inSite, ""},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<NetObj> below = c.parent();
      ApiReply reply = create(std::string("\"class\":\"") + c.className + "\",\"name\":\"made " + c.className + "\"" + parent(*below) + c.members);
      // Stops the whole test at the first class that fails, as the checks below need the
      // identifier from the answer.
      ASSERT_EQ(reply.status, 201) << c.className << ": " << reply.body;
      uint32_t id = static_cast<uint32_t>(json_integer_value(json_object_get(reply.json.get(), "id")));
      std::shared_ptr<NetObj> made = FindObjectById(id);
      ASSERT_NE(made, nullptr) << c.className;
      EXPECT_EQ(made->getObjectClass(), c.objectClass) << c.className;
      EXPECT_TRUE(below->isDirectChild(id)) << c.className;
      // The line end is part of the search, so identifier 12 is not taken as found in a header
      // that names 123.
      EXPECT_NE(reply.headers.find("Location: /v1/objects/" + std::to_string(id) + "\r\n"), std::string::npos) << c.className;
      // The test puts no access entry on the new object, so this right must come from the parent
      // or from the creation itself.
      EXPECT_TRUE(json_is_true(json_object_get(json_object_get(reply.json.get(), "effectiveRights"), "createChildObjects"))) << c.className;
   }
}

TEST_F(ObjectLifecycleTest, RefusedCreationsAnswerTheStatusOfTheirCause)
{
   auto campusNet = InetAddress::parse("10.63.0.0");
   campusNet.setMaskBits(16);
   auto campus = insert(std::make_shared<Subnet>(L"campus", campusNet, 0), g_entireNetwork);
   ApiUser outsider = NewUser();

   ApiReply overlap = create("\"class\":\"Subnet\",\"name\":\"inner\",\"ipAddress\":\"10.63.2.0/24\"" + parent(*g_entireNetwork));
   EXPECT_EQ(overlap.status, 409);
   EXPECT_STREQ(json_string_value(json_object_get(overlap.json.get(), "error")), "Object creation failed due to conflict");
   json_t *conflicts = json_object_get(overlap.json.get(), "conflictingObjects");
   // Conflicting objects are listed by plain identifier. The size is asserted first, so that
   // element 0 exists when it is read.
   ASSERT_EQ(json_array_size(conflicts), 1u);
   EXPECT_EQ(json_integer_value(json_array_get(conflicts, 0)), campus->getId());

   struct Case
   {
      const char *what;
      std::string body;
      int status;
      const char *reason;
   };
   // The creator has its rights on the template root, so the wrong parent class is refused with
   // 400, not 403. A missing class is reported as null, a misspelt one in quotes. In the syntax
   // error the comma is character 21 and the brace after it character 22, the column named in the
   // answer.
   const Case cases[] = {
       {"not an object", "[1]", 400, "Request body must be a JSON object"},
       {"no body", "", 400, "Request body must be a JSON object"},
       {"unknown parent", R"({"class":"Container","name":"c","parentId":9999999})", 404, "Parent, asset or linked object not found"},
       {"wrong parent class", "{\"class\":\"Container\",\"name\":\"c\"" + parent(*g_templateRoot) + "}", 400,
        "An object of this class cannot be placed below that parent or described by that asset"},
       {"no name", "{\"class\":\"Container\"" + parent(*site) + "}", 400, "Object name is required"},
       {"unknown class", "{\"class\":\"Contaner\",\"name\":\"c\"" + parent(*site) + "}", 400, "Unknown object class \"Contaner\""},
       {"unknown class without a parent", R"({"class":"Nod","name":"n","ipAddress":"10.63.9.1"})", 400, "Unknown object class \"Nod\""},
       {"no class", "{\"name\":\"c\"" + parent(*site) + "}", 400, "Unknown object class null"},
       {"a syntax error", "{\"class\":\"Container\",}", 400, "Invalid JSON at line 1, column 22"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(creator, "/v1/objects", c.body);
      EXPECT_EQ(reply.status, c.status) << c.what;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
   }
   // The node that holds an address is named only to who may read it.
   ApiUser blind = NewUser();
   // This user may create nodes below the entire network but gets no right on the host or its
   // site, so the conflict must be reported without naming the host.
   g_entireNetwork->setUserAccess(blind.id, CREATOR_RIGHTS);
   const std::pair<const ApiUser *, std::string> holders[] = {
       {&creator, "Address 10.61.0.1 is already in use by node lifecycle host [" + std::to_string(host->getId()) + "]"},
       {&blind, "Address 10.61.0.1 is already in use"},
   };
   for (const auto &[user, reason] : holders)
   {
      // No parent is given here, so the right to create is the one held on the entire network,
      // which both users have.
      ApiReply reply = Post(*user, "/v1/objects", R"({"class":"Node","name":"twin","ipAddress":"10.61.0.1"})");
      EXPECT_EQ(reply.status, 409) << reply.body;
      EXPECT_EQ(Reason(reply), reason);
   }
   ApiReply denied = Post(outsider, "/v1/objects", "{\"class\":\"Container\",\"name\":\"c\"" + parent(*site) + "}");
   EXPECT_EQ(denied.status, 403);
   // Also covers the refused cases above that named the site as parent: none of them left a
   // container behind.
   EXPECT_EQ(site->getChildrenCount(OBJECT_CONTAINER), 0);
}

// A new node's poller and proxies act for it from the start: each needs
// the right to change it, as on a later change.
TEST_F(ObjectLifecycleTest, ANewNodesPollerAndProxiesNeedTheRightToChangeThem)
{
   // Inserted without a parent and without an access entry, so the creator has no right on it,
   // neither its own nor an inherited one.
   auto hidden = std::make_shared<Node>(L"lifecycle hidden proxy", InetAddress::parse("10.61.0.9"), 0);
   NetObjInsert(hidden, true, false);
   // Seven ways to name another node in a creation, three of them nested in an object of their
   // own; the placeholder takes the node's identifier.
   const char *references[] = {R"("polling":{"pollerNode":%u})", R"("snmp":{"proxy":%u})", R"("agent":{"proxy":%u})",
                               R"("agentProxy":%u)", R"("icmpProxy":%u)", R"("sshProxy":%u)", R"("webServiceProxy":%u)"};
   int address = 20;
   for (const char *reference : references)
   {
      for (const std::shared_ptr<Node> &named : {host, hidden})
      {
         // The longest reference, the poller's, takes 35 characters with a ten-digit identifier,
         // so 64 leave room.
         char member[64];
         snprintf(member, sizeof(member), reference, named->getId());
         std::string body = std::string(R"("class":"node","name":"proxied","ipAddress":"10.61.0.)") + std::to_string(address++) +
                            "\"," + member + parent(*site);
         int before = site->getChildrenCount(OBJECT_NODE);
         ApiReply reply = create(body);
         EXPECT_EQ(reply.status, (named == host) ? 201 : 403) << body << ": " << reply.body;
         // Checks the count after each request, so a refusal that had already linked the new node
         // to the site would be noticed.
         EXPECT_EQ(site->getChildrenCount(OBJECT_NODE), before + ((named == host) ? 1 : 0)) << body;
      }
   }
}

TEST_F(ObjectLifecycleTest, DuplicateNamesAreTwoObjects)
{
   // Names are not unique, not even below one parent; only the identifier tells the two apart.
   ApiReply first = create("\"class\":\"Container\",\"name\":\"twin\"" + parent(*site));
   ApiReply second = create("\"class\":\"Container\",\"name\":\"twin\"" + parent(*site));
   EXPECT_EQ(first.status, 201);
   EXPECT_EQ(second.status, 201);
   EXPECT_EQ(site->getChildrenCount(OBJECT_CONTAINER), 2);
}

TEST_F(ObjectLifecycleTest, ADeletionWaitsInTheQueueAndTheFirstRequestDecidesATemplatesItems)
{
   auto tmpl = insert(std::make_shared<Template>(L"doomed template"), g_templateRoot);
   tmpl->setUserAccess(creator.id, CREATOR_RIGHTS);
   // Taken after the template is set up, so the records that follow come from the deletions alone.
   int32_t mark = GetLastAuditRecordId();

   // While the deletion queue is held, both requests have decided and wait.
   std::promise<void> release;
   // A shared future can be copied, which lets the blocking task hold its own copy.
   std::shared_future<void> released = release.get_future().share();
   // Tasks with the same key run one after another, so this one keeps each later deletion waiting
   // until the promise is set. Should an assertion below end the test early, destroying the
   // promise also wakes the task.
   ThreadPoolExecuteSerialized(g_clientThreadPool, L"DeleteObject", [released]() { released.wait(); });
   // Runs on its own thread because the request gets no answer while the queue is held. The future
   // waits for that thread when it is destroyed, at most for curl's 30 seconds.
   auto first = std::async(std::launch::async, [&] { return DeleteWithOwnFiles(path(*tmpl, "?removeDCI=false"), "first"); });
   // The audit record shows that the first request has made its decision. Sending the second only
   // now fixes their order; started together, either could be first.
   ASSERT_TRUE(waitFor([&] { return GetLastAuditRecordId() == mark + 1; }));
   auto second = std::async(std::launch::async, [&] { return DeleteWithOwnFiles(path(*tmpl, "?removeDCI=true"), "second"); });
   ASSERT_TRUE(waitFor([&] { return GetLastAuditRecordId() == mark + 2; }));
   EXPECT_FALSE(tmpl->isDeleted());
   // The second request asked for the items to be removed, but the first had already decided to
   // keep them, and that stands.
   EXPECT_FALSE(tmpl->deletionRemovesItems());
   release.set_value();
   EXPECT_EQ(first.get(), 204);
   EXPECT_EQ(second.get(), 204);
   EXPECT_TRUE(tmpl->isDeleted()) << "done when answered";
   // By now the template can no longer be found. This third request adds no audit record, as the
   // count of two below shows.
   EXPECT_EQ(Request(creator, "DELETE", path(*tmpl)).status, 404);

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u);
   EXPECT_EQ(rows[0].message, L"Object doomed template deleted");
}

TEST_F(ObjectLifecycleTest, DeletionRefusals)
{
   auto kept = insert(std::make_shared<Container>(L"kept"), site);
   ApiUser reader = NewUser();
   kept->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   // With the delete right granted, the entire network can only be refused for being built in.
   g_entireNetwork->setUserAccess(reader.id, OBJECT_ACCESS_DELETE);
   int32_t mark = GetLastAuditRecordId();

   EXPECT_EQ(Request(reader, "DELETE", path(*kept)).status, 403);
   ApiReply builtIn = Request(reader, "DELETE", path(*g_entireNetwork));
   EXPECT_EQ(builtIn.status, 403);
   EXPECT_EQ(Reason(builtIn), "Built-in objects cannot be deleted");
   EXPECT_EQ(Request(reader, "DELETE", "/v1/objects/9999999").status, 404);
   // 0 is not a valid identifier and is refused as a bad request, while 9999999 is valid but names
   // nothing.
   EXPECT_EQ(Request(reader, "DELETE", "/v1/objects/0").status, 400);
   EXPECT_FALSE(kept->isDeleted());

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   // Only the two 403 refusals are recorded, in the order they were sent; the 404 and the 400
   // leave no record. The built-in object is recorded with the same wording as a missing right,
   // though its answer gives another reason.
   ASSERT_EQ(rows.size(), 2u);
   EXPECT_FALSE(rows[0].success);
   EXPECT_EQ(rows[0].message, L"Access denied on delete object kept");
   EXPECT_EQ(rows[1].message, L"Access denied on delete object " + std::wstring(g_entireNetwork->getName()));
}

// What another connection finds committed for the object: its name, or
// "<none>" without a row.
std::wstring StoredName(uint32_t objectId)
{
   return QueryCommittedValue((L"SELECT name FROM object_properties WHERE object_id=" + std::to_wstring(objectId)).c_str());
}

// Counts the rows in which the object is the member, that is, the links from its parents. The
// count comes back as text.
std::wstring StoredMemberships(uint32_t objectId)
{
   return QueryCommittedValue((L"SELECT COUNT(*) FROM container_members WHERE object_id=" + std::to_wstring(objectId)).c_str());
}

// An answer without an "id" gives 0, because jansson returns 0 for a missing value.
uint32_t CreatedId(const ApiReply &reply)
{
   return static_cast<uint32_t>(json_integer_value(json_object_get(reply.json.get(), "id")));
}

// No syncer runs in this program: what is stored, the request stored.
TEST_F(ObjectLifecycleTest, WhatIsAnsweredDoneIsInTheDatabase)
{
   ApiReply created = create("\"class\":\"Container\",\"name\":\"stored at once\"" + parent(*site));
   ASSERT_EQ(created.status, 201) << created.body;
   uint32_t id = CreatedId(created);
   EXPECT_EQ(StoredName(id), L"stored at once");
   EXPECT_EQ(StoredMemberships(id), L"1") << "the parent's link to it";

   ApiReply changed = Request(creator, "PATCH", "/v1/objects/" + std::to_string(id), R"({"name":"renamed at once"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(StoredName(id), L"renamed at once");

   ASSERT_EQ(Request(creator, "DELETE", "/v1/objects/" + std::to_string(id)).status, 204);
   EXPECT_EQ(StoredName(id), L"<none>");
   EXPECT_EQ(StoredMemberships(id), L"0");
   EXPECT_EQ(FindObjectById(id), nullptr) << "gone from memory with its rows";
}

// One refusal for both writes: the database refuses the name, in a new row
// and in a changed one.
TEST_F(ObjectLifecycleTest, AWriteTheDatabaseRefusesAnswers503AndLeavesTheObjectAsStored)
{
   // Made before the refusal is set up, so there is a stored row for the change and the deletion
   // to fail on.
   ApiReply created = create("\"class\":\"Container\",\"name\":\"kept row\"" + parent(*site));
   ASSERT_EQ(created.status, 201);
   uint32_t id = CreatedId(created);
   std::string objectPath = "/v1/objects/" + std::to_string(id);
   int children = site->getChildrenCount(-1);
   ApiReply refusedCreation;
   {
      // The block limits the refusal to the creation and the change. The checks after it, and the
      // deletion further down, do not depend on it.
      RefusedValue refused(L"object_properties", L"name", L"'refused'");
      refusedCreation = create("\"class\":\"Container\",\"name\":\"refused\"" + parent(*site));
      EXPECT_EQ(Request(creator, "PATCH", objectPath, R"({"name":"refused"})").status, 503);
   }
   EXPECT_EQ(refusedCreation.status, 503) << refusedCreation.body;
   EXPECT_EQ(site->getChildrenCount(-1), children);
   // The object with the refused change is skipped by its identifier, because it may still carry
   // the new name in memory. Anything else with that name would be a remainder of the refused
   // creation.
   std::unique_ptr<SharedObjectArray<NetObj>> left = g_idxObjectById.getObjects([id](NetObj *object) {
      return (object->getId() != id) && !wcscmp(object->getName(), L"refused");
   });
   EXPECT_EQ(left->size(), 0) << "no object keeps the id the client never got";
   EXPECT_EQ(QueryCommittedValue(L"SELECT COUNT(*) FROM object_properties WHERE name='refused'"), L"0");
   EXPECT_EQ(StoredName(id), L"kept row");
   std::shared_ptr<NetObj> object = FindObjectById(id);
   ASSERT_NE(object, nullptr);
   EXPECT_NE(object->getModified(), 0u) << "the change is left for the syncer's next pass";

   {
      RefusedDeletion refused(L"object_properties");
      EXPECT_EQ(Request(creator, "DELETE", objectPath).status, 503);
   }
   EXPECT_EQ(StoredName(id), L"kept row");
   // Compares the pointers, so it must be the same object still in the index, not another one with
   // the same identifier.
   EXPECT_EQ(FindObjectById(id), object) << "indexed until its rows are gone";
}

// A loopback address seeks no subnet, so such a node has no parent to
// inherit from: its creator, whose right on the entire network let him make
// it, can still read, change and delete it.
TEST_F(ObjectLifecycleTest, ANodeWithoutParentStaysInReachOfItsCreator)
{
   // This program loads no user database, so admin stands in as a user with
   // every system right and admin's rights on the entire network.
   ApiUser admin = NewUser(UINT64_MAX);
   g_entireNetwork->setUserAccess(admin.id, ACCESS_ALL);
   ASSERT_TRUE(g_entireNetwork->checkAccessRights(admin.id, CREATOR_RIGHTS));
   int address = 2;
   // The two differ in what they hold on the entire network: all rights for one, only the
   // creator's four for the other. Both must reach the node by them.
   for (const ApiUser &user : {admin, creator})
   {
      std::string body = R"({"class":"Node","name":"loopback","ipAddress":"127.0.0.)" + std::to_string(address++) + "\"}";
      ApiReply created = Post(user, "/v1/objects", body);
      ASSERT_EQ(created.status, 201) << created.body;
      std::string objectPath = "/v1/objects/" + std::to_string(CreatedId(created));
      // The pointer keeps the object alive, so its deleted state can still be read after the
      // deletion has taken it out of the index.
      std::shared_ptr<NetObj> node = FindObjectById(CreatedId(created));
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->getParentsCount(-1), 0);

      EXPECT_EQ(Get(user, objectPath).status, 200) << user.id;
      EXPECT_EQ(Request(user, "PATCH", objectPath, R"({"name": "loopback renamed"})").status, 200) << user.id;
      // A fresh user is refused, so a node without parents is not simply open to everyone.
      EXPECT_EQ(Get(NewUser(), objectPath).status, 403) << "a user without rights on the root";
      EXPECT_EQ(Request(user, "DELETE", objectPath).status, 204) << user.id;
      EXPECT_TRUE(node->isDeleted());
   }
   // The entire network outlives this test, so the entry with all rights is taken off it again.
   g_entireNetwork->dropUserAccess(admin.id);
}
} // namespace
