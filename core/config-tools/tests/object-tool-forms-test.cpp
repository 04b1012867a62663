// Object tool definitions in their JSON and message forms on a database made
// by the creation script: round trips, the normalised applicable classes,
// refused documents, who may use which tool, and which tools an object
// offers by its class, container context and object filter.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-classes-sensor.h>
#include <ovcore-config-tools-object-tools.h>
#include <ovcore-config-tools-server-commands.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-object-tools.h>
#include <ovcore-objects.h>
#include <ovcore-security-users.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The same value as 1073741824, the form in which it appears in the JSON access lists of these
// tests.
const uint32_t EVERYONE = 0x40000000;

// The caller must release the document. A parse error fails the test but does not stop it, and
// null is returned.
json_t *Parse(const char *text)
{
   json_error_t error;
   json_t *document = json_loads(text, 0, &error);
   EXPECT_NE(document, nullptr) << error.text;
   return document;
}

// Sorted keys and compact output give equal values equal text, so a whole definition can be
// compared as one string. JSON_ENCODE_ANY is needed because members that are plain strings,
// numbers or null are dumped too. A missing member gives "(null)", which differs from "null" for a
// JSON null.
std::string Dump(const json_t *value)
{
   char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "(null)";
   // json_dumps allocates the text, so it is freed here after the copy; free accepts a null
   // pointer.
   free(text);
   return result;
}

// Creates a tool through the JSON path and returns its id. A refusal is a non-fatal failure that
// names the document, and 0 is returned if no id was written.
uint32_t Create(const std::string &document)
{
   json_t *json = Parse(document.c_str());
   uint32_t toolId = 0;
   EXPECT_EQ(CreateObjectToolFromJson(json, &toolId), RCC_SUCCESS) << document;
   json_decref(json);
   return toolId;
}

// Reads the tool back with full access, so neither the user id 0 nor the access list matters. The
// member belongs to the tool and must be dumped before the tool is released.
std::string Member(uint32_t toolId, const char *member)
{
   json_t *tool = GetObjectToolIntoJSON(toolId, 0, true);
   std::string text = Dump(json_object_get(tool, member));
   json_decref(tool);
   return text;
}

// The ids of a JSON list, sorted.
std::vector<uint32_t> Ids(json_t *list)
{
   // The function releases the list it is given, so callers can pass the result of a call directly
   // and must not use it afterwards. A null list gives an empty vector.
   std::vector<uint32_t> ids;
   for (size_t i = 0; i < json_array_size(list); i++)
      ids.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(list, i), "id"))));
   json_decref(list);
   std::sort(ids.begin(), ids.end());
   return ids;
}

// Asks with full access, so that only the object and the type names decide what is listed, and
// tools without an access list can appear.
std::vector<uint32_t> Offered(uint32_t objectId, const char *types = nullptr)
{
   return Ids(GetObjectToolsIntoJSON(0, true, types, objectId));
}

// A node whose facts the filters read are set by the test.
class FilterNode : public Node
{
 public:
   using Node::Node;
};
} // namespace

// Each test starts with a new object store and empty tool tables, because several tests compare
// complete lists or count all rows.
class ObjectToolFormsTest : public testing::Test
{
 protected:
   // Runs once before the first test of the suite, while SetUp runs before each one.
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      // Users are not among the cleared tables, so a test that creates some must choose names that
      // are still free.
      ClearTables({L"object_tools", L"object_tools_acl", L"object_tools_table_columns", L"input_fields", L"localized_strings"});
   }
   // Drops the objects a test inserted, so that the next one does not find them.
   void TearDown() override { ResetObjectStore(); }
};

