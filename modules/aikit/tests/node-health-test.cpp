// "get-node-health" on three nodes, one for each way it reads: the test
// agent (full sections, findings in their order, the pacing between the
// two samples, masked command lines, a mount point that would change a
// request), a scripted SNMP agent whose answers are exact (an uptime the
// host lacks, more processors than the walk takes, storage rows, counters
// that grow and one that goes down) and the last collected values when
// neither answers, with the reasons each right and capability gives. The
// shared conventions (the "top" argument, command lines, cut findings, the
// interface counter section) are tried on tables of cases.
#include "aikit-fixture.h"
#include "aikit.h"
#include "node-health.h"
#include "test-agent.h"

#include <ovcore-classes-interface.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-objects-access-rights.h>
#include <ovsrvndd.h>
#include <ovtime.h>
#include <python-snmp-peer.h>
#include <snmp-peer.h>

#include <arpa/inet.h>
#include <csignal>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The requests the agent had for inode use, and the interface counters it
// answers: eth0 (ifIndex 3) gains 5 input errors at every read.
std::mutex s_agentLock;
// Every access to this list and to the counts below holds s_agentLock: the metric handlers write
// them, and the tests clear and read them. The full requested name is kept, argument included, so
// a test can tell exactly which mount points were asked for.
std::vector<std::wstring> s_inodeRequests;
// The key is the whole metric name with its interface index, so each counter of each interface has
// its own count. operator[] creates a missing entry as 0, so a first read needs no setup.
std::map<std::wstring, uint64_t> s_counterReads;

// Answers the same figure for every mount point. A test learns from the recorded names, not from
// the value, whether a request was sent.
uint32_t InodeMetric(TestAgentSession &, const std::wstring &name, std::wstring *value)
{
   std::lock_guard<std::mutex> lock(s_agentLock);
   s_inodeRequests.push_back(name);
   *value = L"12.5";
   return 0;
}
// Registration happens while the program's static objects are built, before any test runs. The
// handler is registered under the name up to the opening parenthesis and receives the complete
// name, such as FileSystem.UsedInodesPerc(/).
TestAgentMetricFamilyRegistration s_inodes(L"FileSystem.UsedInodesPerc(", {InodeMetric, nullptr});

// Only the input errors of index 3 depend on the number of reads: the first read gives 100, the
// second 105, so two samples differ by 5. All other counters stay at 2, which gives a total above
// zero with a delta of zero.
uint32_t InterfaceCounter(TestAgentSession &, const std::wstring &name, std::wstring *value)
{
   std::lock_guard<std::mutex> lock(s_agentLock);
   // The post-increment yields the number of earlier reads, 0 for the first one, so the series
   // starts at exactly 100.
   uint64_t reads = s_counterReads[name]++;
   *value = std::to_wstring((name == L"Net.Interface.InErrors(3)") ? 100 + 5 * reads : 2);
   return 0;
}
TestAgentMetricFamilyRegistration s_counters(L"Net.Interface.", {InterfaceCounter, nullptr});

// One finding as a test expects it. The message is given only by its beginning, so figures that
// vary from run to run can be left off. The pointers are not owned: a string built on the spot has
// to live until ExpectFindings returns.
struct ExpectedFinding
{
   const char *severity;
   const char *section;
   const char *messageStart;
};

// Compares the findings one by one in document order, so a test pins their order as well as their
// content. The size check comes first because the loop indexes both lists together; when it fails,
// gtest leaves only this helper and the calling test goes on.
void ExpectFindings(json_t *document, const std::vector<ExpectedFinding> &expected)
{
   json_t *findings = json_object_get(document, "findings");
   // On a mismatch the whole list is printed. json_incref gives JsonResult a reference of its own,
   // so the one the document holds is not used up.
   ASSERT_EQ(json_array_size(findings), expected.size()) << JsonResult(json_incref(findings));
   for (size_t i = 0; i < expected.size(); i++)
   {
      json_t *finding = json_array_get(findings, i);
      std::string message = json_string_value(json_object_get(finding, "message"));
      EXPECT_STREQ(json_string_value(json_object_get(finding, "severity")), expected[i].severity) << message;
      EXPECT_STREQ(json_string_value(json_object_get(finding, "section")), expected[i].section) << message;
      // Only as many characters as the expected text has are compared; whatever follows in the
      // message is free.
      EXPECT_EQ(message.compare(0, strlen(expected[i].messageStart), expected[i].messageStart), 0) << message;
   }
}

// Jansson returns 0 for a missing key and for a value that is not a number. Tests for an absent or
// null value therefore look at json_object_get itself instead of comparing with 0.
double Number(json_t *object, const char *key)
{
   return json_number_value(json_object_get(object, key));
}

// Collects one string member of each array element, in array order, so a single comparison checks
// content, order and length. A missing list gives an empty vector, but each element present must
// have a string under the key, because std::string cannot be built from a null pointer.
std::vector<std::string> Names(json_t *list, const char *key = "name")
{
   std::vector<std::string> names;
   for (size_t i = 0; i < json_array_size(list); i++)
      names.push_back(json_string_value(json_object_get(json_array_get(list, i), key)));
   return names;
}

} // namespace

