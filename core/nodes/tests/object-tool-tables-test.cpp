// Table tools run on nodes, on a database made by the creation script: SNMP
// tables from the test snmpd's entity fixture (checked against snmpwalk) and
// from peers/too-big-agent.py (which logs its GETs and refuses some rows),
// agent lists and tables from the test agent, and the input values, tool
// states and expressions that are refused or bounded before or during a run.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "snmp-peer.h"
#include "test-agent.h"
#include "too-big-agent.h"
#include "wait-until.h"

#include <ovcore-config-tools-object-tools.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-object-tools.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The leading dot matters: snmpwalk prints numeric OIDs with it, and ReferenceWalk cuts off the
// requested OID by its length. Columns are named by appending their number, such as ".2".
const char *const ENTITY = ".1.3.6.1.2.1.47.1.1.1.1";
const char *const TOO_BIG_TABLE = ".1.3.6.1.4.1.57043.1.1";

uint32_t Create(const std::string &document)
{
   // The function returns a value, so gtest's ASSERT macros can't be used in it. Failures are
   // recorded with EXPECT and the ID stays 0 unless the creation sets it.
   json_error_t error;
   json_t *json = json_loads(document.c_str(), 0, &error);
   EXPECT_NE(json, nullptr) << error.text << ": " << document;
   uint32_t toolId = 0;
   EXPECT_EQ(CreateObjectToolFromJson(json, &toolId), RCC_SUCCESS) << document;
   json_decref(json);
   return toolId;
}

// Builds one column object, for example {"name": "In", "oid": ".1", "format": 5, "captureGroup":
// 0}. The strings are pasted in as they are, so a quote or backslash in them must already be
// escaped for JSON.
std::string Column(const std::string &name, const std::string &oid, int format, int captureGroup = 0)
{
   return R"({"name": ")" + name + R"(", "oid": ")" + oid + R"(", "format": )" + std::to_string(format) +
          R"(, "captureGroup": )" + std::to_string(captureGroup) + "}";
}

// Wraps finished column objects in an SNMP table tool whose data is its title. With
// indexedByValue, the value of the first column, not its instance, selects the cells of the
// others.
uint32_t SnmpTool(const std::string &title, const std::vector<std::string> &columns, bool indexedByValue = false)
{
   std::string list;
   for (const std::string &column : columns)
      list += (list.empty() ? "" : ",") + column;
   return Create(R"({"name": "snmp", "type": "snmp-table", "data": ")" + title + R"(", "flags": {"snmpIndexedByValue": )" +
                 (indexedByValue ? "true" : "false") + R"(}, "columns": [)" + list + "]}");
}

// Tool data of agent tools: its parts joined by U+007F.
std::string AgentTool(const char *type, const std::string &data, const std::string &columns = "")
{
   return R"({"name": "agent", "type": ")" + std::string(type) + R"(", "data": ")" + data + R"(", "columns": [)" + columns + "]}";
}

// The reply a client would read: the table rebuilt from its message form.
class RecordedReply : public TableToolReply
{
 public:
   // Shared by the test thread and the thread that sends the reply. The lock guards the other
   // three members, and sent tells the waiting test that the rest is filled in.
   struct Result
   {
      std::mutex lock;
      bool sent = false;
      uint32_t rcc = 0;
      std::unique_ptr<Table> table;
   };
   explicit RecordedReply(std::shared_ptr<Result> result) : m_result(std::move(result)) {}
   const wchar_t *loginName() const override { return L"operator"; }
   // Packs the table into a message and rebuilds it from there, so the tests see what survives the
   // transfer. The copy also stays valid after the caller's table is gone. A null table means that
   // there is just a code to report.
   void send(uint32_t rcc, const Table *table) override
   {
      OVCPMessage msg(CMD_TABLE_DATA, 1);
      if (table != nullptr)
         table->fillMessage(&msg, 0, -1);
      // The code, the table and sent change under one lock, so a waiter that sees sent as true
      // also sees the other two.
      std::lock_guard<std::mutex> guard(m_result->lock);
      m_result->rcc = rcc;
      if (table != nullptr)
         m_result->table = std::make_unique<Table>(msg);
      m_result->sent = true;
   }

