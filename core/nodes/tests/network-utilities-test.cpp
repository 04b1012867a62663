// Host names resolved inside a zone through the zone proxy's agent (the test
// agent on 127.0.0.1 answering "Net.Resolver.AddressByName" from its value
// options), with the family hint, the second ask without family and the
// fallback to the server host; and configuration errors posted as system
// events. Settings live in a SQLite file, then on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "test-agent.h"

#include <ovcore-config-tools-resolver.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-config-errors.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <sys/socket.h>

namespace
{
// Any non-zero number would do. Zone 0 counts as no zone and is resolved by the server host, as
// the second test shows.
constexpr int32_t ZONE_UIN = 31;

// Builds one zone whose only proxy is a loopback node with the port of the test agent. A name
// resolved in that zone thus arrives as a metric request at `agent`, where a test can both script
// the reply and read what was asked.
class ZoneResolverTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Writing to a socket the other side has closed raises SIGPIPE, which by default ends the
      // whole test process.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetServerFlag(AF_ENABLE_ZONING);
      InitObjects();
      // The agent has to run before the proxy node is set up, because its port is read below.
      ASSERT_TRUE(agent.start());
      auto zone = Insert(std::make_shared<Zone>(ZONE_UIN, L"branch"));
      auto proxy = Insert(std::make_shared<Node>(L"branch-proxy", InetAddress::LOOPBACK, ZONE_UIN));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      zone->addProxy(*proxy);
   }
   void TearDown() override
   {
      // The settings, the server flag and the object store belong to the process, not to the
      // fixture, so anything left here would change the outcome of later tests.
      agent.stop();
      ConfigDelete(L"Objects.Nodes.FallbackToLocalResolver");
      ConfigDelete(L"Objects.Nodes.Resolver.AddressFamilyHint");
      ClearServerFlag(AF_ENABLE_ZONING);
      ResetObjectStore();
   }

   // The key is the whole metric text with its arguments, so "(printer.lab,4)" and "(printer.lab)"
   // are separate entries. A metric without an entry yields no usable address, which the cases
   // without set-up rely on.
   void answer(const std::string &metric, const char *value) { agent.config().options["value:" + metric] = value; }
   // Makes the agent answer this metric with an error code instead of a value.
   void refuse(const std::string &metric) { agent.config().options["metric:" + metric] = "404"; }

   // How many metrics the agent was asked for, and the last one's name.
   std::pair<size_t, std::wstring> asked()
   {
      // Null when nothing was asked. The name then stays empty and the result is {0, L""}, the
      // value that the rejected names below expect.
      std::shared_ptr<OVCPMessage> last = agent.lastReceived(CMD_GET_PARAMETER);
      wchar_t name[256] = L"";
      if (last != nullptr)
         last->getFieldAsString(VID_PARAMETER, name, 256);
      return {agent.countReceived(CMD_GET_PARAMETER), name};
   }

   TestAgent agent;
};
} // namespace

