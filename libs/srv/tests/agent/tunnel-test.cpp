// Agent tunnels between a server side on 127.0.0.1 and the test agent over
// TLS: the setup exchange and the tunnel's description, data channels that
// carry agent links, the channel's own reads and waits, keep-alive, a
// tunnel lost in the middle of work, and closure.
#include "agent-test-fixture.h"
#include "test-agent-tunnel.h"
#include "tunnel-listener.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-tunnel.h>
#include <ovsrv-tunnel-agent-connection.h>

#include <jansson.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{
// Ceiling in milliseconds for waits on things that should happen. The waits end as soon as the
// event comes, so a passing run rarely spends it. Raising it slows only failures.
const uint32_t WAIT_MS = 5000;

// The server's end of a tunnel, with its two hooks turned into counters. The hooks run on other
// threads than the test's, so the counters have a lock of their own, and closure can be waited
// for.
class TestTunnel : public AgentTunnel
{
   // Guards the two counters only. The TLS state is under the inherited m_sslLock.
   std::mutex m_lock;
   std::condition_variable m_changed;
   int m_setupCount = 0;
   int m_closeCount = 0;

 protected:
   void onSetupComplete() override
   {
      std::lock_guard<std::mutex> lock(m_lock);
      // Nothing waits for this count, so there is no notification. Tests read it once the agent
      // has its setup reply and expect the hook to have run by then.
      m_setupCount++;
   }

   void onTunnelClose() override
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_closeCount++;
      // The count was raised under the same lock that waitForClose holds while it tests its
      // condition, so a waiter cannot miss this wake-up.
      m_changed.notify_all();
   }

 public:
   // Static because the tunnel is constructed inside the listener's acceptTunnel, out of the
   // test's reach. Set it before opening a tunnel and put it back afterwards, since later tests in
   // the process share it.
   static inline uint32_t idleTimeout = 60000;

   TestTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId, int32_t zoneUIN,
              BackgroundSocketPollerHandle *poller)
       : AgentTunnel(context, ssl, socket, address, nodeId, zoneUIN, poller)
   {
      // Taken once, here: a later change of the static value leaves tunnels that already exist
      // alone.
      m_idleTimeout = idleTimeout;
   }

   // Shows up as "inbound" in the tunnel's JSON description.
   bool isInbound() const override { return true; }

   // Writes fail from here on while reads go on and the agent notices
   // nothing, as after a send that broke off on an otherwise quiet link.
   void breakWrites()
   {
      // Held so that no other thread that respects the lock uses the SSL object while its write
      // side is swapped.
      LockGuardT<Mutex> lock(m_sslLock);
      // Static because a memory BIO made this way keeps the pointer and does not copy the data, so
      // the byte must outlive this call.
      static const char nothing = 0;
      // A BIO over a fixed buffer is read-only, so a write to it fails. SSL_set0_wbio takes
      // ownership of it and drops the former write BIO; the read BIO stays as it was.
      SSL_set0_wbio(m_ssl, BIO_new_mem_buf(&nothing, 0));
   }

   int setupCount()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_setupCount;
   }

   // Waits until the tunnel has closed; the number of closures seen.
   int waitForClose(uint32_t timeoutMs)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      // The condition is tested before waiting, so a closure that came earlier returns at once and
      // a timeout of 0 merely reads the count. A time-out returns 0. Callers compare with 1, which
      // also catches a hook that ran twice.
      m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_closeCount > 0; });
      return m_closeCount;
   }
};