// Common ground of the tests: nodes, interfaces and collected items made by hand, and a user
// created anew for each test. That user gets rights node by node, so a test decides exactly what a
// request may read.
class NodeHealthTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // Writing to a connection the other side has closed would otherwise raise SIGPIPE and end
      // the whole test program instead of failing one call.
      signal(SIGPIPE, SIG_IGN);
      user = NewUser();
   }

   // The name is what the "object" argument of a request later finds. Capabilities say which
   // agents the node is supposed to have, rights what the test's user may read; both are set
   // directly, without polling the node. Agent and SNMP ports are left to the caller.
   std::shared_ptr<Node> AddHealthNode(const wchar_t *name, uint64_t capabilities, uint64_t rights)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(capabilities);
      node->setUserAccess(user, rights);
      return node;
   }

   // Makes an interface that is administratively up in either case; the up argument changes only
   // its operational state. The pointer is returned so that a caller can still alter a property,
   // as the scripted SNMP test does with the interface type.
   static std::shared_ptr<Interface> AddInterface(const std::shared_ptr<Node> &node, const wchar_t *name, uint32_t ifIndex, bool up,
                                                  uint32_t flags = 0)
   {
      auto interface = Insert(std::make_shared<Interface>(name, node->getId(), 0));
      interface->setIfIndex(ifIndex);
      interface->setIfType(6);
      interface->setFlags(flags);
      interface->setStates(IF_ADMIN_STATE_UP, up ? IF_OPER_STATE_UP : IF_OPER_STATE_DOWN);
      // The parent id given to the constructor is only a number; this call makes the two objects
      // related.
      NetObj::linkObjects(node, interface);
      return interface;
   }

   // A port on 127.0.0.1 on which nothing listens.
   static uint16_t ClosedPort()
   {
      // Starting an agent and stopping it again yields a port number that was just available. A
      // connection to it on the loopback address is refused at once, so a test of an unreachable
      // agent need not wait for a timeout.
      TestAgent probe;
      EXPECT_TRUE(probe.start());
      uint16_t port = probe.port();
      probe.stop();
      return port;
   }

   // A UDP port on 127.0.0.1 that takes requests and never answers them,
   // open for the test.
   uint16_t SilentSnmpPort()
   {
      // The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname
      // then reads back. Since the socket stays bound, a request is accepted by the system without
      // an error and the SNMP client has to run into its timeout. Call it once per test: the
      // fixture keeps a single descriptor to close.
      silentSocket = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      EXPECT_EQ(bind(silentSocket, reinterpret_cast<sockaddr *>(&address), length), 0);
      EXPECT_EQ(getsockname(silentSocket, reinterpret_cast<sockaddr *>(&address), &length), 0);
      return ntohs(address.sin_port);
   }
   // Tests that never asked for a silent port still have -1 here and close nothing. The base class
   // is torn down last, in reverse of SetUp.
   void TearDown() override
   {
      if (silentSocket >= 0)
         close(silentSocket);
      AIKitTest::TearDown();
   }

   // Raw values collected one second apart, the last one now.
   static void Collect(DCItem *item, std::initializer_list<const wchar_t *> values)
   {
      // The start lies one second per value in the past and the loop adds a second before each
      // use. With two values the first is stamped now minus 1000 ms and the second now, so a
      // per-second average equals the plain difference.
      int64_t at = GetCurrentTimeMs() - 1000 * static_cast<int64_t>(values.size());
      for (const wchar_t *value : values)
      {
         bool updateStatus = false;
         at += 1000;
         // Values go in oldest first, because an item with a delta calculation works out each
         // result from the value before it.
         item->processNewValue(Timestamp::fromMilliseconds(at), value, &updateStatus, false);
      }
   }

   // Sets only where and how to ask. Whether SNMP is tried at all depends on the NC_IS_SNMP
   // capability given to AddHealthNode, so this may also be called for a node that is not meant to
   // have SNMP.
   void ServeSnmp(const std::shared_ptr<Node> &node, uint16_t port)
   {
      node->setSnmpPort(port);
      node->setSnmpVersion(SNMP_VERSION_2C);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   }

   // Runs the function as the test's user, so access rights apply, and expects a JSON object.
   // Refusals are plain text beginning with "Error:", which would fail here; tests of refusals use
   // Call directly.
   JsonDocument Health(const std::string &arguments)
   {
      std::string answer = Call(F_GetNodeHealth, arguments.c_str(), user);
      JsonDocument document = Parse(answer);
      EXPECT_TRUE(json_is_object(document.get())) << answer;
      return document;
   }

   uint32_t user = 0;
   int silentSocket = -1;
};

// An absent argument, null and a fraction give the default of 5. Whole numbers are held between 1
// and 50, so -3 becomes 1 and 51 becomes 50. Strings are read as numbers, hexadecimal included,
// and one without a number ends at the lower bound, as do both booleans.
TEST_F(NodeHealthTest, TopIsANumberOneToFifty)
{
   // The last case is 2^32 + 2. Its result is 2, what the low 32 bits hold, and not the upper
   // bound of 50, so the value is narrowed before the range is applied.
   const std::pair<const char *, int> cases[] = {
       {R"({})", 5},
       {R"({"top": 0})", 1},
       {R"({"top": -3})", 1},
       {R"({"top": 51})", 50},
       {R"({"top": "7"})", 7},
       {R"({"top": "0x10"})", 16},
       {R"({"top": "abc"})", 1},
       {R"({"top": true})", 1},
       {R"({"top": false})", 1},
       {R"({"top": 2.5})", 5},
       {R"({"top": null})", 5},
       {R"({"top": 4294967298})", 2},
   };
   for (const auto &c : cases)
   {
      JsonDocument arguments = Parse(c.first);
      EXPECT_EQ(NodeHealthTop(arguments.get()), c.second) << c.first;
   }
}

