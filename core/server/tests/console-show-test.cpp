// SHOW through the console interpreter. The objects are put into the
// global indexes by the test, as the object store will put them there.
#include "capturing-console.h"
#include "netobj-test-object.h"
#include <ovcore-nodes-link-layer-neighbors.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcore-server-console.h>
#include <ovcore-server-object-classes.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs one line on a fresh console, so text of an earlier line cannot mix in. A result other than
// CONSOLE_CONTINUE is recorded as a failure, and the output is still returned for comparison.
std::wstring Show(const wchar_t *line)
{
   CapturingConsole console;
   EXPECT_EQ(ProcessConsoleCommand(line, &console), CONSOLE_CONTINUE);
   return console.output;
}

// A node of the identifier the views are asked for, never polled.
class ConsoleNode : public Node
{
 public:
   // The id member is inherited, so it cannot stand in the initializer list and is assigned once
   // the base constructor has run.
   ConsoleNode(uint32_t nodeId, const wchar_t *nodeName) : Node(nodeName, InetAddress::LOOPBACK, 0) { id = nodeId; }
};

struct LineCase
{
   const wchar_t *line;
   const wchar_t *output;
};

// The tests share two objects: 5, which is not a node, and 7, which is. Expected counts, listings
// and error texts depend on exactly these two, so another object added here changes several tests.
class ConsoleShow : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      RegisterAllObjectClasses();
      g_idxObjectById.put(5, std::make_shared<TestObject>(5, L"plain object"));
      auto node = std::make_shared<ConsoleNode>(7, L"core-router");
      g_idxObjectById.put(7, node);
      // The same shared pointer goes into both indexes, so a search of all objects and a search of
      // nodes reach one node. Object 5 stays out of the node index.
      g_idxNodeById.put(7, node);
   }

   static void Expect(const std::vector<LineCase> &cases)
   {
      for (const LineCase &c : cases)
         EXPECT_EQ(Show(c.line), c.output) << "line " << (&c - cases.data());
   }
};

TEST_F(ConsoleShow, SubcommandWordsMatchInTableOrder)
{
   // A word must be a long enough beginning of a subcommand: "s" is too short and "queuesx" is
   // longer than its keyword. "t" alone asks for a node ID, so it selects a node view ahead of
   // THREADS and TASKS.
   Expect({
       {L"show", L"ERROR: Missing subcommand\n\n"},
       {L"show s", L"ERROR: Invalid SHOW subcommand\n\n"},
       {L"show queuesx", L"ERROR: Invalid SHOW subcommand\n\n"},
       {L"show t", L"ERROR: Invalid or missing node ID\n\n"},
       {L"sh ep", L"Parallel event processing is disabled\n"},
       {L"sh ai", L"Usage: SHOW AI OPERATORS | PROVIDERS | SLOTS\n\n"},
       {L"sh ai p", L"No AI providers configured\n\n"},
       {L"show mg", L"[0] (invalid management node ID)\n"},
       {L"show discovery r", L"Active discovery poller is \x1b[1;34mSLEEPING\x1b[0m\n"},
       {L"show discovery", L"Invalid subcommand\n"},
       {L"show heap x", L"Invalid subcommand\n"},
       {L"show threads NOSUCHPOOL", L"Cannot get information for thread pool \x1b[1mNOSUCHPOOL\x1b[0m\n"},
       {L"show tasks", L"No background tasks\n"},
       {L"show modules", L"Loaded server modules:\n0 modules loaded\n"},
       {L"show dbcp", L"0 database connections in use\n\n"},
   });
   EXPECT_EQ(Show(L"show f").substr(0, 7), L"Flags: ");
}

TEST_F(ConsoleShow, FlagsListEveryNamedBitWithItsState)
{
   // The flag is global, so it is set for this one call and cleared before the first assertion,
   // which could otherwise leave the test with the flag still set.
   SetServerFlag(AF_DB_LOCKED);
   std::wstring flags = Show(L"show flags");
   ClearServerFlag(AF_DB_LOCKED);

   std::wistringstream lines(flags);
   std::vector<std::wstring> rows;
   for (std::wstring line; std::getline(lines, line);)
      rows.push_back(line);
   // An ASSERT, because the fixed row numbers below would read past the vector if rows were
   // missing. Row 0 is the title, so the flags fill rows 1 to 57.
   ASSERT_EQ(rows.size(), 59u) << "title, 57 flags and an empty line";
   EXPECT_EQ(rows[1], L"  AF_DAEMON                              = 0");
   EXPECT_EQ(rows[10], L"  AF_SYNC_NODE_NAMES_WITH_SNMP_SYSNAME   = 0");
   EXPECT_EQ(rows[21], L"  AF_DB_LOCKED                           = 1");
   EXPECT_EQ(rows[57], L"  AF_SHUTDOWN                            = 0");
   EXPECT_EQ(rows[58], L"");
}

