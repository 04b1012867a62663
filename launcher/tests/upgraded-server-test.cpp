// A user's database of version 21.1, upgraded by the built database manager
// as an operator upgrades it, then served by the real server on SQLite and
// on PostgreSQL: the administrator logs in over the web API, reads the node,
// its item's last value and history and the network map written at 21.1,
// changes them, creates a collector, terminates the alarm of 21.1 and one
// the server raises from the item's threshold, and deletes the node, whose
// collected data goes with it; the server stops cleanly, and its database
// refused none of its statements. A second case gives the data tables of
// 21.1 the indexes of their templates.
#include "orvaned-process.h"
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "web-api-client.h"

#include <jansson.h>
#include <wait-until.h>

#include <ctime>
#include <memory>
#include <sstream>

namespace
{
const uint32_t NODE_ID = 100;
const uint32_t ITEM_ID = 200;
const uint32_t SEEDED_ALARM_ID = 400;
const uint32_t MAP_ID = 600;
// The ids as the web API's paths and the queries hold them.
const std::string NODE = std::to_string(NODE_ID);
const std::string ITEM = std::to_string(ITEM_ID);
const char *const ADMINS_GROUP = "1073741825";
const char *const ADMIN_PASSWORD = "Upgraded-Admin-1";
// The item's threshold fires above this value.
const int THRESHOLD = 100;
// The values collected at 21.1 and how many seconds before the test they
// were, oldest first; the last is the item's last value.
const char *const COLLECTED_VALUES[] = {"40", "41", "42"};
const time_t COLLECTED_AGES[] = {3600, 2100, 600};
const time_t SEEDED_ALARM_AGE = 900;

// Guards against a server that never gets there, never a measure of speed.
const uint32_t SERVER_WAIT_MS = 120000;

using Row = std::pair<std::string, std::map<std::string, std::string>>;

std::string Quoted(const std::string &text)
{
   return "'" + text + "'";
}

// Rows as the server of 21.1 wrote them, in that version's columns: its
// users, a node under the infrastructure services with a pushed item whose
// threshold makes an alarm through the event policy, an alarm and its event,
// and a network map showing the node. Columns not named get what
// InsertSeedRow gives.
std::vector<Row> RowsOfVersion21(time_t now)
{
   const std::string noGuid = Quoted("00000000-0000-0000-0000-000000000000");
   const std::string rights = "2147483647";
   const std::string systemRights = "2305843009213693951";
   auto objectProperties = [](uint32_t id, const char *guid, const char *name) -> Row
   {
      return {"object_properties",
              {{"object_id", std::to_string(id)},
               {"guid", Quoted(guid)},
               {"name", Quoted(name)},
               {"inherit_access_rights", "1"},
               {"status_translation", "'01020304'"},
               {"status_thresholds", "'503C2814'"},
               {"maint_mode", "'0'"}}};
   };
   std::vector<Row> rows = {
       {"users",
        {{"id", "0"}, {"guid", noGuid}, {"name", "'system'"}, {"password", "''"}, {"system_access", systemRights}, {"grace_logins", "5"}}},
       {"users",
        {{"id", "1"}, {"guid", noGuid}, {"name", "'admin'"}, {"password", "''"}, {"grace_logins", "5"}, {"min_passwd_length", "-1"}}},
       {"user_groups", {{"id", "1073741824"}, {"guid", noGuid}, {"name", "'Everyone'"}}},
       {"user_groups", {{"id", ADMINS_GROUP}, {"guid", noGuid}, {"name", "'Admins'"}, {"system_access", systemRights}}},
       {"user_group_members", {{"group_id", ADMINS_GROUP}, {"user_id", "1"}}},
       {"acl", {{"object_id", "1"}, {"user_id", ADMINS_GROUP}, {"access_rights", rights}}},
       {"acl", {{"object_id", "2"}, {"user_id", ADMINS_GROUP}, {"access_rights", rights}}},
       {"acl", {{"object_id", "6"}, {"user_id", ADMINS_GROUP}, {"access_rights", rights}}},
       objectProperties(NODE_ID, "6e3b4a1c-8f57-4d0e-9a42-1f0c9b1d2e01", "upgraded-node"),
       {"nodes",
        {{"id", std::to_string(NODE_ID)},
         {"primary_ip", "'0.0.0.0'"},
         {"snmp_port", "161"},
         {"snmp_version", "1"},
         {"community", "'public'"},
         {"agent_port", "4700"},
         {"agent_cache_mode", "'0'"},
         {"agent_comp_mode", "'0'"},
         {"rack_image", noGuid}}},
       {"container_members", {{"container_id", "2"}, {"object_id", std::to_string(NODE_ID)}}},
       {"items",
        {{"item_id", std::to_string(ITEM_ID)},
         {"node_id", std::to_string(NODE_ID)},
         {"name", "'Upgraded.Value'"},
         {"description", "'Upgraded value'"},
         {"source", "4"}, // pushed
         {"datatype", "0"},
         {"polling_interval", "60"},
         {"retention_time", "30"},
         {"guid", "'0c5d2f7e-3a61-4b8e-8d1f-5e2a7c9b4d02'"}}},
       {"thresholds",
        {{"threshold_id", "300"},
         {"item_id", std::to_string(ITEM_ID)},
         {"fire_value", Quoted(std::to_string(THRESHOLD))},
         {"rearm_value", "''"},
         {"check_operation", "4"}, // greater than
         {"sample_count", "1"},
         {"event_code", "17"},
         {"rearm_event_code", "18"},
         {"repeat_interval", "-1"}}},
       {"raw_dci_values",
        {{"item_id", std::to_string(ITEM_ID)},
         {"raw_value", Quoted(COLLECTED_VALUES[2])},
         {"transformed_value", Quoted(COLLECTED_VALUES[2])},
         {"last_poll_time", std::to_string(now - COLLECTED_AGES[2])}}},
       {"event_cfg",
        {{"event_code", "17"},
         {"event_name", "'SYS_THRESHOLD_REACHED'"},
         {"flags", "1"},
         {"message", "'Threshold reached for \"%2\" (value %3)'"},
         {"guid", "'b31e8cda-7095-47e4-bdf3-54d3d1d3ee16'"}}},
       {"event_cfg",
        {{"event_code", "18"},
         {"event_name", "'SYS_THRESHOLD_REARMED'"},
         {"flags", "1"},
         {"message", "'Threshold rearmed for \"%2\"'"},
         {"guid", "'063a237d-b528-462e-a01d-bba8e748fa85'"}}},
       {"event_policy",
        {{"rule_id", "0"},
         {"rule_guid", "'4a7b2c9d-1e3f-4a5b-8c6d-7e8f9a0b1c03'"},
         {"flags", "7944"}, // generate an alarm, for events of every severity
         {"comments", "'Alarm when a threshold is reached'"},
         {"alarm_message", "'%m'"},
         {"alarm_severity", "5"}, // the event's
         {"alarm_key", "'UPGRADED_THRESHOLD'"},
         {"script", "''"}}},
       {"policy_event_list", {{"rule_id", "0"}, {"event_code", "17"}}},
       {"event_log",
        {{"event_id", "500"},
         {"event_code", "17"},
         {"event_timestamp", std::to_string(now - SEEDED_ALARM_AGE)},
         {"event_source", std::to_string(NODE_ID)},
         {"dci_id", std::to_string(ITEM_ID)},
         {"event_severity", "3"},
         {"event_message", "'Threshold reached at 21.1'"}}},
       {"alarms",
        {{"alarm_id", std::to_string(SEEDED_ALARM_ID)},
         {"creation_time", std::to_string(now - SEEDED_ALARM_AGE)},
         {"last_change_time", std::to_string(now - SEEDED_ALARM_AGE)},
         {"source_object_id", std::to_string(NODE_ID)},
         {"source_event_code", "17"},
         {"source_event_id", "500"},
         {"message", "'Threshold reached at 21.1'"},
         {"original_severity", "3"},
         {"current_severity", "3"},
         {"alarm_key", "'SEEDED_AT_21_1'"},
         {"dci_id", std::to_string(ITEM_ID)},
         {"alarm_category_ids", "''"}}},
       objectProperties(MAP_ID, "9d1e5b3a-2c4f-4e6a-b8d0-3f5a7c9e1b04", "upgraded-map"),
       {"network_maps",
        {{"id", std::to_string(MAP_ID)}, {"background", noGuid}, {"link_color", "-1"}, {"link_routing", "1"}, {"bg_color", "16777215"}}},
       {"container_members", {{"container_id", "6"}, {"object_id", std::to_string(MAP_ID)}}},
       {"network_map_elements",
        {{"map_id", std::to_string(MAP_ID)},
         {"element_id", "1"},
         {"element_type", "1"},
         {"element_data",
          "'<element><type>1</type><posX>100</posX><posY>120</posY><objectId>" + std::to_string(NODE_ID) + "</objectId></element>'"}}},
       {"network_map_elements",
        {{"map_id", std::to_string(MAP_ID)},
         {"element_id", "2"},
         {"element_type", "1"},
         {"element_data", "'<element><type>1</type><posX>300</posX><posY>120</posY><objectId>2</objectId></element>'"}}},
       {"network_map_links",
        {{"map_id", std::to_string(MAP_ID)}, {"element1", "1"}, {"element2", "2"}, {"link_name", "'uplink'"}, {"element_data", "''"}}},
   };
   return rows;
}

// The node's data tables as the server of 21.1 created them, timestamps in
// seconds; indexed, as the index templates of its metadata make them.
std::vector<std::string> DataTablesOfVersion21(time_t now, bool indexed)
{
   std::string node = std::to_string(NODE_ID);
   std::vector<std::string> statements = {
       "CREATE TABLE idata_" + node + " (item_id integer not null,idata_timestamp integer not null,idata_value varchar(255) null)",
       "CREATE TABLE tdata_" + node + " (item_id integer not null,tdata_timestamp integer not null,tdata_value text null)"};
   if (indexed)
   {
      statements.push_back("CREATE INDEX idx_idata_" + node + "_timestamp_id ON idata_" + node + "(idata_timestamp,item_id)");
      statements.push_back("CREATE INDEX idx_tdata_" + node + "_timestamp_id ON tdata_" + node + "(tdata_timestamp,item_id)");
   }
   for (int i = 0; i < 3; i++)
      statements.push_back("INSERT INTO idata_" + node + " (item_id,idata_timestamp,idata_value) VALUES (" + std::to_string(ITEM_ID) + "," +
                           std::to_string(now - COLLECTED_AGES[i]) + "," + Quoted(COLLECTED_VALUES[i]) + ")");
   return statements;
}

// The log lines of the statements the server's database refused.
std::vector<std::string> FailedStatements(const std::string &log)
{
   std::vector<std::string> lines;
   std::istringstream text(log);
   for (std::string line; std::getline(text, line);)
   {
      if (line.find("SQL query failed") != std::string::npos)
         lines.push_back(line);
   }
   return lines;
}

// A reply's body as JSON, null when it is none.
class JsonBody
{
   json_t *m_root;