 private:
   // The reply object is given away to the run and may be destroyed with it. Shared ownership
   // keeps the result alive for the test.
   std::shared_ptr<Result> m_result;
};

std::wstring Cell(const Table &table, int row, int column)
{
   const wchar_t *text = table.getAsString(row, column);
   return (text != nullptr) ? text : L"<none>";
}

// Turns the table into nested vectors, row by row, so one expectation covers the number of rows,
// their order and each cell.
std::vector<std::vector<std::wstring>> Rows(const Table &table)
{
   std::vector<std::vector<std::wstring>> rows;
   for (int row = 0; row < table.getNumRows(); row++)
   {
      rows.emplace_back();
      for (int column = 0; column < table.getNumColumns(); column++)
         rows.back().push_back(Cell(table, row, column));
   }
   return rows;
}

// Instance to value of a column, as snmpwalk of the snmp package prints it.
std::map<std::wstring, std::wstring> ReferenceWalk(const std::string &oid)
{
   // With -On the OIDs are numeric and with -Oq a line is just the OID, a space and the value,
   // which is the form the parsing below relies on.
   std::string command = "snmpwalk -v2c -c public -On -Oq 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) + " " + oid;
   std::map<std::wstring, std::wstring> values;
   FILE *out = popen(command.c_str(), "r");
   char line[1024];
   // When the command can't be started the map stays empty, which then disagrees with a table that
   // has rows.
   while ((out != nullptr) && (fgets(line, sizeof(line), out) != nullptr))
   {
      std::string text(line);
      while (!text.empty() && ((text.back() == '\n') || (text.back() == '\r')))
         text.pop_back();
      // The first space separates OID and value, so values may contain spaces. For an OID ending
      // in .7, a line whose OID ends in .7.4 gives the instance ".4", with its dot.
      size_t space = text.find(' ');
      std::string instance = text.substr(oid.size(), space - oid.size());
      std::string value = text.substr(space + 1);
      // Strings are printed in quotes, which are no part of the value. The size check keeps a
      // value that is a single quote character from being treated as a pair.
      if ((value.size() >= 2) && (value.front() == '"') && (value.back() == '"'))
         value = value.substr(1, value.size() - 2);
      // Widening goes byte by byte, which is correct for ASCII text. A fixture with other
      // characters would need a real conversion.
      values[std::wstring(instance.begin(), instance.end())] = std::wstring(value.begin(), value.end());
   }
   if (out != nullptr)
      pclose(out);
   return values;
}
} // namespace