// A value is masked after an equals sign or as the following word, whatever the case of the option
// name, and also where the telling word is only part of it, as in API_TOKEN or --secret-file.
// Surrounding blanks are dropped.
TEST_F(NodeHealthTest, CommandLinesLoseSecretsAndKeepTheirCut)
{
   // The lengths fix the limit: 199 characters pass unmarked, while exactly 200 already get the
   // dots. In the last case 300 secret characters shrink to three asterisks and no dots follow,
   // which shows that masking comes before the cut; the other order would add dots to a short
   // line.
   const std::pair<std::wstring, std::string> cases[] = {
       {L"/usr/bin/dbclient --password=x --host db", "/usr/bin/dbclient --password=*** --host db"},
       {L"mysql --password hunter2 -h db", "mysql --password *** -h db"},
       {L"snmpget -v2c --community public host", "snmpget -v2c --community *** host"},
       {L"app API_TOKEN=abc --secret-file=/etc/s --Key=k", "app API_TOKEN=*** --secret-file=*** --Key=***"},
       {L"  /bin/sleep 10  ", "/bin/sleep 10"},
       {L"     ", ""},
       {std::wstring(250, L'a'), std::string(200, 'a') + "..."},
       {std::wstring(200, L'b'), std::string(200, 'b') + "..."},
       {std::wstring(199, L'c'), std::string(199, 'c')},
       {L"run --password=" + std::wstring(300, L'p'), "run --password=***"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(ProcessCommandLine(c.first.c_str()), c.second) << c.second;
}

// The first message would be 1021 + 2 + 2 = 1025 bytes in UTF-8. The expected result has 1023: the
// first accented letter whole, the second gone entirely. A cut that left one byte of it would make
// the string invalid UTF-8, which Jansson does not accept.
TEST_F(NodeHealthTest, FindingsAreCutBetweenCharacters)
{
   JsonDocument array(json_array());
   // Findings appends to the array it is given, so the results are read from that array
   // afterwards.
   Findings findings(array.get());
   std::string text(1021, 'x');
   findings.add("info", "general", "%s\u00e9\u00e9", text.c_str());
   findings.add("warning", "disks", "%s %.1f%% used (%d MB available)", "/", 97.04, 3072);
   std::string cut = json_string_value(json_object_get(json_array_get(array.get(), 0), "message"));
   EXPECT_EQ(cut, text + "\u00e9");
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(array.get(), 1), "message")), "/ 97.0% used (3072 MB available)");
   // Comparing the serialized text also pins the order of the three members, which the lookups
   // above cannot show.
   EXPECT_EQ(JsonResult(json_incref(json_array_get(array.get(), 1))),
             R"j({"severity": "warning", "section": "disks", "message": "/ 97.0% used (3072 MB available)"})j");
}

// Four interfaces cover the outcomes: errors, drops only, no change, and a sample that could not
// be read. The unchanged one counts among the three sampled but is not listed.
TEST_F(NodeHealthTest, InterfaceCountersGiveDeltasAndNullForACounterThatWentDown)
{
   auto node = AddHealthNode(L"counter-host", 0, OBJECT_ACCESS_READ);
   InterfaceSamples samples(4);
   const wchar_t *names[] = {L"errors", L"drops", L"quiet", L"broken"};
   for (size_t i = 0; i < samples.size(); i++)
   {
      samples[i].interface = std::make_shared<Interface>(names[i], node->getId(), 0);
      samples[i].interface->setIfIndex(static_cast<uint32_t>(i + 1));
      // Each interface has a validity flag per sample. Only the last one has both cleared, and it
      // is the single one counted as unreadable.
      samples[i].valid[0] = samples[i].valid[1] = (i != 3);
   }
   // Rows are the two samples, columns input errors, output errors, input drops and output drops.
   // Here input errors fall from 100 to 90, so the delta is null, the total is the later 90 and
   // the finding counts 0; output errors rise from 5 to 8 and give 3.
   const uint64_t errors[2][4] = {{100, 5, 7, 0}, {90, 8, 7, 0}};
   const uint64_t drops[2][4] = {{1, 1, 1, 1}, {1, 1, 4, 1}};
   // The copy relies on the counters member having the same layout as these tables: two samples of
   // four 64-bit values.
   memcpy(samples[0].counters, errors, sizeof(errors));
   memcpy(samples[1].counters, drops, sizeof(drops));
   // The array is wrapped in an object because ExpectFindings looks it up under the key
   // "findings". Findings writes straight into that inner array.
   JsonDocument document(json_pack("{s:[]}", "findings"));
   Findings findings(json_object_get(document.get(), "findings"));
   // The interval is passed in milliseconds; 3250 appears in the messages as 3 s. Errors make the
   // finding a warning, drops alone only an info.
   JsonDocument section(InterfaceCountersSection(samples, 3250, findings));

   EXPECT_EQ(Number(section.get(), "sampledInterfaces"), 3);
   EXPECT_EQ(Number(section.get(), "unreadableInterfaces"), 1);
   json_t *list = json_object_get(section.get(), "interfaces");
   ASSERT_EQ(Names(list), (std::vector<std::string>{"errors", "drops"}));
   json_t *delta = json_object_get(json_array_get(list, 0), "delta");
   EXPECT_TRUE(json_is_null(json_object_get(delta, "inErrors")));
   EXPECT_EQ(Number(delta, "outErrors"), 3);
   EXPECT_EQ(Number(json_object_get(json_array_get(list, 0), "total"), "inErrors"), 90);
   ExpectFindings(
       document.get(),
       {
           {"warning", "interfaces", "interface errors: 0 input errors, 3 output errors, 0 input drops, 0 output drops during 3 s sample"},
           {"info", "interfaces", "interface drops: 0 input errors, 0 output errors, 3 input drops, 0 output drops during 3 s sample"},
       });
}