 public:
   explicit JsonBody(const WebReply &reply) : m_root(json_loads(reply.body.c_str(), 0, nullptr)) {}
   ~JsonBody() { json_decref(m_root); }
   JsonBody(const JsonBody &) = delete;
   JsonBody &operator=(const JsonBody &) = delete;
   json_t *get(const char *name) const { return json_object_get(m_root, name); }
   json_t *root() const { return m_root; }
};

std::string TextMember(json_t *object, const char *name)
{
   const char *text = json_string_value(json_object_get(object, name));
   return (text != nullptr) ? text : "<none>";
}

json_int_t NumberMember(json_t *object, const char *name)
{
   return json_integer_value(json_object_get(object, name));
}

// As the web API writes times: ISO 8601 in UTC, with milliseconds where it keeps them.
std::string UtcText(time_t seconds, bool milliseconds)
{
   struct tm utc;
   char text[32];
   gmtime_r(&seconds, &utc);
   strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &utc);
   return std::string(text) + (milliseconds ? ".000Z" : "Z");
}

// The element of the array whose member has the value; null when none.
json_t *ElementWith(json_t *array, const char *name, json_int_t value)
{
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      if (json_integer_value(json_object_get(element, name)) == value)
         return element;
   }
   return nullptr;
}

class UpgradedServerTest : public testing::TestWithParam<Engine>
{
 protected:
   const time_t m_now = time(nullptr);
   FreshDatabase m_db{GetParam()};
   TestFolder m_folder;
   std::unique_ptr<OrvanedProcess> m_server;
   WebEndpoint m_endpoint;
   std::string m_token;

