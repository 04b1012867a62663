// The "snmptrap" driver against the test snmptrapd: SNMPv1, SNMPv2c and
// SNMPv3 traps and an SNMPv3 inform, each read back from the receiver's log
// with the OIDs and types of its variables; configurations the factory must
// refuse.
#include "core-db-environment.h"
#include "event-forwarder.h"
#include "lookup-tree.h"
#include "snmp-peer.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-templates.h>

#include <ovsecret.h>
#include <ovtime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t TEST_EVENT = 100562;
const std::string P = ".1.3.6.1.4.1.57163.1.";

// The receiver's line that holds the marker, empty when none came in 10 s.
std::string NotificationWith(const std::string &marker)
{
   int64_t deadline = GetCurrentTimeMs() + 10000;
   while (GetCurrentTimeMs() < deadline)
   {
      std::ifstream log(SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_LOG"));
      std::string line;
      while (std::getline(log, line))
      {
         if ((line.rfind("NOTIFY|", 0) == 0) && (line.find(marker) != std::string::npos))
            return line;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return std::string();
}

std::unique_ptr<EventForwarderDriver> Driver(const std::string &configuration)
{
   json_t *json = json_loads(configuration.c_str(), 0, nullptr);
   EventForwarderDriver *driver = CreateSnmpTrapEventForwarderDriver(json);
   json_decref(json);
   return std::unique_ptr<EventForwarderDriver>(driver);
}

std::string Encrypted(const char *login, const std::string &password)
{
   char buffer[256];
   EXPECT_TRUE(EncryptPasswordA(login, password.c_str(), buffer, sizeof(buffer)));
   return buffer;
}

class SnmpTrapForwarderTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { DefineEventTemplates({TEST_EVENT}); }

   void SetUp() override
   {
      if (!SnmpPeer::get().ready())
         GTEST_FAIL() << "no SNMP test peers (ORVANE_TEST_SNMP_ENV)";
      // Traps come from this server's engine, which the receiver knows.
      ConfigWriteStr(L"SNMP.EngineId", String(SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_ENGINE_ID").c_str()), true);
   }

   static Event MakeEvent(const std::string &marker, bool withTags)
   {
      Event event;
      event.initFromTemplate(*FindEventTemplateByCode(TEST_EVENT), 4242);
      event.addParameter(L"alpha", String(marker.c_str()));
      event.addParameter(L"", L"two");
      if (withTags)
         event.addTag(L"red");
      event.expandMessageText();
      return event;
   }
};
} // namespace

TEST_F(SnmpTrapForwarderTest, TrapsAndInformsReachTheReceiverWithTheirVariables)
{
   const SnmpPeer &peer = SnmpPeer::get();
   std::string target = R"("hostname":"127.0.0.1","port":)" + peer.value("ORVANE_TEST_SNMP_TRAP_PORT");
   std::string authPassword = peer.value("ORVANE_TEST_SNMP_AUTH_PASSWORD");
   std::string privPassword = peer.value("ORVANE_TEST_SNMP_PRIV_PASSWORD");
   struct
   {
      const char *name;
      std::string configuration;
      bool withSource;
      std::vector<std::string> header;
   } cases[] = {
       {"v1", R"({"version":"1","community":"public",)" + target + "}", true, {"|0|", "community public", "|6.", ".2|"}},
       {"v2c",
        R"({"version":"2C","community":")" + Encrypted("orvane", "public") + R"(",)" + target + "}",
        false,
        {"TRAP2, SNMP v2c", "community public"}},
       {"v3 trap",
        R"({"version":"3","userName":"u_sha256_aes128","authMethod":"SHA256","privMethod":"aes","authPassword":")" +
            Encrypted("u_sha256_aes128", authPassword) + R"(","privPassword":")" + privPassword + R"(",)" + target + "}",
        true,
        {"TRAP2, SNMP v3, user u_sha256_aes128"}},
       {"v3 inform",
        R"({"version":"3","userName":"u_sha1_aes256","authMethod":"sha1","privMethod":"aes-256","useInformRequest":"TRUE","authPassword":")" +
            authPassword + R"(","privPassword":")" + privPassword + R"(",)" + target + "}",
        true,
        {"INFORM, SNMP v3, user u_sha1_aes256"}},
   };
   auto source = Insert(std::make_shared<Node>(L"trap-source", Address(L"10.56.1.1"), 0));
   for (const auto &c : cases)
   {
      std::unique_ptr<EventForwarderDriver> driver = Driver(c.configuration);
      ASSERT_NE(driver, nullptr) << c.name;
      std::string marker = std::string("ovtest-trap-") + c.name + "-" + std::to_string(GetCurrentTimeMs());
      Event event = MakeEvent(marker, c.withSource);
      std::shared_ptr<NetObj> object = c.withSource ? source : nullptr;
      EXPECT_TRUE(driver->forward(&event, L"", object)) << c.name;

      std::string line = NotificationWith(marker);
      ASSERT_FALSE(line.empty()) << c.name;
      for (const std::string &piece : c.header)
         EXPECT_NE(line.find(piece), std::string::npos) << c.name << ": " << piece << " in " << line;
      std::vector<std::string> variables = {
          P + "1.2.0 = INTEGER: 0",
          P + "1.3.0 = STRING: \"Test event\"",
          P + "1.4.0 = Timeticks: ",
          P + "1.7.0 = INTEGER: 100562",
          P + "1.8.0 = STRING: \"TEST_EVENT_100562\"",
          P + "1.9.0 = STRING: \"4242\"",
          P + "1.12.0 = STRING: \"{\\\"alpha\\\":\\\"" + marker + "\\\",\\\"p2\\\":\\\"two\\\"}\"",
      };
      if (c.withSource)
      {
         variables.push_back(P + "1.1.0 = STRING: \"trap-source\"");
         variables.push_back(P + "1.10.0 = INTEGER: " + std::to_string(source->getId()));
         variables.push_back(P + "1.11.0 = STRING: \"red\"");
      }
      for (const std::string &variable : variables)
         EXPECT_NE(line.find(variable), std::string::npos) << c.name << ": " << variable << " in " << line;
      if (!c.withSource)
      {
         EXPECT_EQ(line.find(P + "1.1.0 ="), std::string::npos) << line;
         EXPECT_EQ(line.find(P + "1.10.0 ="), std::string::npos) << line;
         EXPECT_EQ(line.find(P + "1.11.0 ="), std::string::npos) << line;
      }
   }
}