// The test agent's host: the metrics a test sets, the tables it always
// has, interfaces that are up, down and loopback.
class AgentHealthTest : public NodeHealthTest
{
 protected:
   // The options are filled in before the agent starts, and the node is made after it because the
   // port is known only then. If the start fails, gtest skips the test body but still runs
   // TearDown.
   void SetUp() override
   {
      NodeHealthTest::SetUp();
      {
         // The records are static and outlive a test, so without clearing them a test would also
         // see the requests of the one before it.
         std::lock_guard<std::mutex> lock(s_agentLock);
         s_inodeRequests.clear();
         s_counterReads.clear();
      }
      // The values are chosen to trip particular findings: an agent up for 600 s on a host up for
      // 864000 s, a five minute load of 16 on 8 processors, and 96 % of memory used, which leaves
      // 4 %. The unreadable processor usage must cost only that one figure, and a swap total of 0
      // must give no swap percentage.
      auto &options = agent.config().options;
      options["volumes"] = "usage";
      options["value:System.Uptime"] = "864000";
      options["value:Agent.Uptime"] = "600";
      options["value:System.CPU.Usage"] = "abc";
      options["value:System.CPU.Count"] = "8";
      options["value:System.CPU.LoadAvg"] = "12.34";
      options["value:System.CPU.LoadAvg5"] = "16.0";
      options["value:System.Memory.Physical.Total"] = "8589934592";
      options["value:System.Memory.Physical.UsedPerc"] = "96";
      options["value:System.Memory.Swap.Total"] = "0";
      agent.config().clockOffsetMs = 300500;
      ASSERT_TRUE(agent.start());
      // Without the SNMP capability, and with no right to SNMP data, the agent is the only live
      // source this node has.
      node = AddHealthNode(L"agent-host", NC_IS_NATIVE_AGENT, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_AGENT);
      node->setAgentPort(agent.port());
      // Index 3 is the one InterfaceCounter lets grow. The other two must be left out of the
      // sampling, the first for being down and the second for its loopback flag, so one sampled
      // interface is expected.
      AddInterface(node, L"eth0", 3, true);
      AddInterface(node, L"eth1", 4, false);
      AddInterface(node, L"lo", 1, true, IF_LOOPBACK);
   }
   // The agent goes first, so that it is no longer serving when the base fixture takes its
   // surroundings down.
   void TearDown() override
   {
      agent.stop();
      NodeHealthTest::TearDown();
   }

   TestAgent agent;
   std::shared_ptr<Node> node;
};