TEST_F(ObjectToolFormsTest, ADefinitionRoundTripsThroughJsonAndMessages)
{
   // Sound members stand next to ones that cannot be used: a flag given as text, an unknown flag,
   // an icon that is no GUID, text in the access list, a number among the columns and a
   // translation without a field. Creation must succeed all the same and lose only those parts.
   uint32_t toolId = Create(R"({"name": "Interfaces", "type": "snmp-table", "applicableClasses": 15, "data": "Interfaces of %n",
      "flags": {"disabled": true, "askConfirmation": "yes", "unknownFlag": true}, "description": "ifTable",
      "icon": "not a guid", "remotePort": "0x16", "acl": [1073741824, "x", 7],
      "columns": [{"name": "Name", "oid": ".1.3.6.1.2.1.2.2.1.2", "format": 0}, 5, {"name": "Type", "oid": ".1.3.6.1.2.1.2.2.1.3", "format": 1, "captureGroup": 2}],
      "inputFields": [{"name": "b", "type": 1, "displayName": "Secret"}, {"name": "a", "type": 0, "sequence": 7, "defaultValue": "x"}],
      "translations": [{"field": "name", "language": "pt_BR", "value": "Interfaces-pt"}, {"field": "", "language": "de", "value": "dropped"}]})");
   ASSERT_NE(toolId, 0u);
   json_t *tool = GetObjectToolIntoJSON(toolId, 0, true);
   ASSERT_NE(tool, nullptr);
   EXPECT_EQ(Dump(json_object_get(tool, "type")), "\"snmp-table\"");
   EXPECT_EQ(json_integer_value(json_object_get(tool, "applicableClasses")), 1) << "a table tool runs on nodes only";
   // The output names each known flag as true or false, whether the document had it or not. "yes"
   // is not a JSON boolean and counts as false, and the unknown name has disappeared.
   EXPECT_EQ(Dump(json_object_get(tool, "flags")),
             R"({"askConfirmation":false,"disabled":true,"generatesOutput":false,"runInContainerContext":false,"setupTcpTunnel":false,)"
             R"("showInCommands":false,"snmpIndexedByValue":false,"suppressSuccessMessage":false,"tcpTunnelToRemoteHost":false})");
   EXPECT_EQ(Dump(json_object_get(tool, "icon")), "null");
   // Numbers may come as hexadecimal text: 0x16 is 22.
   EXPECT_EQ(json_integer_value(json_object_get(tool, "remotePort")), 22);
   // Collected in a set because the order of the access list is not part of the check.
   std::set<int64_t> acl;
   for (size_t i = 0; i < json_array_size(json_object_get(tool, "acl")); i++)
      acl.insert(json_integer_value(json_array_get(json_object_get(tool, "acl"), i)));
   EXPECT_EQ(acl, (std::set<int64_t>{7, EVERYONE})) << "integer entries only";
   EXPECT_EQ(Dump(json_object_get(tool, "columns")), R"([{"captureGroup":0,"format":0,"name":"Name","oid":".1.3.6.1.2.1.2.2.1.2"},)"
                                                     R"({"captureGroup":2,"format":1,"name":"Type","oid":".1.3.6.1.2.1.2.2.1.3"}])");
   // Name is element 0, the stray number 5 is element 1 and Type is element 2, so Type is stored
   // with column number 2 although it is the second valid column.
   EXPECT_EQ(QueryValue((L"SELECT col_number FROM object_tools_table_columns WHERE col_name='Type' AND tool_id=" + std::to_wstring(toolId)).c_str()),
             L"2")
       << "a skipped element keeps its index";
   // The field b brings no sequence and is stored with 1, while a keeps its 7. Since a is still
   // listed first, the list is not in sequence order. Members that were left out come back as
   // empty text or 0.
   EXPECT_EQ(Dump(json_object_get(tool, "inputFields")),
             R"([{"defaultValue":"x","displayName":"","flags":0,"name":"a","sequence":7,"type":0},)"
             R"({"defaultValue":"","displayName":"Secret","flags":0,"name":"b","sequence":1,"type":1}])");
   // The language tag is normalised from pt_BR to pt-BR.
   EXPECT_EQ(Dump(json_object_get(tool, "translations")), R"([{"field":"name","language":"pt-BR","value":"Interfaces-pt"}])");
   // Kept as the reference for the comparison after the message round trip.
   std::string first = Dump(tool);
   json_decref(tool);

   // The message form carries the same definition: the details, sent back
   // as an update, leave the JSON form as it was.
   OVCPMessage details;
   // The details reply is passed to the update without any change. This works only as long as both
   // sides use the same fields, including the one for the tool id.
   ASSERT_EQ(GetObjectToolDetailsIntoMessage(toolId, &details), RCC_SUCCESS);
   EXPECT_EQ(details.getFieldAsUInt16(VID_NUM_COLUMNS), 2);
   EXPECT_EQ(details.getFieldAsUInt32(VID_NUM_LOCALIZED_STRINGS), 1u);
   ASSERT_EQ(UpdateObjectToolFromMessage(details), RCC_SUCCESS);
   tool = GetObjectToolIntoJSON(toolId, 0, true);
   // One comparison covers the whole definition, so a member lost in either direction shows up
   // here.
   EXPECT_EQ(Dump(tool), first);
   json_decref(tool);

   // Enabling clears the disabled bit alone; disabling sets it again.
   ASSERT_EQ(ChangeObjectToolStatus(toolId, true), RCC_SUCCESS);
   // The text search relies on the compact output of Dump, which puts no space after the colon.
   EXPECT_EQ(Member(toolId, "flags").find("\"disabled\":false") != std::string::npos, true);
   ASSERT_EQ(ChangeObjectToolStatus(toolId, false), RCC_SUCCESS);
   EXPECT_EQ(Member(toolId, "flags").find("\"disabled\":true") != std::string::npos, true);

   ASSERT_EQ(DeleteObjectToolFromDB(toolId), RCC_SUCCESS);
   // Deleting a tool must take its translations and columns along. The tables were empty at the
   // start, so the counts must be zero.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM localized_strings"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM object_tools_table_columns"), L"0");
   // A tool that does not exist gives a null pointer, unlike a tool the user may not see, for
   // which the access test expects a JSON null.
   EXPECT_EQ(GetObjectToolIntoJSON(toolId, 0, true), nullptr);
   EXPECT_EQ(DeleteObjectToolFromDB(toolId), RCC_INVALID_TOOL_ID) << "a tool that is gone";
}