TEST_F(ConsoleShow, NodeArgumentsAreCheckedBeforeTheNodeIsRead)
{
   // The cases follow the order of the checks: no usable number, unknown ID 99, object 5 of the
   // wrong kind, then node 7 without the data. "0x7" shows that hexadecimal is accepted. Wording
   // and colour differ between views, so texts are compared whole.
   Expect({
       {L"show arp", L"ERROR: Invalid or missing node ID\n\n"},
       {L"show arp x", L"ERROR: Invalid or missing node ID\n\n"},
       {L"show arp 99", L"ERROR: Object with ID 99 does not exist\n\n"},
       {L"show arp 5", L"ERROR: Object is not a node\n\n"},
       {L"show arp 7", L"ERROR: Node does not have forwarding database information\n\n"},
       {L"show fdb 0x7", L"ERROR: Node does not have forwarding database information\n\n"},
       {L"show c 7", L"ERROR: Node does not have physical component information\n\n"},
       {L"show ospf 7", L"OSPF is not detected on this node\n"},
       {L"show lldp 5", L"ERROR: Object is not a node\n\n"},
       {L"show r 7", L"Routing table for node core-router:\n\nNode doesn't have cached routing table\n\n"},
       {L"show topology 5", L"ERROR: Node with ID 5 does not exist\n\n"},
       {L"show t 7", L"ERROR: call to BuildLinkLayerNeighborList failed\n\n"},
       {L"show vlans 5", L"\x1b[31mERROR: Object is not a node\x1b[0m\n\n"},
       {L"show vlans 7", L"\x1b[31mNode doesn't have VLAN information\x1b[0m\n\n"},
   });
}

TEST_F(ConsoleShow, IndexNamesAndModifiers)
{
   // "n" and "i" are refused, while "netm" is accepted although the list of valid names does not
   // mention it. An index without entries prints nothing, not even a title.
   Expect({
       {L"show index", L"ERROR: Missing parameters\nSyntax:\n   SHOW INDEX name [ZONE uin]\n"
                       L"Valid names are: CONDITION, ID, INTERFACE, NODEADDR, NODEID, SUBNET, ZONE\n\n"},
       {L"show index n", L"ERROR: Invalid index name\n\n"},
       {L"show index i", L"ERROR: Invalid index name\n\n"},
       {L"show index subnet zone 99", L"ERROR: Invalid zone UIN\n\n"},
       {L"show index subnet zone", L"ERROR: Invalid zone UIN\n\n"},
       {L"show index subnet all", L"ERROR: Invalid index modifier\n\n"},
       {L"show index subnet", L""},
       {L"show index netm", L""},
   });
   std::wstring ids = Show(L"show index id");
   // Eight digits and a space make the nine characters compared. Object 5 has to come before
   // object 7, whose row ends the listing.
   EXPECT_EQ(ids.substr(0, 9), L"00000005 ");
   EXPECT_NE(ids.find(L" plain object\n00000007 "), std::wstring::npos);
   EXPECT_EQ(ids.substr(ids.size() - 13), L" core-router\n");
}