TEST_F(SnmpTrapForwarderTest, RecipientOverridesTheHostAndNoTargetFails)
{
   std::string port = SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_PORT");
   std::unique_ptr<EventForwarderDriver> driver = Driver(R"({"community":"public","port":")" + port + R"("})");
   ASSERT_NE(driver, nullptr);
   Event unsent = MakeEvent("unused", false);
   EXPECT_FALSE(driver->forward(&unsent, L"", nullptr));

   std::string marker = "ovtest-trap-recipient-" + std::to_string(GetCurrentTimeMs());
   Event event = MakeEvent(marker, false);
   EXPECT_TRUE(driver->forward(&event, L"127.0.0.1", nullptr));
   EXPECT_FALSE(NotificationWith(marker).empty());
}

TEST_F(SnmpTrapForwarderTest, FactoryRefusesInvalidMembers)
{
   for (const char *configuration : {R"({"version":"4"})", R"({"version":"3","authMethod":"sha999"})",
                                     R"({"version":"3","privMethod":"rc4"})", R"({"trapId":""})", R"({"tagsFieldId":"not.an.oid"})"})
      EXPECT_EQ(Driver(configuration), nullptr) << configuration;
   for (const char *configuration : {"{}", R"({"version":2})", R"({"version":"2","trapId":"1.3.6.1.4.1.99.0.1"})"})
      EXPECT_NE(Driver(configuration), nullptr) << configuration;
}