// A full setup message, passed as a callback to the agent's setup(). Several values are chosen to
// exercise a rule of the receiver, and SetupFieldsArriveAndDescribeTheTunnel checks what became of
// them, so a change here needs a change there.
void FillSetup(OVCPMessage &msg)
{
   msg.setField(VID_SYS_NAME, L"edge-7");
   msg.setField(VID_SYS_DESCRIPTION, L"Linux edge-7 6.1.0");
   msg.setField(VID_PLATFORM_NAME, L"linux-x64");
   msg.setField(VID_AGENT_ID, uuid::parse(L"5b9a4f02-3d1c-4c1e-9d55-0f6e2d0c7a11"));
   msg.setField(VID_USER_AGENT_INSTALLED, true);
   msg.setField(VID_AGENT_PROXY, false);
   msg.setField(VID_SNMP_PROXY, true);
   msg.setField(VID_SNMP_TRAP_PROXY, false);
   msg.setField(VID_SYSLOG_PROXY, true);
   msg.setField(VID_EXT_PROVISIONED_CERT, false);
   // Longer than the tunnel keeps: 300 characters go out and 255 are expected back.
   msg.setField(VID_HOSTNAME, std::wstring(300, L'h').c_str());
   // No build tag goes with it, so the tunnel derives both values from this one: the whole string
   // becomes the build tag, and the part before the last dash, "3.1.0-rc", the version.
   msg.setField(VID_AGENT_VERSION, L"3.1.0-rc-12");
   msg.setField(VID_SERIAL_NUMBER, L"SN-0042");
   uint8_t hardwareId[20];
   // Bytes 1 to 20, all different, so a shifted or shortened copy shows. The last byte is 20, or
   // 14 in the hexadecimal form.
   for (int i = 0; i < 20; i++)
      hardwareId[i] = static_cast<uint8_t>(i + 1);
   msg.setField(VID_HARDWARE_ID, hardwareId, sizeof(hardwareId));
   // The count announces how many consecutive fields, from VID_MAC_ADDRESS_LIST_BASE on, hold an
   // address.
   msg.setField(VID_MAC_ADDRESS_COUNT, static_cast<int32_t>(2));
   const uint8_t mac1[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
   const uint8_t mac2[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
   msg.setField(VID_MAC_ADDRESS_LIST_BASE, mac1, 6);
   msg.setField(VID_MAC_ADDRESS_LIST_BASE + 1, mac2, 6);
   // Differs from the zones the tests open tunnels with (0 and 3), so a check can tell whose zone
   // won.
   msg.setField(VID_ZONE_UIN, static_cast<int32_t>(7));
}

// Joins three parts: the listener that accepts on the server side, the test agent's end, and the
// server's end as a TestTunnel. SetUp starts the listener and the agent but opens no tunnel; each
// test opens the kind it needs, and may close it and open another.
class AgentTunnelTest : public AgentLinkTest
{
 protected:
   AgentTunnelTest() : AgentLinkTest(L"agent.tunnel") {}

   std::unique_ptr<TunnelListener> listener;
   std::unique_ptr<TestAgentTunnel> agentTunnel;
   std::shared_ptr<TestTunnel> tunnel;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      const char *certificates = getenv("ORVANE_TEST_TUNNEL_CERTS");
      ASSERT_NE(certificates, nullptr) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
      listener = std::make_unique<TunnelListener>(certificates);
      ASSERT_TRUE(listener->start());
      startAgent();
   }

   void TearDown() override
   {
      // The tunnel goes first, while the poller that watches sockets still runs, because
      // closeTunnel waits for the close hook. The base class is taken down last.
      closeTunnel();
      listener->poller().poller.shutdown();
      AgentLinkTest::TearDown();
   }

   // Works with whatever is left: a test may have released the tunnel itself or seen it close
   // already, in which case the wait returns at once. Both pointers are empty afterwards, so a
   // test can open the next tunnel.
   void closeTunnel()
   {
      if (tunnel != nullptr)
         tunnel->shutdown();
      agentTunnel.reset();
      if (tunnel != nullptr)
         tunnel->waitForClose(WAIT_MS);
      tunnel.reset();
   }

   // The agent connects; the server side accepts and starts the tunnel.
   void openTunnel(uint32_t nodeId = 1, int32_t zoneUIN = 0)
   {
      agentTunnel = std::make_unique<TestAgentTunnel>(agent);
      // Connecting runs on its own thread because both ends must take part in the TLS handshake.
      // Called one after the other on a single thread, the agent would wait for a server that has
      // not begun to accept.
      auto connected = std::async(std::launch::async, [this] { return agentTunnel->connect(listener->port(), listener->caFile()); });
      // The node id decides the kind of tunnel: with 0 it is unbound after setup, with any other
      // id the tests use it is bound.
      tunnel = listener->acceptTunnel<TestTunnel>(nodeId, zoneUIN);
      // A fatal assertion leaves only this function, which is why callers wrap it in
      // ASSERT_NO_FATAL_FAILURE; without that they would go on with an empty tunnel.
      ASSERT_TRUE(connected.get());
      ASSERT_NE(tunnel, nullptr);
   }

   // A bound tunnel after a successful setup.
   void openBoundTunnel()
   {
      // The default node id of 1 is what makes the tunnel a bound one. Channels can be created
      // only on such a tunnel, and only after setup.
      ASSERT_NO_FATAL_FAILURE(openTunnel());
      std::unique_ptr<OVCPMessage> reply = agentTunnel->setup(FillSetup);
      ASSERT_NE(reply, nullptr);
      ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_SUCCESS));
   }

   std::shared_ptr<AgentTunnelCommChannel> createChannel()
   {
      // Gives tests the channel's own type, for getId(). The cast checks nothing, but an empty
      // pointer stays empty, so callers can assert on the result.
      return std::static_pointer_cast<AgentTunnelCommChannel>(tunnel->createChannel());
   }

   std::shared_ptr<TunnelAgentConnection> connectThroughChannel()
   {
      auto connection = std::make_shared<TunnelAgentConnection>(tunnel, InetAddress(INADDR_LOOPBACK), 0, nullptr);
      uint32_t error = 0;
      // Not fatal, since gtest's fatal assertions need a function that returns void. The
      // connection is therefore returned even if connecting failed, with the failure recorded.
      EXPECT_TRUE(connection->connect(serverKey(), &error)) << error;
      return connection;
   }

   // Reads until size bytes came or the channel ended or went quiet.
   static std::string readChannel(AbstractCommChannel &channel, size_t size)
   {
      std::string data;
      char buffer[8192];
      while (data.size() < size)
      {
         // One read may bring several messages' data, so the result can be longer than asked for.
         // The end of the channel (0) and a time-out (negative) both stop the loop and leave the
         // data short, which the caller's comparison then reports.
         ssize_t count = channel.recv(buffer, sizeof(buffer), WAIT_MS);
         if (count <= 0)
            break;
         data.append(buffer, static_cast<size_t>(count));
      }
      return data;
   }
};

