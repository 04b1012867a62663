// What the audit log forwards to its outside collector when a client over a
// real connection changes a secret server variable: rsyslogd in a network
// namespace of the test's own (root is needed) receives the records, which
// name the variable and never hold its value.
#include "object-session-fixture.h"
#include "syslog-collector.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>

namespace
{
// Each test gets a collector of its own and confirms that it receives datagrams before any client
// request goes out, so a record missing later was not forwarded rather than sent too early. The
// test then takes each secret variable through two new values, a write of the mask and a reset to
// default. Forwarding runs beside the client's replies, so the change records are polled for by
// their full text.
class ConfigVariableSyslogTest : public ObjectSessionTest
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }

   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      ASSERT_EQ(m_collector.unavailable(), "") << "the datagrams are received by a collector in a network namespace";
      m_collector.receiveAuditLog(13, 5, L"orvaned-audit");
      ASSERT_TRUE(m_collector.waitUntilReceiving()) << "rsyslogd never received a datagram";
   }

   // Counts lines, not occurrences: a line that holds the text twice adds one.
   size_t linesWith(const std::string &text) const
   {
      size_t count = 0;
      for (const std::string &line : m_collector.lines())
         count += (line.find(text) != std::string::npos) ? 1 : 0;
      return count;
   }

   SyslogCollector m_collector;
};
} // namespace

TEST_F(ConfigVariableSyslogTest, ASecretVariableReachesTheCollectorByNameOnly)
{
   LoggedInClient &admin = connectAs(NewUser(L"syslog-admin"), SYSTEM_ACCESS_SERVER_CONFIG);
   for (const wchar_t *secret : {L"SNMP.Agent.CommunityString", L"SNMP.DefaultCommunity", L"Server.Security.DefaultPassword"})
   {
      SCOPED_TRACE(testing::Message() << "variable " << secret);
      auto set = [&](const wchar_t *value)
      {
         return admin.rcc(CMD_SET_CONFIGURATION_VARIABLE, 0,
                          [=](OVCPMessage &m)
                          {
                             m.setField(VID_NAME, secret);
                             m.setField(VID_VALUE, value);
                          });
      };
      EXPECT_EQ(set(L"first-s3cret"), RCC_SUCCESS);
      EXPECT_EQ(set(L"second-s3cret"), RCC_SUCCESS);
      // The mask goes back as the value, as from a client that saves what it was shown; this write
      // has to succeed but leave no change record.
      EXPECT_EQ(set(AuditedConfigValue(secret, L"")), RCC_SUCCESS) << "the mask written back";
      EXPECT_EQ(admin.rcc(CMD_SET_DEFAULT_CONFIGURATION_VARIABLE_VALUES, 0,
                          [=](OVCPMessage &m)
                          {
                             m.setField(VID_NUM_VARIABLES, 1u);
                             m.setField(VID_LIST_BASE, secret);
                          }),
                RCC_SUCCESS);

      char *name = UTF8StringFromWideString(secret);
      std::string change = std::string("Server configuration variable \"") + name + "\" changed from \"******\" to \"******\"";
      // The string above holds its own copy of the name, so the converted one can be freed before
      // the wait.
      MemFree(name);
      // Two lines from four requests: the two new values make one each, the mask makes none, and
      // the reset is recorded in other words.
      EXPECT_TRUE(WaitUntil([&] { return linesWith(change) == 2; }, 10000)) << "each change is forwarded once";
   }
   EXPECT_FALSE(m_collector.lineWith("Server configuration variable SNMP.Agent.CommunityString reset to default value").empty());
   // Both values contain "s3cret", so one search covers them in all lines collected so far.
   for (const std::string &line : m_collector.lines())
      EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}
