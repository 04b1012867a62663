// SNMP tables of a node: rows an agent cannot answer in one GET are read
// cell by cell (an agent of peers/too-big-agent.py), columns without an OID
// are left out, and an empty subtree gives a table without rows (the test
// snmpd).
#include "node-read-fixture.h"
#include "snmp-peer.h"

#include <ovcore-datacoll-table.h>
#include <ovtable.h>

#include <cstdio>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// The misbehaving agent, started for the test and stopped after it.
class TooBigAgent
{
 public:
   explicit TooBigAgent(const std::string &log) : m_log(log)
   {
      int out[2];
      if (pipe(out) != 0)
         return;
      m_pid = fork();
      if (m_pid == 0)
      {
         dup2(out[1], STDOUT_FILENO);
         close(out[0]);
         execl("/usr/bin/python3", "python3", TOO_BIG_AGENT, log.c_str(), static_cast<char *>(nullptr));
         _exit(127);
      }
      close(out[1]);
      FILE *stream = fdopen(out[0], "r");
      unsigned port = 0;
      if ((stream != nullptr) && (fscanf(stream, "PORT %u", &port) == 1))
         m_port = static_cast<uint16_t>(port);
      if (stream != nullptr)
         fclose(stream);
   }
   ~TooBigAgent()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      unlink(m_log.c_str());
   }
   uint16_t port() const { return m_port; }
   // The GET requests it received, one line each: "GET <oid> ...".
   std::vector<std::string> gets() const
   {
      std::vector<std::string> lines;
      std::ifstream in(m_log);
      std::string line;
      while (std::getline(in, line))
         if (line.compare(0, 4, "GET ") == 0)
            lines.push_back(line);
      return lines;
   }

 private:
   std::string m_log;
   pid_t m_pid = -1;
   uint16_t m_port = 0;
};

std::shared_ptr<ReadNode> SnmpNode(uint16_t port)
{
   auto node = Insert(std::make_shared<ReadNode>(L"snmp-device", InetAddress::LOOPBACK, 0));
   node->setCapabilities(NC_IS_SNMP);
   node->setSnmpPort(port);
   node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   return node;
}

std::wstring Cell(const Table &table, int row, int column)
{
   const wchar_t *text = table.getAsString(row, column);
   return (text != nullptr) ? text : L"<none>";
}
} // namespace

TEST_F(NodeReadTest, ARowTooBigForOneAnswerIsReadOneCellAtATime)
{
   std::string log = "/tmp/too-big-agent-" + std::to_string(getpid()) + ".log";
   TooBigAgent agent(log);
   ASSERT_NE(agent.port(), 0) << "peers/too-big-agent.py did not start";
   auto node = SnmpNode(agent.port());
   const std::wstring table = L".1.3.6.1.4.1.57043.1.1";
   std::vector<DCTableColumn> columns = {DCTableColumn(L"NAME", DCI_DATA_TYPE_STRING | TCF_INSTANCE_COLUMN, (table + L".2").c_str()),
                                         DCTableColumn(L"VALUE", DCI_DATA_TYPE_INT32, (table + L".3").c_str()),
                                         DCTableColumn(L"NOTE", DCI_DATA_TYPE_STRING)};
   std::shared_ptr<Table> result;
   ASSERT_EQ(node->getTableFromSNMP(0, SNMP_VERSION_2C, (table + L".2").c_str(), columns, &result, nullptr, true, nullptr), DCE_SUCCESS);
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(result->getNumColumns(), 3);
   EXPECT_STREQ(result->getColumnName(0), L"INSTANCE");
   EXPECT_STREQ(result->getColumnName(2), L"VALUE");
   ASSERT_EQ(result->getNumRows(), 3);
   for (int row = 0; row < 3; row++)
   {
      EXPECT_EQ(Cell(*result, row, 0), L"." + std::to_wstring(row + 1));
      EXPECT_EQ(Cell(*result, row, 1), L"row " + std::to_wstring(row + 1));
      EXPECT_EQ(Cell(*result, row, 2), std::to_wstring(10 * (row + 1)));
   }
   const std::string name = "1.3.6.1.4.1.57043.1.1.2.", value = "1.3.6.1.4.1.57043.1.1.3.";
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
   EXPECT_EQ(result->getNumColumns(), 1);
   EXPECT_EQ(result->getNumRows(), 0);
}