TEST_F(AgentTunnelTest, SetupFieldsArriveAndDescribeTheTunnel)
{
   // Node 0 makes the tunnel unbound. Zone 3 is given so that its replacement by the agent's 7 can
   // be seen.
   ASSERT_NO_FATAL_FAILURE(openTunnel(0, 3));
   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_INITIAL);
   std::unique_ptr<OVCPMessage> reply = agentTunnel->setup(FillSetup);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(reply->getFieldAsInt16(VID_TUNNEL_IS_BOUND), 0);

   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_UNBOUND);
   EXPECT_EQ(tunnel->getZoneUIN(), 7); // an unbound tunnel takes the agent's zone
   EXPECT_STREQ(tunnel->getSystemName(), L"edge-7");
   EXPECT_STREQ(tunnel->getSystemInfo(), L"Linux edge-7 6.1.0");
   EXPECT_STREQ(tunnel->getPlatformName(), L"linux-x64");
   EXPECT_EQ(wcslen(tunnel->getHostname()), 255u);
   EXPECT_STREQ(tunnel->getAgentVersion(), L"3.1.0-rc");
   EXPECT_STREQ(tunnel->getAgentBuildTag(), L"3.1.0-rc-12");
   EXPECT_STREQ(tunnel->getSerialNumber(), L"SN-0042");
   EXPECT_EQ(tunnel->getAgentId().toString(), String(L"5b9a4f02-3d1c-4c1e-9d55-0f6e2d0c7a11"));
   EXPECT_TRUE(tunnel->isUserAgentInstalled());
   EXPECT_TRUE(tunnel->isSnmpProxy());
   EXPECT_TRUE(tunnel->isSyslogProxy());
   EXPECT_FALSE(tunnel->isAgentProxy());
   EXPECT_EQ(tunnel->getHardwareId()[19], 20);
   ASSERT_EQ(tunnel->getMacAddressList().size(), 2u);
   EXPECT_EQ(tunnel->getMacAddressList()[1].toString(), String(L"02:00:00:00:00:01"));
   EXPECT_EQ(tunnel->setupCount(), 1);
   EXPECT_TRUE(waitForDebugLine(L"Unbound tunnel initialized"));
   EXPECT_TRUE(waitForDebugLine(L"   MAC addresses............: 00:1A:2B:3C:4D:5E, 02:00:00:00:00:01"));

   // A second setup is refused and changes nothing.
   reply = agentTunnel->setup([](OVCPMessage &msg) { msg.setField(VID_SYS_NAME, L"intruder"); });
   ASSERT_NE(reply, nullptr);
   // The refusal carries the error code alone; the field that tells the agent whether it is bound
   // is left out.
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_OUT_OF_STATE_REQUEST));
   EXPECT_FALSE(reply->isFieldExist(VID_TUNNEL_IS_BOUND));
   EXPECT_STREQ(tunnel->getSystemName(), L"edge-7");
   EXPECT_EQ(tunnel->setupCount(), 1);

   // The caller owns the returned object and releases it with json_decref below.
   json_t *json = tunnel->toJson();
   EXPECT_STREQ(json_string_value(json_object_get(json, "systemName")), "edge-7");
   // Two upper-case digits a byte without separators: byte 10 appears as 0A, byte 20 as 14.
   EXPECT_STREQ(json_string_value(json_object_get(json, "hardwareId")), "0102030405060708090A0B0C0D0E0F1011121314");
   EXPECT_TRUE(json_is_false(json_object_get(json, "bound")));
   EXPECT_TRUE(json_is_true(json_object_get(json, "inbound")));
   // Without a certificate these values are null, but their keys are still present, as the key
   // check below requires.
   EXPECT_TRUE(json_is_null(json_object_get(json, "certificateIssuer")));
   EXPECT_TRUE(json_is_null(json_object_get(json, "certificateExpirationTime")));
   EXPECT_TRUE(json_is_string(json_object_get(json, "connectionTime")));
   EXPECT_EQ(json_integer_value(json_object_get(json, "activeChannelCount")), 0);
   // The exact keys in their exact order. The loop compares by position and relies on jansson
   // iterating in insertion order, so a key added to toJson() or moved there must be added or
   // moved here too.
   const char *keys[] = {"id",
                         "guid",
                         "nodeId",
                         "bound",
                         "inbound",
                         "address",
                         "zoneUIN",
                         "systemName",
                         "systemInformation",
                         "hostname",
                         "platformName",
                         "agentVersion",
                         "agentBuildTag",
                         "agentId",
                         "hardwareId",
                         "serialNumber",
                         "activeChannelCount",
                         "userAgentInstalled",
                         "agentProxy",
                         "snmpProxy",
                         "snmpTrapProxy",
                         "syslogProxy",
                         "certificateIssuer",
                         "certificateSubject",
                         "certificateCommonName",
                         "certificateTemplateId",
                         "certificatePublicKeyFingerprint",
                         "certificateExpirationTime",
                         "externallyProvisionedCertificate",
                         "connectionTime"};
   size_t index = 0;
   for (void *it = json_object_iter(json); it != nullptr; it = json_object_iter_next(json, it), index++)
   {
      // Fatal, so that an extra key in the object stops the loop before it reads past the array.
      ASSERT_LT(index, std::size(keys));
      EXPECT_STREQ(json_object_iter_key(it), keys[index]);
   }
   // Catches keys missing at the end, which the loop alone would not: 29 matching keys out of 30
   // pass every comparison inside it.
   EXPECT_EQ(index, std::size(keys));
   json_decref(json);

   OVCPMessage description;
   // The second argument is the first field id, and the rest lie at fixed offsets from it: with
   // 1000 the version is at 1007, the zone at 1009 and the hardware id at 1017. Inserting a field
   // in between would shift those after it and fail these checks.
   tunnel->fillMessage(&description, 1000);
   EXPECT_EQ(description.getFieldAsUInt32(1000), tunnel->getId());
   EXPECT_EQ(description.getFieldAsInt32(1009), 7);
   EXPECT_EQ(description.getFieldAsInt16(1024), 1);
   // The string is allocated for the caller, hence the deleter.
   std::unique_ptr<wchar_t, decltype(&free)> version(description.getFieldAsString(1007), free);
   EXPECT_STREQ(version.get(), L"3.1.0-rc");
   EXPECT_FALSE(description.isFieldExist(1020)); // no certificate issuer
   size_t size = 0;
   description.getBinaryFieldPtr(1017, &size);
   EXPECT_EQ(size, 20u);
}

