// Framing, buffering and decryption shared by all message receivers.
#include "ovcp-receiver.h"
#include "ovcp-codes.h"
#include "ovcp-crypto.h"

#include <arpa/inet.h>
#include <ctime>

// Shorter messages mostly come in one read: nothing to overlap.
#define ARRIVING_DECODE_MIN_SIZE 65536

AbstractMessageReceiver::AbstractMessageReceiver(size_t initialSize, size_t maxSize)
{
   m_initialSize = std::max<size_t>(initialSize, OVCP_HEADER_SIZE);
   m_maxSize = std::max(maxSize, m_initialSize);
   m_capacity = m_initialSize;
   m_buffer = static_cast<uint8_t *>(MemAlloc(m_capacity));
}

AbstractMessageReceiver::~AbstractMessageReceiver()
{
   MemFree(m_buffer);
}

void AbstractMessageReceiver::setEncryptionContext(std::shared_ptr<OVCPEncryptionContext> context)
{
   FastLockGuard lock(m_contextLock);
   m_encryptionContext = std::move(context);
}

std::shared_ptr<OVCPEncryptionContext> AbstractMessageReceiver::getEncryptionContext()
{
   FastLockGuard lock(m_contextLock);
   return m_encryptionContext;
}

int64_t AbstractMessageReceiver::monotonicMs()
{
   timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

uint32_t AbstractMessageReceiver::remainingTime(uint32_t timeout, int64_t start)
{
   if (timeout == INFINITE)
      return INFINITE;
   int64_t elapsed = monotonicMs() - start;
   return (elapsed >= timeout) ? 0 : static_cast<uint32_t>(timeout - elapsed);
}

size_t AbstractMessageReceiver::maxInflatedSize() const
{
   return m_compressionAccepted ? m_maxSize - OVCP_HEADER_SIZE : 0;
}

OVCPMessage *AbstractMessageReceiver::decodeFrame(const OVCP_MESSAGE *frame, size_t size, MessageReceiverResult *result)
{
   std::shared_ptr<OVCPEncryptionContext> context = getEncryptionContext();
   if (ntohs(frame->code) != CMD_ENCRYPTED_MESSAGE)
   {
      // Once the session is encrypted, a plain frame can only come from
      // someone on the path trying to slip a message in.
      if (context != nullptr)
      {
         *result = MSGRECV_DECRYPTION_FAILURE;
         return nullptr;
      }
      OVCPMessage *msg = OVCPMessage::deserialize(frame, size, OVCP_VERSION, maxInflatedSize());
      *result = (msg != nullptr) ? MSGRECV_SUCCESS : MSGRECV_PROTOCOL_ERROR;
      return msg;
   }

   OVCP_MESSAGE *plain = (context != nullptr) ? context->decryptMessage(reinterpret_cast<const OVCP_ENCRYPTED_MESSAGE *>(frame), size) : nullptr;
   if (plain == nullptr)
   {
      *result = MSGRECV_DECRYPTION_FAILURE;
      return nullptr;
   }
   OVCPMessage *msg = OVCPMessage::deserialize(plain, ntohl(plain->size), OVCP_VERSION, maxInflatedSize());
   MemFree(plain);
   *result = (msg != nullptr) ? MSGRECV_SUCCESS : MSGRECV_PROTOCOL_ERROR;
   return msg;
}

// Decodes what has come of a long plain message at the front of the buffer.
void AbstractMessageReceiver::decodeArriving(const OVCP_MESSAGE *frame, size_t size, size_t available)
{
   if (size < ARRIVING_DECODE_MIN_SIZE)
      return;
   if (!m_arriving.isActive() &&
       ((ntohs(frame->code) == CMD_ENCRYPTED_MESSAGE) || (getEncryptionContext() != nullptr) || !m_arriving.begin(frame)))
      return;
   m_arriving.decodeArrived(frame, available);
}

// As decodeFrame would decode the whole plain frame; the session may have
// become encrypted meanwhile.
OVCPMessage *AbstractMessageReceiver::finishArriving(const OVCP_MESSAGE *frame, MessageReceiverResult *result)
{
   if (getEncryptionContext() != nullptr)
   {
      m_arriving.reset();
      *result = MSGRECV_DECRYPTION_FAILURE;
      return nullptr;
   }
   OVCPMessage *msg = m_arriving.finish(frame);
   *result = (msg != nullptr) ? MSGRECV_SUCCESS : MSGRECV_PROTOCOL_ERROR;
   return msg;
}

// Takes the next whole message from the buffer. When none is complete,
// returns null with *result MSGRECV_WANT_READ and *needed the number of
// bytes the next message occupies (as far as known).
OVCPMessage *AbstractMessageReceiver::extractMessage(MessageReceiverResult *result, size_t *needed)
{
   size_t available = m_dataEnd - m_dataStart;
   *needed = OVCP_HEADER_SIZE;
   *result = MSGRECV_WANT_READ;
   if (available < OVCP_HEADER_SIZE)
      return nullptr;

   auto header = reinterpret_cast<const OVCP_MESSAGE *>(m_buffer + m_dataStart);
   size_t size = ntohl(header->size);
   // Every sender pads to a multiple of 8; that also keeps each message in
   // the buffer aligned for its header words.
   if (size < OVCP_HEADER_SIZE || size % 8 != 0)
   {
      m_framingError = *result = MSGRECV_PROTOCOL_ERROR;
      return nullptr;
   }
   if (size > m_maxSize)
   {
      m_framingError = *result = MSGRECV_MESSAGE_TOO_LARGE;
      return nullptr;
   }
   *needed = size;
   if (available < size)
   {
      decodeArriving(header, size, available);
      return nullptr;
   }

   m_dataStart += size;
   return m_arriving.isActive() ? finishArriving(header, result) : decodeFrame(header, size, result);
}

// Makes the buffer able to hold a message of needed bytes from m_dataStart
// with space left to read into.
bool AbstractMessageReceiver::makeRoom(size_t needed)
{
   size_t available = m_dataEnd - m_dataStart;
   if (available == 0)
   {
      m_dataStart = m_dataEnd = 0;
      // Give back what one large message made us take.
      if (m_capacity > m_initialSize && needed <= m_initialSize)
      {
         MemFree(m_buffer);
         m_capacity = m_initialSize;
         m_buffer = static_cast<uint8_t *>(MemAlloc(m_capacity));
      }
   }
   else if (m_dataStart > 0 && (m_capacity - m_dataStart < needed || m_dataEnd == m_capacity))
   {
      memmove(m_buffer, m_buffer + m_dataStart, available);
      m_dataStart = 0;
      m_dataEnd = available;
   }
   if (m_buffer == nullptr)
      return false;
   if (needed > m_capacity)
   {
      size_t capacity = std::min(std::max(needed, m_capacity * 2), m_maxSize);
      auto buffer = static_cast<uint8_t *>(MemReallocArray(m_buffer, capacity));
      if (buffer == nullptr)
         return false;
      m_buffer = buffer;
      m_capacity = capacity;
   }
   return true;
}

OVCPMessage *AbstractMessageReceiver::readMessage(uint32_t timeout, MessageReceiverResult *result, bool allowChannelRead)
{
   if (m_framingError != MSGRECV_SUCCESS)
   {
      *result = m_framingError;
      return nullptr;
   }

   int64_t start = monotonicMs();
   while (true)
   {
      size_t needed;
      OVCPMessage *msg = extractMessage(result, &needed);
      if (msg != nullptr || *result != MSGRECV_WANT_READ || !allowChannelRead)
         return msg;

      if (!makeRoom(needed))
      {
         *result = MSGRECV_COMM_FAILURE;
         return nullptr;
      }
      size_t received = readBytes(m_buffer + m_dataEnd, m_capacity - m_dataEnd, remainingTime(timeout, start), result);
      if (received == 0)
      {
         if (*result == MSGRECV_TIMEOUT && timeout == 0)
            *result = MSGRECV_WANT_READ;
         return nullptr;
      }
      m_dataEnd += received;
      m_bytesReceived += received;
   }
}

const wchar_t *AbstractMessageReceiver::resultToText(MessageReceiverResult result)
{
   switch (result)
   {
      case MSGRECV_SUCCESS:
         return L"success";
      case MSGRECV_CLOSED:
         return L"connection closed";
      case MSGRECV_TIMEOUT:
         return L"timeout";
      case MSGRECV_COMM_FAILURE:
         return L"communication failure";
      case MSGRECV_DECRYPTION_FAILURE:
         return L"decryption failure";
      case MSGRECV_PROTOCOL_ERROR:
         return L"protocol error";
      case MSGRECV_WANT_READ:
         return L"waiting for data";
      case MSGRECV_WANT_WRITE:
         return L"waiting for channel to become writable";
      case MSGRECV_MESSAGE_TOO_LARGE:
         return L"message too large";
      default:
         return L"unknown error";
   }
}
