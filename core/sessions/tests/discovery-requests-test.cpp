// Manual active discovery and interactive range scans on sessions without a
// socket: the right both need, the ranges handed to discovery on the client
// pool, scanned in order, a scan streamed through the canned hosts to its end-of-sequence
// message, and the ranges a scan refuses before it starts.
#include "log-capture.h"
#include "object-request-fixture.h"
#include "wait-until.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-topology-range-scan.h>

#include <ovsrv-agent-errors.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t DISCOVERY_RANGE_BASE = 0x10000000;
constexpr uint32_t SCAN_ELEMENT_BASE = 0x7f000000;
constexpr uint32_t PORT_BASE = 0x10000000;
constexpr uint32_t PROBE_FAILURE_BASE = 0x38000000;

void SetRange(OVCPMessage &msg, uint32_t base, const wchar_t *first, const wchar_t *last, int32_t zone = 0)
{
   msg.setField(base, static_cast<int16_t>(INET_ADDRESS_LIST_RANGE));
   msg.setField(base + 1, Address(first));
   msg.setField(base + 2, Address(last));
   msg.setField(base + 3, zone);
}

void SetSubnet(OVCPMessage &msg, uint32_t base, const wchar_t *address, int16_t bits, int32_t zone = 0)
{
   msg.setField(base, static_cast<int16_t>(INET_ADDRESS_LIST_SUBNET));
   msg.setField(base + 1, Address(address));
   msg.setField(base + 2, bits);
   msg.setField(base + 3, zone);
}

// The ranges the canned scans were asked for, as "first-last@zone".
class ScannedRanges
{
 public:
   void add(const InetAddress &first, const InetAddress &last, int32_t zone)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_ranges.push_back(std::wstring(first.toString().cstr()) + L"-" + last.toString().cstr() + L"@" + std::to_wstring(zone));
      m_changed.notify_all();
   }
   std::vector<std::wstring> waitFor(size_t count)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_ranges.size() >= count; });
      return m_ranges;
   }

 private:
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<std::wstring> m_ranges;
};

class DiscoveryRequestTest : public ObjectRequestTest
{
 protected:
   ScannedRanges scanned;
   NetworkScanCannedAnswer answer;

   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      answer.rangeScanned = [this](const InetAddress &first, const InetAddress &last, int32_t zone) { scanned.add(first, last, zone); };
   }
   void TearDown() override
   {
      SetNetworkScanCannedAnswer(nullptr);
      ObjectRequestTest::TearDown();
   }

   // Every message the scan request sent, in order.
   std::vector<std::shared_ptr<OVCPMessage>> scan(RecordingClientSession &s, const std::function<void(OVCPMessage &)> &fill)
   {
      s.clearSent();
      auto msg = new OVCPMessage(CMD_SCAN_NETWORK_RANGE, 9);
      fill(*msg);
      s.dispatch(msg);
      return s.sent();
   }
};
} // namespace

// The ranges name zones that do not exist, so the scans send nothing and
// only say, in order, that they skip them.
TEST_F(DiscoveryRequestTest, ManualDiscoveryIsQueuedOnlyForItsRight)
{
   LogCapture log;
   auto skipped = [&log](size_t count)
   {
      WaitUntil([&] { return log.messagesStartingWith(L"D [poll.discovery] Invalid zone UIN").size() >= count; }, 10000);
      return log.messagesStartingWith(L"D [poll.discovery] Invalid zone UIN");
   };
   auto plain = userSession(0);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   auto ranges = [](OVCPMessage &m)
   {
      m.setField(VID_NUM_RECORDS, static_cast<uint32_t>(2));
      SetRange(m, DISCOVERY_RANGE_BASE, L"192.0.2.1", L"192.0.2.20", 7);
      SetSubnet(m, DISCOVERY_RANGE_BASE + 10, L"192.0.2.77", 24, 5);
   };

   EXPECT_EQ(result(*plain, CMD_START_ACTIVE_DISCOVERY, ranges), RCC_ACCESS_DENIED);
   ASSERT_EQ(plain->audit().size(), 1u);
   EXPECT_FALSE(plain->audit()[0].success);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on manual active discovery");

   EXPECT_EQ(result(*discoverer, CMD_START_ACTIVE_DISCOVERY, [](OVCPMessage &m) { m.setField(VID_NUM_RECORDS, 0); }), RCC_SUCCESS);
   EXPECT_TRUE(discoverer->audit().empty()) << "no ranges start nothing and write nothing";

   EXPECT_EQ(result(*discoverer, CMD_START_ACTIVE_DISCOVERY, ranges), RCC_SUCCESS);
   ASSERT_EQ(discoverer->audit().size(), 1u);
   EXPECT_EQ(discoverer->audit()[0].text, L"Manual active discovery started for ranges: 192.0.2.1-192.0.2.20@7, 192.0.2.77/24@5");
   EXPECT_EQ(skipped(2), (std::vector<std::wstring>{L"D [poll.discovery] Invalid zone UIN for address range 192.0.2.1-192.0.2.20@7",
                                                     L"D [poll.discovery] Invalid zone UIN for address range 192.0.2.77/24@5"}))
       << "the refused request queued nothing; the ranges run in order";

   auto overcounted = [](OVCPMessage &m)
   {
      m.setField(VID_NUM_RECORDS, static_cast<uint32_t>(0x7FFFFFFF));
      SetRange(m, DISCOVERY_RANGE_BASE, L"192.0.2.30", L"192.0.2.31", 9);
   };
   EXPECT_EQ(result(*discoverer, CMD_START_ACTIVE_DISCOVERY, overcounted), RCC_SUCCESS);
   EXPECT_EQ(discoverer->audit().back().text, L"Manual active discovery started for ranges: 192.0.2.30-192.0.2.31@9")
       << "a count beyond the ranges sent reads only those sent";
   EXPECT_EQ(skipped(3).size(), 3u);
}

