// Inter-server event forwarding: the listener on a free port of this host,
// met by a bare peer of ours (requests in every session state, peers not
// allowed, a run of failed accepts while the process is out of
// descriptors), and the "isc" driver forwarding to it over this host's end
// of a veth pair of the test's own (the driver refuses loopback), the
// posted event read back from the event queue.
#include "core-db-environment.h"
#include "log-capture.h"
#include "wait-until.h"
#include "event-forwarder.h"
#include "isc-listener.h"
#include "lookup-tree.h"
#include "network-namespace.h"
#include "socket-table.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-templates.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovsocket.h>
#include <ovsrv-isc.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t TEST_EVENT = 100561;
constexpr int64_t CLOSED = -1;

// One TCP connection to the listener that sends requests as they stand and
// reads the replies.
class BarePeer
{
   SOCKET m_socket;
   std::unique_ptr<SocketMessageReceiver> m_receiver;
   uint32_t m_nextId = 1;

 public:
   explicit BarePeer(uint16_t port) : m_socket(socket(AF_INET, SOCK_STREAM, 0))
   {
      struct sockaddr_in sa = {};
      sa.sin_family = AF_INET;
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      sa.sin_port = htons(port);
      EXPECT_EQ(connect(m_socket, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)), 0);
      m_receiver = std::make_unique<SocketMessageReceiver>(m_socket, 4096, 262144);
   }
   ~BarePeer() { closesocket(m_socket); }

   // VID_RCC of the reply, CLOSED when the listener ended the connection.
   int64_t request(OVCPMessage *msg)
   {
      msg->setId(m_nextId++);
      OVCP_MESSAGE *raw = msg->serialize(false);
      bool sent = SendOVCPMessage(m_socket, raw, nullptr, nullptr, 5000);
      MemFree(raw);
      if (!sent)
         return CLOSED;
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> reply(m_receiver->readMessage(10000, &result));
      if (reply == nullptr)
         return CLOSED;
      EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED);
      EXPECT_EQ(reply->getId(), msg->getId());
      return reply->getFieldAsUInt32(VID_RCC);
   }
};

OVCPMessage ConnectRequest(uint32_t service)
{
   OVCPMessage msg(CMD_ISC_CONNECT_TO_SERVICE, 0, 5);
   msg.setField(VID_SERVICE_ID, service);
   return msg;
}

OVCPMessage ForwardRequest(const wchar_t *address)
{
   OVCPMessage msg(CMD_FORWARD_EVENT, 0, 5);
   msg.setField(VID_IP_ADDRESS, InetAddress::parse(address));
   msg.setField(VID_EVENT_NAME, L"TEST_EVENT_100561");
   msg.setField(VID_TAGS, L"red,blue");
   msg.setField(VID_NUM_ARGS, static_cast<int16_t>(2));
   msg.setField(0x8000, L"one");
   msg.setField(VID_LIST_BASE, L"alpha");
   msg.setField(0x8001, L"two");
   msg.setField(VID_LIST_BASE + 1, L"");
   return msg;
}

OVCPMessage Bare(uint16_t code)
{
   return OVCPMessage(code, 0, 5);
}

class IscForwardingTest : public testing::Test
{
 protected:
   static uint16_t s_port;
   static std::shared_ptr<Node> s_node;

   static void SetUpTestSuite()
   {
      if (s_port != 0)
         return;
      DefineEventTemplates({TEST_EVENT});
      s_node = Insert(std::make_shared<Node>(L"remote-source", Address(L"10.56.0.7"), 0));
      ASSERT_TRUE(StartISCListenerOnPort(0, &s_port));
   }

   void SetUp() override
   {
      DrainEventQueue();
      ConfigWriteStr(L"ISC.AllowedPeers", L"192.0.2.200, 127.0.0.1", true);
      ConfigWriteStr(L"Events.ReceiveForwardedEvents", L"1", true);
   }

   static void DrainEventQueue()
   {
      for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
         delete event;
   }