   virtual bool indexedDataTables() const { return false; }

   void SetUp() override
   {
      UpgradeFixture fixture{21, 1, {}, DataTablesOfVersion21(m_now, indexedDataTables()), ""};
      fixture.singleTablePerfData = -1; // the data layout row comes with 22.46; the data lie in per-object tables
      ASSERT_EQ(BuildUpgradeFixture(m_db, fixture), "");
      db_handle_t *handle = m_db.connect();
      ASSERT_NE(handle, nullptr);
      for (const auto &[table, values] : RowsOfVersion21(m_now))
         EXPECT_TRUE(InsertSeedRow(handle, GetParam() == Engine::PostgreSQL, table, values)) << table;
      DBDisconnect(handle);
      ASSERT_FALSE(HasFailure());
      ASSERT_NO_FATAL_FAILURE(upgrade());
      ASSERT_NO_FATAL_FAILURE(prepareServer());
      ASSERT_NO_FATAL_FAILURE(startServer());
   }

   void TearDown() override
   {
      if (m_server == nullptr)
         return;
      m_server->sendLine("down");
      m_server->waitForExit();
   }

   // As an operator runs it: the background upgrades when a step stops for
   // them, then the upgrade again, and those the finished upgrade warns of.
   void upgrade()
   {
      ToolResult result = RunTool({"-c", m_db.config(), "upgrade"});
      if (result.output.find("Pending background upgrades") != std::string::npos)
      {
         ASSERT_NO_FATAL_FAILURE(runBackgroundUpgrades());
         result = RunTool({"-c", m_db.config(), "upgrade"});
      }
      ASSERT_EQ(result.exitCode, 0) << result.output;
      ASSERT_NE(result.output.find("Database upgrade succeeded\n"), std::string::npos) << result.output;
      if (result.output.find("Background upgrades pending") != std::string::npos)
      {
         ASSERT_NO_FATAL_FAILURE(runBackgroundUpgrades());
      }
      // One blank stands for none, as every dialect stores it.
      std::string pending = m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'");
      EXPECT_EQ(pending.find_first_not_of(' '), std::string::npos) << pending;
      ASSERT_EQ(m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
                    m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"),
                "70.66");
   }

