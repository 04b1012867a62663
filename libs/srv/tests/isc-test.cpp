// The inter-server connection against a test peer: error texts, the peer's protocol version,
// encryption, service requests, a peer that is not there, goes away or sends too much, messages
// it sends on its own, and a file sent encrypted.
#include "isc-test-peer.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-isc.h>
#include <ovstring.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace
{
// Keeps the trace lines and the CMD_NOTIFY messages it receives; waits
// shorter than a real server so refusals show quickly.
class RecordingISC : public ISC
{
   // Held for each access to the two lists, since the receiver thread appends to them while the
   // test thread reads; m_changed is signalled after each append so that the waiting methods look
   // again.
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<std::wstring> m_lines;
   std::vector<std::wstring> m_notifications;

 public:
   // The default suits peers that answer. A case that has to sit out an unanswered request passes
   // a smaller limit.
   explicit RecordingISC(uint16_t port, uint32_t commandTimeout = 2000) : ISC(InetAddress::LOOPBACK, port)
   {
      m_commandTimeout = commandTimeout;
   }

   // The receiver thread calls the overrides, so it must end before they go.
   ~RecordingISC() override
   {
      // The connection has to end before the join, which waits for the receiver thread to finish
      // and would otherwise wait on a thread that still has a connection to read.
      disconnect();
      if (m_receiverThread != INVALID_THREAD_HANDLE)
         ThreadJoin(m_receiverThread);
      // Marks the thread as already joined, because a thread can be joined only once.
      m_receiverThread = INVALID_THREAD_HANDLE;
   }

   void printMessage(const wchar_t *format, ...) override
   {
      StringBuffer text;
      va_list args;
      va_start(args, format);
      text.appendFormattedStringV(format, args);
      va_end(args);
      // Taken only after the text is formatted, so the lock covers the append and nothing slower.
      std::lock_guard<std::mutex> guard(m_lock);
      m_lines.emplace_back(text.cstr());
      m_changed.notify_all();
   }

   // Claims CMD_NOTIFY by returning true and declines everything else, which leaves other
   // messages, such as a CMD_REQUEST_COMPLETED, to the queue that waitForRCC reads. The text is
   // copied into a string, so nothing here points into the message after the return.
   bool onMessage(OVCPMessage *msg) override
   {
      if (msg->getCode() != CMD_NOTIFY)
         return false;
      wchar_t text[64];
      std::lock_guard<std::mutex> guard(m_lock);
      m_notifications.emplace_back(msg->getFieldAsString(VID_MESSAGE, text, 64));
      m_changed.notify_all();
      return true;
   }

   // Compares whole lines, so the expected text must be exact. The condition is checked before the
   // first wait, so a line printed before the call counts too; false means five seconds went by
   // without it.
   bool waitForLine(const std::wstring &line)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      return m_changed.wait_for(guard, std::chrono::seconds(5),
                                [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
   }

   // Returns a copy of what has arrived even when the wait ran out. A comparison with the expected
   // list then shows which notifications are missing, and one too many shows up as well.
   std::vector<std::wstring> waitForNotifications(size_t count)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_changed.wait_for(guard, std::chrono::seconds(5), [&] { return m_notifications.size() >= count; });
      return m_notifications;
   }

   int protocolVersion() const { return m_protocolVersion; }
};

size_t CountOf(const std::vector<uint16_t> &codes, uint16_t code)
{
   return std::count(codes.begin(), codes.end(), code);
}

class ISCTest : public testing::Test
{
 protected:
   // One key pair serves the whole suite, because generating RSA keys for each test would be slow.
   // Tests that pass nullptr to connect instead stand for a caller without a key.
   static inline EVP_PKEY *s_serverKey = nullptr;

   static void SetUpTestSuite() { s_serverKey = RSAGenerateKey(2048); }
   static void TearDownTestSuite() { RSAFree(s_serverKey); }
};
}

TEST(ISCErrors, TextOfEachCode)
{
   // Besides known codes the list holds 19, directly after the known 18, and the largest 32-bit
   // value: both must give the fallback text rather than index past the known ones.
   const std::pair<uint32_t, const wchar_t *> cases[] = {
      {0, L"Success"},
      {1, L"Unknown service"},
      {4, L"Encryption required"},
      {9, L"Invalid or incompatible OVCP version"},
      {11, L"Command or function not implemented"},
      {18, L"Failed to post event"},
      {19, L"Unknown error code"},
      {0xFFFFFFFF, L"Unknown error code"},
   };
   for (const auto &[code, text] : cases)
      EXPECT_STREQ(ISCErrorCodeToText(code), text) << code;
}