   // The event the listener posted, checked as the request above built it.
   static void ExpectForwardedEvent()
   {
      std::unique_ptr<Event> event(g_eventQueue.getOrBlock(10000));
      ASSERT_NE(event, nullptr);
      EXPECT_EQ(event->getCode(), TEST_EVENT);
      EXPECT_EQ(event->getSourceId(), s_node->getId());
      EXPECT_EQ(event->getOrigin(), EventOrigin::REMOTE_SERVER);
      EXPECT_EQ(event->getTags().count(L"red"), 1u);
      EXPECT_EQ(event->getTags().count(L"blue"), 1u);
      const EventParameters &parameters = event->getParameters();
      ASSERT_EQ(parameters.size(), 2);
      EXPECT_STREQ(parameters.getName(0), L"alpha");
      EXPECT_STREQ(parameters.getValue(0), L"one");
      EXPECT_STREQ(parameters.getName(1), L"");
      EXPECT_STREQ(parameters.getValue(1), L"two");
   }
};

uint16_t IscForwardingTest::s_port = 0;
std::shared_ptr<Node> IscForwardingTest::s_node;
} // namespace

TEST_F(IscForwardingTest, SessionAnswersEachRequestByItsState)
{
   struct Step
   {
      OVCPMessage request;
      int64_t rcc;
   };
   struct
   {
      const char *name;
      bool receiveEvents;
      std::vector<Step> steps;
   } cases[] = {
       {"forward before connect", true, {{ForwardRequest(L"10.56.0.7"), ISC_ERR_REQUEST_OUT_OF_STATE}, {Bare(CMD_KEEPALIVE), 0}}},
       {"reception off", false, {{ConnectRequest(1), ISC_ERR_SERVICE_DISABLED}, {Bare(CMD_KEEPALIVE), 0}}},
       {"unknown service", true, {{ConnectRequest(9), ISC_ERR_UNKNOWN_SERVICE}}},
       {"connected",
        true,
        {{ConnectRequest(1), ISC_ERR_SUCCESS},
         {ForwardRequest(L"10.56.0.99"), ISC_ERR_OBJECT_NOT_FOUND},
         {Bare(CMD_GET_OBJECTS), ISC_ERR_NOT_IMPLEMENTED},
         {ForwardRequest(L"10.56.0.7"), ISC_ERR_SUCCESS}}},
   };
   for (auto &c : cases)
   {
      ConfigWriteStr(L"Events.ReceiveForwardedEvents", c.receiveEvents ? L"1" : L"0", true);
      BarePeer peer(s_port);
      for (Step &step : c.steps)
         EXPECT_EQ(peer.request(&step.request), step.rcc) << c.name;
   }
   ExpectForwardedEvent();
   EXPECT_EQ(g_eventQueue.get(), nullptr);
}

TEST_F(IscForwardingTest, PeerNotAllowedIsClosedUnanswered)
{
   for (const wchar_t *allowed : {L"", L"192.0.2.200", L"127.0.0.2"})
   {
      ConfigWriteStr(L"ISC.AllowedPeers", allowed, true);
      BarePeer peer(s_port);
      OVCPMessage keepAlive = Bare(CMD_KEEPALIVE);
      EXPECT_EQ(peer.request(&keepAlive), CLOSED) << WideToUTF8(allowed);
   }
}

namespace
{
constexpr int FAILURES_BEFORE_THE_WARNING = 1000;
std::atomic<int> s_acceptErrorPauses{0};
struct rlimit s_descriptorLimits;

// The pause after the failure that writes the warning gives the process its
// descriptors back, so the next accept takes the waiting connection.
void CountAcceptErrorPause(uint32_t)
{
   if (++s_acceptErrorPauses == FAILURES_BEFORE_THE_WARNING + 1)
      setrlimit(RLIMIT_NOFILE, &s_descriptorLimits);
}

// The listener's accepted connections whose descriptor is still open: the
// kernel lists a socket nobody holds any more with inode 0.
int HeldServerSockets(uint16_t port)
{
   int held = 0;
   for (const SocketTableRow &row : ReadSocketTable("/proc/net/tcp"))
      held += ((row.localPort == port) && (row.state != SOCKET_STATE_LISTEN) && (row.inode != 0)) ? 1 : 0;
   return held;
}
} // namespace