TEST_F(ObjectToolFormsTest, ApplicableClassesAreNormalisedByType)
{
   // Bits a type does not allow are dropped: a table tool reduces 15 to 1, an SSH command keeps 6.
   // A url tool allows 15 and falls back to it when no class is given or none is left, as with 16.
   // The text "0x2" is read as the number 2, and an action given 8 ends up with 1.
   struct Case
   {
      const char *type;
      const char *classes; // JSON text, or null for none
      int64_t expected;
   } cases[] = {
       {"snmp-table", "15", 1}, {"url", nullptr, 15}, {"url", "16", 15},        {"url", "\"0x2\"", 2},
       {"ssh-command", "6", 6}, {"server-script", "true", 1}, {"action", "8", 1},
   };
   for (const Case &c : cases)
   {
      // The classes text is pasted in without added quotes, so a case can hold a number, a quoted
      // text or a JSON literal. A null pointer leaves the member out altogether.
      std::string document = std::string(R"({"name": "t", "type": ")") + c.type + "\"" +
                             ((c.classes != nullptr) ? std::string(R"(, "applicableClasses": )") + c.classes : "") + "}";
      uint32_t toolId = Create(document);
      EXPECT_EQ(Member(toolId, "applicableClasses"), std::to_string(c.expected)) << document;
   }
}