   void runBackgroundUpgrades()
   {
      ToolResult background = RunTool({"-c", m_db.config(), "background-upgrade"});
      ASSERT_EQ(background.exitCode, 0) << background.output;
      EXPECT_EQ(background.output.find("Background upgrades pending"), std::string::npos) << background.output;
   }

   // The operator's part: a password for the administrator and the server's
   // listeners on ports of their own.
   void prepareServer()
   {
      std::string password = std::string(ADMIN_PASSWORD) + "\n";
      ToolResult set = RunTool({"-c", m_db.config(), "set-user-password", "admin"}, password + password);
      ASSERT_EQ(set.exitCode, 0) << set.output;
      ToolResult port = RunTool({"-c", m_db.config(), "set", "Client.ListenerPort", "0"});
      ASSERT_EQ(port.exitCode, 0) << port.output;
      m_db.rewriteConfig("LogFile = " + m_folder.path("orvaned.log") + "\nDataDirectory = " + m_folder.path("data") +
                         "\nDumpDirectory = " + m_folder.path() +
                         "\nLocalAdminInterface = no\nCreateCrashDumps = no\nModule = restapi\n[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
   }

   void startServer()
   {
      m_server = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", m_db.config(), "-D", "1"}, m_folder,
                                                  Environment{std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR});
      ASSERT_TRUE(m_server->waitForOutput("orvaned: ")) << m_server->output() << log();
      ASSERT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Web API initialized on ")) << log();
      m_endpoint = WebEndpoint{"127.0.0.1", LoggedWebApiPort(log())};
      m_token = WebLogin(m_endpoint, ADMIN_PASSWORD);
      ASSERT_FALSE(m_token.empty()) << log();
   }