// One request checked from end to end. With top set to 2, the three processes have to be cut to
// two in each list.
TEST_F(AgentHealthTest, AgentSectionsAndFindingsComeInTheirOrder)
{
   // The whole call is timed, since the intervals it reports between samples must fit inside it.
   int64_t start = GetMonotonicClockTime();
   JsonDocument health = Health(R"({"object": "agent-host", "top": 2})");
   int64_t elapsed = GetMonotonicClockTime() - start;
   json_t *document = health.get();

   EXPECT_EQ(Text(document, "source"), "agent");
   std::vector<std::string> keys;
   for (void *it = json_object_iter(document); it != nullptr; it = json_object_iter_next(document, it))
      keys.push_back(json_object_iter_key(it));
   // Jansson iterates in insertion order, so this pins the order in which the sections appear to
   // the reader.
   EXPECT_EQ(keys, (std::vector<std::string>{"nodeId", "nodeName", "platform", "timestamp", "source", "findings", "uptime", "cpu", "memory",
                                             "disks", "services", "clock", "agentProblems", "topProcesses", "interfaces"}));
   // Findings follow the order in which sections are read, not their severity: a critical one may
   // stand after a warning.
   std::vector<ExpectedFinding> expected = {
       {"info", "uptime", "Orvane agent restarted 10 minutes ago without host reboot"},
       {"warning", "cpu", "5 minute load average 16.00 on 8 CPUs"},
       {"critical", "memory", "only 4.0% of physical memory available"},
       {"critical", "disks", "/ 97.0% used (3072 MB available)"},
       {"warning", "services", "service nginx failed"},
       {"warning", "services", "service backup has automatic startup but is stopped"},
       {"critical", "clock", "clock offset 30"},
   };
   // Of the 12 registered problems ten get a finding each, the two critical ones first, and one
   // more finding states the total. Their texts are left open here.
   for (int i = 1; i <= 10; i++)
      expected.push_back({(i <= 2) ? "critical" : "warning", "agentProblems", ""});
   expected.push_back({"warning", "agentProblems", "12 agent problems registered in total"});
   expected.push_back({"warning", "interfaces", "interface eth0: 5 input errors, 0 output errors, 0 input drops, 0 output drops during "});
   ExpectFindings(document, expected);
   // Seven findings stand before the agent problems, so index 7 is the first of them.
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(json_object_get(document, "findings"), 7), "message")),
                "agent problem: problem number 1");

   json_t *uptime = json_object_get(document, "uptime");
   EXPECT_EQ(Number(uptime, "systemUptimeSec"), 864000);
   EXPECT_EQ(Number(uptime, "agentUptimeSec"), 600);
   json_t *cpu = json_object_get(document, "cpu");
   EXPECT_EQ(Text(cpu, "error"), "INVALID_DATA");
   // The agent's 12.34 is rounded to one decimal. It is there although the usage beside it could
   // not be read.
   EXPECT_EQ(Number(cpu, "loadAvg1"), 12.3);
   EXPECT_EQ(Number(cpu, "count"), 8);
   json_t *memory = json_object_get(document, "memory");
   // The finding of 4.0 % available was worked out from the used percentage; the section itself
   // carries no available figure in this case.
   EXPECT_EQ(json_object_get(memory, "physicalAvailablePerc"), nullptr);
   EXPECT_EQ(json_object_get(memory, "swapUsedPerc"), nullptr);

   json_t *disks = json_object_get(document, "disks");
   EXPECT_EQ(Number(disks, "omittedTmpfsBelow50Perc"), 1);
   json_t *filesystems = json_object_get(disks, "filesystems");
   EXPECT_EQ(Names(filesystems, "mountPoint"), (std::vector<std::string>{"/", "/a)b", "/" + std::string(300, 'm')}));
   EXPECT_EQ(Number(json_array_get(filesystems, 0), "inodesUsedPerc"), 12.5);
   // Neither a name that would end the argument nor one the request would
   // cut is sent.
   for (size_t i : {1, 2})
   {
      EXPECT_EQ(json_object_get(json_array_get(filesystems, i), "inodesUsedPerc"), nullptr);
      EXPECT_TRUE(json_is_string(json_object_get(json_array_get(filesystems, i), "inodesError")));
   }
   {
      std::lock_guard<std::mutex> lock(s_agentLock);
      // The list must match exactly, which also proves that the mount points left out were not
      // asked for in some altered form.
      EXPECT_EQ(s_inodeRequests, (std::vector<std::wstring>{L"FileSystem.UsedInodesPerc(/)"}));
   }

   json_t *services = json_object_get(document, "services");
   EXPECT_EQ(Number(services, "serviceCount"), 4);
   EXPECT_EQ(Names(json_object_get(services, "notRunning")), (std::vector<std::string>{"nginx", "backup"}));
   json_t *clock = json_object_get(document, "clock");
   // The agent's clock is set off by 300.5 s; the range leaves room for rounding and for the time
   // the exchange takes.
   EXPECT_GE(Number(clock, "offsetSec"), 300);
   EXPECT_LE(Number(clock, "offsetSec"), 301);
   json_t *problems = json_object_get(json_object_get(document, "agentProblems"), "problems");
   // The section lists all twelve problems; the limit of ten applies to findings alone. The size
   // is asserted because elements 0 and 11 are read next.
   ASSERT_EQ(json_array_size(problems), 12u);
   EXPECT_EQ(Text(json_array_get(problems, 0), "severity"), "critical");
   EXPECT_EQ(Text(json_array_get(problems, 11), "severity"), "warning");

   json_t *processes = json_object_get(document, "topProcesses");
   EXPECT_EQ(Number(processes, "processCount"), 3);
   EXPECT_EQ(Names(json_object_get(processes, "byMemory")), (std::vector<std::string>{"worker", "dbclient"}));
   json_t *byCpu = json_object_get(processes, "byCpu");
   // The idle ones tie at 0; either may come second.
   ASSERT_EQ(json_array_size(byCpu), 2u);
   EXPECT_EQ(Text(json_array_get(byCpu, 0), "name"), "worker");
   // The worker's load is measured from real elapsed time, so a band is checked and not an exact
   // figure.
   EXPECT_GT(Number(json_array_get(byCpu, 0), "cpuPercOfOneCore"), 40);
   EXPECT_LT(Number(json_array_get(byCpu, 0), "cpuPercOfOneCore"), 60);
   EXPECT_EQ(Number(json_array_get(byCpu, 1), "cpuPercOfOneCore"), 0);
   EXPECT_EQ(Text(json_array_get(json_object_get(processes, "byMemory"), 1), "cmdLine"), "/usr/bin/dbclient --password=*** --host db");

   json_t *interfaces = json_object_get(document, "interfaces");
   EXPECT_EQ(Text(interfaces, "source"), "live");
   EXPECT_EQ(Number(interfaces, "sampledInterfaces"), 1);
   EXPECT_EQ(Names(json_object_get(interfaces, "interfaces")), (std::vector<std::string>{"eth0"}));

   // Both samples are paced apart on the monotonic clock, and the call
   // waits once.
   EXPECT_GE(elapsed, HEALTH_SAMPLE_PACING_MS);
   // The reported interval may fall short of the pacing constant by up to a second. It can never
   // exceed the whole call, since both samples are taken within it.
   EXPECT_GE(Number(processes, "cpuSampleIntervalMs"), HEALTH_SAMPLE_PACING_MS - 1000);
   EXPECT_LE(Number(processes, "cpuSampleIntervalMs"), elapsed);
   EXPECT_LE(Number(interfaces, "sampleIntervalMs"), elapsed);
}

