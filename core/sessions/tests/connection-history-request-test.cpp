// The connection history read by clients on sessions without a socket: the
// right it needs, and the rows of connection_history its filters select,
// newest first and cut to the row limit.
#include "core-db-environment.h"
#include "object-request-fixture.h"

#include <ovcore-security-system-rights.h>

#include <ovmacaddr.h>

namespace
{
// Rows with known ids are inserted straight into connection_history, and each reply is reduced to
// its record ids in order, so one comparison checks both the selection and the sorting. The reply
// gives each row a block of 20 field ids from VID_LIST_BASE, which the id reader and the column
// checks both rely on. The table is emptied before each test, since the expected lists are exact.
// The refusal test uses a second session, of a user without the right, and reads that session's
// audit entries.
const uint8_t PRINTER_MAC[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const uint8_t LAPTOP_MAC[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

class ConnectionHistoryRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      ClearTables({L"connection_history"});
   }

   // A row as the recording would write it; ipAddress null for none.
   static void record(int64_t id, int64_t timestamp, const uint8_t *mac, const wchar_t *ipAddress, uint32_t nodeId, uint32_t switchId,
                      uint32_t interfaceId, int32_t eventType)
   {
      std::wstring macText = MacAddress(mac, 6).toString(MacAddressNotation::FLAT_STRING).cstr();
      // The quotes belong to the value here, so that a missing address becomes SQL NULL and not
      // the text 'NULL'.
      std::wstring ip = (ipAddress != nullptr) ? L"'" + std::wstring(ipAddress) + L"'" : L"NULL";
      // The VLAN is fixed at 12 and both old ids at 0; the column check of the first test expects
      // these numbers.
      ExecuteSQL((L"INSERT INTO connection_history (record_id,event_timestamp,mac_address,ip_address,node_id,switch_id,interface_id,"
                  L"vlan_id,event_type,old_switch_id,old_interface_id) VALUES (" +
                  std::to_wstring(id) + L"," + std::to_wstring(timestamp) + L",'" + macText + L"'," + ip + L"," + std::to_wstring(nodeId) +
                  L"," + std::to_wstring(switchId) + L"," + std::to_wstring(interfaceId) + L",12," + std::to_wstring(eventType) + L",0,0)")
                     .c_str());
   }
   // The record ids of the reply's rows, in order.
   static std::vector<int64_t> RecordIds(const OVCPMessage &reply)
   {
      std::vector<int64_t> ids;
      // The record id is the first field of a block: row 0 has it at VID_LIST_BASE, row 2 at
      // VID_LIST_BASE + 40.
      for (uint32_t k = 0; k < reply.getFieldAsUInt32(VID_NUM_ELEMENTS); k++)
         ids.push_back(reply.getFieldAsInt64(VID_LIST_BASE + 20 * k));
      return ids;
   }
};
} // namespace