   std::string log() const { return ReadFile(m_folder.path("orvaned.log")); }

   WebReply request(const std::string &method, const std::string &path, const std::string &body = "") const
   {
      return WebRequest(m_endpoint, method, path, m_token, body);
   }

   bool tableExists(const std::string &name) const
   {
      db_handle_t *handle = m_db.connect();
      if (handle == nullptr)
         return true;
      // A failed check counts as present, so no wait ends on it.
      int exists = DBIsTableExist(handle, Wide(name).c_str());
      DBDisconnect(handle);
      return exists != 0;
   }

   // The item's values since two hours before the test, newest first, each "<time> <value>".
   std::vector<std::string> historyRows(uint32_t objectId, uint32_t itemId) const
   {
      WebReply reply =
          request("GET", "/v1/objects/" + std::to_string(objectId) + "/data-collection/" + std::to_string(itemId) +
                             "/history?timeFrom=" + std::to_string(m_now - 7200) + "&timeTo=" + std::to_string(time(nullptr) + 60));
      EXPECT_EQ(reply.status, 200) << reply.body;
      JsonBody body(reply);
      std::vector<std::string> rows;
      size_t index;
      json_t *row;
      json_array_foreach(body.get("values"), index, row) rows.push_back(TextMember(row, "timestamp") + " " + TextMember(row, "value"));
      return rows;
   }

   // The node's alarm with the key, of those the alarm list shows; 0 when none.
   uint32_t listedAlarm(const std::string &key) const
   {
      JsonBody alarms(request("GET", "/v1/alarms"));
      size_t index;
      json_t *alarm;
      json_array_foreach(alarms.root(), index, alarm)
      {
         uint32_t id = static_cast<uint32_t>(NumberMember(alarm, "id"));
         if ((NumberMember(alarm, "source") == NODE_ID) &&
             (TextMember(JsonBody(request("GET", "/v1/alarms/" + std::to_string(id))).root(), "key") == key))
            return id;
      }
      return 0;
   }

   // A new collector and item, their rows and data tables made on the upgraded schema, and a pushed value read back.
   void expectNewTargetCollects() const
   {
      WebReply collector = request("POST", "/v1/objects", "{\"class\":\"Collector\",\"name\":\"created-after-upgrade\",\"parentId\":2}");
      uint32_t created = LocatedId(collector);
      ASSERT_EQ(collector.status, 201) << collector.body << "\n" << log();
      WebReply newItem = request("POST", "/v1/objects/" + std::to_string(created) + "/data-collection/configuration",
                                 "{\"type\":\"item\",\"name\":\"Created.Value\",\"origin\":\"push\",\"dataType\":\"int64\"}");
      uint32_t createdItem = LocatedItemId(newItem);
      ASSERT_EQ(newItem.status, 201) << newItem.body << "\n" << log();
      WebReply pushed =
          request("POST", "/v1/push-data",
                  "[{\"objectId\":" + std::to_string(created) + ",\"dciId\":" + std::to_string(createdItem) + ",\"value\":7}]");
      EXPECT_EQ(pushed.status, 204) << pushed.body;
      std::vector<std::string> rows;
      EXPECT_TRUE(WaitUntil([&] { return !(rows = historyRows(created, createdItem)).empty(); }, SERVER_WAIT_MS)) << log();
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_TRUE(rows[0].ends_with(" 7")) << rows[0];
   }