TEST_F(ISCTest, ConnectsToServiceKeepsAliveAndConnectsAgainAfterDisconnect)
{
   ISCTestPeer peer;
   RecordingISC isc(peer.port());

   ASSERT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false), ISC_ERR_SUCCESS);
   EXPECT_EQ(isc.nop(), ISC_ERR_SUCCESS);
   // A second connect is refused, and the nop after it shows that the refusal left the working
   // session alone.
   EXPECT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false), ISC_ERR_ALREADY_CONNECTED);
   EXPECT_EQ(isc.nop(), ISC_ERR_SUCCESS);
   // The first three codes come from connect: version query, a keep-alive that tries the channel,
   // then the service request. The last two are the nop calls. The refused connect in between adds
   // nothing, so it failed before sending.
   EXPECT_EQ(peer.receivedCodes(), (std::vector<uint16_t>{CMD_GET_OVCP_CAPS, CMD_KEEPALIVE, CMD_ISC_CONNECT_TO_SERVICE, CMD_KEEPALIVE,
                                                          CMD_KEEPALIVE}));
   EXPECT_FALSE(peer.keysExchanged());

   // After a disconnect nop fails, yet the same object can connect again; the peer takes the new
   // connection once the old one has ended.
   isc.disconnect();
   EXPECT_EQ(isc.nop(), ISC_ERR_CONNECTION_BROKEN);
   ASSERT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false), ISC_ERR_SUCCESS);
   EXPECT_EQ(isc.nop(), ISC_ERR_SUCCESS);
}

TEST_F(ISCTest, PeerProtocolVersionDecidesWhetherToGoOn)
{
   struct Case
   {
      int version;
      uint32_t rcc;
   };
   // 5 and 4 are accepted, 6 and 7 are not, so an older version passes while a newer one stops the
   // connection.
   const Case cases[] = {{5, ISC_ERR_SUCCESS}, {4, ISC_ERR_SUCCESS}, {6, ISC_ERR_INVALID_OVCP_VERSION}, {7, ISC_ERR_INVALID_OVCP_VERSION}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.version);
      ISCTestPeerBehaviour behaviour;
      behaviour.version = c.version;
      ISCTestPeer peer(behaviour);
      RecordingISC isc(peer.port());
      EXPECT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, s_serverKey, false), c.rcc);
      // Holds for refused versions as well: the number is stored before it is judged, and the
      // printed line below needs it.
      EXPECT_EQ(isc.protocolVersion(), c.version);
      if (c.rcc == ISC_ERR_SUCCESS)
      {
         // A key was passed but encryption not required, so an accepted version is enough for the
         // exchange to take place.
         EXPECT_TRUE(peer.keysExchanged());
      }
      else
      {
         EXPECT_TRUE(isc.waitForLine(L"ISC peer 127.0.0.1 uses incompatible OVCP version " + std::to_wstring(c.version)));
      }
   }
}

