// The reading side of a client session, on its poller's thread: every
// complete message is taken as soon as it has arrived. Keep-alives and the
// pending session key are handled here, so that a busy pool never delays
// them; proxy data is forwarded; file chunks are scheduled in order under
// "FT_<session id>"; every other message is scheduled on the "CLIENT" pool.
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-dump.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdarg>

static const uint32_t IDLE_POLL_TIMEOUT_MS = 900000;
static const uint32_t MIN_FIRST_PACKET_TIMEOUT_MS = 100;
static const size_t RECEIVER_INITIAL_SIZE = 4096;
static const int DUMP_PROTOCOL_VERSION = 5;

void ClientSession::debugPrintf(int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag_object2(CLIENT_SESSION_DEBUG_TAG, static_cast<uint32_t>(m_id), level, format, args);
   va_end(args);
}

// Once the first wait is armed, the poller's thread may end the session and
// delete it before the call returns here: nothing of the session is touched
// after it.
bool ClientSession::start()
{
   if (m_poller == nullptr)
      return false;
   m_receiver = new SocketMessageReceiver(m_socket, RECEIVER_INITIAL_SIZE, static_cast<size_t>(g_maxClientMessageSize));
   uint32_t timeoutMs = startIdleWait(std::max(g_clientFirstPacketTimeout, MIN_FIRST_PACKET_TIMEOUT_MS));
   m_poller->poller.poll(m_socket, timeoutMs, socketPollerCallback, this);
   return true;
}

// On the poller's thread, from a callback of this session: the poller ends
// the new wait only after the callback has returned, so the session is still
// there to be tested. A sender that failed between the caller's test and the
// new wait found no wait to cancel.
void ClientSession::armWait(uint32_t timeoutMs)
{
   m_poller->poller.poll(m_socket, timeoutMs, socketPollerCallback, this);
   if ((getFlags() & CS_FLAG_CONNECTION_BROKEN) != 0)
      m_poller->poller.cancel(m_socket);
}

// The poller's own deadline is taken after this one, on the same clock, so
// a wait cut short by the login deadline ends at or after it.
uint32_t ClientSession::startIdleWait(uint32_t timeoutMs)
{
   m_idleWaitStart = GetMonotonicClockTime();
   if (isAuthenticated())
      return timeoutMs;
   return static_cast<uint32_t>(std::clamp<int64_t>(m_loginDeadline - m_idleWaitStart, 1, timeoutMs));
}

void ClientSession::waitForData(uint32_t timeoutMs)
{
   armWait(startIdleWait(timeoutMs));
}

// Only an idle wait can end after a login: the first wait ends with the
// first data, and no login comes without it.
bool ClientSession::waitsOnAfterTimeout()
{
   int64_t left = m_idleWaitStart + IDLE_POLL_TIMEOUT_MS - GetMonotonicClockTime();
   if (!isAuthenticated() || (left <= 0))
      return false;
   armWait(static_cast<uint32_t>(left));
   return true;
}

void ClientSession::logWaitEnd(BackgroundSocketPollResult result)
{
   if ((result == BackgroundSocketPollResult::TIMEOUT) && !isAuthenticated() && (GetMonotonicClockTime() >= m_loginDeadline))
      ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 4, L"Client session with ID %d closed: not logged in within the time limit", getId());
   else
      debugPrintf(5, L"Socket poll error (%d)", static_cast<int>(result));
}

void ClientSession::socketPollerCallback(BackgroundSocketPollResult result, SOCKET s, ClientSession *session)
{
   if ((session->getFlags() & CS_FLAG_CONNECTION_BROKEN) == 0)
   {
      if (result == BackgroundSocketPollResult::SUCCESS)
      {
         int rc = session->readMessage(true);
         while (rc == MSGRECV_SUCCESS)
            rc = session->readMessage(false);
         if (((rc == MSGRECV_WANT_READ) || (rc == MSGRECV_WANT_WRITE)) && ((session->getFlags() & CS_FLAG_CONNECTION_BROKEN) == 0))
         {
            session->waitForData(IDLE_POLL_TIMEOUT_MS);
            return;
         }
      }
      else if ((result == BackgroundSocketPollResult::TIMEOUT) && session->waitsOnAfterTimeout())
      {
         return;
      }
      else
      {
         session->logWaitEnd(result);
      }
   }
   ThreadPoolExecute(g_clientThreadPool, [session]() { ClientSession::terminate(session); });
}