// Runs table tools against local peers and collects their replies. Tools are stored in the
// database, so each test starts by emptying their tables, and nodes live in an object store that
// is reset after each test.
class ObjectToolTableTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      // Writing to a connection whose peer has gone raises SIGPIPE, which by default ends the
      // process. Ignored, it turns into an ordinary write error.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      ClearTables({L"object_tools", L"object_tools_acl", L"object_tools_table_columns", L"input_fields", L"localized_strings"});
      g_main = ThreadPoolCreate(L"MAIN", 1, 4);
   }
   void TearDown() override
   {
      // The pool goes before the object store, so that its threads are finished when the nodes
      // they may use are dropped.
      ThreadPoolDestroy(g_main);
      ResetObjectStore();
   }

   // The result of a background run, waited for with a bound.
   RecordedReply::Result &run(uint32_t toolId, const std::shared_ptr<Node> &node, const StringMap *inputs = nullptr,
                              const StringList *passwords = nullptr)
   {
      m_results.push_back(std::make_shared<RecordedReply::Result>());
      // The pointer is kept in m_results for the life of the fixture. A returned reference
      // therefore stays valid when a later run makes the vector grow, and a test can hold several
      // results.
      auto result = m_results.back();
      uint32_t rcc = ExecuteTableTool(toolId, node, std::make_unique<RecordedReply>(result), inputs, passwords);
      // A tool refused at the start reports through the return value. It is copied into the
      // result, so callers check rcc the same way for early refusals and for failures during a
      // run.
      if (rcc != RCC_SUCCESS)
      {
         result->rcc = rcc;
         result->sent = true;
      }
      // The wait is bounded, so a run that sends no reply fails the test instead of hanging it.
      // The lock is taken for each look at sent, as the reply may be arriving on another thread.
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             std::lock_guard<std::mutex> guard(result->lock);
             return result->sent;
          },
          30000));
      return *result;
   }

   // The loopback address and the port lead to the test's own SNMP agent. The community "public"
   // is the one ReferenceWalk passes to snmpwalk, so both read the same view.
   static std::shared_ptr<Node> snmpNode(uint16_t port)
   {
      auto node = Insert(std::make_shared<Node>(L"snmp-device", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_SNMP);
      node->setSnmpPort(port);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      return node;
   }

   // Has no SNMP capability, so the node can serve agent tools alone. The port is the one on which
   // the test's agent was started.
   static std::shared_ptr<Node> agentNode(uint16_t port)
   {
      auto node = Insert(std::make_shared<Node>(L"agent-host", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(port);
      return node;
   }

   ThreadPool *g_main = nullptr;
   std::vector<std::shared_ptr<RecordedReply::Result>> m_results;
};

TEST_F(ObjectToolTableTest, AnSnmpToolReadsWhatSnmpwalkReadsWithInterfaceNamesForIndexes)
{
   REQUIRE_SNMP_PEER();
   auto node = snmpNode(SnmpPeer::get().agentPort());
   // The interface gets index 2 and is linked to the node, so that a cell with the value 2 in a
   // column of interface format can be shown by name.
   auto port = Insert(std::make_shared<Interface>(L"line-card", L"line-card", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, port);
   std::string entity = ENTITY;
   uint32_t toolId = SnmpTool("Parts of %n", {Column("Description", entity + ".2", 0), Column("In", entity + ".4", 5),
                                               Column("Name", entity + ".7", 0)});
   RecordedReply::Result &result = run(toolId, node);
   ASSERT_EQ(result.rcc, RCC_SUCCESS);
   ASSERT_NE(result.table, nullptr);
   const Table &table = *result.table;
   EXPECT_STREQ(table.getTitle(), L"Parts of snmp-device");
   ASSERT_EQ(table.getNumColumns(), 3);
   EXPECT_STREQ(table.getColumnName(1), L"In");
   EXPECT_EQ(table.getColumnDataType(1), OBJECT_TOOL_FORMAT_INTERFACE);

   std::map<std::wstring, std::wstring> descriptions = ReferenceWalk(entity + ".2");
   std::map<std::wstring, std::wstring> containers = ReferenceWalk(entity + ".4");
   std::map<std::wstring, std::wstring> names = ReferenceWalk(entity + ".7");
   // The rows follow the first column, so their number must equal what the reference walk finds in
   // that column, even if another column has fewer values.
   ASSERT_EQ(static_cast<size_t>(table.getNumRows()), descriptions.size());
   int row = 0;
   // The map goes through the instances in text order while row counts up beside it. The fixture's
   // instances must therefore sort the same as text as they do in the walk; as text, .10 would
   // come before .2.
   for (const auto &description : descriptions)
   {
      SCOPED_TRACE(description.first);
      EXPECT_EQ(Cell(table, row, 0), description.second);
      const std::wstring &in = containers[description.first];
      // In the interface column 0 becomes INTERNAL and 2 becomes the name of the interface made
      // above. An index that no interface has stays a number.
      EXPECT_EQ(Cell(table, row, 1), (in == L"0") ? L"INTERNAL" : (in == L"2") ? L"line-card" : in);
      // A part without a name gives an empty cell, not a missing one, so the columns of a row stay
      // aligned.
      EXPECT_EQ(Cell(table, row, 2), names.count(description.first) ? names[description.first] : L"");
      row++;
   }
}

TEST_F(ObjectToolTableTest, RowsAreKeyedByTheWalkWithOneGetEachAndAnErringRowIsLeftOut)
{
   // The process ID in the name keeps test processes that run at the same time from sharing a log.
   std::string log = "/tmp/object-tool-too-big-" + std::to_string(getpid()) + ".log";
   TooBigAgent agent(log);
   ASSERT_NE(agent.port(), 0) << "peers/too-big-agent.py did not start";
   auto node = snmpNode(agent.port());
   std::string table = TOO_BIG_TABLE;
   // The agent logs OIDs without a leading dot. One prefix includes "GET " because it is used at
   // the start of a line, the other doesn't because it is also used for the second OID of a
   // request.
   const std::string name = "GET 1.3.6.1.4.1.57043.1.1.2.", value = "1.3.6.1.4.1.57043.1.1.3.";

   uint32_t single = SnmpTool("one", {Column("Name", table + ".2", 0)});
   RecordedReply::Result &one = run(single, node);
   ASSERT_EQ(one.rcc, RCC_SUCCESS);
   EXPECT_EQ(Rows(*one.table), (std::vector<std::vector<std::wstring>>{{L"row 1"}, {L"row 2"}, {L"row 3"}}));
   EXPECT_TRUE(agent.gets().empty()) << "a single column is read by the walk alone";

   // The second and third columns share an OID, so each row's request names it twice. The first
   // column is missing from the request because the walk has already read it.
   uint32_t three = SnmpTool("three", {Column("Name", table + ".2", 0), Column("Value", table + ".3", 1), Column("Again", table + ".3", 1)});
   RecordedReply::Result &wide = run(three, node);
   ASSERT_EQ(wide.rcc, RCC_SUCCESS);
   EXPECT_EQ(Rows(*wide.table), (std::vector<std::vector<std::wstring>>{{L"row 1", L"10", L"10"}, {L"row 3", L"30", L"30"}}))
       << "row 2, answered tooBig, is left out";
   // Three rows give three requests, one per row with both cells in it. Row 2 is asked for as well
   // and is lost only through the answer.
   EXPECT_EQ(agent.gets(), (std::vector<std::string>{"GET " + value + "1 " + value + "1", "GET " + value + "2 " + value + "2",
                                                     "GET " + value + "3 " + value + "3"}));

   // The columns are swapped: the walk now reads the values 10, 20 and 30, and these become the
   // instances under which the names are requested.
   uint32_t byValue = SnmpTool("by value", {Column("Value", table + ".3", 1), Column("Name", table + ".2", 0)}, true);
   RecordedReply::Result &indexed = run(byValue, node);
   ASSERT_EQ(indexed.rcc, RCC_SUCCESS);
   std::vector<std::string> gets = agent.gets();
   ASSERT_GE(gets.size(), 3u);
   // The log still contains the requests of the run before, so just the last three lines are
   // compared. The size check above keeps end() - 3 inside the vector.
   EXPECT_EQ(std::vector<std::string>(gets.end() - 3, gets.end()), (std::vector<std::string>{name + "10", name + "20", name + "30"}))
       << "the first column's value is the instance of the others";
}

TEST_F(ObjectToolTableTest, AnAgentListIsCutIntoColumnsByTheExpressionsGroups)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port());
   // The last argument is the capture group: 1 and 2 are the groups of the expression, 3 does not
   // exist in it, and 0 stands for the whole match, such as "eth0 up".
   std::string columns = Column("Name", "", 0, 1) + "," + Column("State", "", 0, 2) + "," + Column("Missing", "", 1, 3) + "," +
                         Column("Line", "", 0, 0);
   uint32_t toolId = Create(AgentTool("agent-list", "Interfaces of %n for %(in:who)\\u007fTest.ToolRows\\u007f^(\\\\w+) (up|unknown)", columns));
   StringMap inputs;
   inputs.set(L"who", L"secret-value");
   StringList passwords;
   // Naming an input as a password masks its value in the title, which is why asterisks are
   // expected below instead of the value.
   passwords.add(L"who");
   RecordedReply::Result &result = run(toolId, node, &inputs, &passwords);
   ASSERT_EQ(result.rcc, RCC_SUCCESS);
   EXPECT_STREQ(result.table->getTitle(), L"Interfaces of agent-host for ******");
   EXPECT_EQ(Rows(*result.table), (std::vector<std::vector<std::wstring>>{{L"eth0", L"up", L"", L"eth0 up"}, {L"lo", L"unknown", L"", L"lo unknown"}}))
       << "lines that match not add nothing; a third group the expression lacks stays empty";
   // The column type comes from the tool's definition, so it is set even though the cells of this
   // column are empty.
   EXPECT_EQ(result.table->getColumnDataType(2), OBJECT_TOOL_FORMAT_INTEGER);

   // Here the input is part of the request itself: with eth0 the list asked for is
   // Test.ToolRows(eth0), and the agent answers with that one line.
   uint32_t withInput = Create(AgentTool("agent-list", "t\\u007fTest.ToolRows(%(in:iface))\\u007f(\\\\w+)", Column("Name", "", 0, 1)));
   inputs.set(L"iface", L"eth0");
   RecordedReply::Result &chosen = run(withInput, node, &inputs);
   ASSERT_EQ(chosen.rcc, RCC_SUCCESS);
   EXPECT_EQ(Rows(*chosen.table), (std::vector<std::vector<std::wstring>>{{L"eth0"}})) << "the real input value reaches the agent";
}

TEST_F(ObjectToolTableTest, AnAgentTableGetsTheToolsColumnFormats)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port());
   // The tool defines no columns, so names and number come from the agent's table and its data
   // types are mapped to tool formats: counter64 and int32 to integer, float to float, string to
   // text.
   uint32_t toolId = Create(AgentTool("agent-table", "Typed on %n\\u007fTest.TypedTable"));
   RecordedReply::Result &result = run(toolId, node);
   ASSERT_EQ(result.rcc, RCC_SUCCESS);
   const Table &table = *result.table;
   EXPECT_STREQ(table.getTitle(), L"Typed on agent-host");
   ASSERT_EQ(table.getNumColumns(), 4);
   EXPECT_EQ(table.getColumnDataType(0), OBJECT_TOOL_FORMAT_INTEGER) << "counter64";
   EXPECT_EQ(table.getColumnDataType(1), OBJECT_TOOL_FORMAT_TEXT) << "string";
   EXPECT_EQ(table.getColumnDataType(2), OBJECT_TOOL_FORMAT_FLOAT) << "float";
   EXPECT_EQ(table.getColumnDataType(3), OBJECT_TOOL_FORMAT_INTEGER) << "int32";
   EXPECT_EQ(Cell(table, 0, 1), L"eth0");

   json_t *json = nullptr;
   // This variant delivers the result through the json pointer before it returns, so there is
   // nothing to wait for. The caller owns the object and releases it.
   ASSERT_EQ(ExecuteTableToolToJSON(toolId, node, &json, nullptr, nullptr, L"web-user"), RCC_SUCCESS);
   EXPECT_EQ(json_array_size(json_object_get(json, "columns")), 4u);
   EXPECT_EQ(json_array_size(json_object_get(json, "rows")), 1u);
   json_decref(json);
}

