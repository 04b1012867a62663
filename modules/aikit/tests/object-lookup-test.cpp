// get-object, find-objects and explain-object-status on a small tree: a site
// container holding a web node and a database node in zone 7 with its
// interface, a node the user may not read and one not published yet. The
// refusals start with "Error: " on every path that reaches them: the
// handler, the MCP call and the chat.
#include "aikit-fixture.h"
#include "object-lookup.h"

#include <ovcore-classes-interface.h>
#include <ovgeolocation.h>
#include <ovunicode-string.h>
#include <ovsrv-custom-attribute.h>

#include <cstdio>

namespace
{
// An interface whose status a test sets, as its status poll would.
class PolledInterface : public Interface
{
 public:
   PolledInterface(const wchar_t *name, uint32_t nodeId, int32_t zoneUIN) : Interface(name, nodeId, zoneUIN) {}
   // Writes the interface's own status and nothing else. The parent node does not hear of it, so a
   // test has to call calculateCompoundStatus on the node afterwards.
   void setPolledStatus(int status) { m_status = status; }
};

class ObjectLookupTest : public AIKitTest
{
 protected:
   // The tree is built anew for each test, so a test may change it, as those setting a location or
   // a status do. The user comes right after the base set-up because the access entries below need
   // its ID.
   void SetUp() override
   {
      AIKitTest::SetUp();
      user = NewUser();
      site = Insert(std::make_shared<Container>(L"north-site"));
      web = Insert(std::make_shared<Node>(L"web-1", Address(L"10.80.0.1"), 0));
      web->setAlias(L"Frontend");
      // Three attributes with no, one and two leading dollar signs: the tests expect the first two
      // in the answers and the third in none.
      web->setCustomAttribute(L"rack", SharedString(L"R12"), 0, StateChange::IGNORE);
      web->setCustomAttribute(L"$ticket", SharedString(L"T-7"), 0, StateChange::IGNORE);
      web->setCustomAttribute(L"$$internal", SharedString(L"x"), 0, StateChange::IGNORE);
      // The node and its interface share one address and one zone, so a search by either of them
      // has to give both objects.
      db = Insert(std::make_shared<Node>(L"db-main", Address(L"10.80.0.2"), 7));
      port = Insert(std::make_shared<PolledInterface>(L"eth0", db->getId(), 7));
      port->addIpAddress(Address(L"10.80.0.2"));
      uint8_t mac[6] = {0x02, 0x1a, 0, 0, 0, 0x2b};
      port->setMacAddress(MacAddress(mac, 6), false);
      NetObj::linkObjects(site, web);
      NetObj::linkObjects(site, db);
      NetObj::linkObjects(db, port);
      // The only right given inside the tree. The tests still find web-1, db-main and eth0, which
      // have no entry of their own, because the right passes down the links made above; without
      // those links the user would see the container alone.
      site->setUserAccess(user, OBJECT_ACCESS_READ);
      // Stands outside the tree and gets no right, so nothing is inherited either.
      secret = Insert(std::make_shared<Node>(L"secret-1", Address(L"10.80.0.3"), 0));
      draft = Insert(std::make_shared<Node>(L"draft-1", Address(L"10.80.0.4"), 0));
      // The draft is readable, so when a search leaves it out, the reason is that it is
      // unpublished and not a missing right.
      draft->setUserAccess(user, OBJECT_ACCESS_READ);
      draft->unpublish();
   }

   // The names find-objects lists for the arguments, in its order; the
   // answer itself when it is no list.
   std::string Found(const char *arguments)
   {
      std::string answer = Call(F_FindObjects, arguments, user);
      JsonDocument list = Parse(answer);
      // A refusal is no JSON array and is returned whole. An empty array gives an empty text
      // instead, so a case can tell "nothing found" from "refused".
      if (!json_is_array(list.get()))
         return answer;
      std::string names;
      size_t index;
      json_t *summary;
      json_array_foreach(list.get(), index, summary) names += (names.empty() ? "" : ",") + Text(summary, "name");
      return names;
   }

   // Joins the keys in the order in which the object is iterated, so comparing the result fixes
   // the order of the keys as well as their set.
   static std::string Keys(json_t *object)
   {
      std::string keys;
      const char *key;
      json_t *value;
      json_object_foreach(object, key, value) keys += (keys.empty() ? "" : ",") + std::string(key);
      return keys;
   }

