// The SNMP trap driver against the test snmptrapd: SNMPv1, SNMPv2c and
// SNMPv3 traps and an SNMPv3 inform, each read back from the receiver's log
// with its bindings in order (JSON and named-option subjects), and the
// configurations the factory refuses.
#include "ncd-peers.h"
#include "snmp-peer.h"

#include <ovsecret.h>
#include <ovtime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string F = ".1.3.6.1.4.1.58942.1.1.";

// The receiver's line that holds the marker, empty when none came in 10 s.
std::string NotificationWith(const std::string &marker)
{
   int64_t deadline = GetCurrentTimeMs() + 10000;
   while (GetCurrentTimeMs() < deadline)
   {
      std::ifstream log(SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_LOG"));
      for (std::string line; std::getline(log, line);)
      {
         if (line.rfind("NOTIFY|", 0) == 0 && line.find(marker) != std::string::npos)
            return line;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return std::string();
}

std::string Encrypted(const char *name, const std::string &secret)
{
   char buffer[256];
   EXPECT_TRUE(EncryptPasswordA(name, secret.c_str(), buffer, sizeof(buffer)));
   return buffer;
}

std::string PortLine()
{
   return "Port = " + SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_PORT") + "\n";
}

// True when each piece is in the line after the one before it.
bool InOrder(const std::string &line, const std::vector<std::string> &pieces, std::string *missing)
{
   size_t at = 0;
   for (const std::string &piece : pieces)
   {
      size_t found = line.find(piece, at);
      if (found == std::string::npos)
      {
         *missing = piece;
         return false;
      }
      at = found + piece.size();
   }
   return true;
}

class SnmpTrapDriverTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      if (!SnmpPeer::get().ready())
         GTEST_FAIL() << "no SNMP test peers (ORVANE_TEST_SNMP_ENV)";
   }
};

TEST_F(SnmpTrapDriverTest, EachVersionArrivesWithTheMessageAndSubjectFields)
{
   const SnmpPeer &peer = SnmpPeer::get();
   std::string authPassword = peer.value("ORVANE_TEST_SNMP_AUTH_PASSWORD"), privPassword = peer.value("ORVANE_TEST_SNMP_PRIV_PASSWORD");
   struct
   {
      const char *name;
      std::string configuration;
      const char *header;
   } cases[] = {
       // SNMPv1 carries the trap identity in its header, not in a binding.
       {"v1", "ProtocolVersion = 1\nCommunity = public\n", "NOTIFY|0|TRAP, SNMP v1, community public|6..1|"},
       {"v2c encrypted community", "ProtocolVersion = 2C\nCommunity = " + Encrypted("orvane", "public") + "\n", "TRAP2, SNMP v2c, community public"},
       {"v3 trap", "ProtocolVersion = 3\nUserName = u_sha256_aes128\nAuthMethod = SHA256\nPrivMethod = aes\nAuthPassword = " +
                       Encrypted("u_sha256_aes128", authPassword) + "\nPrivPassword = " + privPassword + "\nEngineID = " +
                       peer.value("ORVANE_TEST_SNMP_TRAP_ENGINE_ID") + "\n",
        "TRAP2, SNMP v3, user u_sha256_aes128"},
       {"v3 inform", "ProtocolVersion = 3\nUserName = u_sha1_aes256\nAuthMethod = sha1\nPrivMethod = aes-256\nUseInformRequest = yes\n"
                     "AuthPassword = " + authPassword + "\nPrivPassword = " + privPassword + "\n",
        "INFORM, SNMP v3, user u_sha1_aes256"},
   };
   for (const auto &c : cases)
   {
      auto driver = MakeDriver(L"SNMPTrap", c.configuration + PortLine());
      ASSERT_NE(driver, nullptr) << c.name;
      std::string marker = "ovtest-ncd-trap-" + std::to_string(GetCurrentTimeMs()) + "-" + c.name;
      std::string subject = R"({"source":"edge router","severity":3,"timestamp":"100","key":"alarm-7"})";
      TestMessage message("127.0.0.1", subject.c_str(), marker.c_str());
      EXPECT_EQ(driver->send(message.record), 0) << c.name;
      std::string line = NotificationWith(marker);
      ASSERT_FALSE(line.empty()) << c.name;
      EXPECT_NE(line.find(c.header), std::string::npos) << c.name << ": " << line;
      std::vector<std::string> bindings = {F + "3.0 = STRING: \"" + marker + "\"", F + "6.0 = STRING:", F + "1.0 = STRING: \"edge router\"",
                                           F + "2.0 = INTEGER: 3", F + "4.0 = Timeticks: (100)", F + "5.0 = STRING: \"alarm-7\""};
      if (std::string(c.name) != "v1")
         bindings.insert(bindings.begin(), ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.58942.1.0.1");
      std::string missing;
      EXPECT_TRUE(InOrder(line, bindings, &missing)) << c.name << ": " << missing << " in " << line;
   }
}

TEST_F(SnmpTrapDriverTest, SubjectsGiveTheBindingsTheyName)
{
   auto driver = MakeDriver(L"SNMPTrap", "Community = public\n" + PortLine());
   ASSERT_NE(driver, nullptr);
   struct
   {
      const char *subject;
      std::vector<std::string> present;
      std::vector<std::string> absent;
   } cases[] = {
       {"source=core switch; key=k-1", {F + "3.0 =", F + "6.0 = STRING: \"source=core switch; key=k-1\"", F + "1.0 = STRING: \"core switch\"", F + "5.0 = STRING: \"k-1\""},
        {F + "2.0 =", F + "4.0 ="}},
       {R"({"severity":-1,"timestamp":true})", {F + "3.0 =", F + "6.0 =", F + "4.0 = Timeticks: (1)"}, {F + "2.0 ="}},
       {R"({"severity":{"a":1},"source":7})", {F + "3.0 =", F + "6.0 ="}, {F + "1.0 =", F + "2.0 ="}},
       {"{not json", {F + "3.0 =", F + "6.0 = STRING: \"{not json\""}, {F + "1.0 =", F + "2.0 ="}},
       {"", {F + "3.0 ="}, {F + "6.0 ="}},
   };
   int n = 0;
   for (const auto &c : cases)
   {
      std::string marker = "ovtest-ncd-subject-" + std::to_string(GetCurrentTimeMs()) + "-" + std::to_string(++n);
      TestMessage message("127.0.0.1", c.subject, marker.c_str());
      EXPECT_EQ(driver->send(message.record), 0) << c.subject;
      std::string line = NotificationWith(marker);
      ASSERT_FALSE(line.empty()) << c.subject;
      std::string missing;
      EXPECT_TRUE(InOrder(line, c.present, &missing)) << c.subject << ": " << missing << " in " << line;
      for (const std::string &piece : c.absent)
         EXPECT_EQ(line.find(piece), std::string::npos) << c.subject << ": " << piece << " in " << line;
   }
}

TEST_F(SnmpTrapDriverTest, UptimeCountsHundredthsOfASecond)
{
   auto driver = MakeDriver(L"SNMPTrap", "Community = public\n" + PortLine());
   ASSERT_NE(driver, nullptr);
   std::this_thread::sleep_for(std::chrono::milliseconds(1500));
   std::string marker = "ovtest-ncd-uptime-" + std::to_string(GetCurrentTimeMs());
   TestMessage message("127.0.0.1", "", marker.c_str());
   ASSERT_EQ(driver->send(message.record), 0);
   std::string line = NotificationWith(marker);
   size_t at = line.find(".1.3.6.1.2.1.1.3.0 = Timeticks: (");
   ASSERT_NE(at, std::string::npos) << line;
   long ticks = std::stol(line.substr(at + 33));
   EXPECT_GE(ticks, 150) << line;
   EXPECT_LT(ticks, 6000) << line;
}

TEST_F(SnmpTrapDriverTest, RefusedConfigurationsAndUnreachableTargets)
{
   for (const char *configuration : {"ProtocolVersion = 4\n", "AuthMethod = sha999\n", "PrivMethod = rc4\n", "TrapID = not.an.oid\n",
                                     "AlarmKeyFieldID = x\n"})
      EXPECT_EQ(MakeDriver(L"SNMPTrap", configuration), nullptr) << configuration;
   const NCConfigurationTemplate *configurationTemplate = nullptr;
   auto driver = MakeDriver(L"SNMPTrap", "ProtocolVersion = 2c\nUseInformRequest = yes\n" + PortLine(), &configurationTemplate);
   ASSERT_NE(driver, nullptr);
   EXPECT_TRUE(configurationTemplate->needSubject);
   EXPECT_TRUE(configurationTemplate->needRecipient);
   TestMessage unresolvable("no-such-host.invalid", "", "text");
   EXPECT_EQ(driver->send(unresolvable.record), -1);
}
} // namespace