// Fields a setup may leave out or send malformed.
TEST_F(AgentTunnelTest, SetupVariants)
{
   // One setup and what the tunnel should make of it. A null string or a hardware id size of 0
   // means that the field is not sent at all; a null expectation means that the getter returns
   // null.
   struct Case
   {
      const wchar_t *version;
      const wchar_t *buildTag;
      size_t hardwareIdSize;
      int32_t macAddressCount; // one address is sent
      const wchar_t *expectedVersion;
      const wchar_t *expectedBuildTag;
      bool hardwareIdKept;
      size_t expectedMacAddresses;
   };
   // An explicit build tag leaves the version as sent. Without one the version supplies both:
   // "4.0-beta-2" gives version "4.0-beta" and the full string as the tag, while "3.2.1" has no
   // dash and serves as both unchanged. A hardware id is kept only at exactly 20 bytes, so 16 and
   // 21 are dropped without failing the setup.
   const Case cases[] = {
       {L"3.2.1", L"build-77", 20, 1, L"3.2.1", L"build-77", true, 1},
       {L"3.2.1", nullptr, 16, 0, L"3.2.1", L"3.2.1", false, 0},
       {L"4.0-beta-2", nullptr, 0, 1, L"4.0-beta", L"4.0-beta-2", false, 1},
       {nullptr, nullptr, 21, 1, nullptr, nullptr, false, 1},
       // A count far beyond the addresses sent costs nothing.
       {L"3.2.1", nullptr, 20, INT32_MAX, L"3.2.1", L"3.2.1", true, 1},
   };
   for (const Case &c : cases)
   {
      // Names the row in failure messages, which otherwise would all point at the same lines.
      SCOPED_TRACE(testing::Message() << (c.version != nullptr ? c.version : L"(no version)") << " hardware id " << c.hardwareIdSize);
      // Every row needs a fresh tunnel, because a tunnel accepts setup once. Node 42 makes it
      // bound, and zone 3 must survive the agent's 9.
      ASSERT_NO_FATAL_FAILURE(openTunnel(42, 3));
      std::unique_ptr<OVCPMessage> reply = agentTunnel->setup(
          [&](OVCPMessage &msg)
          {
             if (c.version != nullptr)
                msg.setField(VID_AGENT_VERSION, c.version);
             if (c.buildTag != nullptr)
                msg.setField(VID_AGENT_BUILD_TAG, c.buildTag);
             std::vector<uint8_t> hardwareId(c.hardwareIdSize, 0xAB);
             if (c.hardwareIdSize > 0)
                msg.setField(VID_HARDWARE_ID, hardwareId.data(), hardwareId.size());
             msg.setField(VID_ZONE_UIN, static_cast<int32_t>(9));
             const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x09};
             // Taken from the row although exactly one address is always sent: a count of 0 hides
             // that address, and INT32_MAX still yields a list of one.
             msg.setField(VID_MAC_ADDRESS_COUNT, c.macAddressCount);
             msg.setField(VID_MAC_ADDRESS_LIST_BASE, mac, sizeof(mac));
          });
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsInt16(VID_TUNNEL_IS_BOUND), 1);
      EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_BOUND);
      EXPECT_EQ(tunnel->getZoneUIN(), 3); // a bound tunnel keeps its node's zone
      EXPECT_EQ(tunnel->getMacAddressList().size(), c.expectedMacAddresses);
      if (c.expectedVersion != nullptr)
         EXPECT_STREQ(tunnel->getAgentVersion(), c.expectedVersion);
      else
         EXPECT_EQ(tunnel->getAgentVersion(), nullptr);
      if (c.expectedBuildTag != nullptr)
         EXPECT_STREQ(tunnel->getAgentBuildTag(), c.expectedBuildTag);
      else
         EXPECT_EQ(tunnel->getAgentBuildTag(), nullptr);
      json_t *json = tunnel->toJson();
      EXPECT_EQ(json_is_null(json_object_get(json, "hardwareId")), !c.hardwareIdKept);
      EXPECT_TRUE(json_is_true(json_object_get(json, "bound")));
      json_decref(json);
      closeTunnel();
   }
}