TEST_F(ConsoleShow, QueuesListExistingQueuesAndEveryPool)
{
   // No template updater thread runs here, so the tasks stay queued.
   for (uint32_t target : {7, 8})
      g_templateUpdateQueue.put(new TemplateUpdateTask{nullptr, target, TEMPLATE_UPDATE_APPLY, false});
   // The template updater row reads 2 because of the tasks just queued for targets 7 and 8; the
   // other rows stay at 0.
   EXPECT_EQ(Show(L"show queues"), L"Data collector                   : 0\n"
                                   L"DCI cache loader                 : 0\n"
                                   L"Template updater                 : 2\n"
                                   L"Database writer                  : 0\n"
                                   L"Database writer (alarms)         : 0\n"
                                   L"Database writer (IData)          : 0\n"
                                   L"Database writer (raw DCI values) : 0\n"
                                   L"Event processor                  : 0\n"
                                   L"Event log writer                 : 0\n"
                                   L"Poller                           : 0\n"
                                   L"Node discovery poller            : 0\n"
                                   L"Syslog processor                 : 0\n"
                                   L"Syslog writer                    : 0\n"
                                   L"Scheduler                        : 0\n"
                                   L"\n");
   // The queue is global. The check above does not end the test on a mismatch, so the tasks are
   // removed in either case.
   g_templateUpdateQueue.clear();
}

TEST_F(ConsoleShow, ObjectsAndParentsByIdOrName)
{
   // A number is taken as an ID, a GUID as a GUID and other text as a name. Names lose their outer
   // spaces and match without regard to case.
   Expect({
       {L"show objects 99", L"Object with ID 99 not found\n"},
       {L"show objects 2c4a5d0e-6f1b-4c1d-9a2e-3b4c5d6e7f80", L"Object with GUID 2c4a5d0e-6f1b-4c1d-9a2e-3b4c5d6e7f80 not found\n"},
       {L"show parents", L"ERROR: Missing object ID or name\n\n"},
       {L"show parents   no such thing ", L"Object with name \"no such thing\" not found\n"},
       {L"show parents 42", L"Object with ID 42 not found\n"},
       {L"show parents CORE-ROUTER", L"core-router [7]\n\n"},
   });
   // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
   // hexadecimal ID and a wildcard name with trailing spaces both have to find node 7.
   for (const wchar_t *command : {L"show objects 0x7", L"show o   *ROUTER  "})
      EXPECT_EQ(Show(command).rfind(L"\x1b[1mObject ID 7 \"core-router\"\x1b[0m\n   Class=Node  ", 0), 0u) << command;
}

TEST_F(ConsoleShow, StatisticsCountTheIndexedObjects)
{
   std::wstring stats = Show(L"show stats");
   // The 23 characters are the whole first line. The node counts once although it is in two
   // indexes, which gives 2. The uptime value changes with time, so the check below stops before
   // it.
   EXPECT_EQ(stats.substr(0, 23), L"Objects............: 2\n");
   EXPECT_NE(stats.find(L"\nCollectible DCIs...: 0\nActive alarms......: 0\nUptime.............: "), std::wstring::npos);
   EXPECT_EQ(Show(L"show memusage"), L"Alarms ...................: 0.00 MB\nData collection cache ....: 0.00 MB\n"
                                     L"Raw DCI data write cache .: 0.00 MB\n\n");
}

TEST_F(ConsoleShow, ListsOfSubsystemsWithoutEntries)
{
   Expect({
       {L"show pollers s", L"\nStatus .............. 0\nConfiguration ....... 0\nInstance discovery .. 0\nRouting table ....... 0\n"
                           L"Discovery ........... 0\nTopology ............ 0\nICMP ................ 0\nAuto bind ........... 0\n"
                           L"Map update .......... 0\nTotal ............... 0\n\n"},
       {L"show users", L"Login name           GUID                                 System rights\n"
                       L"-----------------------------------------------------------------------\n\n"},
       {L"show epp", L" \x1b[1mChain\x1b[0m | \x1b[1mID\x1b[0m  | \x1b[1mGUID\x1b[0m                                 | "
                     L"\x1b[1mVersion\x1b[0m | \x1b[1mComment\x1b[0m\n"
                     L"-------+-----+--------------------------------------+---------+------------------------------------------\n"
                     L"\n0 rules total\n\n"},
   });
   std::wstring sessions = Show(L"show sessions");
   // The first check ties the client table to the start of the output; the second shows that its
   // total of 0 comes directly before the mobile device title.
   EXPECT_EQ(sessions.find(L"\n\x1b[1mCLIENT SESSIONS\x1b[0m\n ID  | ADDRESS"), 0u);
   EXPECT_NE(sessions.find(L"\n0 active sessions\n\n\n\x1b[1mMOBILE DEVICE SESSIONS\x1b[0m\n"), std::wstring::npos);
}
} // namespace
