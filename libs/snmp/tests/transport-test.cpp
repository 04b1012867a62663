// Transports against real peers: v3 discovery for each method pair, resynchronisation and a new
// engine id, wrong passwords and users, traps and informs, and listener sockets.
#include "snmp-peer.h"
#include "snmp-tool-state.h"
#include "test-responder.h"
#include <ovtime.h>
#include <thread>

namespace
{
const wchar_t *SYS_NAME = L".1.3.6.1.2.1.1.5.0";

// Returns what the agent answered as a narrow string and hands the status back through rc, so a
// test may check either one. The buffer handed to the request is sized in bytes, not in
// characters.
std::string GetSysName(SNMP_Transport *t, uint32_t *rc)
{
   wchar_t name[256] = L"";
   *rc = SnmpGetEx(t, SYS_NAME, nullptr, 0, name, sizeof(name), SG_STRING_RESULT);
   char narrow[256];
   // The names served to these tests are plain ASCII and far shorter than 256 characters, so they
   // convert in any locale and keep their terminator.
   wcstombs(narrow, name, sizeof(narrow));
   return narrow;
}

// Waits (bounded) for the trap receiver to log a line containing every needle.
bool TrapLogged(const std::vector<std::string> &needles)
{
   // The receiver writes its log in its own time, so a successful send does not mean the line is
   // there yet; the log is polled every 50 ms for up to ten seconds.
   int64_t deadline = GetCurrentTimeMs() + 10000;
   while (GetCurrentTimeMs() < deadline)
   {
      // Opened anew and read from the start on each pass, so lines added since the last pass are
      // seen. Lines from earlier notifications are read again too, which is why the needles must
      // include a marker that is unique.
      std::ifstream log(SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_LOG"));
      std::string line;
      while (std::getline(log, line))
      {
         // The needles must all be in one line that starts with NOTIFY|, in whatever order. Parts
         // spread over two lines do not count as a match.
         bool all = line.rfind("NOTIFY|", 0) == 0;
         for (const auto &needle : needles)
            all = all && line.find(needle) != std::string::npos;
         if (all)
            return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return false;
}

// The time in milliseconds sets the marker apart from those already in the log, and the kind sets
// apart markers made within the same millisecond.
std::string Marker(const char *kind)
{
   return std::string("ovtest-") + kind + "-" + std::to_string(GetCurrentTimeMs());
}

// The caller owns the PDU. The trap OID ends in 0.17 so that it also has a v1 form: enterprise
// .1.3.6.1.4.1.99999, generic trap 6, specific trap 17.
SNMP_PDU *Notification(SNMP_Command command, SNMP_Version version, const std::string &marker)
{
   auto *pdu = new SNMP_PDU(command, version, SNMP_ObjectId({1, 3, 6, 1, 4, 1, 99999, 0, 17}), 4242, SnmpNewRequestId());
   auto *v = new SNMP_Variable(SYS_NAME);
   // Widens character by character, which is right for ASCII only; Marker() makes nothing else.
   std::wstring text(marker.begin(), marker.end());
   v->setValueFromString(ASN_OCTET_STRING, text.c_str());
   pdu->bindVariable(v);
   return pdu;
}

// Turns the hex text into octets, two digits at a time: "80001f88" becomes 0x80, 0x00, 0x1f, 0x88.
// An odd last digit is dropped, the ID is cut at 64 octets, and std::stoul throws on a pair that
// does not start with a hex digit.
SNMP_Engine TrapSenderEngine()
{
   std::string hex = SnmpPeer::get().value("ORVANE_TEST_SNMP_TRAP_ENGINE_ID");
   BYTE id[64];
   size_t length = 0;
   for (size_t i = 0; i + 1 < hex.size() && length < sizeof(id); i += 2)
      id[length++] = static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16));
   SNMP_Engine engine(id, length, 0);
   engine.setTime(0);
   return engine;
}
} // namespace

// Holds no state of its own; it only gives the test its pair of methods.
class SnmpUsmPair : public testing::TestWithParam<std::tuple<SNMP_AuthMethod, SNMP_EncryptionMethod>>
{
};

TEST_P(SnmpUsmPair, GetWithDiscovery)
{
   REQUIRE_SNMP_PEER();
   auto [auth, priv] = GetParam();
   auto t = SnmpPeer::get().v3(auth, priv);
   // A new transport must not know an engine yet, or the request below would succeed without any
   // discovery.
   EXPECT_EQ(0u, t->getAuthoritativeEngine().getIdLength());
   uint32_t rc;
   EXPECT_EQ("ovtest-agent", GetSysName(t.get(), &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc) << SnmpAuthMethodToName(auth) << "/" << SnmpPrivMethodToName(priv);
   EXPECT_GT(t->getAuthoritativeEngine().getIdLength(), 0u);
   EXPECT_GT(t->getContextEngine().getIdLength(), 0u);
}

// A selection, not the full product, in which each method named here occurs at least once. MD5
// with AES-192 matters most: a 16-octet digest is too short for a 24-octet key, so the key has to
// be extended, and in the same way as the agent does it.
INSTANTIATE_TEST_SUITE_P(
    AllPairs, SnmpUsmPair,
    testing::Values(std::make_tuple(SNMP_AUTH_NONE, SNMP_ENCRYPT_NONE), std::make_tuple(SNMP_AUTH_MD5, SNMP_ENCRYPT_NONE),
                    std::make_tuple(SNMP_AUTH_MD5, SNMP_ENCRYPT_DES), std::make_tuple(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128),
                    std::make_tuple(SNMP_AUTH_SHA224, SNMP_ENCRYPT_AES_192), std::make_tuple(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_256),
                    std::make_tuple(SNMP_AUTH_SHA384, SNMP_ENCRYPT_DES), std::make_tuple(SNMP_AUTH_SHA512, SNMP_ENCRYPT_AES_256),
                    std::make_tuple(SNMP_AUTH_SHA512, SNMP_ENCRYPT_NONE), std::make_tuple(SNMP_AUTH_MD5, SNMP_ENCRYPT_AES_192)));

TEST(SnmpTransport, ResynchronisesAfterWrongEngineTimeOrId)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().v3(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128);
   uint32_t rc;
   GetSysName(t.get(), &rc);
   ASSERT_EQ(SNMP_ERR_SUCCESS, rc);
   // A copy, so it keeps the agent's real values while the transport's engine is replaced below.
   SNMP_Engine learned = t->getAuthoritativeEngine();

   // Boots and time far off: the agent reports notInTimeWindow, we take its clock and resend.
   SNMP_Engine stale(learned.getId(), learned.getIdLength(), learned.getBoots() + 3);
   // The time window of USM is 150 seconds, so being 100000 seconds ahead is far outside it, even
   // without the wrong boots.
   stale.setTime(learned.getAdjustedTime() + 100000);
   t->setAuthoritativeEngine(stale);
   EXPECT_EQ("ovtest-agent", GetSysName(t.get(), &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
   // The boots are back from the value three too high, so the transport did take over the agent's
   // clock and the request did not just happen to pass.
   EXPECT_EQ(learned.getBoots(), t->getAuthoritativeEngine().getBoots());

   // An engine ID the agent does not have: it reports unknownEngineIDs with its own, and we resend.
   const BYTE wrongId[] = {0x80, 0x00, 0x1f, 0x88, 0x04, 'w', 'r', 'o', 'n', 'g'};
   // Boots and time are arbitrary here, because an agent checks the engine ID before it looks at
   // the clock.
   t->setAuthoritativeEngine(SNMP_Engine(wrongId, sizeof(wrongId), 1, 1));
   EXPECT_EQ("ovtest-agent", GetSysName(t.get(), &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
   EXPECT_TRUE(t->getAuthoritativeEngine().equalsId(learned));
}

namespace
{
// Names of the counters by which a REPORT tells why a request was not served: the first for an
// engine ID that is not the agent's, the second for a context engine that nothing there handles.
// The closing 0 is the instance.
const uint32_t USM_UNKNOWN_ENGINE_IDS[] = {1, 3, 6, 1, 6, 3, 15, 1, 1, 4, 0};
const uint32_t SNMP_UNKNOWN_PDU_HANDLERS[] = {1, 3, 6, 1, 6, 3, 11, 2, 1, 3, 0};

// The reason lies in the name of the single variable; its value of 1 only has to be a valid count.
// The request and message IDs come from the request through v3Answer(), so that the client can
// match the report. The caller owns the result.
SNMP_PDU *Report(const SNMP_PDU &request, const SNMP_Engine &engine, const uint32_t *counter, size_t counterLength)
{
   SNMP_PDU *report = TestResponder::v3Answer(request, SNMP_REPORT, engine);
   auto *v = new SNMP_Variable(counter, counterLength);
   v->setValueFromUInt32(ASN_COUNTER32, 1);
   report->bindVariable(v);
   return report;
}

// An agent that serves sysName.0 as its engine's name and, unlike snmpd,
// serves only requests for its own context engine (others have no handler).
SNMP_PDU *AnswerAsEngine(const SNMP_PDU &request, const SNMP_Engine &own, const wchar_t *name)
{
   // The authoritative engine is checked first, as the context engine means nothing until the
   // request is addressed to this agent. A discovery request, which has no engine ID yet, ends
   // here too and learns the ID from the report.
   if (!request.getAuthoritativeEngine().equalsId(own))
      return Report(request, own, USM_UNKNOWN_ENGINE_IDS, countof(USM_UNKNOWN_ENGINE_IDS));
   if (!SNMP_Engine(request.getContextEngineId(), request.getContextEngineIdLength()).equalsId(own))
      return Report(request, own, SNMP_UNKNOWN_PDU_HANDLERS, countof(SNMP_UNKNOWN_PDU_HANDLERS));
   SNMP_PDU *response = TestResponder::v3Answer(request, SNMP_RESPONSE, own);
   auto *v = new SNMP_Variable(SYS_NAME);
   v->setValueFromString(ASN_OCTET_STRING, name);
   response->bindVariable(v);
   return response;
}
} // namespace

// Needs no outside agent: the responder plays one within the test, since it has to change its
// engine ID between two requests.
TEST(SnmpTransport, FollowsTheAgentToANewEngineId)
{
   const BYTE before[] = {0x80, 0x00, 0x1f, 0x88, 0x04, 'o', 'l', 'd'};
   const BYTE after[] = {0x80, 0x00, 0x1f, 0x88, 0x04, 'r', 'e', 's', 't', 'a', 'r', 't', 'e', 'd'};
   const SNMP_Engine engines[] = {SNMP_Engine(before, sizeof(before)), SNMP_Engine(after, sizeof(after))};
   const wchar_t *names[] = {L"before-restart", L"after-restart"};
   // Atomic because the script reads it on the responder's thread while the test changes it.
   std::atomic<int> current{0};
   // The script holds references to engines, names and current. They are declared before the
   // agent, so its destructor has joined the thread before they go away.
   TestResponder agent([&](const SNMP_PDU &request) { return AnswerAsEngine(request, engines[current], names[current]); });

   auto *user = new SNMP_SecurityContext("tester");
   user->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   auto t = SnmpPeer::get().transport(SNMP_VERSION_3, user, agent.port());
   uint32_t rc;
   EXPECT_EQ("before-restart", GetSysName(t.get(), &rc));
   ASSERT_EQ(SNMP_ERR_SUCCESS, rc);
   EXPECT_TRUE(t->getContextEngine().equalsId(engines[0]));

   // The agent restarts under a new engine ID: authoritative and context engine both follow it.
   current = 1;
   // The same transport still has the old ID in both places. Its request is first refused for the
   // authoritative engine; if only that one were replaced, the next would be refused for the
   // context engine. The new name comes back only when both have changed.
   EXPECT_EQ("after-restart", GetSysName(t.get(), &rc));
   EXPECT_EQ(SNMP_ERR_SUCCESS, rc);
   EXPECT_TRUE(t->getAuthoritativeEngine().equalsId(engines[1]));
   EXPECT_TRUE(t->getContextEngine().equalsId(engines[1]));
}

// The user exists at the agent and only the password differs, so the digest is what fails. The
// name is of no interest, just the status.
TEST(SnmpTransport, WrongPasswordIsReportedAsWrongDigest)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().transport(SNMP_VERSION_3, SnmpPeer::get().user(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_128, "not-the-password"));
   uint32_t rc;
   GetSysName(t.get(), &rc);
   EXPECT_EQ(SNMP_ERR_AUTH_FAILURE, rc);
}

// An agent looks up the user before it checks the digest, so the password plays no part and the
// error must differ from that for a wrong password.
TEST(SnmpTransport, UnknownUserIsReported)
{
   REQUIRE_SNMP_PEER();
   auto *context = new SNMP_SecurityContext("nobody-here", "some-password", SNMP_AUTH_SHA1);
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   auto t = SnmpPeer::get().transport(SNMP_VERSION_3, context);
   uint32_t rc;
   GetSysName(t.get(), &rc);
   EXPECT_EQ(SNMP_ERR_SEC_NAME, rc);
}

TEST(SnmpTransport, PeerFacts)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);
   EXPECT_EQ(InetAddress::LOOPBACK, t->getPeerIpAddress());
   EXPECT_EQ(SnmpPeer::get().agentPort(), t->getPort());
   EXPECT_FALSE(t->isProxyTransport());

   // This transport has no peer yet. Names under .invalid are reserved and never resolve, so the
   // call must fail at the lookup.
   SNMP_UDPTransport unresolved;
   EXPECT_EQ(SNMP_ERR_HOSTNAME, unresolved.createUDPTransport(L"no-such-host.invalid", 161));
}

TEST(SnmpTransport, TrapsAndInformsReachTheReceiver)
{
   REQUIRE_SNMP_PEER();
   const SnmpPeer &peer = SnmpPeer::get();
   // The notifications go to the trap receiver, which has a port of its own apart from the
   // agent's.
   uint16_t port = peer.trapPort();

   std::string v1 = Marker("v1");
   auto t1 = peer.community(SNMP_VERSION_1, "public", port);
   std::unique_ptr<SNMP_PDU> trap1(Notification(SNMP_TRAP, SNMP_VERSION_1, v1));
   EXPECT_EQ(SNMP_ERR_SUCCESS, t1->sendTrap(trap1.get(), 2000, 1));
   // A v1 trap has no trap OID. The receiver shows the generic trap 6 and the specific trap 17
   // into which .99999.0.17 was split.
   EXPECT_TRUE(TrapLogged({"|0|", "community public", "|6.", "17|", v1}));

   std::string v2 = Marker("v2c");
   auto t2 = peer.community(SNMP_VERSION_2C, "public", port);
   std::unique_ptr<SNMP_PDU> trap2(Notification(SNMP_TRAP, SNMP_VERSION_2C, v2));
   EXPECT_EQ(SNMP_ERR_SUCCESS, t2->sendTrap(trap2.get(), 2000, 1));
   // From v2c on, the trap OID travels whole, so it is looked for as one string.
   EXPECT_TRUE(TrapLogged({"TRAP2, SNMP v2c", ".1.3.6.1.4.1.99999.0.17", v2}));

   std::string v2i = Marker("v2c-inform");
   std::unique_ptr<SNMP_PDU> inform2(Notification(SNMP_INFORM_REQUEST, SNMP_VERSION_2C, v2i));
   EXPECT_EQ(SNMP_ERR_SUCCESS, t2->sendTrap(inform2.get(), 2000, 1));
   EXPECT_TRUE(TrapLogged({"INFORM, SNMP v2c", v2i}));

   // A v3 trap comes from its sender's engine; the receiver knows the user under that engine.
   std::string v3 = Marker("v3");
   auto t3 = peer.transport(SNMP_VERSION_3, peer.user(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128), port);
   // Nobody answers a trap, so the engine cannot be discovered from the peer; it has to be set
   // before sending.
   t3->setAuthoritativeEngine(TrapSenderEngine());
   std::unique_ptr<SNMP_PDU> trap3(Notification(SNMP_TRAP, SNMP_VERSION_3, v3));
   EXPECT_EQ(SNMP_ERR_SUCCESS, t3->sendTrap(trap3.get(), 2000, 1));
   EXPECT_TRUE(TrapLogged({"TRAP2, SNMP v3, user u_sha256_aes128", v3}));

   // A v3 inform goes to the receiver's engine, which we discover first.
   std::string v3i = Marker("v3-inform");
   auto t3i = peer.transport(SNMP_VERSION_3, peer.user(SNMP_AUTH_SHA1, SNMP_ENCRYPT_AES_256), port);
   std::unique_ptr<SNMP_PDU> inform3(Notification(SNMP_INFORM_REQUEST, SNMP_VERSION_3, v3i));
   EXPECT_EQ(SNMP_ERR_SUCCESS, t3i->sendTrap(inform3.get(), 2000, 1));
   EXPECT_TRUE(TrapLogged({"INFORM, SNMP v3, user u_sha1_aes256", v3i}));
}

namespace
{
// The listener's view of who may send: the one context the test expects.
SNMP_SecurityContext *s_listenerContext = nullptr;
// Lets a test prove that one datagram asks for its context once. Reads made earlier count as well,
// so it is set to 0 just before the part to be measured.
int s_finderCalls = 0;

// Hands out the test's own object, not a copy, so that object must live for as long as the
// listener may read. A sender that is not IPv4 gets no context.
SNMP_SecurityContext *FindListenerContext(struct sockaddr *sender, socklen_t)
{
   s_finderCalls++;
   return (sender->sa_family == AF_INET) ? s_listenerContext : nullptr;
}

// A UDP socket on a free loopback port, as a trap listener has one.
SOCKET ListenerSocket(uint16_t *port)
{
   SOCKET s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
   SockAddrBuffer sa;
   socklen_t length = sizeof(sa.sa4);
   // Port 0 lets the kernel choose a free port, which getsockname() then reports. From the bind
   // on, the kernel queues what arrives, so a tool may send before the test starts to read.
   InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
   bind(s, &sa.sa, length);
   getsockname(s, &sa.sa, &length);
   *port = ntohs(sa.sa4.sin_port);
   return s;
}

// Runs a net-snmp command line in the background (it may wait for our answer).
std::thread RunTool(const std::string &command)
{
   // Done on the caller's thread, so it is finished before the tool's thread starts.
   UsePrivateSnmpToolState();
   // The command is captured by value because the caller's string may be gone before the thread
   // uses it. The caller must join the thread: destroying a joinable std::thread ends the program.
   // A tool that exits with anything but 0 fails the test from within the thread.
   return std::thread([command] { EXPECT_EQ(0, system((command + " >/dev/null 2>&1").c_str())) << command; });
}

// Reads in slices of 500 ms until a PDU arrives, and goes on after a read that brings none.
// Returns null after about ten seconds; otherwise the caller owns the PDU.
SNMP_PDU *ReadNotification(SNMP_UDPTransport &listener)
{
   int64_t deadline = GetCurrentTimeMs() + 10000;
   while (GetCurrentTimeMs() < deadline)
   {
      SNMP_PDU *pdu = nullptr;
      SockAddrBuffer sender;
      socklen_t senderLength = sizeof(sender);
      if (listener.readMessage(&pdu, 500, &sender.sa, &senderLength, FindListenerContext) > 0 && pdu != nullptr)
         return pdu;
   }
   return nullptr;
}

// An SNMPv2 notification starts with the uptime (0) and the trap OID (1), so the tests find the
// tool's own variable at index 2. A missing variable gives an empty string. Narrowing character by
// character suits ASCII text only.
std::string VariableText(const SNMP_PDU *pdu, size_t index)
{
   const SNMP_Variable *v = pdu->getVariable(index);
   if (v == nullptr)
      return std::string();
   String text = v->getValueAsString();
   return std::string(text.cstr(), text.cstr() + text.length());
}
} // namespace

TEST(SnmpTransport, ListenerSocketDecodesWithTheSendersContext)
{
   uint16_t port;
   SOCKET s = ListenerSocket(&port);
   ASSERT_NE(INVALID_SOCKET, s);
   SNMP_UDPTransport listener(s);
   std::string target = " 127.0.0.1:" + std::to_string(port);

   // v2c inform: decoded, then answered through the same socket to its sender.
   SNMP_SecurityContext community("public");
   s_listenerContext = &community;
   std::thread inform =
       RunTool("snmpinform -m '' -t 5 -r 0 -v2c -c public" + target + " '' .1.3.6.1.4.1.99999.0.1 .1.3.6.1.2.1.1.5.0 s inform-v2c");
   // The tool is still running here: it waits up to five seconds, without a retry, for the answer
   // sent below. Joining it before that answer would only see it time out.
   std::unique_ptr<SNMP_PDU> received(ReadNotification(listener));
   if (received == nullptr)
      inform.join(); // the tool's thread must not outlive a failed test
   ASSERT_NE(nullptr, received);
   EXPECT_EQ(SNMP_INFORM_REQUEST, received->getCommand());
   EXPECT_STREQ("public", received->getCommunity());
   EXPECT_EQ("inform-v2c", VariableText(received.get(), 2));
   // The answer goes out with a copy of the context the finder supplied; the finder's stays its own.
   ASSERT_NE(nullptr, listener.getSecurityContext());
   EXPECT_NE(&community, listener.getSecurityContext());
   EXPECT_STREQ("public", listener.getSecurityContext()->getCommunity());
   // The request ID is how the tool recognises the answer to its inform.
   SNMP_PDU answer(SNMP_RESPONSE, received->getRequestId(), SNMP_VERSION_2C);
   EXPECT_EQ(1, listener.sendMessage(&answer, 1000));
   // The thread expects exit status 0, so this also checks that the tool accepted the answer.
   inform.join();

   // v3 authPriv trap from the sender's engine: only the right user, keys and engine decode it.
   const char *engineHex = "80001f8880aabbccdd01";
   SNMP_SecurityContext user("trapuser", "trap-auth-pass", "trap-priv-pass", SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128);
   user.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   // The same ten octets as engineHex. The two must be changed together, as the keys are localised
   // to this ID and would otherwise not fit the trap.
   const BYTE engineId[] = {0x80, 0x00, 0x1f, 0x88, 0x80, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
   user.setAuthoritativeEngine(SNMP_Engine(engineId, sizeof(engineId), 1, 100));
   s_listenerContext = &user;
   s_finderCalls = 0;
   std::thread trap = RunTool(std::string("snmptrap -m '' -v3 -e 0x") + engineHex +
                              " -l authPriv -u trapuser -a SHA-256 -A trap-auth-pass -x AES -X trap-priv-pass" + target +
                              " '' .1.3.6.1.4.1.99999.0.2 .1.3.6.1.2.1.1.5.0 s trap-v3");
   // Unlike the inform, a trap waits for no answer, so the tool can finish first; its datagram
   // stays queued in the socket until it is read.
   trap.join();
   received.reset(ReadNotification(listener));
   ASSERT_NE(nullptr, received);
   EXPECT_EQ(1, s_finderCalls);
   EXPECT_EQ(SNMP_TRAP, received->getCommand());
   EXPECT_EQ(0u, received->getSecurityErrorCode());
   EXPECT_STREQ("trapuser", received->getUserName());
   // The listener's context has changed with the sender: after the v2c inform it was the one for
   // "public".
   EXPECT_STREQ("trapuser", listener.getSecurityContext()->getUserName());
   EXPECT_EQ("trap-v3", VariableText(received.get(), 2));
   // The context is a local of this test, so the static pointer must not outlast it.
   s_listenerContext = nullptr;
   closesocket(s);
}

// A listener drains its socket with reads that do not wait: nothing waiting
// must answer 0 (not an error, which costs the listener a pause), and a
// waiting trap must be read.
TEST(SnmpTransport, ListenerSocketReadWithoutWaitingTellsNothingWaitingFromAnError)
{
   uint16_t port;
   SOCKET s = ListenerSocket(&port);
   ASSERT_NE(INVALID_SOCKET, s);
   SNMP_UDPTransport listener(s);
   SNMP_SecurityContext community("public");
   s_listenerContext = &community;
   SNMP_PDU *pdu = nullptr;
   SockAddrBuffer sender;
   socklen_t senderLength = sizeof(sender);
   // Nothing has been sent to this port yet, so a read with a time-out of 0 has to return at once
   // with 0 and leave the PDU null.
   EXPECT_EQ(0, listener.readMessage(&pdu, 0, &sender.sa, &senderLength, FindListenerContext));
   EXPECT_EQ(nullptr, pdu);

   SNMP_PDU trap(SNMP_TRAP, SNMP_VERSION_2C, SNMP_ObjectId::parse(L".1.3.6.1.6.3.1.1.5.3"), 100, 1);
   BYTE *bytes = nullptr;
   // encode() allocates the buffer, which is released with MemFree() once the datagram is sent.
   size_t size = trap.encode(&bytes, &community);
   SOCKET out = socket(AF_INET, SOCK_DGRAM, 0);
   SockAddrBuffer target;
   InetAddress::LOOPBACK.fillSockAddr(&target, port);
   ASSERT_EQ(static_cast<ssize_t>(size), sendto(out, bytes, size, 0, &target.sa, sizeof(target.sa4)));
   MemFree(bytes);
   closesocket(out);
   int rc = 0;
   // Without waiting, a read may come before the datagram is delivered, so a 0 is tried again, up
   // to 100 times at 10 ms, about one second. An error ends the loop at once and fails the check
   // after it.
   for (int attempt = 0; (attempt < 100) && (rc == 0); attempt++)
   {
      senderLength = sizeof(sender);
      rc = listener.readMessage(&pdu, 0, &sender.sa, &senderLength, FindListenerContext);
      if (rc == 0)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   ASSERT_GT(rc, 0);
   std::unique_ptr<SNMP_PDU> received(pdu);
   ASSERT_NE(nullptr, received);
   EXPECT_EQ(SNMP_TRAP, received->getCommand());
   EXPECT_STREQ("public", received->getCommunity());
}
