// The receiver on a TLS session: messages split across records or sharing one, oversize, orderly
// and dropped ends, time-out, and a writer not held up by a waiting reader.
#include <gtest/gtest.h>
#include "loopback-socket.h"
#include "self-signed-certificate.h"
#include "ovcp-codes.h"
#include "ovcp-crypto.h"
#include "ovcp-fields.h"
#include "ovcp-tls-receiver.h"

#include <fcntl.h>
#include <memory>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t WAIT = 10000;

std::vector<uint8_t> Wire(uint32_t id, const wchar_t *text)
{
   OVCPMessage msg(CMD_HA_HEARTBEAT, id);
   msg.setField(VID_MESSAGE, text);
   OVCP_MESSAGE *raw = msg.serialize();
   auto p = reinterpret_cast<uint8_t *>(raw);
   std::vector<uint8_t> bytes(p, p + ntohl(raw->size));
   MemFree(raw);
   return bytes;
}

class TlsReceiver : public ::testing::Test
{
protected:
   // Made once for the whole suite and lent to each test's server context.
   static SelfSignedIdentity *s_identity;

   LoopbackPair m_pair;
   SSL_CTX *m_serverCtx = nullptr;
   SSL_CTX *m_clientCtx = nullptr;
   SSL *m_server = nullptr;
   SSL *m_client = nullptr;
   // An SSL object must not be used by two threads at once, so the receiver and a writer on the
   // same session share this lock. The receiver keeps a pointer to it.
   Mutex m_sessionLock;
   std::unique_ptr<TlsMessageReceiver> m_receiver;

   static void SetUpTestSuite() { s_identity = new SelfSignedIdentity(); }
   static void TearDownTestSuite() { delete s_identity; }

   void SetUp() override
   {
      ASSERT_TRUE(m_pair.ok());
      m_serverCtx = SSL_CTX_new(TLS_server_method());
      ASSERT_EQ(SSL_CTX_use_certificate(m_serverCtx, s_identity->certificate), 1);
      ASSERT_EQ(SSL_CTX_use_PrivateKey(m_serverCtx, s_identity->key), 1);
      // No verify mode is set, and by default an OpenSSL client does not fail the handshake over a
      // certificate it cannot verify, so the self-signed one is accepted.
      m_clientCtx = SSL_CTX_new(TLS_client_method());
      m_server = SSL_new(m_serverCtx);
      m_client = SSL_new(m_clientCtx);
      SSL_set_fd(m_server, m_pair.server);
      SSL_set_fd(m_client, m_pair.client);

      int accepted = 0;
      // Each side of the handshake waits for the other's messages, so the two calls cannot run one
      // after the other on one thread. The join below must come before accepted is read.
      std::thread acceptor([&] { accepted = SSL_accept(m_server); });
      int connected = SSL_connect(m_client);
      acceptor.join();
      ASSERT_EQ(connected, 1);
      ASSERT_EQ(accepted, 1);
      // Only after the handshake, as SSL_accept on a non-blocking socket could return before it is
      // finished. The client's end is left as it is, so the plain SSL_write and SSL_read calls of
      // the tests run to completion.
      fcntl(m_pair.server, F_SETFL, fcntl(m_pair.server, F_GETFL) | O_NONBLOCK);
      m_receiver = std::make_unique<TlsMessageReceiver>(m_pair.server, m_server, &m_sessionLock, 64, 4096);
   }

   void TearDown() override
   {
      // The receiver goes first, since it was given the session and the lock as plain pointers.
      // This also runs after a failed SetUp, when some pointers are still null; the OpenSSL free
      // functions accept that.
      m_receiver.reset();
      SSL_free(m_client);
      SSL_free(m_server);
      SSL_CTX_free(m_clientCtx);
      SSL_CTX_free(m_serverCtx);
   }

   // Each call puts its bytes in a TLS record of its own, so where a test splits its writes is
   // where the records split.
   void write(const uint8_t *data, size_t size) { ASSERT_EQ(SSL_write(m_client, data, static_cast<int>(size)), static_cast<int>(size)); }

   std::unique_ptr<OVCPMessage> read(uint32_t timeout, MessageReceiverResult *result, bool allowChannelRead = true)
   {
      return std::unique_ptr<OVCPMessage>(m_receiver->readMessage(timeout, result, allowChannelRead));
   }
};
SelfSignedIdentity *TlsReceiver::s_identity = nullptr;
}