// A process out of descriptors fails every accept while a connection waits.
TEST_F(IscForwardingTest, TheFailedAcceptAfterAThousandInARowWritesOnlyTheWarning)
{
   LogCapture log(3);
   // A session of an earlier test that closes its socket once the limit is
   // down would free a descriptor for the waiting connection mid-run.
   ASSERT_TRUE(WaitUntil([] { return HeldServerSockets(s_port) == 0; }, 30000)) << "earlier sessions still hold their sockets";
   SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
   ASSERT_NE(client, INVALID_SOCKET);
   ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &s_descriptorLimits), 0);
   int lowestFree = dup(0);
   close(lowestFree);
   struct rlimit exhausted = s_descriptorLimits;
   exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
   SetISCAcceptErrorPause(CountAcceptErrorPause);
   ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
   struct sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   sa.sin_port = htons(s_port);
   EXPECT_EQ(connect(client, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)), 0) << "the kernel completes it in the backlog";

   EXPECT_TRUE(WaitUntil([&log] { return log.contains(L"New ISC connection from 127.0.0.1"); }, 30000)) << log.dump();
   setrlimit(RLIMIT_NOFILE, &s_descriptorLimits);
   SetISCAcceptErrorPause(nullptr);
   closesocket(client);
   EXPECT_EQ(s_acceptErrorPauses, FAILURES_BEFORE_THE_WARNING + 1);
   EXPECT_EQ(log.messagesStartingWith(L"E [isc] Unable to accept incoming ISC connection").size(),
             static_cast<size_t>(FAILURES_BEFORE_THE_WARNING));
   EXPECT_EQ(log.messagesStartingWith(L"W [isc] Too many consecutive errors on accept() call in ISC listener").size(), 1u);
}

TEST_F(IscForwardingTest, DriverForwardsToAnotherServer)
{
   NetworkNamespace own("ovisc", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress local = own.hostEnd();
   ConfigWriteStr(L"ISC.AllowedPeers", local.toString(), true);

   json_t *configuration = json_pack("{ss}", "hostname", WideToUTF8(local.toString().cstr()).c_str());
   std::unique_ptr<EventForwarderDriver> driver(CreateIscEventForwarderDriver(configuration, s_port));
   json_decref(configuration);
   ASSERT_NE(driver, nullptr);

   Event event;
   event.initFromTemplate(*FindEventTemplateByCode(TEST_EVENT), 77);
   event.addParameter(L"alpha", L"one");
   event.addParameter(L"", L"two");
   event.addTags(L"red,blue");
   EXPECT_TRUE(driver->forward(&event, L"", s_node));
   ExpectForwardedEvent();

   // Without a node as source the receiver cannot place the event.
   EXPECT_FALSE(driver->forward(&event, L"", nullptr));
   ConfigWriteStr(L"Events.ReceiveForwardedEvents", L"0", true);
   EXPECT_FALSE(driver->forward(&event, L"", s_node));
   EXPECT_EQ(g_eventQueue.get(), nullptr);
}

TEST_F(IscForwardingTest, DriverRefusesUnusableHostsAndConfigurations)
{
   for (const char *text : {R"({"hostname":"127.0.0.1"})", R"({"hostname":"224.0.0.1"})", R"({"hostname":"169.254.3.3"})",
                            R"({"hostname":"no-such-host.invalid"})"})
   {
      json_t *configuration = json_loads(text, 0, nullptr);
      std::unique_ptr<EventForwarderDriver> driver(CreateIscEventForwarderDriver(configuration, s_port));
      json_decref(configuration);
      ASSERT_NE(driver, nullptr) << text;
      Event event;
      EXPECT_FALSE(driver->forward(&event, L"", s_node)) << text;
   }
   for (const char *text : {"{}", R"({"hostname":""})", R"({"hostname":5})"})
   {
      json_t *configuration = json_loads(text, 0, nullptr);
      EXPECT_EQ(CreateIscEventForwarderDriver(configuration, s_port), nullptr) << text;
      json_decref(configuration);
   }
   EXPECT_EQ(g_eventQueue.get(), nullptr);
}