   // The server moves the rows of 21.1, kept aside by the upgrade, into the
   // table of the current layout, and serves them in milliseconds.
   void expectHistoryOf21_1() const
   {
      EXPECT_TRUE(WaitUntil([&] { return !tableExists("idata_v5_" + std::to_string(NODE_ID)); }, SERVER_WAIT_MS)) << log();
      std::vector<std::string> expected;
      for (int i = 2; i >= 0; i--)
         expected.push_back(UtcText(m_now - COLLECTED_AGES[i], true) + " " + COLLECTED_VALUES[i]);
      EXPECT_EQ(historyRows(NODE_ID, ITEM_ID), expected);
   }

   void expectCleanShutdown()
   {
      m_server->sendLine("down");
      EXPECT_EQ(m_server->waitForExit(), 0) << log();
      m_server.reset();
      EXPECT_EQ(FailedStatements(log()), std::vector<std::string>{});
   }

   // The node, its item's threshold and its last value as 21.1 left them.
   void expectNodeAndItemOf21_1() const
   {
      WebReply object = request("GET", "/v1/objects/" + NODE);
      EXPECT_EQ(object.status, 200) << object.body;
      EXPECT_EQ(TextMember(JsonBody(object).root(), "name"), "upgraded-node") << object.body;

      WebReply configuration = request("GET", "/v1/objects/" + NODE + "/data-collection/configuration/" + ITEM);
      JsonBody dci(configuration);
      json_t *threshold = json_array_get(dci.get("thresholds"), 0);
      EXPECT_EQ(configuration.status, 200) << configuration.body;
      EXPECT_EQ(TextMember(dci.root(), "origin"), "push") << configuration.body;
      EXPECT_EQ(TextMember(threshold, "value"), std::to_string(THRESHOLD)) << configuration.body;
      EXPECT_EQ(TextMember(threshold, "activationEvent"), "SYS_THRESHOLD_REACHED") << configuration.body;

      WebReply current = request("GET", "/v1/objects/" + NODE + "/data-collection/current-values");
      JsonBody values(current);
      json_t *last = ElementWith(values.get("values"), "id", ITEM_ID);
      EXPECT_EQ(current.status, 200) << current.body;
      EXPECT_EQ(TextMember(last, "value"), COLLECTED_VALUES[2]) << current.body;
      EXPECT_EQ(TextMember(last, "timestamp"), UtcText(m_now - COLLECTED_AGES[2], true)) << current.body;
   }

   // The map's elements and link as 21.1 left them.
   void expectMapOf21_1() const
   {
      WebReply reply = request("GET", "/v1/objects/" + std::to_string(MAP_ID) + "/map");
      JsonBody map(reply);
      json_t *element = ElementWith(map.get("elements"), "objectId", NODE_ID);
      json_t *link = json_array_get(map.get("links"), 0);
      EXPECT_EQ(reply.status, 200) << reply.body;
      EXPECT_EQ(json_array_size(map.get("elements")), 2u) << reply.body;
      EXPECT_NE(element, nullptr) << reply.body;
      EXPECT_EQ(NumberMember(element, "posX"), 100) << reply.body;
      EXPECT_EQ(NumberMember(element, "posY"), 120) << reply.body;
      EXPECT_EQ(json_array_size(map.get("links")), 1u) << reply.body;
      EXPECT_EQ(TextMember(link, "name"), "uplink") << reply.body;
      EXPECT_EQ(NumberMember(link, "element1"), 1) << reply.body;
      EXPECT_EQ(NumberMember(link, "element2"), 2) << reply.body;
   }