TEST_F(TlsReceiver, MessageSplitAcrossRecordsAtEveryByteBoundary)
{
   std::vector<uint8_t> wire = Wire(0, L"over TLS");
   // Each round sends the message as two records. The first alone must give no message, and its
   // bytes must be kept until the second arrives.
   for (size_t split = 1; split < wire.size(); split++)
   {
      write(wire.data(), split);
      MessageReceiverResult result;
      EXPECT_EQ(read(0, &result), nullptr) << "split " << split;
      EXPECT_TRUE(result == MSGRECV_WANT_READ) << "split " << split << ": " << result;
      write(wire.data() + split, wire.size() - split);
      auto msg = read(WAIT, &result);
      ASSERT_NE(msg, nullptr) << "split " << split << ": " << AbstractMessageReceiver::resultToText(result);
      EXPECT_EQ(msg->getCode(), CMD_HA_HEARTBEAT);
   }
}

TEST_F(TlsReceiver, SeveralMessagesInOneRecord)
{
   std::vector<uint8_t> all;
   for (uint32_t id = 1; id <= 4; id++)
   {
      std::vector<uint8_t> one = Wire(id, L"batch");
      all.insert(all.end(), one.begin(), one.end());
   }
   write(all.data(), all.size());
   MessageReceiverResult result;
   // The first read may decrypt the whole record, after which the socket has nothing more to
   // offer. A receiver that waited on the socket before looking for bytes already decrypted would
   // time out here on the later messages.
   for (uint32_t id = 1; id <= 4; id++)
   {
      auto msg = read(WAIT, &result);
      ASSERT_NE(msg, nullptr) << AbstractMessageReceiver::resultToText(result);
      EXPECT_EQ(msg->getId(), id);
   }
   EXPECT_EQ(read(0, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_WANT_READ);
}

TEST_F(TlsReceiver, OversizedMessageFails)
{
   // Over the maximum of 4096, yet still small enough for a single TLS record.
   std::wstring text(5000, L'x');
   std::vector<uint8_t> big = Wire(1, text.c_str());
   write(big.data(), big.size());
   MessageReceiverResult result;
   EXPECT_EQ(read(WAIT, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_MESSAGE_TOO_LARGE);
}

TEST_F(TlsReceiver, OrderlyShutdownReadsAsClosed)
{
   std::vector<uint8_t> wire = Wire(1, L"bye");
   write(wire.data(), wire.size());
   // Sends the TLS close notice but leaves the socket open, so the end must be recognised from the
   // notice alone, and only after the message sent before it is delivered.
   SSL_shutdown(m_client);
   MessageReceiverResult result;
   EXPECT_NE(read(WAIT, &result), nullptr);
   EXPECT_EQ(read(WAIT, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_CLOSED);
}

TEST_F(TlsReceiver, DroppedConnectionReadsAsClosed)
{
   // Here the socket ends without a TLS close notice. That is still reported as closed and not as
   // a protocol error.
   m_pair.closeClient();
   MessageReceiverResult result;
   EXPECT_EQ(read(WAIT, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_CLOSED);
}

TEST_F(TlsReceiver, TimeoutWithoutData)
{
   MessageReceiverResult result;
   EXPECT_EQ(read(50, &result), nullptr);
   EXPECT_EQ(result, MSGRECV_TIMEOUT);
}

// The session lock is free while the reader waits, so a writer on another
// thread can answer through the same session.
TEST_F(TlsReceiver, WriterIsNotBlockedByWaitingReader)
{
   // Nothing is sent to this reader until the server's own message has gone out and been checked,
   // so it is meant to be waiting all through the write.
   std::thread reader([&] {
      MessageReceiverResult result;
      auto msg = read(WAIT, &result);
      EXPECT_NE(msg, nullptr) << AbstractMessageReceiver::resultToText(result);
   });
   std::vector<uint8_t> ping = Wire(7, L"from server");
   {
      LockGuard lock(m_sessionLock);
      int n;
      // The server's socket is non-blocking, so a write may have to be tried again, with the same
      // buffer and length as OpenSSL requires. The lock is held across the retries.
      while ((n = SSL_write(m_server, ping.data(), static_cast<int>(ping.size()))) <= 0)
         ASSERT_EQ(SSL_get_error(m_server, n), SSL_ERROR_WANT_WRITE);
   }
   std::vector<uint8_t> got(ping.size());
   ASSERT_EQ(SSL_read(m_client, got.data(), static_cast<int>(got.size())), static_cast<int>(got.size()));
   EXPECT_EQ(got, ping);
   // This is what ends the reader's wait, so it must come before the join.
   write(ping.data(), ping.size());
   reader.join();
}