TEST_F(ZoneResolverTest, ANameInAZoneIsTheProxysToResolveAndTheServerHostOnlyFallsBack)
{
   struct Case
   {
      const char *what;
      // May be null, for a case that needs neither an answer nor a setting.
      std::function<void()> setUp;
      // 0 gives no family and leaves the choice to the AddressFamilyHint setting.
      int hint;
      const wchar_t *name;
      const wchar_t *expected; // null: no address
      std::pair<size_t, std::wstring> asked; // how many asks, the last one
   } cases[] = {
       {"family-specific answer",
        [&] { answer("Net.Resolver.AddressByName(printer.lab,4)", "192.0.2.17"); },
        AF_INET,
        L"printer.lab",
        L"192.0.2.17",
        {1, L"Net.Resolver.AddressByName(printer.lab,4)"}},
       {"IPv6 hint",
        [&] { answer("Net.Resolver.AddressByName(printer.lab,6)", "2001:db8::17"); },
        AF_INET6,
        L"printer.lab",
        L"2001:db8::17",
        {1, L"Net.Resolver.AddressByName(printer.lab,6)"}},
       {"the setting chooses the family without a hint",
        [&]
        {
           // With hint 0 the setting value 2 turns into the argument 6. The next case has no
           // setting and sends 0 instead.
           ConfigWriteInt(L"Objects.Nodes.Resolver.AddressFamilyHint", 2, true);
           answer("Net.Resolver.AddressByName(printer.lab,6)", "2001:db8::18");
        },
        0,
        L"printer.lab",
        L"2001:db8::18",
        {1, L"Net.Resolver.AddressByName(printer.lab,6)"}},
       {"any family is asked once",
        [&] { answer("Net.Resolver.AddressByName(printer.lab,0)", "192.0.2.19"); },
        0,
        L"printer.lab",
        L"192.0.2.19",
        {1, L"Net.Resolver.AddressByName(printer.lab,0)"}},
       {"an error answer is asked again without family",
        [&]
        {
           // The first ask carries the family and is refused. The second drops the argument
           // altogether, so "(printer.lab,4)" is followed by "(printer.lab)", and only that one
           // has an answer.
           refuse("Net.Resolver.AddressByName(printer.lab,4)");
           answer("Net.Resolver.AddressByName(printer.lab)", "192.0.2.20");
        },
        AF_INET,
        L"printer.lab",
        L"192.0.2.20",
        {2, L"Net.Resolver.AddressByName(printer.lab)"}},
       {"an unparsable answer is asked again too",
        [&]
        {
           // For the agent this is a successful answer. Only parsing the text as an address shows
           // that it is useless, and that must lead to the second ask as well.
           answer("Net.Resolver.AddressByName(printer.lab,4)", "not an address");
           answer("Net.Resolver.AddressByName(printer.lab)", "192.0.2.21");
        },
        AF_INET,
        L"printer.lab",
        L"192.0.2.21",
        {2, L"Net.Resolver.AddressByName(printer.lab)"}},
       {"no fallback without the setting",
        nullptr,
        AF_INET,
        L"localhost",
        nullptr,
        {2, L"Net.Resolver.AddressByName(localhost)"}},
       {"the fallback comes only after both asks",
        [&] { ConfigWriteStr(L"Objects.Nodes.FallbackToLocalResolver", L"1", true); },
        AF_INET,
        L"localhost",
        L"127.0.0.1",
        {2, L"Net.Resolver.AddressByName(localhost)"}},
       {"a comma cannot add an argument", nullptr, AF_INET, L"printer.lab,6", nullptr, {0, L""}},
       {"a parenthesis cannot close the call", nullptr, AF_INET, L"printer.lab),x(", nullptr, {0, L""}},
       {"blanks are no part of a host name", nullptr, 0, L"printer lab", nullptr, {0, L""}},
       {"an address text is no name", nullptr, AF_INET, L"10.0.0.5", L"10.0.0.5", {0, L""}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // Answers, settings and received requests outlive a case, so they are cleared before its own
      // set-up runs. Otherwise the fallback setting of one case would let a later name resolve
      // locally, and the request counts would add up.
      agent.config().options.clear();
      ConfigDelete(L"Objects.Nodes.FallbackToLocalResolver");
      ConfigDelete(L"Objects.Nodes.Resolver.AddressFamilyHint");
      agent.clearReceived();
      if (c.setUp)
         c.setUp();
      InetAddress address = ResolveHostName(ZONE_UIN, c.name, c.hint);
      if (c.expected == nullptr)
         EXPECT_FALSE(address.isValid()) << address.toString().cstr();
      else
         EXPECT_TRUE(address.equals(Address(c.expected))) << address.toString().cstr();
      // The count tells how an address was found or refused. For L"printer.lab,6" it must be 0:
      // put into the request unchecked, the name would give "(printer.lab,6,4)" and shift the
      // family argument.
      EXPECT_EQ(asked(), c.asked);
   }
}

// Uses localhost because the server host can resolve it without a name server. The agent has no
// answer for it, so an address can only come from the host itself.
TEST_F(ZoneResolverTest, OutsideZonesOrWithZoningOffTheServerHostResolves)
{
   EXPECT_TRUE(ResolveHostName(0, L"localhost", AF_INET).equals(Address(L"127.0.0.1")));
   ClearServerFlag(AF_ENABLE_ZONING);
   EXPECT_TRUE(ResolveHostName(ZONE_UIN, L"localhost", AF_INET).equals(Address(L"127.0.0.1")));
   // Zoning has to be on again for the next check. With it off the zone number is ignored and
   // localhost would resolve.
   SetServerFlag(AF_ENABLE_ZONING);
   // Zone 32 was never inserted. The server host could resolve localhost, so an invalid address
   // shows that it was not asked in place of the missing proxy.
   EXPECT_FALSE(ResolveHostName(ZONE_UIN + 1, L"localhost", AF_INET).isValid()) << "a zone that does not exist has no proxy";
   EXPECT_EQ(agent.countReceived(CMD_GET_PARAMETER), 0u);
}

// Reports one error without a cluster object and one with it, then compares the two events. It has
// no fixture, so it sets up and resets the object store itself.
TEST(ConfigurationError, IsLoggedAndPostedFromTheClusterObjectOrElseTheServersNode)
{
   InitObjects();
   EventRecorder events;
   LogCapture log;
   ReportConfigurationError(L"EPP", L"invalid-object-id", L"Invalid object ID %u in EPP rule %u", 77u, 3u);
   auto cluster = Insert(std::make_shared<Cluster>(L"server-cluster", 0));
   // A non-zero id makes the cluster the source of the event. It goes back to 0 after the second
   // report, because the object is gone once the store is reset.
   g_serverClusterObjectId = cluster->getId();
   ReportConfigurationError(L"EPP", L"invalid-object-id", L"%ls", std::wstring(5000, L'x').c_str());
   g_serverClusterObjectId = 0;

   std::vector<PostedEvent> posted;
   // Other events recorded meanwhile are skipped, so index 0 is the report without a cluster and
   // index 1 the one with it.
   for (const PostedEvent &event : events.events())
      if (event.code == SYS_CONFIGURATION_ERROR)
         posted.push_back(event);
   ASSERT_EQ(posted.size(), 2u);
   EXPECT_EQ(posted[0].sourceObjectId, g_dwMgmtNode);
   // Checked with ASSERT because the lines below index into the lists. Names and values run in
   // parallel: subsystem, tag, description.
   ASSERT_EQ(posted[0].parameterNames.size(), 3u);
   EXPECT_STREQ(posted[0].parameterNames[0].cstr(), L"subsystem");
   EXPECT_STREQ(posted[0].parameterNames[1].cstr(), L"tag");
   EXPECT_STREQ(posted[0].parameterNames[2].cstr(), L"description");
   EXPECT_STREQ(posted[0].parameterValues[0].cstr(), L"EPP");
   EXPECT_STREQ(posted[0].parameterValues[1].cstr(), L"invalid-object-id");
   EXPECT_STREQ(posted[0].parameterValues[2].cstr(), L"Invalid object ID 77 in EPP rule 3");
   EXPECT_TRUE(log.contains(L"Invalid object ID 77 in EPP rule 3"));
   EXPECT_EQ(posted[1].sourceObjectId, cluster->getId());
   // 5000 characters went in and 4095 remain, so an overlong text shortens the event rather than
   // losing it.
   EXPECT_EQ(posted[1].parameterValues[2].length(), 4095u) << "the text is cut";
   ResetObjectStore();
}