   // Each change is answered once it is stored, in every column of the rows it touches.
   void expectChangesStored() const
   {
      WebReply renamed = request("PATCH", "/v1/objects/" + NODE, "{\"name\":\"renamed-node\"}");
      EXPECT_EQ(renamed.status, 200) << renamed.body << "\n" << log();
      EXPECT_EQ(m_db.queryValue("SELECT name FROM object_properties WHERE object_id=" + NODE), "renamed-node");
      WebReply ported = request("PATCH", "/v1/objects/" + NODE + "/snmp", "{\"port\":1161}");
      EXPECT_EQ(ported.status, 200) << ported.body << "\n" << log();
      EXPECT_EQ(m_db.queryValue("SELECT snmp_port FROM nodes WHERE id=" + NODE), "1161");

      // Rights past 31 bits, as the administrators' group holds them on a fresh database.
      WebReply granted =
          request("PUT", "/v1/objects/" + NODE + "/access-rights", "{\"accessList\":[{\"userId\":1,\"access\":3944218623}]}");
      EXPECT_EQ(granted.status, 200) << granted.body << "\n" << log();
      EXPECT_EQ(m_db.queryValue("SELECT access_rights FROM acl WHERE object_id=" + NODE + " AND user_id=1"), "3944218623");

      WebReply described =
          request("PATCH", "/v1/objects/" + NODE + "/data-collection/configuration/" + ITEM, "{\"description\":\"Renamed value\"}");
      EXPECT_EQ(described.status, 200) << described.body << "\n" << log();
      EXPECT_EQ(m_db.queryValue("SELECT description FROM items WHERE item_id=" + ITEM), "Renamed value");
   }

   // The map's content replaced whole, as an editor saves it.
   void expectMapElementMoved() const
   {
      const std::string mapPath = "/v1/objects/" + std::to_string(MAP_ID) + "/map";
      JsonBody map(request("GET", mapPath));
      json_object_set_new(ElementWith(map.get("elements"), "objectId", NODE_ID), "posX", json_integer(150));
      json_t *change = json_pack("{s:O,s:O}", "elements", map.get("elements"), "links", map.get("links"));
      char *content = json_dumps(change, 0);
      json_decref(change);
      WebReply moved = request("PUT", mapPath, (content != nullptr) ? content : "");
      free(content);
      EXPECT_EQ(moved.status, 200) << moved.body << "\n" << log();
      JsonBody stored(request("GET", mapPath));
      EXPECT_EQ(NumberMember(ElementWith(stored.get("elements"), "objectId", NODE_ID), "posX"), 150);
   }