TEST_F(DiscoveryRequestTest, ARangeScanStreamsEveryHostInItsRangeThenEndsTheSequence)
{
   NetworkScanRecord agentHost;
   agentHost.flags = 0x11;
   agentHost.nodeId = 42;
   agentHost.responseTime = 3;
   agentHost.agentPort = 4700;
   agentHost.snmpVersion = 0;
   agentHost.openTcpPorts = {22, 443};
   NetworkScanRecord silentHost;
   silentHost.flags = 0x01;
   answer.hosts = {{Address(L"10.0.0.1"), agentHost}, {Address(L"10.0.1.1"), agentHost}, {Address(L"10.0.0.255"), silentHost}};
   answer.probeFailures = {{2, ERR_REQUEST_TIMEOUT}};
   SetNetworkScanCannedAnswer(&answer);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);

   auto sent = scan(*discoverer,
                    [](OVCPMessage &m)
                    {
                       SetSubnet(m, SCAN_ELEMENT_BASE, L"10.0.0.9", 24);
                       m.setField(VID_FLAGS, static_cast<uint32_t>(0x0105));
                       m.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(0xFFFFFFFF)); // more than sent: only those sent count
                       m.setField(PORT_BASE, static_cast<uint32_t>(0x10016));           // low 16 bits: 22
                       m.setField(PORT_BASE + 1, static_cast<uint32_t>(0));
                       m.setField(PORT_BASE + 2, static_cast<uint32_t>(443));
                    });
   ASSERT_EQ(sent.size(), 4u) << "two hosts of 10.0.0.0/24, the end of the sequence and the reply";
   for (const auto &msg : sent)
      EXPECT_EQ(msg->getId(), 9u);

   const OVCPMessage &first = *sent[0];
   EXPECT_EQ(first.getCode(), CMD_NETWORK_SCAN_RESULT);
   EXPECT_TRUE(first.getFieldAsInetAddress(VID_IP_ADDRESS).equals(Address(L"10.0.0.1")));
   EXPECT_EQ(first.getFieldAsUInt32(VID_FLAGS), 0x11u);
   EXPECT_EQ(first.getFieldAsUInt32(VID_NODE_ID), 42u);
   EXPECT_EQ(first.getFieldAsUInt32(VID_RESPONSE_TIME), 3u);
   EXPECT_EQ(first.getFieldAsUInt16(VID_AGENT_PORT), 4700);
   EXPECT_TRUE(first.isFieldExist(VID_SNMP_VERSION)) << "SNMP version 0 is a version";
   ASSERT_EQ(first.getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   EXPECT_EQ(first.getFieldAsUInt16(PORT_BASE + 1), 443);

   const OVCPMessage &second = *sent[1];
   EXPECT_TRUE(second.getFieldAsInetAddress(VID_IP_ADDRESS).equals(Address(L"10.0.0.255"))) << "the broadcast address is scanned";
   for (uint32_t absent : {VID_NODE_ID, VID_RESPONSE_TIME, VID_AGENT_PORT, VID_SNMP_VERSION, VID_NUM_ELEMENTS})
      EXPECT_FALSE(second.isFieldExist(absent)) << "field " << absent;

   EXPECT_EQ(sent[2]->getCode(), CMD_NETWORK_SCAN_RESULT);
   EXPECT_TRUE(sent[2]->isEndOfSequence());
   EXPECT_FALSE(sent[2]->isFieldExist(VID_IP_ADDRESS));

   const OVCPMessage &reply = *sent[3];
   EXPECT_EQ(reply.getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_RECORDS), 2u);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_ELEMENTS), 256u);
   ASSERT_EQ(reply.getFieldAsUInt32(VID_NUM_PROBE_FAILURES), 1u);
   EXPECT_EQ(reply.getFieldAsUInt32(PROBE_FAILURE_BASE), 2u);
   EXPECT_EQ(reply.getFieldAsUInt32(PROBE_FAILURE_BASE + 1), AgentErrorToRCC(ERR_REQUEST_TIMEOUT));

   ASSERT_EQ(discoverer->audit().size(), 1u);
   EXPECT_EQ(discoverer->audit()[0].text,
             L"Network range scan started: 10.0.0.0 - 10.0.0.255 (zone=0, 256 addresses, flags=0x0105, 2 TCP ports)");
}

