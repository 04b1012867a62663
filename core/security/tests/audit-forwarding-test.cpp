// Audit records as syslog datagrams, received by rsyslogd in a network
// namespace of the test's own (a loopback collector is refused by design),
// which writes every datagram as it came; and targets that must receive
// nothing.
#include "core-db-environment.h"
#include "syslog-collector.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-audit.h>

#include <ovinetaddr.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <regex>
#include <string>
#include <sys/socket.h>

namespace
{
// Checks how audit records look as syslog datagrams and which targets get none. The fixture points
// audit forwarding at a collector and waits until datagrams arrive; its tests then trigger a
// record and fetch the received line by a piece of its text. The last test does without the
// collector and listens on a UDP socket of its own.
std::string LocalHostName()
{
   wchar_t name[256];
   GetLocalHostName(name, 256, false);
   char text[256];
   wcstombs(text, name, sizeof(text));
   return text;
}

class AuditForwarding : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }

   void SetUp() override
   {
      // An empty string means the collector can run; otherwise the reason appears in the failure,
      // so a missing collector fails the test instead of skipping it.
      ASSERT_EQ(m_collector.unavailable(), "") << "audit forwarding is tested against a collector in a network namespace";
      m_collector.receiveAuditLog(13, 5, L"orvaned-audit");
      ASSERT_TRUE(m_collector.waitUntilReceiving()) << "rsyslogd never received a datagram";
   }

   SyslogCollector m_collector;
};
} // namespace

TEST_F(AuditForwarding, ADatagramCarriesPriorityTimeHostTagAndTheUserPrefix)
{
   std::string host = LocalHostName();
   struct Case
   {
      const char *name;
      int facility;
      int severity;
      const wchar_t *tag;
      uint32_t userId;
      const wchar_t *workstation;
      // The syslog priority is facility * 8 + severity: 13 * 8 + 5 = 109 and 1 * 8 + 7 = 15.
      std::string expectedStart;
   } cases[] = {
       {"defaults, system user", 13, 5, L"orvaned-audit", 0, L"10.1.2.3", "<109>"},
       {"other facility and tag, unknown user, no workstation", 1, 7, L"mytag", 4242, nullptr, "<15>"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      m_collector.receiveAuditLog(c.facility, c.severity, c.tag);
      // The case name makes the marker unique, so the second case cannot pick up the line of the
      // first.
      std::string marker = std::string("record-") + c.name;
      WriteAuditLog(L"SECURITY", true, c.userId, c.workstation, 0, 0, L"%hs", marker.c_str());
      std::string line = m_collector.lineWith(marker);
      ASSERT_FALSE(line.empty());
      std::string tag(c.tag, c.tag + wcslen(c.tag));
      // An id with no account is written in braces, and a null workstation leaves nothing after
      // the "@".
      std::string prefix = (c.userId == 0) ? "[system@10.1.2.3] " : "[{4242}@] ";
      EXPECT_EQ(line.substr(0, c.expectedStart.size()), c.expectedStart);
      // Days below 10 are padded with a space, hence the blank in the day's first class. The
      // prefix is full of regex characters, so each gets a backslash to match literally.
      std::regex form("<[0-9]+>(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] " +
                      host + " " + tag + " " + std::regex_replace(prefix, std::regex(R"([\[\]{}.])"), R"(\$&)") + marker);
      EXPECT_TRUE(std::regex_match(line, form)) << line;
   }
}

TEST_F(AuditForwarding, InitialisationAnnouncesItselfToTheCollector)
{
   // No record is written here: setting up the forwarding is itself what sends the announcement.
   m_collector.receiveAuditLog(13, 5, L"orvaned-audit");
   std::string line = m_collector.lineWith("Orvane server audit subsystem started");
   ASSERT_FALSE(line.empty());
   // 51 is the tag (13) plus a space plus the announcement (37), so the comparison leaves out the
   // priority, time and host before them.
   EXPECT_EQ(line.substr(line.size() - 51), "orvaned-audit Orvane server audit subsystem started");
}

TEST_F(AuditForwarding, ALongRecordIsCutAt1024Bytes)
{
   // The searchable part stands first so that it survives the cut. With 2012 characters the text
   // alone is over the limit, and the 1024 bytes include the syslog header.
   std::string text = "long-record-" + std::string(2000, 'x');
   WriteAuditLog(L"SECURITY", true, 0, nullptr, 0, 0, L"%hs", text.c_str());
   std::string line = m_collector.lineWith("long-record-");
   EXPECT_EQ(line.size(), 1024u);
}

// A collector on this host or on no host is refused: what the audit log
// would have sent lies in a listening socket before the datagram the test
// sends right after it, since a send to this host is delivered at once.
TEST(AuditForwardingTargets, LocalTargetsReceiveNothing)
{
   ASSERT_TRUE(InitIdTable());
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   // Port 0 on the wildcard address lets the system choose a free port, which getsockname then
   // reads back for the audit settings.
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   socklen_t length = sizeof(address);
   ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&address), &length), 0);
   ConfigWriteInt(L"AuditLog.External.Port", ntohs(address.sin_port), true);
   for (const char *target : {"127.0.0.1", "0.0.0.0"})
   {
      SCOPED_TRACE(target);
      ForwardAuditLogTo(target, 13, 5, L"orvaned-audit");
      WriteAuditLog(L"SECURITY", true, 0, nullptr, 0, 0, L"refused target");
      // The socket is bound to the wildcard address, so the marker needs an explicit loopback
      // destination.
      sockaddr_in loopback = address;
      loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(sendto(s, "marker", 6, 0, reinterpret_cast<sockaddr *>(&loopback), sizeof(loopback)), 6);
      char received[2048];
      // Each recv returns one datagram in order of arrival, so a forwarded record would come out
      // here in place of the marker.
      ssize_t size = recv(s, received, sizeof(received), 0);
      // A failed recv returns -1, which would become a huge length without the lower bound of 0.
      EXPECT_EQ(std::string(received, std::max<ssize_t>(size, 0)), "marker");
   }
   ConfigWriteInt(L"AuditLog.External.Port", 514, true);
   StopForwardingAuditLog();
   close(s);
}