TEST_F(ObjectToolFormsTest, RefusedDocumentsWriteNothing)
{
   // Each document has one thing wrong, so the code shows which check refused it. A missing and an
   // empty name give the same code, and the type is compared with its letter case, so "URL" is
   // unknown. The last document is valid and fails only because its tool id does not exist.
   struct Case
   {
      const char *document;
      uint32_t toolId; // 0: a create
      uint32_t rcc;
   } cases[] = {
       {R"({"type": "url"})", 0, RCC_INVALID_OBJECT_NAME},
       {R"({"name": "", "type": "url"})", 0, RCC_INVALID_OBJECT_NAME},
       {R"({"name": "t", "type": "URL"})", 0, RCC_INVALID_REQUEST},
       {R"({"name": "t"})", 0, RCC_INVALID_REQUEST},
       {R"({"name": "t", "type": "url"})", 0x7FFFFFF0, RCC_INVALID_TOOL_ID},
   };
   for (const Case &c : cases)
   {
      json_t *json = Parse(c.document);
      uint32_t toolId = 0;
      // The id of the case chooses the path: 0 goes through creation, any other value through an
      // update of that tool.
      uint32_t rcc = (c.toolId == 0) ? CreateObjectToolFromJson(json, &toolId) : UpdateObjectToolFromJson(c.toolId, json);
      EXPECT_EQ(rcc, c.rcc) << c.document;
      json_decref(json);
   }
   // An update with id 0 is refused and is not taken as a request to create a tool.
   json_t *valid = Parse(R"({"name": "t", "type": "url"})");
   EXPECT_EQ(UpdateObjectToolFromJson(0, valid), RCC_INVALID_TOOL_ID);
   json_decref(valid);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM object_tools"), L"0");

   OVCPMessage message;
   message.setField(VID_TOOL_ID, 5u);
   message.setField(VID_NAME, L"t");
   // The message form gives the type as a number. Both values are refused, and the row count after
   // the loop shows that nothing was written for them.
   for (uint16_t type : {0, 11})
   {
      message.setField(VID_TOOL_TYPE, type);
      EXPECT_EQ(UpdateObjectToolFromMessage(message), RCC_INVALID_ARGUMENT) << type;
   }
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM object_tools"), L"0");
}

TEST_F(ObjectToolFormsTest, EachUserGetsTheToolsItsAccessListsAdmit)
{
   // Users outlast the clearing in SetUp, so their names must not repeat. The process id separates
   // parallel or later runs, and the counter separates repetitions within one process.
   static int round = 0;
   std::wstring suffix = std::to_wstring(getpid()) + L"-" + std::to_wstring(++round);
   uint32_t outsider, member, direct, outer, inner;
   ASSERT_EQ(CreateNewUser((L"tools-outsider-" + suffix).c_str(), false, &outsider), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser((L"tools-member-" + suffix).c_str(), false, &member), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser((L"tools-direct-" + suffix).c_str(), false, &direct), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser((L"tools-outer-" + suffix).c_str(), true, &outer), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser((L"tools-inner-" + suffix).c_str(), true, &inner), RCC_SUCCESS);
   // The inner group is put into the outer one and the user into the inner one, so the user
   // reaches the outer group in two steps.
   UpdateUserGroupMembership(inner, 1, &outer);
   UpdateUserGroupMembership(member, 1, &inner);

   // Joins the ids with commas, so {7, 8} becomes "7,8" and an empty vector gives an empty JSON
   // list.
   auto tool = [](const char *name, const std::vector<uint32_t> &acl)
   {
      std::string list;
      for (uint32_t entry : acl)
         list += (list.empty() ? "" : ",") + std::to_string(entry);
      return Create(std::string(R"({"name": ")") + name + R"(", "type": "url", "acl": [)" + list + "]}");
   };
   uint32_t everyone = tool("everyone", {EVERYONE});
   uint32_t group = tool("outer group", {outer});
   uint32_t personal = tool("personal", {direct});
   // An empty access list admits no ordinary user; the tool shows up only with full access or for
   // user 0.
   uint32_t nobody = tool("no list", {});
   std::set<uint32_t> all = {everyone, group, personal, nobody};

   struct Case
   {
      const char *who;
      uint32_t userId;
      bool fullAccess;
      std::set<uint32_t> tools;
   } cases[] = {
       {"a user in no list", outsider, false, {everyone}},
       {"a member through a nested group", member, false, {everyone, group}},
       {"a user named in a list", direct, false, {everyone, personal}},
       {"full access", outsider, true, all},
   };
   // The same expectation is checked on four paths, namely the JSON list, the message list, the
   // access check and the single tool, so that they cannot drift apart.
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.who);
      std::vector<uint32_t> json = Ids(GetObjectToolsIntoJSON(c.userId, c.fullAccess, nullptr, 0));
      EXPECT_EQ(std::set<uint32_t>(json.begin(), json.end()), c.tools);
      OVCPMessage reply;
      ASSERT_EQ(GetObjectToolsIntoMessage(&reply, c.userId, c.fullAccess, nullptr), RCC_SUCCESS);
      EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_TOOLS), c.tools.size());
      for (uint32_t toolId : all)
      {
         // The access check takes no full access argument and looks at the lists alone, so the
         // expected set of such a case does not apply to it.
         if (c.fullAccess)
            continue;
         EXPECT_EQ(CheckObjectToolAccess(toolId, c.userId), c.tools.count(toolId) > 0) << toolId;
         json_t *single = GetObjectToolIntoJSON(toolId, c.userId, false);
         // A refused tool is answered with a JSON null value, which json_is_null tells apart from
         // a null pointer.
         EXPECT_EQ(json_is_null(single), c.tools.count(toolId) == 0) << toolId;
         json_decref(single);
      }
   }
   for (uint32_t toolId : all)
      EXPECT_TRUE(CheckObjectToolAccess(toolId, 0)) << "the system user may use every tool";
}

