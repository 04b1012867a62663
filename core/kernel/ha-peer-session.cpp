// A peer channel session's life: the reader thread (TLS handshake of an
// inbound connection, HELLO, then messages until a limit, a failure or the
// channel's stop), whole-message writes shared by the senders, and the close.
#include "ha-channel-internal.h"
#include "ha-peer-session.h"

#include <ovcp-tls-receiver.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrandom.h>
#include <ovtls-handshake.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <climits>
#include <memory>

static const size_t RECEIVE_BUFFER_INITIAL = 8192;
static const size_t RECEIVE_BUFFER_MAX = 4194304;
// Limits each wait for the socket, not the whole message, so a large message to a slow peer can
// take longer in total.
static const uint32_t WRITE_READY_WAIT_MS = 10000;

// The last receive time starts at the creation time, which relies on m_creationTime being declared
// first in the class.
HAPeerSession::HAPeerSession(SOCKET socket, SSL_CTX *context, SSL *ssl, HAPeerDirection direction, const InetAddress &peer)
    : m_socket(socket), m_context(context), m_ssl(ssl), m_direction(direction), m_peer(peer), m_creationTime(HAChannelNow()),
      m_lastReceiveTime(m_creationTime)
{
   GenerateRandomBytes(m_ownNonce, sizeof(m_ownNonce));
   memset(m_peerNonce, 0, sizeof(m_peerNonce));
}

HAPeerSession::~HAPeerSession()
{
   // The order matters: the shutdown wakes a reader blocked on the socket, the join waits until it
   // has left, and only then are the TLS objects and the socket released.
   close();
   if (m_readerThread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_readerThread);
   SSL_free(m_ssl);
   SSL_CTX_free(m_context);
   closesocket(m_socket);
}

bool HAPeerSession::start(bool handshakeFirst)
{
   m_readerThread = ThreadCreateEx([this, handshakeFirst] { readerThread(handshakeFirst); });
   if (m_readerThread == INVALID_THREAD_HANDLE)
   {
      close();
      return false;
   }
   return true;
}

void HAPeerSession::close()
{
   // The exchange lets one caller through, so the reader, a sender and the destructor may all call
   // this.
   if (m_closed.exchange(true))
      return;
   m_authenticated = false;
   // The descriptor stays open until the destructor, so its number cannot be reused while another
   // thread still works with it.
   shutdown(m_socket, SHUT_RDWR);
}

bool HAPeerSession::handshake()
{
   wchar_t description[128];
   swprintf(description, 128, L"Peer channel connection from %ls", m_peer.toString().cstr());
   LockGuard guard(m_tlsLock);
   return PerformTLSHandshake(m_ssl, m_socket, HA_CHANNEL_HANDSHAKE_TIMEOUT_MS, HA_CHANNEL_DEBUG_TAG, 4, description, nullptr, 0) == 0;
}

void HAPeerSession::readerThread(bool handshakeFirst)
{
   ThreadSetName("HAChannel");
   if (!handshakeFirst || handshake())
   {
      // Must precede sendHello, because sendMessage refuses everything until this flag is set.
      // Without handshakeFirst the handshake counts as already done.
      m_handshakeDone = true;
      if (sendHello())
         readMessages();
   }
   close();
}

void HAPeerSession::readMessages()
{
   TlsMessageReceiver receiver(m_socket, m_ssl, &m_tlsLock, RECEIVE_BUFFER_INITIAL, RECEIVE_BUFFER_MAX);
   while (!m_closed && !HAChannelIsStopping())
   {
      // Checked on every turn, even after a message, so steady traffic cannot postpone the limit.
      // Ten elapsed seconds still pass and eleven do not; a read in progress can delay the check
      // by up to 5 seconds.
      if (!m_authenticated && (HAChannelNow() - m_creationTime > HA_CHANNEL_AUTH_TIMEOUT))
      {
         ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel closed: authentication not completed within %d seconds (%ls)",
                         static_cast<int>(HA_CHANNEL_AUTH_TIMEOUT), getDirectionText());
         return;
      }
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> message(receiver.readMessage(HA_CHANNEL_READ_WAIT_MS, &result));
      if (message != nullptr)
      {
         m_lastReceiveTime = HAChannelNow();
         dispatch(*message);
         continue;
      }
      if (result == MSGRECV_TIMEOUT)
      {
         // With the last message at second 100, a timeout at 130 keeps reading and one at 131 ends
         // the session.
         if (HAChannelNow() - m_lastReceiveTime < HA_CHANNEL_IDLE_TIMEOUT)
            continue;
         ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Peer channel timeout (%ls)", getDirectionText());
         return;
      }
      ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Peer channel closed (%ls, %ls)", getDirectionText(), AbstractMessageReceiver::resultToText(result));
      return;
   }
}

bool HAPeerSession::writeWhole(const uint8_t *data, size_t size)
{
   // Held until the whole message is out, so messages from different senders never interleave.
   LockGuard writeGuard(m_writeLock);
   while (true)
   {
      // Taken for a single SSL_write and released before any waiting, so the reader can use the
      // TLS session while the socket is full.
      m_tlsLock.lock();
      // SSL_get_error also looks at this thread's error queue, so a leftover entry from an earlier
      // call could turn a mere retry into a failure.
      ERR_clear_error();
      int written = SSL_write(m_ssl, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      int error = (written > 0) ? SSL_ERROR_NONE : SSL_get_error(m_ssl, written);
      ERR_clear_error();
      m_tlsLock.unlock();
      if (written > 0)
      {
         // Without partial writes a record is written whole or not at all,
         // so only a message past INT_MAX bytes takes a second turn.
         data += written;
         size -= static_cast<size_t>(written);
         if (size == 0)
            return true;
         continue;
      }
      bool ready;
      if (error == SSL_ERROR_WANT_WRITE)
         ready = SocketCanWrite(m_socket, WRITE_READY_WAIT_MS);
      else if (error == SSL_ERROR_WANT_READ)
         ready = SocketCanRead(m_socket, WRITE_READY_WAIT_MS);
      else
         return false;
      // Closing the session also wakes these waits, so the flag is checked again before another
      // attempt.
      if (!ready || m_closed)
         return false;
   }
}

bool HAPeerSession::sendMessage(const OVCPMessage &message)
{
   if (m_closed || !m_handshakeDone)
      return false;
   OVCP_MESSAGE *raw = message.serialize(false);
   if (raw == nullptr)
      return false;
   // The size in the serialized header is in network byte order and gives the length of the
   // message to write.
   bool sent = writeWhole(reinterpret_cast<const uint8_t *>(raw), ntohl(raw->size));
   MemFree(raw);
   return sent;
}
