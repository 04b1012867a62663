// The test client of the server's client port: connecting, sending, filing
// what it reads as replies or unsolicited messages, and the key exchange.
#include "ovcp-test-client.h"
#include "ovcp-test-wire.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovtime.h>

#include <sys/socket.h>

namespace
{
uint32_t RemainingMs(int64_t deadline)
{
   int64_t left = deadline - GetMonotonicClockTime();
   return (left > 0) ? static_cast<uint32_t>(left) : 0;
}
} // namespace

OVCPTestClient::~OVCPTestClient()
{
   close();
}

bool OVCPTestClient::connect(const InetAddress &address, uint16_t port, uint32_t timeoutMs)
{
   SOCKET s = ConnectToHost(address, port, timeoutMs);
   if (s == INVALID_SOCKET)
      return false;
   adopt(s);
   return true;
}

void OVCPTestClient::adopt(SOCKET s)
{
   close();
   m_socket = s;
   m_receiver = std::make_unique<SocketMessageReceiver>(m_socket, OVCP_TEST_RECEIVE_BUFFER_SIZE, OVCP_TEST_MAX_MESSAGE_SIZE);
   // The server compresses only for a client that offered it at login.
   m_receiver->acceptCompressedMessages(true);
}

void OVCPTestClient::close()
{
   m_receiver.reset();
   if (m_socket != INVALID_SOCKET)
      closesocket(m_socket);
   m_socket = INVALID_SOCKET;
   m_peerClosed = false;
   m_sendContext.reset();
   m_replies.clear();
   m_unsolicited.clear();
}

bool OVCPTestClient::send(const OVCPMessage &msg)
{
   return SendUnderLock(m_socket, msg, m_sendLock, m_sendContext);
}

bool OVCPTestClient::sendRaw(const void *data, size_t size)
{
   return SendEx(m_socket, data, size, 0, &m_sendLock, OVCP_TEST_SEND_TIMEOUT_MS) == static_cast<ssize_t>(size);
}

bool OVCPTestClient::sendFrame(const OVCP_MESSAGE *frame)
{
   return SendRawUnderLock(m_socket, frame, m_sendLock, m_sendContext);
}

std::unique_ptr<OVCPMessage> OVCPTestClient::request(OVCPMessage *msg, uint32_t timeoutMs)
{
   msg->setId(newRequestId());
   if (!send(*msg))
      return nullptr;
   return waitForReply(msg->getId(), timeoutMs);
}

uint32_t OVCPTestClient::requestRcc(uint16_t code, uint32_t timeoutMs)
{
   OVCPMessage msg(code, 0);
   std::unique_ptr<OVCPMessage> reply = request(&msg, timeoutMs);
   return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : NO_REPLY;
}

uint32_t OVCPTestClient::startEncryption(bool useX509KeyFormat, uint32_t timeoutMs)
{
   OVCPMessage msg(CMD_REQUEST_ENCRYPTION, newRequestId());
   if (useX509KeyFormat)
      msg.setField(VID_USE_X509_KEY_FORMAT, static_cast<uint16_t>(1));
   if (!send(msg))
      return NO_REPLY;
   std::unique_ptr<OVCPMessage> keyRequest = waitForReply(msg.getId(), timeoutMs);
   if ((keyRequest == nullptr) || (keyRequest->getCode() != CMD_REQUEST_SESSION_KEY))
      return NO_REPLY;
   std::shared_ptr<OVCPEncryptionContext> context;
   OVCPMessage *answer = nullptr;
   if (SetupEncryptionContext(keyRequest.get(), &context, &answer, nullptr, OVCP_VERSION) != OVCP_KEY_EXCHANGE_SUCCESS)
      return NO_REPLY;
   std::unique_ptr<OVCPMessage> keyAnswer(answer);
   // The answer itself goes plain, and the server encrypts everything after
   // it; nothing is read between here and the reply, so no plain message
   // can meet the receiver's new context.
   if (!send(*keyAnswer))
      return NO_REPLY;
   m_sendLock.lock();
   m_sendContext = context;
   m_sendLock.unlock();
   m_receiver->setEncryptionContext(context);
   std::unique_ptr<OVCPMessage> reply = waitForReply(msg.getId(), timeoutMs);
   return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : NO_REPLY;
}