TEST_F(ObjectToolFormsTest, AListInALanguageShowsTranslationsWithTheirFallbacks)
{
   uint32_t toolId = Create(R"({"name": "Ping", "type": "url", "description": "Sends pings", "acl": [1073741824],
      "translations": [{"field": "name", "language": "de", "value": "Pingen"}, {"field": "description", "language": "de", "value": ""}]})");
   // A regional language without an entry of its own uses the base language, so de-AT shows the
   // German name. A language without any entry, or no language at all, shows the stored name.
   struct Case
   {
      const wchar_t *language;
      const wchar_t *name;
   } cases[] = {{L"de-AT", L"Pingen"}, {L"de", L"Pingen"}, {L"fr", L"Ping"}, {nullptr, L"Ping"}};
   for (const Case &c : cases)
   {
      OVCPMessage reply;
      ASSERT_EQ(GetObjectToolsIntoMessage(&reply, 0, true, c.language), RCC_SUCCESS);
      // The fields of the first tool start at VID_LIST_BASE: the id first, the name at +1 and the
      // description at +5. The test has created just one tool, so a different id here would make
      // the reads below meaningless.
      ASSERT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE), toolId);
      wchar_t name[64], description[64];
      EXPECT_STREQ(reply.getFieldAsString(VID_LIST_BASE + 1, name, 64), c.name);
      EXPECT_STREQ(reply.getFieldAsString(VID_LIST_BASE + 5, description, 64), L"Sends pings") << "an empty translation keeps the stored text";
   }
}