// When a node already collects interface errors as deltas, those items are reported and the agent
// is not sampled for the counters.
TEST_F(AgentHealthTest, InterfaceErrorItemsStandInForLiveSamples)
{
   struct Item
   {
      const wchar_t *name, *description, *first, *second;
      int delta;
   };
   // The calculation decides the unit: 10 to 14 as a simple delta is 4 per poll interval, 0 to 3
   // within one second is 3 per second. The third shows that a delta of zero is still listed. The
   // last keeps its raw value, which says nothing about growth, and must be missing from the list.
   const Item items[] = {
       {L"Net.Interface.InErrors(3)", L"eth0 input errors", L"10", L"14", DCM_SIMPLE},
       {L".1.3.6.1.2.1.2.2.1.13.5", L"port 5 discards", L"0", L"3", DCM_AVERAGE_PER_SECOND},
       {L"Net.Interface.OutErrors(3)", L"eth0 output errors", L"0", L"0", DCM_AVERAGE_PER_MINUTE},
       {L"Net.Interface.InDrops(3)", L"no delta", L"9", L"9", DCM_ORIGINAL_VALUE},
   };
   for (const Item &entry : items)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), entry.name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, entry.description);
      // Set before the values are collected, so that both are processed in the item's own mode.
      item->setDeltaCalculation(entry.delta);
      ASSERT_TRUE(node->addDCObject(item, false, false));
      Collect(item, {entry.first, entry.second});
   }
   JsonDocument health = Health(R"({"object": "agent-host"})");
   json_t *interfaces = json_object_get(health.get(), "interfaces");
   EXPECT_EQ(Text(interfaces, "source"), "dci");
   json_t *dcis = json_object_get(interfaces, "dcis");
   EXPECT_EQ(Names(dcis), (std::vector<std::string>{"Net.Interface.InErrors(3)", ".1.3.6.1.2.1.2.2.1.13.5", "Net.Interface.OutErrors(3)"}));
   EXPECT_EQ(Names(dcis, "unit"), (std::vector<std::string>{"per poll interval", "per second", "per minute"}));
   {
      std::lock_guard<std::mutex> lock(s_agentLock);
      EXPECT_TRUE(s_counterReads.empty()) << "no live sampling";
   }
   // The item findings come before those of the sections.
   json_t *findings = json_object_get(health.get(), "findings");
   // The first two findings are enough to show the order; those of the other sections follow.
   // Errors are a warning and discards an info, as with live samples.
   ASSERT_GE(json_array_size(findings), 2u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(findings, 0), "message")),
                "eth0 input errors = 4 per poll interval (DCI \"Net.Interface.InErrors(3)\")");
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(findings, 0), "severity")), "warning");
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(findings, 1), "message")),
                "port 5 discards = 3 per second (DCI \".1.3.6.1.2.1.2.2.1.13.5\")");
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(findings, 1), "severity")), "info");
}