TEST_F(AgentTunnelTest, SeveralChannelsCarryAgentLinksAtOnce)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   std::vector<std::shared_ptr<TunnelAgentConnection>> connections;
   for (int i = 0; i < 3; i++)
      connections.push_back(connectThroughChannel());
   // Both ends keep their own record of channels, and the two must agree.
   EXPECT_EQ(tunnel->getChannelCount(), 3);
   EXPECT_EQ(agentTunnel->channelIds().size(), 3u);

   std::vector<std::future<int>> workers;
   for (auto &connection : connections)
   {
      // The async policy forces a thread for each link. Deferred work would run one link after
      // another inside get() and never put requests of different links into the tunnel together.
      // The connection is captured by value, so each worker holds a reference.
      workers.push_back(std::async(std::launch::async,
                                   [connection]
                                   {
                                      int answered = 0;
                                      for (int i = 0; i < 50; i++)
                                      {
                                         wchar_t value[64];
                                         // An error, a time-out and a wrong value all count as
                                         // unanswered, so a total of 50 means that each request
                                         // got its own right reply.
                                         if (connection->getParameter(L"Agent.Version", value, 64) == ERR_SUCCESS &&
                                             wcscmp(value, L"3.1.0") == 0)
                                            answered++;
                                      }
                                      return answered;
                                   }));
   }
   for (auto &worker : workers)
      EXPECT_EQ(worker.get(), 50);

   // A link that ends closes its channel on both sides.
   connections[0]->disconnect();
   // The links were made one after another, so the first of them owns channel 1.
   EXPECT_TRUE(agentTunnel->waitForServerClose(1, WAIT_MS)); // the agent numbers channels from 1
   EXPECT_EQ(tunnel->getChannelCount(), 2);
   json_t *json = tunnel->toJson();
   EXPECT_EQ(json_integer_value(json_object_get(json, "activeChannelCount")), 2);
   json_decref(json);
   // Includes the link already disconnected above, so disconnect() has to tolerate a second call.
   for (auto &connection : connections)
      connection->disconnect();
}

// The tunnel is TLS up to the agent, so a link in it may carry a password
// even without the link's own encryption.
TEST_F(AgentTunnelTest, ALinkInTheAgentsTunnelMayCarryPasswords)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   // The address is invalid on purpose: the link is reached through the tunnel, so connecting must
   // not depend on one.
   auto connection = std::make_shared<TunnelAgentConnection>(tunnel, InetAddress::INVALID, 0, nullptr);
   ASSERT_TRUE(connection->connect());
   // Shows that the link has no encryption of its own, so the permission checked next can come
   // only from the tunnel.
   EXPECT_EQ(connection->acquireEncryptionContext(), nullptr);
   EXPECT_TRUE(connection->canCarryPassword(L"pw", L"Test request"));
   connection->disconnect();
}

// Channel requests that fail: an unbound tunnel, an agent that refuses, and
// an agent that answers after the request gave up, whose channel is closed.
TEST_F(AgentTunnelTest, ChannelRequestsThatFail)
{
   // Three tunnels in turn, each closed before the next opens, since the agent's options differ
   // between them.
   ASSERT_NO_FATAL_FAILURE(openTunnel(0, 0));
   ASSERT_NE(agentTunnel->setup(FillSetup), nullptr);
   EXPECT_EQ(tunnel->createChannel(), nullptr);
   EXPECT_TRUE(waitForDebugLine(L"createChannel: tunnel is not in bound state"));
   // Here the time-out is the expected outcome: the server side must refuse by itself and send the
   // agent no request. The wait is short because a passing run always spends it in full.
   EXPECT_EQ(agentTunnel->waitForMessage(CMD_CREATE_CHANNEL, 0, 100), nullptr);
   EXPECT_TRUE(agentTunnel->channelIds().empty());
   closeTunnel();

   agentConfig().options["tunnel.channelRefusal"] = "500";
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   EXPECT_EQ(tunnel->createChannel(), nullptr);
   EXPECT_TRUE(waitForDebugLine(L"createChannel: agent error 500 (Internal error)"));
   closeTunnel();

   // Removed so that the delay alone is at work in the last case; with the refusal still set the
   // agent would create no channel.
   agentConfig().options.erase("tunnel.channelRefusal");
   agentConfig().options["tunnel.channelDelay"] = "600";
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   // Shorter than the agent's 600 ms delay, so the request gives up at 200 ms and the reply
   // arrives some 400 ms later. It is set after setup, which keeps the normal limit.
   tunnel->setRequestTimeout(200);
   EXPECT_EQ(tunnel->createChannel(), nullptr);
   EXPECT_TRUE(waitForDebugLine(L"createChannel: request timeout"));
   ASSERT_EQ(agentTunnel->channelIds().size(), 1u);
   uint32_t lateChannel = agentTunnel->channelIds()[0];
   // By now nobody on the server side wants the channel. Unless the tunnel closed it on the late
   // reply, it would stay open at the agent with no owner.
   EXPECT_TRUE(agentTunnel->waitForServerClose(lateChannel, WAIT_MS));
   EXPECT_TRUE(waitForDebugLine(L"Closing channel " + std::to_wstring(lateChannel) + L" created by late response to request"));
   EXPECT_EQ(tunnel->getChannelCount(), 0);
}