TEST_F(ObjectToolFormsTest, AnObjectOffersTheToolsItsClassContextAndFilterAdmit)
{
   // This node has an agent, a platform name, two custom attributes and a template. The node
   // "bare" below gets none of them, which makes it the counterpart in the last column of the
   // table.
   auto node = Insert(std::make_shared<FilterNode>(L"filtered", InetAddress::LOOPBACK, 0));
   node->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setPlatformName(L"linux-x64");
   node->setCustomAttribute(L"$$hidden", SharedString(L"1"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L"rack-position", SharedString(L"4"), 0, StateChange::IGNORE);
   auto linux = Insert(std::make_shared<TestTemplate>(L"Linux servers"));
   // The template becomes a parent of the node; the template cases look for it by name.
   NetObj::linkObjects(linux, node);
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, iface);
   auto container = Insert(std::make_shared<Container>(L"racks"));
   auto bare = Insert(std::make_shared<FilterNode>(L"bare", InetAddress::LOOPBACK, 0));

   // Class mask 3 is node plus interface. The XML goes into the JSON text unescaped, so the
   // elements of a case must not contain quotes or backslashes.
   auto filtered = [](uint32_t flags, const std::string &elements, bool inContainer)
   {
      std::string filter = "<objectMenuFilter><flags>" + std::to_string(flags) + "</flags>" + elements + "</objectMenuFilter>";
      return Create(R"({"name": "f", "type": "url", "applicableClasses": 3, "flags": {"runInContainerContext": )" +
                    std::string(inContainer ? "true" : "false") + R"(}, "filter": ")" + filter + "\"}");
   };
   // The container is asked for the tool's twin that runs in container
   // context, since no other tool is offered there.
   struct Case
   {
      const char *what;
      // Bits that switch the single conditions on; 0x380 combines 0x200, 0x100 and 0x080. With 0
      // the expressions are not looked at, so the windows case is offered even on the Linux node.
      uint32_t flags;
      std::string elements;
      // The interface follows its node for capabilities, platform and template, but not for custom
      // attributes: those are looked up on the object itself, so "^rack-" admits the node and not
      // its interface.
      bool onNode, onInterface, onContainer, onBareNode;
   } cases[] = {
       {"agent capability", 0x002, "", true, true, false, false},
       {"SNMP capability", 0x001, "", false, false, false, false},
       {"SSH, EtherNet/IP or Modbus capability", 0x380, "", false, false, false, false},
       {"platform among the expressions", 0x008, "<toolOS>windows.*,^linux-</toolOS>", true, true, false, false},
       {"platform in no expression", 0x008, "<toolOS>windows.*</toolOS>", false, false, false, false},
       {"an empty platform list", 0x008, "", true, true, false, true},
       {"SNMP object id that the node lacks", 0x004, "<snmpOid>.1.3.6.1.4.1.*</snmpOid>", false, false, false, false},
       {"template among the expressions", 0x010, "<toolTemplate> ^Windows , ^Linux </toolTemplate>", true, true, false, false},
       {"an empty template list still needs a template holder", 0x010, "", true, true, false, true},
       {"custom attribute among the expressions", 0x040, "<toolCustomAttributes>^rack-</toolCustomAttributes>", true, false, false, false},
       {"a $$ attribute never counts", 0x040, "<toolCustomAttributes>hidden</toolCustomAttributes>", false, false, false, false},
       {"no filter bits", 0, "<toolOS>windows</toolOS>", true, true, true, true},
   };
   // Both vectors run parallel to the cases, so index i below means the same filter in each of
   // them.
   std::vector<uint32_t> tools, containerTools;
   for (const Case &c : cases)
   {
      tools.push_back(filtered(c.flags, c.elements, false));
      containerTools.push_back(filtered(c.flags, c.elements, true));
   }
   // The closing tag is missing, so the XML cannot be parsed. The tool runs in container context
   // because the check at the end asks the container.
   uint32_t unparsable = Create(R"({"name": "f", "type": "url", "flags": {"runInContainerContext": true}, "filter": "<objectMenuFilter><flags>2</flags>"})");
   for (size_t i = 0; i < std::size(cases); i++)
   {
      const Case &c = cases[i];
      SCOPED_TRACE(c.what);
      auto offers = [&](uint32_t objectId, uint32_t toolId)
      {
         // Tools of the other cases are offered as well, so only the presence of this one id is
         // tested.
         std::vector<uint32_t> ids = Offered(objectId);
         return std::find(ids.begin(), ids.end(), toolId) != ids.end();
      };
      EXPECT_EQ(offers(node->getId(), tools[i]), c.onNode);
      EXPECT_EQ(offers(iface->getId(), tools[i]), c.onInterface);
      EXPECT_EQ(offers(container->getId(), containerTools[i]), c.onContainer);
      EXPECT_EQ(offers(bare->getId(), tools[i]), c.onBareNode);
   }
   std::vector<uint32_t> onContainer = Offered(container->getId());
   EXPECT_NE(std::find(onContainer.begin(), onContainer.end(), unparsable), onContainer.end()) << "a filter that does not parse hides nothing";
}

