// A session as the listener runs it, on a real loopback connection: one that
// sends no request, or only part of one, within the idle time-out is told
// why and closed; one that keeps asking is kept.
#include "../local-admin.h"

#include <loopback-socket.h>

#include <gtest/gtest.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
// Guards against a hang only.
constexpr uint32_t REPLY_WAIT_MS = 30000;

// The server's end of the connection is served on a thread of its own.
class ServedSession
{
   LoopbackPair m_pair;
   SocketMessageReceiver m_receiver{m_pair.client, 4096, 65536};
   std::thread m_thread;
   std::atomic<bool> m_ended{false};
   uint32_t m_requestId = 1;

 public:
   explicit ServedSession(uint32_t idleTimeoutMs)
   {
      SOCKET server = m_pair.server;
      m_pair.server = -1; // the session closes it
      m_thread = std::thread(
          [this, server, idleTimeoutMs]
          {
             RunLocalAdminSession(server, idleTimeoutMs);
             m_ended = true;
          });
   }

   ~ServedSession()
   {
      m_pair.closeClient();
      m_thread.join();
   }

   bool ok() const { return m_pair.client >= 0; }
   bool ended() const { return m_ended; }

   bool sendBytes(const void *data, size_t size) { return m_pair.send(data, size); }

   bool sendRequest(uint16_t code)
   {
      OVCPMessage request(code, m_requestId++, 5);
      OVCP_MESSAGE *raw = request.serialize(false);
      bool sent = sendBytes(raw, ntohl(raw->size));
      MemFree(raw);
      return sent;
   }

   // Null with the reason in *result when none comes.
   std::unique_ptr<OVCPMessage> receive(MessageReceiverResult *result)
   {
      return std::unique_ptr<OVCPMessage>(m_receiver.readMessage(REPLY_WAIT_MS, result));
   }
};

std::wstring MessageText(const OVCPMessage &message)
{
   wchar_t *text = message.getFieldAsString(VID_MESSAGE);
   std::wstring copy = (text != nullptr) ? text : L"";
   MemFree(text);
   return copy;
}
} // namespace

TEST(LocalAdminSessionTest, SilentPeerIsToldWhyAndClosed)
{
   OVCPMessage request(CMD_GET_SERVER_INFO, 1, 5);
   OVCP_MESSAGE *raw = request.serialize(false);
   struct Case
   {
      const char *name;
      size_t bytesSent; // of a whole request
   };
   const Case cases[] = {{"nothing", 0}, {"half a request", ntohl(raw->size) / 2}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ServedSession session(1000);
      ASSERT_TRUE(session.ok());
      ASSERT_TRUE(session.sendBytes(raw, c.bytesSent));

      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> notice = session.receive(&result);
      ASSERT_NE(notice, nullptr) << AbstractMessageReceiver::resultToText(result);
      EXPECT_EQ(notice->getCode(), CMD_ADM_MESSAGE);
      EXPECT_EQ(MessageText(*notice), L"Session closed: no request within 1 seconds\n");
      EXPECT_EQ(session.receive(&result), nullptr);
      EXPECT_EQ(result, MSGRECV_CLOSED);
   }
   MemFree(raw);
}

// The time-out bounds the wait for each request, not the session: an
// operator's console stays open while it is used.
TEST(LocalAdminSessionTest, EachRequestStartsTheIdleWaitAgain)
{
   constexpr uint32_t IDLE_TIMEOUT_MS = 3000;
   ServedSession session(IDLE_TIMEOUT_MS);
   ASSERT_TRUE(session.ok());
   for (int i = 0; i < 4; i++)
   {
      // Time passes, a third of the time-out each, so the session outlives one time-out.
      std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_TIMEOUT_MS / 3));
      ASSERT_TRUE(session.sendRequest(CMD_GET_SERVER_INFO)) << "request " << i;
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> reply = session.receive(&result);
      ASSERT_NE(reply, nullptr) << "request " << i << ": " << AbstractMessageReceiver::resultToText(result);
      EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED) << "request " << i;
   }
   EXPECT_FALSE(session.ended());
}