TEST_F(NodeHealthTest, ScriptedSnmpAgentGivesExactSections)
{
   PythonSnmpPeer scripted(HEALTH_SNMP_AGENT, {});
   ASSERT_NE(scripted.port(), 0);
   // The node claims both agents and the user may read both, so SNMP is reached only because the
   // agent port below refuses the connection. That is also why a finding about the missing agent
   // is expected at the end.
   auto node = AddHealthNode(L"snmp-host", NC_IS_SNMP | NC_IS_NATIVE_AGENT,
                             OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_AGENT | OBJECT_ACCESS_READ_SNMP);
   node->setAgentPort(ClosedPort());
   ServeSnmp(node, scripted.port());
   AddInterface(node, L"eth0", 2, true);
   AddInterface(node, L"eth1", 4, true);
   AddInterface(node, L"eth2", 5, true);
   // The fourth interface has its type changed after creation. It appears in neither count: two
   // sampled and one unreadable account for the first three.
   AddInterface(node, L"unknown", 1, true)->setIfType(1);

   JsonDocument health = Health(R"({"object": "snmp-host"})");
   json_t *document = health.get();
   EXPECT_EQ(Text(document, "source"), "snmp");
   // The order again is that of reading: swap is judged with the storage rows before the disks,
   // available physical memory only after them. The uptime of 1000 s is 16 full minutes, the
   // remainder dropped.
   ExpectFindings(document, {
                                {"info", "uptime", "SNMP agent restarted 16 minutes ago without host reboot"},
                                {"critical", "cpu", "CPU usage 96.0%"},
                                {"warning", "memory", "swap 60.0% used"},
                                {"critical", "disks", "/ 97.0% used (117 MB available)"},
                                {"warning", "memory", "only 8.2% of physical memory available"},
                                {"warning", "interfaces", "interface eth0: 7 input errors, 0 output errors, 0 input drops, 0 output drops"},
                                {"critical", "general",
                                 "Orvane agent is not reachable; data was read via SNMP instead (services, "
                                 "processes, clock and agent problems are not available)"},
                            });
   json_t *uptime = json_object_get(document, "uptime");
   EXPECT_EQ(json_object_get(uptime, "systemUptimeSec"), nullptr);
   EXPECT_EQ(Number(uptime, "snmpAgentUptimeSec"), 1000);
   // The walk stopped at its bound counts as read.
   json_t *cpu = json_object_get(document, "cpu");
   // 4096 is where the walk stops. The usage is still given, so a bounded walk is not treated as a
   // failed one.
   EXPECT_EQ(Number(cpu, "count"), 4096);
   EXPECT_EQ(Number(cpu, "usagePerc"), 96);
   json_t *memory = json_object_get(document, "memory");
   // The storage size comes in units of 1024 bytes, so 8388608 units are 8 GiB, a number a double
   // holds exactly.
   EXPECT_EQ(Number(memory, "physicalTotalBytes"), 8388608.0 * 1024);
   EXPECT_EQ(Number(memory, "physicalAvailablePerc"), 8.2);
   EXPECT_EQ(Names(json_object_get(memory, "virtualMemory"), "description"), (std::vector<std::string>{"Swap space", "Virtual memory"}));
   EXPECT_EQ(Names(json_object_get(json_object_get(document, "disks"), "filesystems"), "description"), (std::vector<std::string>{"/"}));
   for (const char *section : {"services", "topProcesses", "clock", "agentProblems"})
      EXPECT_EQ(Text(json_object_get(document, section), "reason"), "requires Orvane agent") << section;
   json_t *interfaces = json_object_get(document, "interfaces");
   EXPECT_EQ(Number(interfaces, "sampledInterfaces"), 2);
   EXPECT_EQ(Number(interfaces, "unreadableInterfaces"), 1);
   json_t *eth0 = json_array_get(json_object_get(interfaces, "interfaces"), 0);
   EXPECT_EQ(json_array_size(json_object_get(interfaces, "interfaces")), 1u);
   // A counter that went down has a null delta, yet the finding above prints it as 0 input drops.
   EXPECT_TRUE(json_is_null(json_object_get(json_object_get(eth0, "delta"), "inDrops")));
   EXPECT_EQ(Number(json_object_get(eth0, "delta"), "inErrors"), 7);
}

// net-snmp's agent with the fixture tables of host-health.tbl: its own
// sysUpTime beside a host uptime of 100 hours, four processors averaging
// 95 %, no buffer or cache rows, and interface counters that move between
// the samples, one of them down.
TEST_F(NodeHealthTest, NetSnmpAgentPathReadsTheHostResources)
{
   REQUIRE_SNMP_PEER();
   // This node never claimed an Orvane agent, so unlike in the scripted test no finding about an
   // unreachable one may appear.
   auto node = AddHealthNode(L"snmpd-host", NC_IS_SNMP, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP);
   ServeSnmp(node, static_cast<uint16_t>(std::stoi(SnmpPeer::get().value("ORVANE_TEST_SNMP_HEALTH_PORT"))));
   AddInterface(node, L"eth0", 2, true);

   JsonDocument health = Health(R"({"object": "snmpd-host"})");
   json_t *document = health.get();
   EXPECT_EQ(Text(document, "source"), "snmp");
   // The agent's own uptime and the moving counters differ between runs, so those two messages are
   // checked only up to the part that is fixed.
   ExpectFindings(document, {
                                {"info", "uptime", "SNMP agent restarted "},
                                {"critical", "cpu", "CPU usage 95.0%"},
                                {"warning", "memory", "swap 60.0% used"},
                                {"critical", "disks", "/ 97.0% used (307 MB available)"},
                                {"warning", "interfaces", "interface eth0: "},
                            });
   EXPECT_EQ(Number(json_object_get(document, "uptime"), "systemUptimeSec"), 360000);
   json_t *cpu = json_object_get(document, "cpu");
   EXPECT_EQ(Number(cpu, "usagePerc"), 95);
   EXPECT_EQ(Number(cpu, "count"), 4);
   json_t *memory = json_object_get(document, "memory");
   EXPECT_EQ(Number(memory, "physicalUsedPerc"), 50);
   // Without buffer and cache rows the available share cannot be told from the used one. The
   // section says so in a note, leaves the figure out, and no finding about physical memory is
   // raised.
   EXPECT_TRUE(json_is_string(json_object_get(memory, "note")));
   EXPECT_EQ(json_object_get(memory, "physicalAvailablePerc"), nullptr);
   json_t *eth0 = json_array_get(json_object_get(json_object_get(document, "interfaces"), "interfaces"), 0);
   json_t *delta = json_object_get(eth0, "delta");
   EXPECT_GT(Number(delta, "inErrors"), 0);
   EXPECT_TRUE(json_is_null(json_object_get(delta, "inDrops")));
   EXPECT_EQ(Number(json_object_get(eth0, "total"), "outDrops"), 5);
}