TEST_F(ISCTest, EncryptionAsKeyCallerAndPeerAllowOrDemand)
{
   struct Case
   {
      const char *name;
      // A plain function pointer is enough because the lambdas in the table capture nothing.
      void (*tweakPeer)(ISCTestPeerBehaviour &);
      bool withKey;
      bool require;
      uint32_t rcc;
      bool encrypted;
      // Tells how far connect got. The keep-alive follows the encryption step, so 0 means that
      // step already ended the attempt, while 1 with an error means the peer's answer to the
      // keep-alive did.
      size_t keepAlives;
      const wchar_t *line;
   };
   const wchar_t *noChannel = L"Cannot setup encrypted channel with ISC peer 127.0.0.1";
   // The key, the caller's demand and the peer's demand are combined. For example, with no key and
   // a demanding peer, the plain keep-alive is answered 4, no encrypted channel can follow, and
   // connect returns that code after one keep-alive. If the peer ignores key requests, a caller
   // that merely offered encryption goes on in plain, but one that required it gets the timeout.
   const Case cases[] = {
      {"offered and taken", [](ISCTestPeerBehaviour &) {}, true, false, ISC_ERR_SUCCESS, true, 1, nullptr},
      {"demanded by the peer, key at hand", [](ISCTestPeerBehaviour &b) { b.demandEncryption = true; }, true, false, ISC_ERR_SUCCESS, true, 1, nullptr},
      {"demanded by the peer, no key", [](ISCTestPeerBehaviour &b) { b.demandEncryption = true; }, false, false, ISC_ERR_ENCRYPTION_REQUIRED, false, 1, noChannel},
      {"required, no key", [](ISCTestPeerBehaviour &) {}, false, true, ISC_ERR_ENCRYPTION_REQUIRED, false, 0, noChannel},
      {"required, refused by the peer", [](ISCTestPeerBehaviour &b) { b.exchangeKeys = false; }, true, true, ISC_ERR_REQUEST_TIMEOUT, false, 0, noChannel},
      {"offered, refused by the peer", [](ISCTestPeerBehaviour &b) { b.exchangeKeys = false; }, true, false, ISC_ERR_SUCCESS, false, 1, nullptr},
      {"demanded even when encrypted", [](ISCTestPeerBehaviour &b) { b.demandEncryptionAlways = true; }, true, false, ISC_ERR_ENCRYPTION_REQUIRED, true, 1,
       L"Communication with ISC peer 127.0.0.1 failed (Encryption required)"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ISCTestPeerBehaviour behaviour;
      c.tweakPeer(behaviour);
      ISCTestPeer peer(behaviour);
      // The cases with exchangeKeys false wait until the limit runs out, so 500 replaces the
      // default of 2000.
      RecordingISC isc(peer.port(), 500);
      EXPECT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, c.withKey ? s_serverKey : nullptr, c.require), c.rcc);
      // Checked apart from the result code: in the last case the exchange succeeds and connect
      // fails all the same.
      EXPECT_EQ(peer.keysExchanged(), c.encrypted);
      std::vector<uint16_t> codes = peer.receivedCodes();
      EXPECT_EQ(CountOf(codes, CMD_KEEPALIVE), c.keepAlives);
      // The service request goes out only when everything before it has succeeded, so a failed
      // attempt must not show one.
      EXPECT_EQ(CountOf(codes, CMD_ISC_CONNECT_TO_SERVICE), (c.rcc == ISC_ERR_SUCCESS) ? 1u : 0u);
      if (c.line != nullptr)
      {
         EXPECT_TRUE(isc.waitForLine(c.line));
      }
   }
}

TEST_F(ISCTest, ServiceRequestAcceptedOrRefused)
{
   struct Case
   {
      uint32_t service;
      uint32_t rcc;
   };
   // The peer offers service 1 by default and lists 2 as disabled; 9 is in neither set and so is
   // unknown to it.
   const Case cases[] = {{1, ISC_ERR_SUCCESS}, {2, ISC_ERR_SERVICE_DISABLED}, {9, ISC_ERR_UNKNOWN_SERVICE}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.service);
      ISCTestPeerBehaviour behaviour;
      behaviour.disabledServices = {2};
      ISCTestPeer peer(behaviour);
      RecordingISC isc(peer.port());
      EXPECT_EQ(isc.connect(c.service, s_serverKey, true), c.rcc);
      // A refused service leaves no half-open connection behind: the next nop reports it as
      // broken.
      EXPECT_EQ(isc.nop(), (c.rcc == ISC_ERR_SUCCESS) ? ISC_ERR_SUCCESS : ISC_ERR_CONNECTION_BROKEN);
   }
}

TEST_F(ISCTest, NobodyListening)
{
   // Binding to port 0 lets the system pick a free port, which getsockname reads back. The socket
   // never listens and is closed before the connect, so the attempt is refused.
   SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(sa);
   ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)), 0);
   ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&sa), &length), 0);
   closesocket(s);

   RecordingISC isc(ntohs(sa.sin_port));
   EXPECT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false), ISC_ERR_CONNECT_FAILED);
   EXPECT_TRUE(isc.waitForLine(L"Cannot establish connection with ISC peer 127.0.0.1"));
}