   // The alarm of 21.1 and its event, read, terminated, and so logged.
   void expectAlarmOf21_1Terminated() const
   {
      EXPECT_EQ(listedAlarm("SEEDED_AT_21_1"), SEEDED_ALARM_ID) << log();
      WebReply reply = request("GET", "/v1/alarms/" + std::to_string(SEEDED_ALARM_ID));
      JsonBody alarm(reply);
      EXPECT_EQ(TextMember(alarm.root(), "message"), "Threshold reached at 21.1") << reply.body;
      EXPECT_EQ(TextMember(alarm.root(), "creationTime"), UtcText(m_now - SEEDED_ALARM_AGE, false)) << reply.body;
      EXPECT_EQ(NumberMember(alarm.root(), "severity"), 3) << reply.body;
      EXPECT_EQ(NumberMember(alarm.root(), "dci"), ITEM_ID) << reply.body;
      expectTerminated(SEEDED_ALARM_ID);

      // The alarm log is written behind the answer.
      WebReply alarmRecord;
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             alarmRecord = request("GET", "/v1/logs/AlarmLog/records/" + std::to_string(SEEDED_ALARM_ID));
             return NumberMember(JsonBody(alarmRecord).root(), "alarm_state") == 3; // terminated
          },
          SERVER_WAIT_MS))
          << alarmRecord.body;
      JsonBody logged(alarmRecord);
      EXPECT_EQ(NumberMember(logged.root(), "term_by"), 1) << alarmRecord.body;
      EXPECT_EQ(TextMember(logged.root(), "creation_time"), UtcText(m_now - SEEDED_ALARM_AGE, false)) << alarmRecord.body;

      WebReply eventRecord = request("GET", "/v1/logs/EventLog/records/500");
      JsonBody event(eventRecord);
      EXPECT_EQ(eventRecord.status, 200) << eventRecord.body;
      EXPECT_EQ(TextMember(event.root(), "event_message"), "Threshold reached at 21.1") << eventRecord.body;
      EXPECT_EQ(NumberMember(event.root(), "event_source"), NODE_ID) << eventRecord.body;
      EXPECT_EQ(TextMember(event.root(), "event_timestamp"), UtcText(m_now - SEEDED_ALARM_AGE, false)) << eventRecord.body;
   }

   // A pushed value over the threshold of 21.1 raises an alarm through the event policy of 21.1.
   void expectThresholdAlarmTerminated() const
   {
      WebReply pushed = request("POST", "/v1/push-data",
                                "[{\"objectId\":" + NODE + ",\"dciId\":" + ITEM + ",\"value\":" + std::to_string(THRESHOLD + 50) + "}]");
      EXPECT_EQ(pushed.status, 204) << pushed.body;
      uint32_t raised = 0;
      EXPECT_TRUE(WaitUntil([&] { return (raised = listedAlarm("UPGRADED_THRESHOLD")) != 0; }, SERVER_WAIT_MS)) << log();
      if (raised != 0)
         expectTerminated(raised);
   }

   // The node goes, and its data tables and items with it.
   void expectNodeDeleted() const
   {
      WebReply deleted = request("DELETE", "/v1/objects/" + NODE);
      EXPECT_EQ(deleted.status, 204) << deleted.body << "\n" << log();
      EXPECT_EQ(request("GET", "/v1/objects/" + NODE).status, 404);
      for (const std::string &table : {"idata_" + NODE, "tdata_" + NODE, "idata_v5_" + NODE})
         EXPECT_TRUE(WaitUntil([&] { return !tableExists(table); }, SERVER_WAIT_MS)) << table << "\n" << log();
      EXPECT_TRUE(WaitUntil([&] { return m_db.queryValue("SELECT count(*) FROM items WHERE node_id=" + NODE) == "0"; }, SERVER_WAIT_MS))
          << log();
   }

   void expectTerminated(uint32_t alarmId) const
   {
      WebReply terminated = request("POST", "/v1/alarms/" + std::to_string(alarmId) + "/terminate");
      EXPECT_EQ(terminated.status, 204) << terminated.body << "\n" << log();
      EXPECT_EQ(request("GET", "/v1/alarms/" + std::to_string(alarmId)).status, 404);
   }
};

TEST_P(UpgradedServerTest, AnAdministratorWorksOnTheUpgradedDatabase)
{
   expectNodeAndItemOf21_1();
   expectHistoryOf21_1();
   expectMapOf21_1();
   expectChangesStored();
   expectMapElementMoved();
   expectNewTargetCollects();
   expectAlarmOf21_1Terminated();
   expectThresholdAlarmTerminated();
   expectNodeDeleted();
   expectCleanShutdown();
}

// The data tables of 21.1 as a server left them that ran the index
// templates of its metadata.
class IndexedDataTablesTest : public UpgradedServerTest
{
 protected:
   bool indexedDataTables() const override { return true; }
};

TEST_P(IndexedDataTablesTest, TheirHistoryIsServedAfterTheUpgrade)
{
   expectHistoryOf21_1();
   expectCleanShutdown();
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradedServerTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, IndexedDataTablesTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
