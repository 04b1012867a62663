// The well-known port cache: loaded from the stored lists, looked up by tag
// and zone with each tag's default, and kept in step by a replace, but not
// by one that fails. Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "table-with-check.h"

#include <ovcore-nodes-credentials.h>
#include <ovcore-nodes.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Ports = std::vector<uint16_t>;

void StorePort(const wchar_t *tag, int32_t zoneUIN, int id, uint16_t port)
{
   ExecuteSQL((L"INSERT INTO well_known_ports (tag,zone,id,port) VALUES ('" + std::wstring(tag) + L"'," + std::to_wstring(zoneUIN) + L"," +
               std::to_wstring(id) + L"," + std::to_wstring(port) + L")")
                  .c_str());
}

OVCPMessage PortRequest(const Ports &ports)
{
   OVCPMessage request(0, 0);
   request.setField(VID_WELL_KNOWN_PORT_COUNT, static_cast<uint32_t>(ports.size()));
   for (size_t i = 0; i < ports.size(); i++)
      request.setField(VID_LIST_BASE + static_cast<uint32_t>(i), ports[i]);
   return request;
}

Ports StoredPorts(const wchar_t *tag, int32_t zoneUIN)
{
   OVCPMessage reply(0, 0);
   GetWellKnownPortList(tag, zoneUIN, &reply);
   Ports ports;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_WELL_KNOWN_PORT_COUNT); i++)
      ports.push_back(reply.getFieldAsUInt16(VID_LIST_BASE + i));
   return ports;
}

class WellKnownPortsTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ExecuteSQL(L"DELETE FROM well_known_ports");
      StorePort(L"snmp", 2, 1, 3161);
      StorePort(L"snmp", -1, 2, 2161);
      StorePort(L"snmp", -1, 1, 1161);
      StorePort(L"ssh", 2, 1, 2022);
      LoadWellKnownPorts();
   }
   void TearDown() override
   {
      ExecuteSQL(L"DELETE FROM well_known_ports");
      LoadWellKnownPorts();
   }
};
} // namespace

TEST_F(WellKnownPortsTest, LookupsGiveTheZonesPortsOrTheTagsDefault)
{
   struct Case
   {
      const wchar_t *tag;
      int32_t zoneUIN;
      Ports ports;
   } cases[] = {
       // The global list is not merged into a zone's lookup.
       {L"snmp", 3, {161}},  {L"snmp", 2, {3161}}, {L"snmp", -1, {1161, 2161, 3161}},
       {L"ssh", 2, {2022}},  {L"ssh", 3, {22}},    {L"agent", 2, {4700}},
       {L"vnc", -1, {5900}}, {L"SNMP", 2, {}},     {L"telnet", -1, {}},
   };
   for (const Case &c : cases)
      EXPECT_EQ(GetWellKnownPorts(c.tag, c.zoneUIN), c.ports) << std::string(c.tag, c.tag + wcslen(c.tag)) << " in zone " << c.zoneUIN;
}

TEST_F(WellKnownPortsTest, AReplaceUpdatesTheStoredListAndTheCacheInItsOrder)
{
   ASSERT_EQ(UpdateWellKnownPortList(PortRequest({2222, 22}), L"ssh", 5), RCC_SUCCESS);
   EXPECT_EQ(GetWellKnownPorts(L"ssh", 5), (Ports{2222, 22}));
   EXPECT_EQ(StoredPorts(L"ssh", 5), (Ports{2222, 22}));
   // Other tags and zones keep theirs.
   EXPECT_EQ(GetWellKnownPorts(L"ssh", 2), (Ports{2022}));

   ASSERT_EQ(UpdateWellKnownPortList(PortRequest({}), L"snmp", 2), RCC_SUCCESS);
   EXPECT_EQ(GetWellKnownPorts(L"snmp", 2), (Ports{161}));
   EXPECT_EQ(GetWellKnownPorts(L"snmp", -1), (Ports{1161, 2161}));
}

TEST_F(WellKnownPortsTest, AReplaceWhoseThirdInsertFailsLeavesTableAndCache)
{
   {
      TableWithCheck refusingThirdEntry(L"well_known_ports",
                                        L"tag varchar(15) not null, zone integer not null, id integer not null, port integer null, "
                                        L"PRIMARY KEY(tag,zone,id)",
                                        L"id < 3");
      StorePort(L"snmp", 2, 1, 3161);
      EXPECT_EQ(UpdateWellKnownPortList(PortRequest({7001, 7002, 7003}), L"snmp", 2), RCC_DB_FAILURE);
      EXPECT_EQ(StoredPorts(L"snmp", 2), (Ports{3161}));
   }
   EXPECT_EQ(GetWellKnownPorts(L"snmp", 2), (Ports{3161}));
}
