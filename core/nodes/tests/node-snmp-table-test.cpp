// SNMP tables of a node: rows an agent cannot answer in one GET are read
// cell by cell (an agent of peers/too-big-agent.py), columns without an OID
// are left out, and an empty subtree gives a table without rows (the test
// snmpd).
#include "node-read-fixture.h"
#include "snmp-peer.h"
#include "too-big-agent.h"

#include <ovcore-datacoll-table.h>
#include <ovtable.h>

#include <string>
#include <vector>

namespace
{
// Makes a loopback node for any agent port, so the same setup serves both the agent with size
// limits and the test snmpd.
std::shared_ptr<ReadNode> SnmpNode(uint16_t port)
{
   auto node = Insert(std::make_shared<ReadNode>(L"snmp-device", InetAddress::LOOPBACK, 0));
   node->setCapabilities(NC_IS_SNMP);
   node->setSnmpPort(port);
   node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   return node;
}

// A cell without a value gives a null pointer, from which a wstring must not be built. The
// substitute text makes the comparison fail with a readable message.
std::wstring Cell(const Table &table, int row, int column)
{
   const wchar_t *text = table.getAsString(row, column);
   return (text != nullptr) ? text : L"<none>";
}
} // namespace

TEST_F(NodeReadTest, ARowTooBigForOneAnswerIsReadOneCellAtATime)
{
   // The process id keeps test processes that run at the same time from sharing one log.
   std::string log = "/tmp/too-big-agent-" + std::to_string(getpid()) + ".log";
   TooBigAgent agent(log);
   ASSERT_NE(agent.port(), 0) << "peers/too-big-agent.py did not start";
   auto node = SnmpNode(agent.port());
   const std::wstring table = L".1.3.6.1.4.1.57043.1.1";
   // Three columns are defined, but NOTE has no OID and is left out. The result still has three
   // because INSTANCE is put in front: INSTANCE, NAME, VALUE.
   std::vector<DCTableColumn> columns = {DCTableColumn(L"NAME", DCI_DATA_TYPE_STRING | TCF_INSTANCE_COLUMN, (table + L".2").c_str()),
                                         DCTableColumn(L"VALUE", DCI_DATA_TYPE_INT32, (table + L".3").c_str()),
                                         DCTableColumn(L"NOTE", DCI_DATA_TYPE_STRING)};
   std::shared_ptr<Table> result;
   // The walk over the NAME column finds the instances 1, 2 and 3; the cells of each row are then
   // fetched by GET.
   ASSERT_EQ(node->getTableFromSNMP(0, SNMP_VERSION_2C, (table + L".2").c_str(), columns, &result, nullptr, true, nullptr), DCE_SUCCESS);
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(result->getNumColumns(), 3);
   EXPECT_STREQ(result->getColumnName(0), L"INSTANCE");
   EXPECT_STREQ(result->getColumnName(2), L"VALUE");
   ASSERT_EQ(result->getNumRows(), 3);
   for (int row = 0; row < 3; row++)
   {
      // The instance is the rest of the OID with its leading dot, so the first row reads ".1",
      // "row 1" and "10".
      EXPECT_EQ(Cell(*result, row, 0), L"." + std::to_wstring(row + 1));
      EXPECT_EQ(Cell(*result, row, 1), L"row " + std::to_wstring(row + 1));
      EXPECT_EQ(Cell(*result, row, 2), std::to_wstring(10 * (row + 1)));
   }
   const std::string name = "1.3.6.1.4.1.57043.1.1.2.", value = "1.3.6.1.4.1.57043.1.1.3.";
   // Row 2 is the one too big for a single answer: its joint GET is followed by one GET for each
   // cell. Row 3 starts with a joint GET again, so falling back for one row does not slow down the
   // rows after it. That makes five GETs for three rows.
   EXPECT_EQ(agent.gets(), (std::vector<std::string>{"GET " + name + "1 " + value + "1", "GET " + name + "2 " + value + "2",
                                                     "GET " + name + "2", "GET " + value + "2", "GET " + name + "3 " + value + "3"}));
}

TEST_F(NodeReadTest, AnEmptySubtreeGivesATableWithColumnsAndNoRows)
{
   REQUIRE_SNMP_PEER();
   auto node = SnmpNode(SnmpPeer::get().agentPort());
   std::vector<DCTableColumn> columns = {DCTableColumn(L"NAME", DCI_DATA_TYPE_STRING, L".1.3.6.1.4.1.57043.3.1")};
   std::shared_ptr<Table> result;
   ASSERT_EQ(node->getTableFromSNMP(0, SNMP_VERSION_2C, L".1.3.6.1.4.1.57043.3", columns, &result, nullptr, false, nullptr), DCE_SUCCESS);
   ASSERT_NE(result, nullptr);
   // The column comes from the definition and not from the answers, so it is there even though the
   // walk finds nothing. No INSTANCE column is added in this call.
   EXPECT_EQ(result->getNumColumns(), 1);
   EXPECT_EQ(result->getNumRows(), 0);
}