TEST_F(ConnectionHistoryRequestTest, RowsAreSelectedByTheFiltersNewestFirstUpToTheLimit)
{
   // An empty table is a success with a count of 0, not an error.
   std::shared_ptr<OVCPMessage> empty = request(CMD_GET_CONNECTION_HISTORY, 0);
   ASSERT_EQ(empty->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(empty->getFieldAsUInt32(VID_NUM_ELEMENTS), 0u);

   // The rows overlap so that the filters pick different sets: the printer is in 1 and 3, switch 5
   // in 1 and 2, node 70 in 3 and 1, interface 52 in 2 alone. A new row changes the expected lists
   // below.
   record(1, 1000, PRINTER_MAC, L"10.0.0.7", 70, 5, 51, 0);
   record(2, 2000, LAPTOP_MAC, nullptr, 0, 5, 52, 0);
   record(3, 3000, PRINTER_MAC, L"10.0.0.7", 70, 6, 61, 2);

   const uint8_t zeroMac[6] = {};
   struct Case
   {
      const char *what;
      std::function<void(OVCPMessage &)> fill;
      std::vector<int64_t> ids;
   };
   // VID_OBJECT_ID matches a switch or an owning node: 5 is the switch of rows 2 and 1, 70 the
   // node of rows 3 and 1, and neither number occurs in the other column. The period 1500 to 2500
   // leaves only the row at 2000. The limit of 2 applies after sorting, so the oldest row is the
   // one dropped.
   const Case cases[] = {
       {"no filter", nullptr, {3, 2, 1}},
       {"a MAC address", [](OVCPMessage &m) { m.setField(VID_MAC_ADDR, PRINTER_MAC, 6); }, {3, 1}},
       {"a MAC address of zero bytes filters nothing", [&zeroMac](OVCPMessage &m) { m.setField(VID_MAC_ADDR, zeroMac, 6); }, {3, 2, 1}},
       {"a switch", [](OVCPMessage &m) { m.setField(VID_OBJECT_ID, 5u); }, {2, 1}},
       {"the owning node", [](OVCPMessage &m) { m.setField(VID_OBJECT_ID, 70u); }, {3, 1}},
       {"an interface", [](OVCPMessage &m) { m.setField(VID_INTERFACE_ID, 52u); }, {2}},
       {"a period",
        [](OVCPMessage &m)
        {
           m.setField(VID_TIME_FROM, 1500u);
           m.setField(VID_TIME_TO, 2500u);
        },
        {2}},
       {"a row limit", [](OVCPMessage &m) { m.setField(VID_MAX_RECORDS, 2u); }, {3, 2}},
       {"a limit above 1000 is 1000", [](OVCPMessage &m) { m.setField(VID_MAX_RECORDS, 5000u); }, {3, 2, 1}},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<OVCPMessage> reply = request(CMD_GET_CONNECTION_HISTORY, 0, c.fill);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << c.what;
      EXPECT_EQ(RecordIds(*reply), c.ids) << c.what;
   }

   std::shared_ptr<OVCPMessage> all = request(CMD_GET_CONNECTION_HISTORY, 0);
   // Newest first puts record 3 in the first block and record 2, the laptop, in the second.
   const uint32_t newest = VID_LIST_BASE, laptop = VID_LIST_BASE + 20;
   EXPECT_EQ(all->getFieldAsInt32(newest + 1), 3000);
   uint8_t mac[6] = {};
   ASSERT_EQ(all->getFieldAsBinary(newest + 2, mac, sizeof(mac)), 6u);
   EXPECT_EQ(memcmp(mac, PRINTER_MAC, 6), 0);
   EXPECT_EQ(FieldText(*all, newest + 3), L"10.0.0.7");
   // Offsets 4 to 10 of the block: node, switch, interface, VLAN, event type, old switch and old
   // interface, as record 3 was inserted.
   const uint32_t columns[] = {70, 6, 61, 12, 2, 0, 0};
   for (uint32_t i = 0; i < 7; i++)
      EXPECT_EQ(all->getFieldAsUInt32(newest + 4 + i), columns[i]) << "column " << i;
   EXPECT_FALSE(all->isFieldExist(laptop + 3)) << "no address field for a NULL address";
}

// Seconds past 32 bits, as from 2106 on.
TEST_F(ConnectionHistoryRequestTest, TimesPast32BitsAreFilteredAndAnsweredWhole)
{
   record(1, INT64_C(5000000000), PRINTER_MAC, nullptr, 0, 5, 51, 0);
   record(2, INT64_C(6000000000), PRINTER_MAC, nullptr, 0, 5, 51, 2);
   record(3, 1000, LAPTOP_MAC, nullptr, 0, 5, 52, 0);
   struct Case
   {
      const char *what;
      std::function<void(OVCPMessage &)> fill;
      std::vector<int64_t> ids;
   };
   // The bound 5500000000 cut to 32 bits would be 1205032704: "from" would then let record 1 in as
   // well, and "to" would lose it and keep only record 3.
   const Case cases[] = {
       {"from", [](OVCPMessage &m) { m.setField(VID_TIME_FROM, INT64_C(5500000000)); }, {2}},
       {"to", [](OVCPMessage &m) { m.setField(VID_TIME_TO, INT64_C(5500000000)); }, {1, 3}},
   };
   for (const Case &c : cases)
      EXPECT_EQ(RecordIds(*request(CMD_GET_CONNECTION_HISTORY, 0, c.fill)), c.ids) << c.what;
   // Record 2 is the newest; cut to 32 bits its time would read 1705032704.
   EXPECT_EQ(request(CMD_GET_CONNECTION_HISTORY, 0)->getFieldAsInt64(VID_LIST_BASE + 1), INT64_C(6000000000));
}

TEST_F(ConnectionHistoryRequestTest, AUserWithoutTheNetworkSearchRightIsRefusedAndAudited)
{
   // With a row present, a refusal can't be confused with an empty history.
   record(1, 1000, PRINTER_MAC, nullptr, 0, 5, 51, 0);
   auto user = userSession();
   std::shared_ptr<OVCPMessage> reply = request(*user, CMD_GET_CONNECTION_HISTORY, 0, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   // The refusal carries no count at all, not a count of 0.
   EXPECT_FALSE(reply->isFieldExist(VID_NUM_ELEMENTS));
   ASSERT_EQ(user->audit().size(), 1u);
   EXPECT_FALSE(user->audit()[0].success);
   EXPECT_EQ(user->audit()[0].text, L"Access denied for reading connection history");
}
