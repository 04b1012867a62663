// A management client as the server's client port sees one, for the session
// tests and the session benchmark: a socket speaking the message protocol,
// encrypted once it asked for it, that can also write raw bytes (half
// frames, garbage) to test the server's reading.
//
// Reading happens inside the waits, on the caller's thread: every message
// read is filed as a reply when its request id is one this client gave out
// (newRequestId), else as unsolicited (keep-alives, notifications, pushes),
// so a wait for one never loses the other. A driver that watches many
// clients' sockets itself calls readArrived when one is readable and takes
// what came with takeReply and takeUnsolicited.
//
// Thread-safety: one thread reads (waits, readArrived, takes) at a time;
// sends may come from any thread, each frame whole.
#pragma once

#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovsocket.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

class OVCPEncryptionContext;

class OVCPTestClient
{
 public:
   // What the RCC helpers return when no reply came or the client's own
   // part failed (never a result code the server sends).
   static constexpr uint32_t NO_REPLY = UINT32_MAX;
   static constexpr uint32_t REPLY_WAIT_MS = 10000;

   OVCPTestClient() = default;
   ~OVCPTestClient();
   OVCPTestClient(const OVCPTestClient &) = delete;
   OVCPTestClient &operator=(const OVCPTestClient &) = delete;

   // IPv4 or IPv6, by the address's family.
   bool connect(const InetAddress &address, uint16_t port, uint32_t timeoutMs = 5000);
   // Takes over a socket connected to the server, for a test that chose
   // the address the connection comes from.
   void adopt(SOCKET s);
   void close();
   // Open, and not seen closed by the server.
   bool isConnected() const { return (m_socket != INVALID_SOCKET) && !m_peerClosed; }
   SOCKET socket() const { return m_socket; }
   bool isEncrypted() const { return m_sendContext != nullptr; }
   // Why the last read gave no message.
   MessageReceiverResult lastResult() const { return m_lastResult; }

   uint32_t newRequestId() { return ++m_lastRequestId; }

   // --- sending
   // Encrypted once the key exchange is done.
   bool send(const OVCPMessage &msg);
   bool sendRaw(const void *data, size_t size);
   // A frame as it was built (compressed, say), encrypted once the key
   // exchange is done.
   bool sendFrame(const OVCP_MESSAGE *frame);
   // Gives the message a new request id, sends it and waits for the first
   // message with that id.
   std::unique_ptr<OVCPMessage> request(OVCPMessage *msg, uint32_t timeoutMs = REPLY_WAIT_MS);
   // VID_RCC of the reply to a request of that code without fields.
   uint32_t requestRcc(uint16_t code, uint32_t timeoutMs = REPLY_WAIT_MS);

   // The client's half of the key exchange the server leads:
   // CMD_REQUEST_ENCRYPTION, the server's key request, CMD_SESSION_KEY;
   // from then on both directions are encrypted. The server's result code,
   // or NO_REPLY.
   uint32_t startEncryption(bool useX509KeyFormat = false, uint32_t timeoutMs = REPLY_WAIT_MS);

   // --- waiting, each bounded; null when the time ran out or the
   // connection ended
   // The next message with that request id (records, then the reply).
   std::unique_ptr<OVCPMessage> waitForReply(uint32_t requestId, uint32_t timeoutMs = REPLY_WAIT_MS);
   std::unique_ptr<OVCPMessage> waitForUnsolicited(uint32_t timeoutMs);
   // The first unsolicited message of that code; others stay queued.
   std::unique_ptr<OVCPMessage> waitForUnsolicited(uint16_t code, uint32_t timeoutMs);
   // True when the server closed the connection (or broke it) in time.
   bool waitForClose(uint32_t timeoutMs = REPLY_WAIT_MS);

   // --- for drivers that poll the socket themselves
   // Files every message that can be read without waiting; false when the
   // connection ended.
   bool readArrived();
   // The same for at most that many messages, so that a driver reading a
   // fast stream takes what came before more piles up; the count filed
   // (that many: more may be ready, also in the receiver's buffer, where
   // the socket's readiness does not show it).
   size_t readSome(size_t most);
   std::unique_ptr<OVCPMessage> takeReply(uint32_t requestId);
   std::unique_ptr<OVCPMessage> takeUnsolicited(uint16_t code = 0);
   size_t unsolicitedCount() const { return m_unsolicited.size(); }
   // Replies read and not taken yet: a caller that waits for each reply in
   // turn sees none left over while they arrive in request order.
   size_t replyCount() const { return m_replies.size(); }

 private:
   // Reads and files one message within the time; false when none came.
   bool readOne(uint32_t timeoutMs);
   void file(OVCPMessage *msg);
   template <typename Take> std::unique_ptr<OVCPMessage> waitFor(Take take, uint32_t timeoutMs);

   SOCKET m_socket = INVALID_SOCKET;
   bool m_peerClosed = false;
   std::unique_ptr<SocketMessageReceiver> m_receiver;
   std::shared_ptr<OVCPEncryptionContext> m_sendContext;
   Mutex m_sendLock;
   uint32_t m_lastRequestId = 0;
   MessageReceiverResult m_lastResult = MSGRECV_SUCCESS;
   std::map<uint32_t, std::deque<std::unique_ptr<OVCPMessage>>> m_replies;
   std::deque<std::unique_ptr<OVCPMessage>> m_unsolicited;
};