TEST_F(DiscoveryRequestTest, AScanThatCannotRunStillEndsItsSequenceAndAnswersTheError)
{
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   auto range = [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.5.0.1", L"10.5.0.4"); };
   struct Case
   {
      const char *what;
      bool canned;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"a scan that finds nothing", true, RCC_SUCCESS},
       {"a scan whose probes report an error", true, RCC_COMM_FAILURE},
       {"no probes at all", false, RCC_NOT_IMPLEMENTED},
   };
   for (const Case &c : cases)
   {
      answer.error = (c.rcc == RCC_SUCCESS) ? 0 : c.rcc;
      SetNetworkScanCannedAnswer(c.canned ? &answer : nullptr);
      auto sent = scan(*discoverer, range);
      ASSERT_EQ(sent.size(), 2u) << c.what;
      EXPECT_EQ(sent[0]->getCode(), CMD_NETWORK_SCAN_RESULT) << c.what;
      EXPECT_TRUE(sent[0]->isEndOfSequence()) << c.what;
      EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      EXPECT_EQ(sent[1]->isFieldExist(VID_NUM_RECORDS), c.rcc == RCC_SUCCESS) << c.what << ": an error reply carries the code only";
   }
}

TEST_F(DiscoveryRequestTest, BadRangesAreRefusedBeforeAnyScanOrAudit)
{
   SetNetworkScanCannedAnswer(&answer);
   auto plain = userSession(0);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      const wchar_t *errorText;
   };
   const Case cases[] = {
       {"no right", plain.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.1", L"10.0.0.2"); }, RCC_ACCESS_DENIED,
        nullptr},
       {"an unknown zone", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.1", L"10.0.0.2", 77); },
        RCC_INVALID_ZONE_ID, nullptr},
       {"an IPv6 range", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"fe80::1", L"fe80::9"); },
        RCC_INVALID_IP_ADDRESS, L"Only IPv4 ranges are supported"},
       {"an IPv6 subnet", discoverer.get(), [](OVCPMessage &m) { SetSubnet(m, SCAN_ELEMENT_BASE, L"fe80::", 120); }, RCC_INVALID_IP_ADDRESS,
        L"Only IPv4 ranges are supported"},
       {"no end address", discoverer.get(),
        [](OVCPMessage &m)
        {
           m.setField(SCAN_ELEMENT_BASE, static_cast<int16_t>(INET_ADDRESS_LIST_RANGE));
           m.setField(SCAN_ELEMENT_BASE + 1, Address(L"10.0.0.1"));
        },
        RCC_INVALID_IP_ADDRESS, L"Only IPv4 ranges are supported"},
       {"a start at 0.0.0.0", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"0.0.0.0", L"0.0.0.9"); },
        RCC_INVALID_ARGUMENT, L"Invalid address range"},
       {"an end at 255.255.255.255", discoverer.get(),
        [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"255.255.255.250", L"255.255.255.255"); }, RCC_INVALID_ARGUMENT,
        L"Invalid address range"},
       {"a start above the end", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.9", L"10.0.0.1"); },
        RCC_INVALID_ARGUMENT, L"Invalid address range"},
       {"65,537 addresses", discoverer.get(), [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.0.0.0", L"10.1.0.0"); },
        RCC_INVALID_ARGUMENT, L"Range size 65537 exceeds maximum of 65536 addresses"},
   };
   for (const Case &c : cases)
   {
      auto sent = scan(*c.s, c.fill);
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_COMPLETED) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      if (c.errorText != nullptr)
      {
         EXPECT_EQ(FieldText(*sent[0], VID_ERROR_TEXT), c.errorText) << c.what;
      }
   }
   EXPECT_EQ(plain->audit().size(), 1u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on network range scan");
   EXPECT_TRUE(discoverer->audit().empty());
   EXPECT_TRUE(scanned.waitFor(0).empty());

   auto largest = scan(*discoverer, [](OVCPMessage &m) { SetSubnet(m, SCAN_ELEMENT_BASE, L"10.7.0.0", 16); });
   ASSERT_EQ(largest.size(), 2u);
   EXPECT_EQ(largest[1]->getFieldAsUInt32(VID_NUM_ELEMENTS), 65536u) << "65,536 addresses are allowed";
}

TEST_F(DiscoveryRequestTest, AScanStopsReportingHostsOnceItsClientIsGone)
{
   answer.hosts = {{Address(L"10.6.0.1"), NetworkScanRecord()}, {Address(L"10.6.0.2"), NetworkScanRecord()}};
   SetNetworkScanCannedAnswer(&answer);
   auto discoverer = userSession(SYSTEM_ACCESS_ACTIVE_DISCOVERY);
   discoverer->setFlag(CS_FLAG_CONNECTION_BROKEN);

   auto sent = scan(*discoverer, [](OVCPMessage &m) { SetRange(m, SCAN_ELEMENT_BASE, L"10.6.0.1", L"10.6.0.2"); });
   ASSERT_EQ(sent.size(), 2u) << "no host, then the end of the sequence and the reply";
   EXPECT_TRUE(sent[0]->isEndOfSequence());
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_NUM_RECORDS), 0u);
}