   uint32_t user = 0;
   std::shared_ptr<Container> site;
   std::shared_ptr<Node> web, db, secret, draft;
   std::shared_ptr<PolledInterface> port;
};

TEST_F(ObjectLookupTest, GetObjectFindsByIdInAnyBaseAndByNameEvenMisspelt)
{
   // Sixteen characters hold the longest 32-bit ID in both forms: "0x" with 8 digits, or "0" with
   // 11 digits, and the closing zero.
   char hex[16], octal[16];
   snprintf(hex, sizeof(hex), "0x%X", db->getId());
   snprintf(octal, sizeof(octal), "0%o", db->getId());
   // The same ID as number, decimal text, hexadecimal and octal: 300 would be given as 300, "300",
   // "0x12C" and "0454". The last case is a near name, which get-object resolves to the object,
   // whereas manage-object and the maintenance functions refuse it.
   const std::string cases[] = {
       "{\"object\": " + std::to_string(db->getId()) + "}",
       "{\"object\": \"" + std::to_string(db->getId()) + "\"}",
       std::string("{\"object\": \"") + hex + "\"}",
       std::string("{\"object\": \"") + octal + "\"}",
       R"({"object": "db-main"})",
       R"({"object": "DB-MAIN"})",
       R"({"object": "db-maim"})",
   };
   for (const std::string &arguments : cases)
   {
      JsonDocument object = CallJson(F_GetObject, arguments.c_str(), user);
      EXPECT_EQ(Text(object.get(), "name"), "db-main") << arguments;
      EXPECT_EQ(json_integer_value(json_object_get(object.get(), "id")), db->getId()) << arguments;
   }
}

TEST_F(ObjectLookupTest, GetObjectGivesTheFullDescriptionWithSingleDollarAttributes)
{
   JsonDocument object = CallJson(F_GetObject, R"({"object": "web-1"})", user);
   std::string names;
   size_t index;
   json_t *attribute;
   // In the full description the attributes are an array of objects with a "name" each; in the
   // summaries of find-objects they are one object keyed by name, which is why Keys serves there
   // and not here.
   json_array_foreach(json_object_get(object.get(), "customAttributes"), index, attribute) names +=
       (names.empty() ? "" : ",") + Text(attribute, "name");
   EXPECT_EQ(names, "rack,$ticket");
   EXPECT_NE(json_object_get(object.get(), "accessList"), nullptr);
}

TEST_F(ObjectLookupTest, RefusalsStartWithErrorOnEveryPath)
{
   struct Case
   {
      std::string (*handler)(json_t *, uint32_t);
      const char *function;
      const char *arguments;
      const char *answer;
   };
   // An unreadable object named exactly is answered with "Access denied", not as missing.
   // 4000000000 still fits an unsigned 32-bit ID, so that case tests an ID without an object
   // rather than an overflow. In the last case one unknown class is enough to refuse the whole
   // list, although Node is valid.
   const Case cases[] = {
       {F_GetObject, "get-object", R"({"object": "secret-1"})", "Error: Access denied"},
       {F_ExplainObjectStatus, "explain-object-status", R"({"object": "secret-1"})", "Error: Access denied"},
       {F_GetObject, "get-object", R"({"object": "no-such-thing-at-all"})", "Error: Object not found"},
       {F_GetObject, "get-object", R"({"object": true})", "Error: Object not found"},
       {F_GetObject, "get-object", R"({"object": ""})", "Error: Object not found"},
       {F_GetObject, "get-object", "{}", "Error: Object not found"},
       {F_ExplainObjectStatus, "explain-object-status", R"({"object": 4000000000})", "Error: Object not found"},
       {F_FindObjects, "find-objects", "{}", "Error: At least one search criteria should be set"},
       {F_FindObjects, "find-objects", R"({"ipAddress": "10.80.0.999"})", "Error: Invalid IP address"},
       {F_FindObjects, "find-objects", R"({"classes": ["Node", "Gizmo"]})", "Error: Invalid object class Gizmo"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(Call(c.handler, c.arguments, user), c.answer) << c.function << " " << c.arguments;
      JsonDocument arguments = Parse(c.arguments);
      bool found = false;
      // The found flag tells a tool that answered with a refusal from a tool name that is not
      // registered.
      EXPECT_EQ(CallMCPTool(c.function, arguments.get(), user, &found), c.answer) << c.function << " " << c.arguments;
      EXPECT_TRUE(found);
   }
   Conversation talk = Converse(user, {{"get-object", R"({"object": "secret-1"})"}, {"find-objects", R"({"name": "secret"})"}}, "Nothing");
   ASSERT_EQ(talk.toolResults.size(), 2u);
   EXPECT_EQ(talk.toolResults[0], "Error: Access denied");
   // A search does not refuse because of an object the user may not read; it leaves the object
   // out, and the answer is an empty list.
   EXPECT_EQ(talk.toolResults[1], "[]");
}

TEST_F(ObjectLookupTest, FindObjectsMatchesEveryCriterionAndLeavesOutWhatTheUserMayNotSee)
{
   char parent[64];
   snprintf(parent, sizeof(parent), R"({"parentId": "0x%X"})", site->getId());
   const std::string siteId = std::to_string(site->getId());
   struct Case
   {
      std::string arguments;
      const char *found;
   };
   // Names match in part, without regard to case, by alias and with a slip: "front" and "frontemd"
   // both lead to web-1 through its alias Frontend. The name "1" would also fit secret-1 and
   // draft-1, which are left out. A parent covers all levels below it, so the site gives eth0
   // through db-main. Values of an unusable type or text, such as ipAddress 5 or parentId "none",
   // count as not given; if nothing else is left, the search is refused. A class named twice does
   // not double its objects, and a bad address is reported before a bad class.
   const Case cases[] = {
       {R"({"name": "WEB"})", "web-1"},
       {R"({"name": "front"})", "web-1"},
       {R"({"name": "frontemd"})", "web-1"},
       {R"({"name": "db-maim"})", "db-main"},
       {R"({"name": "1"})", "web-1"},
       {R"({"name": "secret"})", ""},
       {R"({"name": "draft"})", ""},
       {R"({"ipAddress": "10.80.0.2"})", "db-main,eth0"},
       {R"({"ipAddress": "10.80.0.3"})", ""},
       {R"({"ipAddress": 5, "classes": "Interface"})", "eth0"},
       {R"({"classes": "Interface"})", "eth0"},
       {R"({"classes": ["interface"]})", "eth0"},
       {R"({"classes": ["Node", "Container", "Node"]})", "north-site,web-1,db-main"},
       {R"({"classes": [], "name": "eth"})", "eth0"},
       {parent, "web-1,db-main,eth0"},
       {"{\"parentId\": " + std::to_string(db->getId()) + "}", "eth0"},
       {"{\"parentId\": \"" + siteId + "\", \"classes\": [\"Interface\"]}", "eth0"},
       {R"({"parentId": false, "name": "web"})", "web-1"},
       {R"({"parentId": "none", "name": "web"})", "web-1"},
       {R"({"zoneUIN": 7})", "db-main,eth0"},
       {R"({"zoneUIN": "7", "classes": ["Node"]})", "db-main"},
       {R"({"ipAddress": "bad", "classes": ["Gizmo"]})", "Error: Invalid IP address"},
       {R"({"classes": [], "zoneUIN": "none"})", "Error: At least one search criteria should be set"},
       {R"({"classes": [17]})", "Error: Invalid object class (not a text)"},
       {R"({"classes": ["Generic"]})", "Error: Invalid object class Generic"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Found(c.arguments.c_str()), c.found) << c.arguments;
}

TEST_F(ObjectLookupTest, SummariesCarryTheCommonKeysAndThoseOfNodesAndInterfaces)
{
   // The location is set on web-1 alone, so its summary gains the geoLocation key while the
   // container's has none.
   web->setGeoLocation(GeoLocation(GL_MANUAL, 59.33, 18.06));
   JsonDocument list = CallJson(F_FindObjects, R"({"classes": ["Node", "Interface", "Container"]})", user);
   ASSERT_EQ(json_array_size(list.get()), 4u);
   // The list holds north-site, web-1, db-main and eth0 in this order; index 2 is passed over
   // because web-1 already stands for the nodes.
   json_t *container = json_array_get(list.get(), 0);
   json_t *node = json_array_get(list.get(), 1);
   json_t *iface = json_array_get(list.get(), 3);
   const std::string common = "id,guid,class,name,alias,category,timestamp,status,customAttributes,comments,aiHint";
   EXPECT_EQ(Keys(container), common);
   EXPECT_EQ(Keys(node), common + ",geoLocation,primaryIpAddress,state");
   EXPECT_EQ(Keys(iface), common + ",ianaIfType,macAddress,mtu,speed,adminState,operState");

   EXPECT_EQ(Text(node, "class"), "Node");
   EXPECT_EQ(Text(node, "alias"), "Frontend");
   EXPECT_EQ(Text(node, "guid"), WideToUTF8(web->getGuid().toString().cstr()));
   EXPECT_EQ(Text(node, "primaryIpAddress"), "10.80.0.1");
   EXPECT_EQ(Keys(json_object_get(node, "customAttributes")), "rack,$ticket");
   EXPECT_EQ(Keys(json_object_get(node, "state")), "agentUnreachable,snmpUnreachable,ethernetIpUnreachable,cacheModeNotSupported,"
                                                   "snmpTrapFlood,icmpUnreachable,sshUnreachable,modbusUnreachable,unreachable,"
                                                   "networkPathProblem");
   // These checks also need the key to be there: for a missing key json_object_get gives a null
   // pointer, which is neither JSON false nor JSON null.
   EXPECT_TRUE(json_is_false(json_object_get(json_object_get(node, "state"), "unreachable")));
   EXPECT_TRUE(json_is_null(json_object_get(node, "aiHint")));
   EXPECT_EQ(Text(iface, "class"), "Interface");
   EXPECT_EQ(Text(iface, "macAddress"), "02:1A:00:00:00:2B");
   EXPECT_EQ(Text(iface, "adminState"), "UNKNOWN");
   EXPECT_EQ(Text(iface, "operState"), "UNKNOWN");
}

TEST_F(ObjectLookupTest, InterfaceStateTextsFollowTheCoresTables)
{
   // The two tables agree up to code 3. Codes 4 and 5 have a text only as operational state, and
   // codes outside both tables, here 6 and -1, give UNKNOWN instead of failing.
   const struct
   {
      int code;
      const char *admin;
      const char *oper;
   } cases[] = {{0, "UNKNOWN", "UNKNOWN"}, {1, "UP", "UP"},           {2, "DOWN", "DOWN"},
                {3, "TESTING", "TESTING"}, {4, "UNKNOWN", "DORMANT"}, {5, "UNKNOWN", "NOT_PRESENT"},
                {6, "UNKNOWN", "UNKNOWN"}, {-1, "UNKNOWN", "UNKNOWN"}};
   for (const auto &c : cases)
   {
      EXPECT_STREQ(GetInterfaceAdminStateText(c.code), c.admin) << c.code;
      EXPECT_STREQ(GetInterfaceOperStateText(c.code), c.oper) << c.code;
   }
}

TEST_F(ObjectLookupTest, StatusExplanationOfANodeNamesItsCriticalInterface)
{
   // The order matters: the interface turns critical first, then the node works out its status
   // from its children, and only then is the explanation asked for.
   port->setPolledStatus(STATUS_CRITICAL);
   db->calculateCompoundStatus(false);
   JsonDocument explanation = CallJson(F_ExplainObjectStatus, R"({"object": "db-main"})", user);
   ASSERT_NE(explanation, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(explanation.get(), "objectId")), db->getId());
   EXPECT_EQ(Text(explanation.get(), "statusText"), "Critical");
   // The explanation gives the status from the children as a number, while statusText holds words.
   // With one critical child, the children decide the node's status, and that child is marked as a
   // contributor.
   EXPECT_EQ(json_integer_value(json_object_get(explanation.get(), "statusFromChildren")), STATUS_CRITICAL);
   EXPECT_EQ(Text(explanation.get(), "decidingFactor"), "children");
   json_t *children = json_object_get(explanation.get(), "children");
   ASSERT_EQ(json_array_size(children), 1u);
   json_t *child = json_array_get(children, 0);
   EXPECT_EQ(Text(child, "name"), "eth0");
   EXPECT_EQ(Text(child, "statusText"), "Critical");
   EXPECT_TRUE(json_is_true(json_object_get(child, "contributor")));
}
} // namespace