TEST_F(ObjectToolTableTest, FaultyToolsAndHostileInputsAreRefusedBeforeAnyTraffic)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port());
   std::string column = Column("Name", "", 0, 1);
   uint32_t badExpression = Create(AgentTool("agent-list", "t\\u007fTest.ToolRows\\u007f(unclosed", column));
   // In a raw string literal the backslash is kept as it is, so the JSON escape is written once
   // here and not doubled as in the lines around it.
   uint32_t disabled = Create(R"({"name": "off", "type": "agent-table", "data": "t\u007fTest.TypedTable", "flags": {"disabled": true}})");
   uint32_t oneSeparator = Create(AgentTool("agent-list", "t\\u007fTest.ToolRows", column));
   uint32_t noSeparator = Create(AgentTool("agent-table", "Test.TypedTable"));
   uint32_t listWithArgument = Create(AgentTool("agent-list", "t\\u007fTest.ToolRows(%(in:iface))\\u007f(\\\\w+)", column));
   uint32_t tableWithArgument = Create(AgentTool("agent-table", "t\\u007fTest.Table(%(in:iface))"));
   uint32_t oidWithInput = SnmpTool("t", {Column("Name", std::string(ENTITY) + ".%(in:column)", 0)});
   uint32_t command = Create(R"({"name": "cmd", "type": "server-command", "data": "echo"})");
   StringMap hostile;
   // Put into Test.ToolRows(...), this value would give Test.ToolRows(a,b)), with a second
   // argument and a closing bracket that the tool's definition does not have.
   hostile.set(L"iface", L"a,b)");
   StringMap letters;
   // The column's OID would end in ".2;x", which is not numeric, so the run must be refused
   // instead of asking for a shortened or altered OID.
   letters.set(L"column", L"2;x");
   struct Case
   {
      const char *what;
      uint32_t toolId;
      const StringMap *inputs;
      uint32_t rcc;
   } cases[] = {
       {"an expression that does not compile", badExpression, nullptr, RCC_BAD_REGEXP},
       {"a disabled tool", disabled, nullptr, RCC_TOOL_DISABLED},
       {"an agent list without its second separator", oneSeparator, nullptr, RCC_INVALID_ARGUMENT},
       {"an agent table without its separator", noSeparator, nullptr, RCC_INVALID_ARGUMENT},
       {"a list argument closed by the input", listWithArgument, &hostile, RCC_INVALID_ARGUMENT},
       {"a table argument split by the input", tableWithArgument, &hostile, RCC_INVALID_ARGUMENT},
       {"letters put into an OID", oidWithInput, &letters, RCC_INVALID_ARGUMENT},
       {"a tool that is no table tool", command, nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"a tool that does not exist", 0x7FFFFFF0, nullptr, RCC_INVALID_TOOL_ID},
   };
   // The faulty definitions could all be created, so it is the attempt to run them that has to be
   // refused, each with its own code.
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(run(c.toolId, node, c.inputs).rcc, c.rcc);
   }
   // Checked after the whole loop, so zero covers the agent cases together: each was refused
   // before a list or a table was requested.
   EXPECT_EQ(agent.countReceived(CMD_GET_LIST), 0u);
   EXPECT_EQ(agent.countReceived(CMD_GET_TABLE), 0u);
}

TEST_F(ObjectToolTableTest, ABacktrackingExpressionGivesUpOnItsLineAndTheRunGoesOn)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port());
   // The nested repetition in the first alternative can split a long run of the letter a in very
   // many ways before it fails. It also contains groups 1 and 2, so the name matched by the second
   // alternative is group 3.
   uint32_t toolId = Create(AgentTool("agent-list", "t\\u007fTest.ToolRows\\u007f^((a|aa)+)+$|^(\\\\w+) up", Column("Name", "", 0, 3)));
   RecordedReply::Result &result = run(toolId, node);
   // Giving up on one line is no failure of the run, so the code is still success and the line
   // "eth0 up" yields its row. "lo unknown" has none because the expression asks for " up".
   ASSERT_EQ(result.rcc, RCC_SUCCESS);
   EXPECT_EQ(Rows(*result.table), (std::vector<std::vector<std::wstring>>{{L"eth0"}}))
       << "the line on which the match gives up adds nothing, the others still do";
}