bool OVCPTestClient::readOne(uint32_t timeoutMs)
{
   if (!isConnected())
      return false;
   OVCPMessage *msg = m_receiver->readMessage(timeoutMs, &m_lastResult);
   if (msg != nullptr)
   {
      file(msg);
      return true;
   }
   if ((m_lastResult != MSGRECV_TIMEOUT) && (m_lastResult != MSGRECV_WANT_READ) && (m_lastResult != MSGRECV_WANT_WRITE) &&
       (m_lastResult != MSGRECV_DECRYPTION_FAILURE))
      m_peerClosed = true;
   return false;
}

void OVCPTestClient::file(OVCPMessage *msg)
{
   uint32_t id = msg->getId();
   if ((id != 0) && (id <= m_lastRequestId))
      m_replies[id].emplace_back(msg);
   else
      m_unsolicited.emplace_back(msg);
}

bool OVCPTestClient::readArrived()
{
   readSome(SIZE_MAX);
   return isConnected();
}

size_t OVCPTestClient::readSome(size_t most)
{
   size_t filed = 0;
   while ((filed < most) && readOne(0))
      filed++;
   return filed;
}

std::unique_ptr<OVCPMessage> OVCPTestClient::takeReply(uint32_t requestId)
{
   auto it = m_replies.find(requestId);
   if (it == m_replies.end())
      return nullptr;
   std::unique_ptr<OVCPMessage> msg = std::move(it->second.front());
   it->second.pop_front();
   if (it->second.empty())
      m_replies.erase(it);
   return msg;
}

std::unique_ptr<OVCPMessage> OVCPTestClient::takeUnsolicited(uint16_t code)
{
   for (auto it = m_unsolicited.begin(); it != m_unsolicited.end(); ++it)
   {
      if ((code != 0) && ((*it)->getCode() != code))
         continue;
      std::unique_ptr<OVCPMessage> msg = std::move(*it);
      m_unsolicited.erase(it);
      return msg;
   }
   return nullptr;
}

template <typename Take> std::unique_ptr<OVCPMessage> OVCPTestClient::waitFor(Take take, uint32_t timeoutMs)
{
   int64_t deadline = GetMonotonicClockTime() + timeoutMs;
   while (true)
   {
      std::unique_ptr<OVCPMessage> msg = take();
      if (msg != nullptr)
         return msg;
      uint32_t left = RemainingMs(deadline);
      if ((left == 0) || (!readOne(left) && !isConnected()))
         return nullptr;
   }
}

std::unique_ptr<OVCPMessage> OVCPTestClient::waitForReply(uint32_t requestId, uint32_t timeoutMs)
{
   return waitFor([&] { return takeReply(requestId); }, timeoutMs);
}

std::unique_ptr<OVCPMessage> OVCPTestClient::waitForUnsolicited(uint32_t timeoutMs)
{
   return waitFor([&] { return takeUnsolicited(); }, timeoutMs);
}

std::unique_ptr<OVCPMessage> OVCPTestClient::waitForUnsolicited(uint16_t code, uint32_t timeoutMs)
{
   return waitFor([&] { return takeUnsolicited(code); }, timeoutMs);
}

bool OVCPTestClient::waitForClose(uint32_t timeoutMs)
{
   int64_t deadline = GetMonotonicClockTime() + timeoutMs;
   while (isConnected())
   {
      uint32_t left = RemainingMs(deadline);
      if (left == 0)
         return false;
      readOne(left);
   }
   return m_socket != INVALID_SOCKET;
}