// Each case must end with the collected values as its source and with a reason built from
// capabilities, rights and reachability, in that order. For a node with both agents the two
// reasons are joined, the Orvane agent's first.
TEST_F(NodeHealthTest, WithoutLiveDataTheLastValuesAndTheReasonAnswer)
{
   uint16_t closed = ClosedPort(), silent = SilentSnmpPort();
   struct Case
   {
      uint64_t capabilities, rights;
      const char *reason;
   };
   const uint64_t R = OBJECT_ACCESS_READ;
   // In the third case the user may read agent data, but the node has only SNMP, so the reason
   // speaks of SNMP alone: a right without the matching capability is not mentioned.
   const Case cases[] = {
       {0, R, "node has neither Orvane agent nor SNMP"},
       {NC_IS_NATIVE_AGENT, R, "access to Orvane agent data is denied"},
       {NC_IS_SNMP, R | OBJECT_ACCESS_READ_AGENT, "access to SNMP data is denied"},
       {NC_IS_NATIVE_AGENT, R | OBJECT_ACCESS_READ_AGENT, "Orvane agent is not reachable"},
       {NC_IS_NATIVE_AGENT | NC_IS_SNMP, R | OBJECT_ACCESS_READ_AGENT | OBJECT_ACCESS_READ_SNMP,
        "Orvane agent is not reachable; SNMP agent is not reachable"},
       {NC_IS_NATIVE_AGENT | NC_IS_SNMP, R | OBJECT_ACCESS_READ_SNMP, "access to Orvane agent data is denied; SNMP agent is not reachable"},
   };
   int sequence = 0;
   for (const Case &c : cases)
   {
      // Nodes of earlier cases still exist when the next one runs, and requests find a node by
      // name, so each gets a number of its own.
      std::wstring name = L"offline-" + std::to_wstring(++sequence);
      auto node = AddHealthNode(name.c_str(), c.capabilities, c.rights);
      // Both dead ports are set for every node, even one without the capability, so the reason can
      // differ only through the case's capabilities and rights.
      node->setAgentPort(closed);
      ServeSnmp(node, silent);
      // Copying wide characters one by one into a narrow string works because these names are
      // plain ASCII.
      JsonDocument health = Health(R"({"object": ")" + std::string(name.begin(), name.end()) + R"("})");
      EXPECT_EQ(Text(health.get(), "source"), "dci") << c.reason;
      EXPECT_EQ(Text(health.get(), "liveDataUnavailable"), c.reason);
      // The temporary string lives until the end of this full statement, so the pointer taken from
      // it stays valid during the call.
      ExpectFindings(health.get(), {{"critical", "general", (std::string("live OS data unavailable: ") + c.reason + ";").c_str()}});
      EXPECT_EQ(json_array_size(json_object_get(health.get(), "dciLastValues")), 0u);
   }
}

// With no capabilities the node goes straight to its collected values. 83 items exist and 50 may
// be returned.
TEST_F(NodeHealthTest, TheLastValuesAreAtMostFiftyCollectedOnes)
{
   auto node = AddHealthNode(L"offline-items", 0, OBJECT_ACCESS_READ);
   // A nullptr value leaves the item on the node without anything collected. The assertion inside
   // leaves only the lambda, not the test.
   auto addItem = [&](const std::wstring &name, const wchar_t *value)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name.c_str(), DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"volume use");
      ASSERT_TRUE(node->addDCObject(item, false, false));
      if (value != nullptr)
         Collect(item, {value});
   };
   // Three items are added ahead of the volumes, yet the first one listed has to be /v0.
   addItem(L"System.CPU.Usage", nullptr);
   addItem(L"System.Uptime", L"");
   addItem(L"Net.Interface.InErrors(3)", L"5");
   for (int i = 0; i < 80; i++)
      addItem(L"FileSystem.UsedPerc(/v" + std::to_wstring(i) + L")", L"42");
   JsonDocument health = Health(R"({"object": "offline-items"})");
   json_t *values = json_object_get(health.get(), "dciLastValues");
   ASSERT_EQ(json_array_size(values), 50u);
   EXPECT_EQ(Text(json_array_get(values, 0), "name"), "FileSystem.UsedPerc(/v0)");
   EXPECT_EQ(Text(json_array_get(values, 0), "value"), "42");
   // The expected time is read back from the item itself, because Collect stamps values with the
   // current time.
   auto first = std::static_pointer_cast<DCItem>(node->getDCObjectByName(L"FileSystem.UsedPerc(/v0)", 0));
   EXPECT_EQ(Text(json_array_get(values, 0), "timestamp"), FormatISO8601TimestampMs(first->getLastValueTimestamp()));
}

// A node the user cannot read is refused by name, while a readable object of another kind and a
// missing argument both count as no node found. The answers are plain text, so they are compared
// without parsing.
TEST_F(NodeHealthTest, OnlyReadableNodesAnswer)
{
   auto node = AddHealthNode(L"hidden-host", 0, 0);
   auto container = Insert(std::make_shared<Container>(L"health-group"));
   container->setUserAccess(user, OBJECT_ACCESS_READ);
   EXPECT_EQ(Call(F_GetNodeHealth, R"({"object": "hidden-host"})", user), "Error: Access denied");
   EXPECT_EQ(Call(F_GetNodeHealth, R"({"object": "health-group"})", user), "Error: Node not found");
   EXPECT_EQ(Call(F_GetNodeHealth, R"({})", user), "Error: Node not found");
}
