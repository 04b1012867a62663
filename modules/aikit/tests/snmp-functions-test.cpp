// "snmp-read" and "snmp-walk" against the test snmpd through a node's own
// transport: a read of sysDescr and of an object the agent lacks, a walk cut
// at its limit that net-snmp's own walk confirms, a node that does not
// answer, and the refusals before any request.
#include "aikit-fixture.h"
#include "device-operations.h"
#include "loopback-socket.h"

#include <ovcore-nodes-node-flags.h>
#include <ovunicode-string.h>
#include <snmp-peer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The first lines of net-snmp's walk with numeric OIDs, split at " = ".
std::vector<std::pair<std::string, std::string>> ReferenceWalk(const char *root, size_t count)
{
   // An empty -m loads no MIB modules and -On prints OIDs as numbers with a leading dot, so the
   // first half of a line compares directly with the "oid" text of the tool.
   std::string command = "snmpwalk -m '' -On -v2c -c public 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) + " " + root +
                         " 2>/dev/null";
   std::vector<std::pair<std::string, std::string>> lines;
   FILE *output = popen(command.c_str(), "r");
   char line[4096];
   // A line without " = " is skipped and does not count, so the loop ends at count pairs, at the
   // end of the output, or at once when popen failed. In that last case the result is empty.
   while ((output != nullptr) && (lines.size() < count) && (fgets(line, sizeof(line), output) != nullptr))
   {
      std::string text(line);
      size_t separator = text.find(" = ");
      // The length drops the line end: in ".1.3 = INTEGER: 1" the separator is at 4, the value
      // starts at 7 and its last character is at 16, so 16 - 4 - 2 = 10 characters are kept.
      if (separator != std::string::npos)
         lines.emplace_back(text.substr(0, separator), text.substr(separator + 3, text.find_last_not_of("\r\n") - separator - 2));
   }
   if (output != nullptr)
      pclose(output);
   return lines;
}

std::string ReferenceValue(const char *oid)
{
   // -Oqv prints the bare value without OID or type. Only the first line is read, and a command
   // that fails leaves the result empty.
   std::string command =
       "snmpget -m '' -Oqv -v2c -c public 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) + " " + oid + " 2>/dev/null";
   std::string value;
   FILE *output = popen(command.c_str(), "r");
   char line[4096];
   if ((output != nullptr) && (fgets(line, sizeof(line), output) != nullptr))
      value = line;
   if (output != nullptr)
      pclose(output);
   if (!value.empty() && (value.back() == '\n'))
      value.pop_back();
   // The size check keeps a lone quote character from being taken for both the opening and the
   // closing one.
   if ((value.size() >= 2) && (value.front() == '"') && (value.back() == '"'))
      value = value.substr(1, value.size() - 2);
   return value;
}
} // namespace

class SnmpFunctionsTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      REQUIRE_SNMP_PEER();
      // The user has to exist before AddSnmpNode, which grants rights to the id held here.
      user = NewUser();
      node = AddSnmpNode(L"snmp-agent", SnmpPeer::get().agentPort());
   }

   std::shared_ptr<Node> AddSnmpNode(const wchar_t *name, uint16_t port)
   {
      // The nodes made here share the loopback address, so the port alone decides which agent, or
      // which silent socket, gets the request.
      auto added = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      // No poll runs here, so the capability is set by hand. Without it the functions answer that
      // SNMP is not supported, as the refusal test below shows.
      added->setCapabilities(NC_IS_SNMP);
      added->setSnmpPort(port);
      added->setSnmpVersion(SNMP_VERSION_2C);
      added->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      // Both rights are needed: a user with OBJECT_ACCESS_READ alone is refused in the last test.
      added->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP);
      return added;
   }

   uint32_t user = 0;
   std::shared_ptr<Node> node;
};

TEST_F(SnmpFunctionsTest, ReadsSysDescrAndReportsAMissingObject)
{
   JsonDocument record = CallJson(F_SNMPRead, R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.1.1.0"})", user);
   ASSERT_NE(record, nullptr);
   EXPECT_EQ(Text(record.get(), "oid"), ".1.3.6.1.2.1.1.1.0");
   EXPECT_EQ(Text(record.get(), "type"), "STRING");
   // sysDescr differs from machine to machine, so the expected value is read from the same agent
   // by net-snmp instead of being written down.
   EXPECT_EQ(Text(record.get(), "value"), ReferenceValue("1.3.6.1.2.1.1.1.0"));

   // SNMPv2 agents answer with an exception, which comes back as it is.
   JsonDocument exception = CallJson(F_SNMPRead, R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.1.1.77"})", user);
   ASSERT_NE(exception, nullptr);
   // sysDescr is a scalar whose one instance is 0. The OID ending in 77 therefore names a missing
   // instance of an object that exists, which is what this exception says.
   EXPECT_EQ(Text(exception.get(), "type"), "NO SUCH INSTANCE");
   // A version 1 agent gives the variable back without a value.
   node->setSnmpVersion(SNMP_VERSION_1);
   // The version switch stays on the node, so this step comes after the version 2c reads.
   EXPECT_EQ(Call(F_SNMPRead, R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.1.1.77"})", user), "Error: No such object");
}