// Collects the results that background polls report. The record's address is the callback's
// context, so it must outlive every poll started with it. Callbacks may come from another thread,
// hence the lock.
struct PollRecord
{
   std::mutex lock;
   std::condition_variable changed;
   std::vector<BackgroundSocketPollResult> results;

   static void Callback(BackgroundSocketPollResult result, AbstractCommChannel *, void *context)
   {
      auto self = static_cast<PollRecord *>(context);
      std::lock_guard<std::mutex> guard(self->lock);
      self->results.push_back(result);
      self->changed.notify_all();
   }

   // Returns a copy of everything recorded so far, which may be more than count, or less after a
   // time-out. Comparing the whole list therefore also catches results that should not have come
   // yet.
   std::vector<BackgroundSocketPollResult> waitFor(size_t count)
   {
      std::unique_lock<std::mutex> guard(lock);
      changed.wait_for(guard, std::chrono::milliseconds(WAIT_MS), [&] { return results.size() >= count; });
      return results;
   }
};

// Reads and waits on a channel whose agent side the test drives by hand.
TEST_F(AgentTunnelTest, ChannelReadsWaitsAndEnds)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   auto channel = createChannel();
   ASSERT_NE(channel, nullptr);
   uint32_t id = channel->getId();

   char buffer[64];
   // An empty channel answers in two ways: with no time to wait it would block, and after a wait
   // it reports a time-out. Neither is 0, which is kept for the channel's end.
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 0), RECV_WOULD_BLOCK);
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), 50), RECV_TIMEOUT);
   EXPECT_EQ(channel->poll(50), 0);
   // With true the poll succeeds at once although no data is waiting, unlike the one above.
   EXPECT_EQ(channel->poll(0, true), 1);

   PollRecord polls;
   // A channel holds 16 waiting polls and refuses the next one immediately. The time of 0 does not
   // make the others expire: they stay pending until data comes.
   for (int i = 0; i < 17; i++)
      channel->backgroundPoll(0, PollRecord::Callback, &polls);
   EXPECT_EQ(polls.waitFor(1), std::vector<BackgroundSocketPollResult>{BackgroundSocketPollResult::FAILURE}); // the 17th

   // Channel data for another channel, and channel data that is not binary,
   // never reach this channel.
   ASSERT_TRUE(agentTunnel->sendChannelData(id + 100, "stray", 5));
   EXPECT_TRUE(waitForDebugLine(L"Received channel data for non-existing channel " + std::to_wstring(id + 100)));
   OVCPMessage notBinary(CMD_CHANNEL_DATA, id);
   // Sent before "hello" on the same ordered stream, so it has been dealt with when "hello"
   // arrives. Had it counted as data, the read below would return more than 5 bytes.
   notBinary.setField(VID_VALUE, L"not binary");
   ASSERT_TRUE(agentTunnel->sendMessage(notBinary));

   ASSERT_TRUE(agentTunnel->sendChannelData(id, "hello", 5));
   // The one refusal from before plus the 16 polls that the arriving data releases together.
   EXPECT_EQ(polls.waitFor(17).size(), 17u);
   // All 17 callbacks have run by now, so the list is read without its lock.
   EXPECT_EQ(std::count(polls.results.begin(), polls.results.end(), BackgroundSocketPollResult::SUCCESS), 16);
   // Neither this poll nor the background ones consume data; the 5 bytes are still there for recv.
   EXPECT_EQ(channel->poll(WAIT_MS), 1);
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), WAIT_MS), 5);
   EXPECT_EQ(std::string(buffer, 5), "hello");

   // A reader waiting when the agent closes the channel sees its end.
   auto reader = std::async(std::launch::async, [&] { return channel->recv(buffer, sizeof(buffer), WAIT_MS * 2); });
   agentTunnel->closeChannel(id);
   EXPECT_EQ(reader.get(), 0);
   EXPECT_TRUE(waitForDebugLine(L"processChannelClose: notification of channel " + std::to_wstring(id) + L" closure"));
   EXPECT_EQ(channel->poll(0), -1);
   EXPECT_EQ(channel->send("x", 1), -1);
   PollRecord afterEnd;
   // On an ended and empty channel the poll is not queued but answered with CANCELLED, which
   // differs from the FAILURE of a full queue.
   channel->backgroundPoll(0, PollRecord::Callback, &afterEnd);
   EXPECT_EQ(afterEnd.waitFor(1), std::vector<BackgroundSocketPollResult>{BackgroundSocketPollResult::CANCELLED});
   channel->close();
   EXPECT_EQ(tunnel->getChannelCount(), 0);
}