TEST_F(ObjectToolFormsTest, ClassContextTypeAndDisabledFlagChooseTheToolsOfAnObject)
{
   auto node = Insert(std::make_shared<FilterNode>(L"node", InetAddress::LOOPBACK, 0));
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, iface);
   auto container = Insert(std::make_shared<Container>(L"racks"));
   // Class mask 3 would include interfaces, but a table type reduces it to nodes, which the check
   // on the interface relies on.
   uint32_t nodeTable = Create(R"({"name": "t", "type": "agent-table", "applicableClasses": 3})");
   // Container context moves a tool from nodes and interfaces to containers: it must be missing
   // from the first two lists and be the only entry in the third.
   uint32_t inContainer = Create(R"({"name": "c", "type": "url", "flags": {"runInContainerContext": true}})");
   uint32_t disabled = Create(R"({"name": "d", "type": "agent-list", "flags": {"disabled": true}})");
   uint32_t anyUrl = Create(R"({"name": "u", "type": "url"})");

   // Ids sorts its result, so the expected ids are written in order of creation, and the
   // comparison needs later tools to have higher ids. The disabled tool must not appear.
   EXPECT_EQ(Offered(node->getId()), (std::vector<uint32_t>{nodeTable, anyUrl}));
   EXPECT_EQ(Offered(iface->getId()), (std::vector<uint32_t>{anyUrl})) << "a table tool applies to nodes only";
   EXPECT_EQ(Offered(container->getId()), (std::vector<uint32_t>{inContainer}));
   EXPECT_EQ(Offered(0x7FFFFFF0), std::vector<uint32_t>{}) << "an unknown object offers nothing";
   // The type names form a list separated by commas, and the space after the comma does no harm.
   EXPECT_EQ(Ids(GetObjectToolsIntoJSON(0, true, "agent-list, agent-table", 0)), (std::vector<uint32_t>{nodeTable, disabled}))
       << "without an object a disabled tool is listed";
   EXPECT_EQ(Ids(GetObjectToolsIntoJSON(0, true, "no-such-type", 0)).size(), 4u) << "no valid type name lists every type";
}

TEST_F(ObjectToolFormsTest, AToolRunsOnTheNodeEachObjectStandsOn)
{
   auto node = Insert(std::make_shared<FilterNode>(L"node", InetAddress::LOOPBACK, 0));
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, iface);
   auto ap = Insert(std::make_shared<AccessPoint>(L"ap", 1, MacAddress()));
   // The access point and the sensor know their node by its id, while the interface is linked to
   // it as a child. The function under test has to follow both kinds of connection.
   ap->attachToDomain(0, node->getId());
   auto sensor = Insert(std::make_shared<Sensor>(L"sensor", 4, node->getId(), 0));
   // No object has this id, so the lookup of the gateway finds nothing and the result must be
   // null.
   auto orphan = Insert(std::make_shared<Sensor>(L"orphan", 4, 0x7FFFFFF0, 0));
   auto container = Insert(std::make_shared<Container>(L"racks"));
   struct Case
   {
      const char *what;
      std::shared_ptr<NetObj> object;
      std::shared_ptr<Node> expected;
   } cases[] = {
       {"node", node, node},         {"interface", iface, node}, {"access point", ap, node}, {"sensor", sensor, node},
       {"sensor whose gateway is gone", orphan, nullptr},        {"container", container, nullptr}, {"no object", nullptr, nullptr},
   };
   // Comparing shared pointers compares addresses, so the very same node object is expected and
   // not just an equal one. The last case passes a null object, which must give null as well.
   for (const Case &c : cases)
      EXPECT_EQ(GetParentNodeForObjectTool(c.object), c.expected) << c.what;
}