TEST_F(SnmpFunctionsTest, AWalkCutAtItsLimitMatchesTheReferenceWalk)
{
   std::vector<std::pair<std::string, std::string>> reference = ReferenceWalk("1.3.6.1.2.1.2.2.1", 5);
   // Stops the test before reference[i] is indexed below, should the command be absent or give
   // fewer lines.
   ASSERT_EQ(reference.size(), 5u);
   // The limit is given as text here and as a number in the calls at the end; both forms are
   // taken.
   JsonDocument records = CallJson(F_SNMPWalk, R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.2.2.1", "limit": "5"})", user);
   ASSERT_TRUE(json_is_array(records.get()));
   ASSERT_EQ(json_array_size(records.get()), 5u);
   for (size_t i = 0; i < 5; i++)
   {
      json_t *record = json_array_get(records.get(), i);
      EXPECT_EQ(Text(record, "oid"), reference[i].first) << i;
      // net-snmp writes "TYPE: value", texts in quotes.
      const std::string &line = reference[i].second;
      std::string value = line.substr(line.find(": ") + 2);
      // For example, STRING: "lo" becomes "lo" in quotes after the type is cut, and then the bare
      // lo that the tool returns.
      if ((value.size() >= 2) && (value.front() == '"') && (value.back() == '"'))
         value = value.substr(1, value.size() - 2);
      EXPECT_EQ(Text(record, "value"), value) << line;
   }
   // Zero and negative limits give an empty array, neither an error nor an unlimited walk.
   EXPECT_EQ(Call(F_SNMPWalk, R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.2.2.1", "limit": 0})", user), "[]");
   EXPECT_EQ(Call(F_SNMPWalk, R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.2.2.1", "limit": -3})", user), "[]");
}

TEST_F(SnmpFunctionsTest, ANodeThatDoesNotAnswerTimesOutAndAClosedPortFails)
{
   // A socket that takes the requests and never answers.
   uint16_t silentPort = 0;
   // The port is bound but never read, so requests are delivered without a refusal and the caller
   // has to wait for its timeout.
   int silent = BindUdpOnLoopback(&silentPort);
   ASSERT_GE(silent, 0);
   AddSnmpNode(L"snmp-silent", silentPort);
   // The expected text is built from the library's own error text, so this test fixes the prefix
   // and the error code but not the library's wording.
   std::string timedOut = "Error: SNMP request failed: " + WideToUTF8(SnmpGetErrorText(SNMP_ERR_TIMEOUT));
   EXPECT_EQ(Call(F_SNMPRead, R"({"object": "snmp-silent", "oid": "1.3.6.1.2.1.1.1.0"})", user), timedOut);
   EXPECT_EQ(Call(F_SNMPWalk, R"({"object": "snmp-silent", "oid": "1.3.6.1.2.1.1"})", user), timedOut);

   // Closed once the socket goes: the refusal arrives at once.
   close(silent);
   // The node still holds the port number, so the same read now meets a port nobody listens on and
   // ends in a communication error in place of a timeout.
   std::string refused = "Error: SNMP request failed: " + WideToUTF8(SnmpGetErrorText(SNMP_ERR_COMM));
   EXPECT_EQ(Call(F_SNMPRead, R"({"object": "snmp-silent", "oid": "1.3.6.1.2.1.1.1.0"})", user), refused);
}

TEST_F(SnmpFunctionsTest, RefusalsComeBeforeAnyRequest)
{
   // This user may read the node but lacks the SNMP right, which isolates the access check.
   uint32_t reader = NewUser();
   node->setUserAccess(reader, OBJECT_ACCESS_READ);
   // Full rights but no SNMP capability, so the missing capability is the one reason left to
   // refuse.
   auto plain = Insert(std::make_shared<Node>(L"snmp-less", InetAddress::LOOPBACK, 0));
   plain->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP);
   // An object the user may read that is not a node: it has to give the same answer as a name that
   // does not exist.
   auto container = Insert(std::make_shared<Container>(L"snmp-container"));
   container->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP);
   std::string containerId = std::to_string(container->getId());
   struct Case
   {
      std::string arguments;
      uint32_t user;
      const char *answer;
   };
   // Both functions run through the same table, so their checks must agree. An OID that is a
   // number is treated like an empty one, while text that does not parse gets an error of its own.
   const Case cases[] = {
       {R"({"object": "no-such-node-here", "oid": "1.3.6.1.2.1.1.1.0"})", user, "Error: Node not found"},
       {R"({"object": )" + containerId + R"(, "oid": "1.3.6.1.2.1.1.1.0"})", user, "Error: Node not found"},
       {R"({"object": "snmp-agent", "oid": "1.3.6.1.2.1.1.1.0"})", reader, "Error: Access denied"},
       {R"({"object": "snmp-less", "oid": "1.3.6.1.2.1.1.1.0"})", user, "Error: SNMP is not supported on the specified node"},
       {R"({"object": "snmp-agent", "oid": ""})", user, "Error: SNMP OID must be provided"},
       {R"({"object": "snmp-agent", "oid": 7})", user, "Error: SNMP OID must be provided"},
       {R"({"object": "snmp-agent", "oid": "abc"})", user, "Error: Invalid SNMP OID format"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(Call(F_SNMPRead, c.arguments.c_str(), c.user), c.answer) << c.arguments;
      EXPECT_EQ(Call(F_SNMPWalk, c.arguments.c_str(), c.user), c.answer) << c.arguments;
   }
}
