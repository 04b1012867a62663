// The connection history through the web API: the right it needs, the rows
// each query parameter selects, newest first and cut to the row limit, and
// a query the database refuses answered as a failure, not as no rows.
#include "restapi-server-fixture.h"

#include "core-db-environment.h"

#include <ovcore-security-system-rights.h>

#include <string>
#include <vector>

namespace
{
// Fills the connection history table directly with SQL and reads it back through the web API. Each
// test starts from an empty table, inserts the rows it needs in one statement and compares the
// record ids of the reply, in order, with those expected. The last test makes the query fail by
// renaming the table for the length of one request.
class ConnectionHistoryApiTest : public RestApiServerTest
{
 protected:
   void SetUp() override { ClearTables({L"connection_history"}); }

   static std::wstring Row(int64_t id, int32_t timestamp, const wchar_t *mac, uint32_t nodeId, uint32_t switchId, uint32_t interfaceId)
   {
      return L"(" + std::to_wstring(id) + L"," + std::to_wstring(timestamp) + L",'" + mac + L"','10.0.0.1'," + std::to_wstring(nodeId) + L"," +
             std::to_wstring(switchId) + L"," + std::to_wstring(interfaceId) + L",12,1,0,0)";
   }

   // One statement for all rows.
   static void Record(const std::wstring &rows)
   {
      ExecuteSQL((L"INSERT INTO connection_history (record_id,event_timestamp,mac_address,ip_address,node_id,switch_id,interface_id,"
                  L"vlan_id,event_type,old_switch_id,old_interface_id) VALUES " +
                  rows)
                     .c_str());
   }

   // Keeps the order of the reply, so one comparison checks both which rows were selected and how
   // they were sorted.
   static std::vector<int64_t> RecordIds(const ApiReply &reply)
   {
      std::vector<int64_t> ids;
      for (size_t i = 0; i < json_array_size(reply.json.get()); i++)
         ids.push_back(json_integer_value(json_object_get(json_array_get(reply.json.get(), i), "recordId")));
      return ids;
   }
};

TEST_F(ConnectionHistoryApiTest, EachFilterSelectsItsRowsNewestFirst)
{
   // The three rows differ in time and share values in pairs: 1 and 3 the MAC address and node, 1
   // and 2 the switch. A filter that is ignored therefore shows up as an extra id.
   Record(Row(1, 1000, L"001122334455", 70, 5, 51) + L"," + Row(2, 2000, L"0A0B0C0D0E0F", 0, 5, 52) + L"," +
          Row(3, 3000, L"001122334455", 70, 6, 61));
   ApiUser user = NewUser(SYSTEM_ACCESS_NETWORK_SEARCH);

   // Node 6 finds record 3, whose node is 70 but whose switch is 6, so the node filter matches the
   // switch as well. A MAC address is accepted with colons or dashes and in lower case, while text
   // that isn't an address leaves the filter out. Filters combine: 1500 to 2500 on switch 5 leaves
   // just record 2.
   struct
   {
      const char *query;
      std::vector<int64_t> ids;
   } cases[] = {
      {"", {3, 2, 1}},
      {"?macAddress=00:11:22:33:44:55", {3, 1}},
      {"?macAddress=0a-0b-0c-0d-0e-0f", {2}},
      {"?macAddress=not-an-address", {3, 2, 1}},
      {"?nodeId=70", {3, 1}},
      {"?nodeId=6", {3}},
      {"?switchId=5", {2, 1}},
      {"?interfaceId=52", {2}},
      {"?from=1500", {3, 2}},
      {"?to=2500", {2, 1}},
      {"?from=1500&to=2500&switchId=5", {2}},
      {"?limit=2", {3, 2}},
      {"?limit=0", {3, 2, 1}},
      {"?limit=20000", {3, 2, 1}},
      {"?macAddress=%27%20OR%201=1%20--", {3, 2, 1}},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Get(user, std::string("/v1/connection-history") + c.query);
      // Stops at the first wrong status, since the ids of an error reply would mean nothing.
      ASSERT_EQ(reply.status, 200) << c.query << ": " << reply.body;
      EXPECT_EQ(RecordIds(reply), c.ids) << c.query;
   }

   ApiReply one = Get(user, "/v1/connection-history?interfaceId=61");
   // Interface 61 occurs in record 3 alone, so the first element is that row. The pointer is
   // borrowed from the reply, which has to stay alive while it is used.
   json_t *row = json_array_get(one.json.get(), 0);
   EXPECT_EQ(json_integer_value(json_object_get(row, "timestamp")), 3000);
   EXPECT_STREQ(json_string_value(json_object_get(row, "macAddress")), "001122334455");
   EXPECT_STREQ(json_string_value(json_object_get(row, "ipAddress")), "10.0.0.1");
   EXPECT_EQ(json_integer_value(json_object_get(row, "nodeId")), 70);
   EXPECT_EQ(json_integer_value(json_object_get(row, "switchId")), 6);
   EXPECT_EQ(json_integer_value(json_object_get(row, "vlanId")), 12);
   EXPECT_EQ(json_integer_value(json_object_get(row, "eventType")), 1);
}

TEST_F(ConnectionHistoryApiTest, LimitReachesTenThousandRowsAndDefaultsToOneThousand)
{
   std::wstring rows;
   // One row more than the largest limit, so that each limit below is really reached. The counter
   // serves as record id and timestamp, which keeps the ids distinct.
   for (int i = 1; i <= 10001; i++)
      rows += ((i > 1) ? L"," : L"") + Row(i, i, L"001122334455", 1, 2, 3);
   Record(rows);
   ApiUser user = NewUser(SYSTEM_ACCESS_NETWORK_SEARCH);
   EXPECT_EQ(json_array_size(Get(user, "/v1/connection-history").json.get()), 1000u);
   EXPECT_EQ(json_array_size(Get(user, "/v1/connection-history?limit=10000").json.get()), 10000u);
   // A limit above 10000 isn't cut to 10000 but replaced by the default of 1000.
   EXPECT_EQ(json_array_size(Get(user, "/v1/connection-history?limit=10001").json.get()), 1000u);
}

TEST_F(ConnectionHistoryApiTest, RefusedWithoutTheRightAndFailsWhenTheDatabaseDoes)
{
   ApiReply refused = Get(NewUser(SYSTEM_ACCESS_SERVER_CONFIG), "/v1/connection-history");
   EXPECT_EQ(refused.status, 403);
   EXPECT_EQ(Reason(refused), "Access denied");

   ApiUser user = NewUser(SYSTEM_ACCESS_NETWORK_SEARCH);
   // The table is put back right after the request, before the reply is checked, so the last
   // request here and the tests that follow find it again.
   ExecuteSQL(L"ALTER TABLE connection_history RENAME TO connection_history_hidden");
   ApiReply failed = Get(user, "/v1/connection-history");
   ExecuteSQL(L"ALTER TABLE connection_history_hidden RENAME TO connection_history");
   EXPECT_EQ(failed.status, 500);
   EXPECT_EQ(Reason(failed), "Database failure");
   EXPECT_EQ(Get(user, "/v1/connection-history").status, 200);
}
} // namespace