int ClientSession::readMessage(bool allowSocketRead)
{
   MessageReceiverResult result;
   OVCPMessage *msg = m_receiver->readMessage(0, &result, allowSocketRead);
   if ((result == MSGRECV_WANT_READ) || (result == MSGRECV_WANT_WRITE))
      return result;
   if (result == MSGRECV_DECRYPTION_FAILURE)
   {
      debugPrintf(4, L"readSocket: Unable to decrypt received message");
      return result;
   }
   if (msg == nullptr)
   {
      if (result == MSGRECV_CLOSED)
         debugPrintf(5, L"readSocket: connection closed");
      else
         debugPrintf(5, L"readSocket: message receiving error (%ls)", AbstractMessageReceiver::resultToText(result));
      return result;
   }

   dumpMessage(*msg);
   wchar_t codeName[64];
   if (msg->isBinary())
   {
      debugPrintf(6, L"Received raw message %ls", OVCPMessageCodeName(msg->getCode(), codeName));
      if ((msg->getCode() == CMD_FILE_DATA) || (msg->getCode() == CMD_ABORT_FILE_TRANSFER))
      {
         queueFileTransferTask([this, msg]() { processFileTransferMessage(msg); });
         return MSGRECV_SUCCESS;
      }
      if (msg->getCode() == CMD_TCP_PROXY_DATA)
         handleTcpProxyData(*msg);
      delete msg;
      return MSGRECV_SUCCESS;
   }
   if (msg->getCode() == CMD_KEEPALIVE)
   {
      debugPrintf(6, L"Received message CMD_KEEPALIVE");
      OVCPMessage response(CMD_REQUEST_COMPLETED, msg->getId());
      response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
      postMessage(response);
      delete msg;
      return MSGRECV_SUCCESS;
   }
   if ((msg->getCode() == CMD_SESSION_KEY) && (msg->getId() != 0) && (msg->getId() == m_encryptionRequestId.load()))
   {
      debugPrintf(6, L"Received message CMD_SESSION_KEY");
      takeSessionKey(*msg);
      delete msg;
      return MSGRECV_SUCCESS;
   }
   scheduleRequest(msg);
   return MSGRECV_SUCCESS;
}

bool ClientSession::dumpEnabled() const
{
   return ovlog_is_object_debug_enabled(CLIENT_SESSION_DEBUG_TAG, static_cast<uint32_t>(m_id), 8);
}

void ClientSession::dumpMessage(const OVCPMessage &msg)
{
   if (dumpEnabled() && OVCPMayDumpMessage(msg.getCode()))
      debugPrintf(8, L"Message dump:\n%ls", OVCPDumpMessage(msg).cstr());
}

void ClientSession::dumpRawMessage(const OVCP_MESSAGE *msg)
{
   if (dumpEnabled() && OVCPMayDumpMessage(ntohs(msg->code)))
      debugPrintf(8, L"Message dump:\n%ls", OVCPDumpMessage(msg, DUMP_PROTOCOL_VERSION).cstr());
}

// Logins and their two-factor steps, and a policy upload with its records,
// must be handled strictly in arrival order; everything else may overlap.
static bool IsOrderedRequest(uint16_t code)
{
   return (code == CMD_LOGIN) || (code == CMD_GET_EVENT_PROCESSING_POLICY) || (code == CMD_SAVE_EVENT_PROCESSING_POLICY) ||
          (code == CMD_EPP_RECORD) || (code == CMD_PREPARE_2FA_CHALLENGE) || (code == CMD_VALIDATE_2FA_RESPONSE);
}

void ClientSession::scheduleRequest(OVCPMessage *msg)
{
   incPendingRequests();
   if (IsOrderedRequest(msg->getCode()))
   {
      wchar_t key[32];
      swprintf(key, 32, L"CLSE-%d", m_id);
      ThreadPoolExecuteSerialized(g_clientThreadPool, key, [this, msg]() { processRequest(msg); });
   }
   else
   {
      ThreadPoolExecute(g_clientThreadPool, [this, msg]() { processRequest(msg); });
   }
}