// Bytes the agent sent just before closing the channel are still read; the
// end shows only once they are.
TEST_F(AgentTunnelTest, DataSentBeforeTheChannelClosedIsRead)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   auto channel = createChannel();
   ASSERT_NE(channel, nullptr);
   uint32_t id = channel->getId();
   ASSERT_TRUE(agentTunnel->sendChannelData(id, "tail", 4));
   agentTunnel->closeChannel(id);
   // Waits until the closure has been processed. Without this the reads could run while the
   // channel is still open, and the test would pass without testing its case.
   ASSERT_TRUE(waitForDebugLine(L"processChannelClose: notification of channel " + std::to_wstring(id) + L" closure"));

   // The channel is closed, yet unread bytes make it ready. The same goes for the background poll,
   // which gives SUCCESS here and CANCELLED only once nothing is left.
   EXPECT_EQ(channel->poll(0), 1);
   PollRecord polls;
   channel->backgroundPoll(0, PollRecord::Callback, &polls);
   EXPECT_EQ(polls.waitFor(1), std::vector<BackgroundSocketPollResult>{BackgroundSocketPollResult::SUCCESS});
   char buffer[16];
   ASSERT_EQ(channel->recv(buffer, sizeof(buffer), WAIT_MS), 4);
   EXPECT_EQ(std::string(buffer, 4), "tail");
   // The buffer is now empty, so the closure finally shows: 0 from recv and -1 from poll.
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), WAIT_MS), 0);
   EXPECT_EQ(channel->poll(0), -1);
   channel->close();
}

// A write that fails ends the tunnel: the stream may hold half a message,
// so nothing later could be sent on it.
TEST_F(AgentTunnelTest, FailedWriteEndsTheTunnel)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   auto channel = createChannel();
   ASSERT_NE(channel, nullptr);
   tunnel->breakWrites();
   EXPECT_FALSE(tunnel->sendMessage(OVCPMessage(CMD_KEEPALIVE, 1)));
   // The agent has noticed nothing and reading still works, so this closure can only come from the
   // failed write itself.
   EXPECT_EQ(tunnel->waitForClose(WAIT_MS), 1);
   EXPECT_TRUE(waitForDebugLine(L"Tunnel closure completed"));
   EXPECT_EQ(tunnel->getChannelCount(), 0);
   EXPECT_EQ(channel->send("x", 1), -1);
}

// Many channel messages in one write: all of them arrive, including those
// the TLS layer decrypted ahead of the receiver's buffer.
TEST_F(AgentTunnelTest, BurstOfChannelDataArrivesWhole)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   auto channel = createChannel();
   ASSERT_NE(channel, nullptr);

   // 200 chunks of 1000 bytes, 200000 in all before headers. TLS records hold at most 16384 bytes,
   // so one write spans more than twelve of them. Bytes already decrypted inside OpenSSL no longer
   // make the socket readable, so a receiver that only waited on the socket could stall with
   // messages still pending.
   std::string burst;
   std::string expected;
   for (int i = 0; i < 200; i++)
   {
      // The letter changes from chunk to chunk and starts again at 'a' after 26, so a lost or
      // swapped chunk changes the text.
      std::string chunk(1000, static_cast<char>('a' + i % 26));
      OVCP_MESSAGE *msg = CreateRawOVCPMessage(CMD_CHANNEL_DATA, channel->getId(), 0, chunk.data(), chunk.size());
      // The size in the header is in network byte order and covers the whole message, header
      // included, so this copies it exactly as it goes on the wire.
      burst.append(reinterpret_cast<const char *>(msg), ntohl(msg->size));
      MemFree(msg);
      expected += chunk;
   }
   ASSERT_TRUE(agentTunnel->sendBytes(burst.data(), burst.size()));
   std::string received = readChannel(*channel, expected.size());
   EXPECT_EQ(received.size(), expected.size());
   // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 200000
   // characters.
   EXPECT_TRUE(received == expected);
}

// The agent's messages keep a tunnel open; silence longer than the idle
// time closes it.
TEST_F(AgentTunnelTest, KeepAliveAndSilence)
{
   // The tunnel copies this when it is constructed, so it can be put back as soon as the tunnel is
   // open.
   TestTunnel::idleTimeout = 1000;
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   TestTunnel::idleTimeout = 60000;
   // The setup message has been counted already, so the check below works from this number.
   uint32_t before = tunnel->getReceivedMessageCount();
   // Eight gaps of 200 ms make 1600 ms, well past the idle time of 1000, while each gap stays far
   // below it. The tunnel survives only if every message starts the idle time anew.
   for (int i = 0; i < 8; i++)
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_TRUE(agentTunnel->sendMessage(OVCPMessage(CMD_KEEPALIVE, agentTunnel->nextRequestId())));
   }
   EXPECT_EQ(tunnel->waitForClose(0), 0);
   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_BOUND);
   // A send returns before the server side has handled the message, so the last one gets up to 500
   // ms to be counted.
   for (int i = 0; i < 50 && tunnel->getReceivedMessageCount() < before + 8; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   EXPECT_EQ(tunnel->getReceivedMessageCount(), before + 8);

   // Nothing is sent any more, so the idle time runs out after about a second, well within the
   // limit.
   EXPECT_EQ(tunnel->waitForClose(WAIT_MS), 1);
   EXPECT_TRUE(waitForDebugLine(L"Socket poll error (1)"));
   EXPECT_TRUE(waitForDebugLine(L"Tunnel closure completed"));
   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_SHUTDOWN);
}