TEST_F(ISCTest, PeerGoneMidRequestFailsTheRequestAndEndsTheConnection)
{
   ISCTestPeerBehaviour behaviour;
   // The peer closes the connection when CMD_NOTIFY arrives. That code plays no part in connect,
   // so the setup goes through and only the request below is hit.
   behaviour.dropOnCommand = CMD_NOTIFY;
   ISCTestPeer peer(behaviour);
   RecordingISC isc(peer.port());
   ASSERT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, s_serverKey, false), ISC_ERR_SUCCESS);

   OVCPMessage request(CMD_NOTIFY, 0);
   ASSERT_TRUE(isc.sendMessage(&request));
   // The waiting caller sees a timeout, not a broken connection; the loss itself is reported by
   // the receiver thread's line and by later calls.
   EXPECT_EQ(isc.waitForRCC(request.getId(), 1000), ISC_ERR_REQUEST_TIMEOUT);
   // Also a synchronisation point: the receiver thread has noticed the closed socket by then, and
   // the checks that follow depend on it.
   EXPECT_TRUE(isc.waitForLine(L"ISC::ReceiverThread(): message read error (connection closed)"));
   EXPECT_EQ(isc.nop(), ISC_ERR_CONNECTION_BROKEN);
   EXPECT_FALSE(isc.sendMessage(&request));

   EXPECT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, s_serverKey, false), ISC_ERR_SUCCESS);
}

TEST_F(ISCTest, MessagesThePeerSendsOnItsOwnGoToOnMessageOrTheWaitQueue)
{
   ISCTestPeer peer;
   RecordingISC isc(peer.port());
   ASSERT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, s_serverKey, false), ISC_ERR_SUCCESS);
   // The peer encrypts what it pushes only after a key exchange, so this makes sure the messages
   // below arrive over the encrypted path.
   ASSERT_TRUE(peer.keysExchanged());

   for (const wchar_t *text : {L"first", L"second"})
   {
      OVCPMessage notification(CMD_NOTIFY, 0);
      notification.setField(VID_MESSAGE, text);
      ASSERT_TRUE(peer.push(notification));
   }
   // No request here used id 77. The message is declined by onMessage and has to stay queued until
   // waitForRCC asks for that id, even if it came in earlier.
   OVCPMessage completion(CMD_REQUEST_COMPLETED, 77);
   completion.setField(VID_RCC, static_cast<uint32_t>(ISC_ERR_OBJECT_NOT_FOUND));
   ASSERT_TRUE(peer.push(completion));

   EXPECT_EQ(isc.waitForNotifications(2), (std::vector<std::wstring>{L"first", L"second"}));
   EXPECT_EQ(isc.waitForRCC(77, 2000), ISC_ERR_OBJECT_NOT_FOUND);
   // Nothing carries id 78, so the wait must run out rather than pick up another message.
   EXPECT_EQ(isc.waitForRCC(78, 200), ISC_ERR_REQUEST_TIMEOUT);
}

// A message larger than the receiver takes leaves the stream unreadable: the
// connection must end rather than the receiver retrying forever.
TEST_F(ISCTest, OversizedMessageEndsTheConnection)
{
   ISCTestPeer peer;
   RecordingISC isc(peer.port());
   // No key is passed, so the receiver reads the raw bytes pushed below as a message header.
   ASSERT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false), ISC_ERR_SUCCESS);

   // The header claims 1 << 20 = 1,048,576 bytes but no body follows, so the error has to come
   // from the declared size alone. Multi-byte fields go out in network byte order.
   OVCP_MESSAGE header = {htons(CMD_NOTIFY), 0, htonl(1 << 20), 0, 0};
   ASSERT_TRUE(peer.pushRaw(&header, sizeof(header)));
   EXPECT_TRUE(isc.waitForLine(L"ISC::ReceiverThread(): message read error (message too large)"));
   EXPECT_EQ(isc.nop(), ISC_ERR_CONNECTION_BROKEN);
}

TEST_F(ISCTest, SendsFileOverEncryptedConnection)
{
   std::string path = testing::TempDir() + "isc-send-file.bin";
   std::string content;
   // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, zero bytes and line
   // ends included, so text handling or a stop at a zero byte would change the content.
   for (int i = 0; i < 100000; i++)
      content.push_back(static_cast<char>(i * 7));
   // The temporary stream is destroyed at the end of this statement, which flushes and closes the
   // file before sendFile opens it.
   std::ofstream(path, std::ios::binary) << content;

   ISCTestPeer peer;
   RecordingISC isc(peer.port());
   ASSERT_EQ(isc.connect(ISC_SERVICE_EVENT_FORWARDER, s_serverKey, true), ISC_ERR_SUCCESS);
   EXPECT_TRUE(isc.sendFile(5, std::wstring(path.begin(), path.end()).c_str()));
   // An empty string is returned if the last chunk does not come within five seconds, so a stalled
   // transfer fails here as well.
   EXPECT_EQ(peer.waitForFile(5000), content);
   remove(path.c_str());
}