// The agent's connection drops while data flows and a request waits: the
// channels end, the waiting request fails, and nothing waits for ever.
TEST_F(AgentTunnelTest, TunnelLostMidTransfer)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   auto link = connectThroughChannel();
   link->setCommandTimeout(500); // a request waits for its own time-out, not for ever
   auto channel = createChannel();
   ASSERT_NE(channel, nullptr);
   // Read back before the drop, which proves the channel works and leaves it empty, so that the
   // reader below really has to wait.
   ASSERT_TRUE(agentTunnel->sendChannelData(channel->getId(), "partial", 7));
   ASSERT_EQ(readChannel(*channel, 7), "partial");

   auto command = std::async(std::launch::async,
                             [link]
                             {
                                return link->executeCommand(
                                    L"Test.Hang", StringList(), true, [](ActionCallbackEvent, const void *, void *) {}, nullptr, true);
                             });
   // The drop must come while the command is under way. Without this wait the tunnel could be gone
   // before the request reached the agent.
   ASSERT_TRUE(agent.waitForReceived(CMD_ACTION, WAIT_MS));
   char buffer[16];
   // With no time limit, only the end of the channel can release this read.
   auto reader = std::async(std::launch::async, [&] { return channel->recv(buffer, sizeof(buffer), INFINITE); });

   agentTunnel->drop();
   EXPECT_EQ(tunnel->waitForClose(WAIT_MS), 1);
   ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(WAIT_MS)), std::future_status::ready);
   EXPECT_EQ(reader.get(), 0);
   ASSERT_EQ(command.wait_for(std::chrono::milliseconds(3 * WAIT_MS)), std::future_status::ready);
   // The command may fail in more than one way, by the lost link or by its own 500 ms limit, so
   // only success is ruled out.
   EXPECT_NE(command.get(), static_cast<uint32_t>(ERR_SUCCESS));

   // Everything tried on the lost tunnel from here on must fail at once, including a new channel,
   // although the test still holds both objects.
   EXPECT_EQ(tunnel->getChannelCount(), 0);
   EXPECT_EQ(channel->send("late", 4), -1);
   EXPECT_FALSE(tunnel->sendMessage(OVCPMessage(CMD_KEEPALIVE, 1)));
   EXPECT_EQ(tunnel->createChannel(), nullptr);
   link->disconnect();
}

// The server side ends the tunnel: the agent sees the end, open channels end
// with it, and the tunnel refuses further writes.
TEST_F(AgentTunnelTest, ShutdownClosesTunnelAndChannels)
{
   ASSERT_NO_FATAL_FAILURE(openBoundTunnel());
   auto channel = createChannel();
   ASSERT_NE(channel, nullptr);
   tunnel->shutdown();
   // Refused as soon as shutdown() returns, before the closure has been waited for.
   EXPECT_FALSE(tunnel->sendMessage(OVCPMessage(CMD_KEEPALIVE, 1)));
   EXPECT_TRUE(agentTunnel->waitForEnd(WAIT_MS));
   EXPECT_EQ(tunnel->waitForClose(WAIT_MS), 1);
   char buffer[16];
   EXPECT_EQ(channel->recv(buffer, sizeof(buffer), WAIT_MS), 0);
   EXPECT_EQ(tunnel->getChannelCount(), 0);
   // Either line will do, since the server side can notice the end in more than one way.
   EXPECT_TRUE(waitForDebugLine(L"Tunnel closed by peer") || waitForDebugLine(L"Communication error"));

   // The last reference lets the tunnel go.
   std::weak_ptr<TestTunnel> released = tunnel;
   // The closed channel is still held by this test, so the check below also shows that it does not
   // keep the tunnel alive.
   tunnel.reset();
   // Other threads may hold a reference for a moment longer, so the release gets up to 2 seconds
   // (100 times 20 ms).
   for (int i = 0; i < 100 && !released.expired(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   EXPECT_TRUE(released.expired());
   EXPECT_TRUE(waitForDebugLine(L"Tunnel destroyed"));
}

// A tunnel whose owner let go still serves its agent while its socket is
// watched, and goes once the agent does.
TEST_F(AgentTunnelTest, TunnelLivesWhileItsSocketIsWatched)
{
   ASSERT_NO_FATAL_FAILURE(openTunnel());
   std::weak_ptr<TestTunnel> watched = tunnel;
   // Gives up the test's reference before setup, so the reply below can come only from a tunnel
   // that something else keeps alive.
   tunnel.reset();
   std::unique_ptr<OVCPMessage> reply = agentTunnel->setup(FillSetup);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_FALSE(watched.expired());

   agentTunnel->drop();
   // Watched through the weak pointer for up to 5 seconds (250 times 20 ms). waitForClose would
   // need a strong reference, and that would itself keep the tunnel from going.
   for (int i = 0; i < 250 && !watched.expired(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   EXPECT_TRUE(watched.expired());
}
} // namespace
